/*
 * Unit tests for two static rules: the wizard's progress-bar position from completed and total
 * action counts, and which element names let a failing action's result pass. Both tests are table
 * driven and print their inputs when a row fails.
 */
#include "app/SetupRun.h"
#include "ui/WizardDialog.h"
#include <gtest/gtest.h>

namespace {

TEST(WizardRulesTest, ProgressPositions)
{
    // The position is completed*100/total rounded down, so 5 of 7 gives 71 and 1 of 8 gives 12.
    // Once only the last action remains it shows 100, as with 2 of 3 and 6 of 7.
    const struct {
        uint32_t completed, total;
        int position;
    } cases[] = {
        // Three actions, before and after each: 0, 33, 33, 100, 100, 100.
        {0, 3, 0},
        {1, 3, 33},
        {1, 3, 33},
        {2, 3, 100},
        {2, 3, 100},
        {3, 3, 100},
        // One action stands at 100 before it runs.
        {0, 1, 100},
        {1, 1, 100},
        {1, 8, 12},
        {6, 7, 100},
        {5, 7, 71},
        // No actions: no division by zero.
        {0, 0, 0},
        // Counts whose product with 100 leaves 32 bits.
        {50000000, 100000000, 50},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.position, WizardDialog::progressPosition(c.completed, c.total))
            << c.completed << "/" << c.total;
}

TEST(WizardRulesTest, FailuresForgivenByElement)
{
    // failureAnswer returns 0 where a failure is forgiven: DelRegister only for result 2, and the
    // other listed names for the results shown. File, Register, unknown names, a name in another
    // case and a null name all give 1.
    const struct {
        const char* name;
        int32_t result;
        int answer;
    } cases[] = {
        {"DelRegister", 2, 0},
        {"DelRegister", 5, 1},
        {"DelRegister", -1, 1},
        {"AddTrustedSite", static_cast<int32_t>(0x80004001), 0},
        {"DelTrustedSite", 5, 0},
        {"KillProcess", 87, 0},
        {"SetAppTaskScheduler", 5, 0},
        {"File", 2, 1},
        {"Register", 2, 1},
        {"killprocess", 5, 1}, // names compare case-sensitively
        {"Unknown", -1, 1},
        {nullptr, 5, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.answer, SetupRun::failureAnswer(c.name, c.result))
            << (c.name ? c.name : "(null)") << " " << c.result;
}

} // namespace
