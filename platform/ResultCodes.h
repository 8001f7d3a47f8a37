#pragma once
#include <cstdint>

// Result codes of the system's own family. 0 is success; Windows error codes
// and HRESULTs are passed on unchanged beside these.
namespace rc {
constexpr uint32_t Ok = 0;
constexpr uint32_t OutOfMemory = 0xE0600002; // or no room left in a fixed container
constexpr uint32_t MalformedData = 0xE0600003;
constexpr uint32_t BufferTooSmall = 0xE0600005;
constexpr uint32_t MissingArgument = 0xE0600007;
constexpr uint32_t NotFound = 0xE0600008;
constexpr uint32_t CannotOpen = 0xE0600015;
constexpr uint32_t RunAborted = 0xE0603007;
constexpr uint32_t AttributeAbsent = 0xE0607003;
constexpr uint32_t XmlNotWellFormed = 0xE0609000;
constexpr uint32_t NoDescription = 0xE0609001;
constexpr uint32_t XmlTooDeep = 0xE0609002;       // elements nest deeper than any script needs
constexpr uint32_t NotAdministrator = 0xE0FFFFFF; // also: a registry path whose first level is empty
constexpr uint32_t ShortRead = 0xFFFFFFFE;
} // namespace rc
