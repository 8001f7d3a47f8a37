#pragma once
#include <cstddef>
#include <cstdint>

// The x86 branch filter for 32-bit program code, as LZMA's BCJ: the relative
// target of a CALL (E8) or JMP (E9) becomes absolute (its position in the
// file added), so that calls to one function look alike and compress well.
// Only displacements whose top byte is 00 or FF are touched, the four bytes
// after any E8/E9 are never an opcode, and the result keeps that form, so the decoder
// finds exactly the places the encoder changed and the transform is exact
// for any bytes.
//
// Both work in place on `size` bytes that start at `position` in the file and
// return how many leading bytes are final. The rest (at most four bytes) must
// be offered again in front of the next piece; at the end of the file it is
// taken as it is.
size_t encodeBranches(unsigned char* data, size_t size, uint64_t position);
size_t decodeBranches(unsigned char* data, size_t size, uint64_t position);

// Whether a file's first bytes are those of a PE program or library ("MZ"
// and the "PE\0\0" signature where its header says), worth filtering.
bool looksLikeProgram(const unsigned char* head, size_t size);
