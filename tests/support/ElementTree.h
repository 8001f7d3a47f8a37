#pragma once
// A ScriptElement tree built from a small XML text, as a script load builds it.
#include "script/ScriptElement.h"

#include <gtest/gtest.h>
#include <tinyxml.h>
#include <cstdint>
#include <memory>
#include <string>

namespace testsupport {

constexpr int32_t kUtf8Encoding = 0;
constexpr int32_t kEnglish = 1;

struct ElementTree {
    TiXmlDocument document;
    std::unique_ptr<ScriptElement> root;

    explicit ElementTree(const std::string& xml, int32_t encodingId = kUtf8Encoding,
                         int32_t languageIndex = kEnglish)
    {
        document.Parse(xml.c_str());
        EXPECT_FALSE(document.Error()) << document.ErrorDesc() << " in " << xml;
        if (!document.Error())
            root.reset(ScriptElement::build(document.RootElement(), encodingId, languageIndex));
    }
};

} // namespace testsupport
