#pragma once
#include <cstdint>

// Encoding ids of the script's XML declaration and what they mean for text
// conversions: 0 utf-8, 1 gbk, 2 gb18030, 3 gb2312, -1 anything else.
int32_t encodingIdOf(const char* declaredName);
// Code page of every conversion of script text (0 = the system ANSI code page).
uint32_t encodingCodePage(int32_t encodingId);
// Name declared by new variable tables, or null for an unknown encoding.
const char* encodingTableName(int32_t encodingId);
