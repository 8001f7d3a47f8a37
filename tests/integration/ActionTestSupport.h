#pragma once
// Builds actions of the built-in kinds from small XML texts, as a list run does.
#include "actions/ActionCreators.h"
#include "platform/TextValue.h"
#include "script/ActionFactory.h"
#include "script/ScriptAction.h"
#include "script/ScriptElement.h"
#include "tests/support/ElementTree.h"

#include <memory>
#include <string>

namespace actiontest {

using testsupport::ElementTree;

// A factory of the built-in kinds, registered as the program does at start-up.
inline const ActionFactory& builtinFactory()
{
    registerBuiltinActionKinds();
    static ActionFactory factory;
    return factory;
}

// One action element and the action the factory makes of it.
struct ActionUnderTest {
    ElementTree tree;
    std::unique_ptr<ScriptAction> action;

    explicit ActionUnderTest(const std::string& xml) : tree(xml)
    {
        if (tree.root) action.reset(builtinFactory().create(tree.root.get()));
    }
    uint32_t execute() { return action ? action->execute(nullptr) : 0xFFFFFFFFu; }
};

// Mirrors XML attribute quoting for paths built at run time.
inline std::string xmlPath(const std::wstring& path)
{
    return TextValue(path.c_str()).coded();
}

// ` name='path'`, for action elements written in a test.
inline std::string attr(const char* name, const std::wstring& value)
{
    return std::string(" ") + name + "='" + xmlPath(value) + "'";
}

// Makes the action of one element and runs it; 0xFFFFFFFF when no action is made.
inline uint32_t runAction(const std::string& xml)
{
    return ActionUnderTest(xml).execute();
}

} // namespace actiontest
