/*
 * Maps the encoding name from the script's XML declaration to a small id, and maps that id to a
 * code page and to the name new variable tables declare. The id is the row index in kEncodings.
 */
#include "script/ScriptEncoding.h"

#include "platform/TextFunctions.h"

namespace {

struct EncodingRow {
    const char* declared;
    uint32_t codePage;
    const char* tableName;
};

// The three Chinese encodings share code page 936; only their table names differ.
const EncodingRow kEncodings[] = {
    {"utf-8", 65001, "utf-8"},
    {"gbk", 936, "gbk"},
    {"gb18030", 936, "GB18030"},
    {"gb2312", 936, "gb2312"},
};
constexpr int32_t kEncodingCount = sizeof kEncodings / sizeof kEncodings[0];

} // namespace

int32_t encodingIdOf(const char* declaredName)
{
    if (!declaredName || !*declaredName) return -1;
    for (int32_t id = 0; id < kEncodingCount; ++id)
        if (compareTextNoCase(declaredName, kEncodings[id].declared) == 0) return id;
    return -1;
}

uint32_t encodingCodePage(int32_t encodingId)
{
    return encodingId >= 0 && encodingId < kEncodingCount ? kEncodings[encodingId].codePage : 0;
}

const char* encodingTableName(int32_t encodingId)
{
    return encodingId >= 0 && encodingId < kEncodingCount ? kEncodings[encodingId].tableName : nullptr;
}
