/*
 * Integration tests for SetupController's run of an action list from a loaded XML script. SetUp
 * registers four test kinds in a fresh ActionFactory that log what they describe and execute to
 * g_log, and a recording sink captures each progress report and answers from a per-call list. A
 * run describes a step, reports to the sink before and after executing it, and the sink's answer
 * decides: 1 stops the run with RunAborted, 2 after a step repeats it, 0 after a failing step
 * forgives it. The tests check g_log's order, the sink calls, lastRunCode, the finishing lists,
 * work kept for a list's end, questions through the host, the administrator refusal and the log
 * lines.
 */
#include "app/ParamBag.h"
#include "app/SetupController.h"
#include "platform/ResultCodes.h"
#include "platform/SetupLog.h"
#include "script/ActionFactory.h"
#include "script/ActionHost.h"
#include "script/ScriptAction.h"
#include "script/ScriptElement.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the test kinds did, in order: "d1" described step 1, "x1" executed it.
std::vector<std::string> g_log;

// A test kind: describes itself from the "Step" template with its Id and
// returns its Result attribute from execute.
class StepAction : public ScriptAction {
public:
    // Keeps the template name pointer as given; the callers pass string literals.
    explicit StepAction(ScriptElement* element, const char* templateName)
        : ScriptAction(element), template_(templateName)
    {
    }
    // Reads Id and Result once; a later call with force other than 1 returns 0 without rereading,
    // so describe and execute see the same values. Id defaults to "?" and Result to 0, so a step
    // without Result succeeds.
    uint32_t parse(int force) override
    {
        if (parsed_ && force != 1) return 0;
        if (!element_) return rc::MissingArgument;
        id_ = element_->attributeRaw("Id", "?");
        result_ = static_cast<uint32_t>(element_->attributeInt("Result", 0));
        parsed_ = true;
        return 0;
    }
    // Logs d<id> before filling the text, so a Bare step, whose template is missing, still shows
    // d2 in g_log though the run stops with NoDescription. The template's $[id] becomes the Id:
    // "Step $[id]" turns into "Step 1".
    uint32_t describe(ScriptElement* descriptions, InstallContext*, TextValue& text) override
    {
        uint32_t code = parse(0);
        if (code) return code;
        g_log.push_back("d" + id_);
        code = describeTemplate(descriptions, template_, text);
        if (code) return code;
        TextValue id(id_.c_str(), CP_UTF8);
        text.replaceAll(TextValue(L"$[id]"), id);
        return 0;
    }
    uint32_t execute(InstallContext*) override
    {
        uint32_t code = parse(0);
        if (code) return code;
        // The Result attribute is the step's code: Result="5" makes step 2 fail with 5 for the
        // sink to forgive or not.
        g_log.push_back("x" + id_);
        return result_;
    }

private:
    const char* template_;
    std::string id_;
    uint32_t result_ = 0;
};

ScriptAction* createStep(ScriptElement* element)
{
    return new StepAction(element, "Step");
}
// A step that keeps work for the list's end ("e<id>" when it runs), as
// DelRegister OnlyIfEmpty does.
class LaterAction : public StepAction {
public:
    explicit LaterAction(ScriptElement* element) : StepAction(element, "Step") {}
    // Runs the plain step, then keeps a closure with the host that logs e<id>; the id is copied
    // into it because it runs after this action returns. Without a host nothing is kept.
    uint32_t execute(InstallContext* context) override
    {
        const uint32_t code = StepAction::execute(context);
        // Read from the element again because id_ is private to StepAction.
        const std::string id = element_->attributeRaw("Id", "?");
        if (ActionHost* host = actionHost())
            host->atListEnd(TextValue(L"later"), [id] {
                g_log.push_back("e" + id);
                return 0u;
            });
        return code;
    }
};

ScriptAction* createLater(ScriptElement* element)
{
    return new LaterAction(element);
}

// A step that asks its host ("q<answer>"), as KillProcess does.
class AskAction : public StepAction {
public:
    explicit AskAction(ScriptElement* element) : StepAction(element, "Step") {}
    // Logs q<answer>:<product>:<retry text>. Without a host the strings stay empty and the answer
    // is -9, so a logged -1 came from a host's ask.
    uint32_t execute(InstallContext* context) override
    {
        const uint32_t code = StepAction::execute(context);
        ActionHost* host = actionHost();
        const std::string product = host ? host->productName().coded() : "";
        // The script's custom string replaces the default: with IDS_BTN_RETRY set to "Try again"
        // that text is logged.
        const std::string retry = host ? host->text("IDS_BTN_RETRY", L"Retry").coded() : "";
        const int answer = host ? host->ask(TextValue(L"Close it?"), {TextValue(L"a"), TextValue(L"b")}) : -9;
        g_log.push_back("q" + std::to_string(answer) + ":" + product + ":" + retry);
        return code;
    }
};

ScriptAction* createAsk(ScriptElement* element)
{
    return new AskAction(element);
}

// A kind without a description template.
ScriptAction* createBare(ScriptElement* element)
{
    return new StepAction(element, "Bare");
}

// One progress report as the sink saw it: executed is 0 before a step and 1 after, and result
// carries the step's code after it ran (5 after step 2 of kThreeSteps).
struct SinkCall {
    std::string name;
    std::string description;
    uint32_t total;
    uint32_t completed;
    int32_t executed;
    int32_t result;
};

// The sink's state travels in the user data like the dialog's pointer does.
struct SinkScript {
    std::vector<SinkCall> calls;
    std::vector<int> answers; // answer of call i; 0 after the end
};

// The ParamBag slot that SetUp fills with sinkPointer_ and recordingSink reads back.
constexpr uint16_t SinkKey = 20;

// Reaches its SinkScript through the pointer read from the bag, records the report and returns the
// answer scripted for this call; calls past the list get 0 and the run goes on. A missing bag or a
// read of the wrong size returns 1.
int recordingSink(ActionProgress* progress, ParamBag* userData)
{
    SinkScript* script = nullptr;
    uint32_t length = sizeof script;
    if (!userData || userData->get(SinkKey, &script, &length) != sizeof script) return 1;
    script->calls.push_back({progress->name.ansi(), progress->description.ansi(), progress->total,
                             progress->completed, progress->executed, progress->result});
    // Zero-based call index: reports alternate before and after each step, so answers[3] is the
    // report after step 2.
    size_t i = script->calls.size() - 1;
    return i < script->answers.size() ? script->answers[i] : 0;
}

// Joins with single spaces into the form the tests compare, such as "d1 x1 d2 x2"; an empty vector
// gives "".
std::string joined(const std::vector<std::string>& parts)
{
    std::string all;
    for (const std::string& p : parts) all += (all.empty() ? "" : " ") + p;
    return all;
}

class ListRuns : public testing::Test {
protected:
    // The fresh factory replaces the controller's, so only Step, Bare, Later and Ask elements have
    // a kind. The bag is given sizeof sinkPointer_ bytes from sinkPointer_, and recordingSink
    // reads the same number back into a SinkScript*, which points at sink_.
    void SetUp() override
    {
        g_log.clear();
        auto* factory = new ActionFactory(true);
        factory->registerKind("Step", createStep);
        factory->registerKind("Bare", createBare);
        factory->registerKind("Later", createLater);
        factory->registerKind("Ask", createAsk);
        controller_.replaceFactory(factory);
        bag_.set(SinkKey, &sinkPointer_, sizeof sinkPointer_);
    }
    void TearDown() override
    {
        // A failed ASSERT skips a test's own reset: no destroyed sink stays installed.
        setLogSink(nullptr);
        // Never let the controller's clean-up delete the test program.
        controller_.setRunMode(Install, 0);
        // Removes the script written by loadScript; path_ stays empty in a test that wrote none.
        DeleteFileW(path_.c_str());
    }

    // Writes and loads a script with the given lists and strings.
    void loadScript(const std::string& lists, const std::string& strings = "")
    {
        // Every script has the product code, the given custom strings and a Step template in three
        // languages, with the lists last; the sink sees the en_us text, so "Step $[id]" gives
        // "Step 1".
        std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Config>\n"
                           "<SetupInfo><ProductCode>{LIST-RUNS-TEST}</ProductCode></SetupInfo>\n"
                           "<CustomString>" +
                           strings +
                           "</CustomString>\n"
                           "<ActionDescString><Step><zh_cn>S $[id]</zh_cn><en_us>Step $[id]</en_us>"
                           "<zh_tw>S $[id]</zh_tw></Step></ActionDescString>\n" +
                           lists + "</Config>\n";
        path_ = testsupport::tempDirectory() + L"list_runs_test.xml";
        FILE* f = _wfopen(path_.c_str(), L"wb");
        ASSERT_NE(nullptr, f);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
        char ansiPath[MAX_PATH];
        // script().load takes a narrow path, so the wide temp path is converted with the ANSI code
        // page.
        WideCharToMultiByte(CP_ACP, 0, path_.c_str(), -1, ansiPath, MAX_PATH, nullptr, nullptr);
        ASSERT_EQ(rc::Ok, controller_.script().load(ansiPath));
        // As ASSERTs inside a helper, a failure here ends only loadScript and the test goes on.
        ASSERT_EQ(rc::Ok, controller_.script().expand());
    }

    // Sets this run's scripted answers and runs the list for the current mode with recordingSink,
    // which reaches sink_ through bag_.
    bool run(std::vector<int> answers)
    {
        sink_.answers = std::move(answers);
        return controller_.runActionList(recordingSink, &bag_);
    }

    SetupController controller_;
    SinkScript sink_;
    SinkScript* sinkPointer_ = &sink_;
    ParamBag bag_{2048};
    std::wstring path_;
};

// The list is spelled "Insall", the name Install mode runs; a list named "Install" is not run.
// Three steps are counted, and step 2 returns 5.
const char* kThreeSteps =
    "<Action name=\"Insall\"><Step Id=\"1\"/><!-- not counted --><Step Id=\"2\" Result=\"5\"/>"
    "<Step Id=\"3\"/></Action>\n";

} // namespace

TEST_F(ListRuns, SinkAnswersDecideWhatAFailedStepMeans)
{
    // The call counts follow from the answers: a full run makes two per step (6), stopping after
    // step 2's report leaves 4, stopping before step 1 leaves 1, and repeating step 1 adds two
    // (8). Answers 7, -1, 3 and 9 all go on.
    struct Case {
        const char* title;
        std::vector<int> answers; // per sink call: before 1, after 1, before 2, after 2, ...
        bool ok;
        uint32_t code;
        const char* log;
        size_t calls;
    } cases[] = {
        {"forgiven", {}, true, rc::Ok, "d1 x1 d2 x2 d3 x3", 6},
        {"abort after the failed second", {0, 0, 0, 1}, false, rc::RunAborted, "d1 x1 d2 x2", 4},
        {"abort before the first", {1}, false, rc::RunAborted, "d1", 1},
        {"repeat the first once", {0, 2}, true, rc::Ok, "d1 x1 d1 x1 d2 x2 d3 x3", 8},
        {"other answers go on", {7, -1, 3, 9}, true, rc::Ok, "d1 x1 d2 x2 d3 x3", 6},
    };
    loadScript(kThreeSteps);
    // One loaded script serves every case; clearing g_log and the calls leaves each case only its
    // own run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        g_log.clear();
        sink_.calls.clear();
        EXPECT_EQ(c.ok, run(c.answers));
        EXPECT_EQ(c.code, controller_.lastRunCode());
        EXPECT_EQ(c.log, joined(g_log));
        EXPECT_EQ(c.calls, sink_.calls.size());
    }
}

TEST_F(ListRuns, ProgressRecordBeforeAndAfterEachStep)
{
    loadScript(kThreeSteps);
    ASSERT_TRUE(run({0, 2}));
    // With step 1 repeated there are 8 reports: completed counts finished steps, executed is 1
    // only after a step, and result is 5 only after step 2.
    struct Expected {
        const char* description;
        uint32_t completed;
        int32_t executed;
        int32_t result;
    } expected[] = {
        {"Step 1", 0, 0, 0}, {"Step 1", 1, 1, 0}, // repeated: completed goes back to 0
        {"Step 1", 0, 0, 0}, {"Step 1", 1, 1, 0}, {"Step 2", 1, 0, 0},
        {"Step 2", 2, 1, 5}, {"Step 3", 2, 0, 0}, {"Step 3", 3, 1, 0},
    };
    ASSERT_EQ(8u, sink_.calls.size());
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ("Step", sink_.calls[i].name);
        EXPECT_EQ(3u, sink_.calls[i].total);
        EXPECT_EQ(expected[i].description, sink_.calls[i].description);
        EXPECT_EQ(expected[i].completed, sink_.calls[i].completed);
        EXPECT_EQ(expected[i].executed, sink_.calls[i].executed);
        EXPECT_EQ(expected[i].result, sink_.calls[i].result);
    }
}

TEST_F(ListRuns, ElementWithoutKindIsReportedOnceAndStops)
{
    // An element with no registered kind ends the run with NotFound after step 1; the sink gets
    // one report naming it with result -1 and executed 0, and step 3 never runs.
    loadScript("<Action name=\"Insall\"><Step Id=\"1\"/><NoSuchAction/><Step Id=\"3\"/></Action>");
    EXPECT_FALSE(run({}));
    EXPECT_EQ(rc::NotFound, controller_.lastRunCode());
    EXPECT_EQ("d1 x1", joined(g_log));
    ASSERT_EQ(3u, sink_.calls.size());
    EXPECT_EQ("NoSuchAction", sink_.calls[2].name);
    EXPECT_EQ(-1, sink_.calls[2].result);
    EXPECT_EQ(0, sink_.calls[2].executed);
}

TEST_F(ListRuns, MissingTemplateStopsBeforeExecutingAndSinkIsNotTold)
{
    // Bare's description fails after d2 is logged, so the run ends with NoDescription before x2
    // and the sink only has step 1's two reports.
    loadScript("<Action name=\"Insall\"><Step Id=\"1\"/><Bare Id=\"2\"/><Step Id=\"3\"/></Action>");
    EXPECT_FALSE(run({}));
    EXPECT_EQ(rc::NoDescription, controller_.lastRunCode());
    EXPECT_EQ("d1 x1 d2", joined(g_log));
    EXPECT_EQ(2u, sink_.calls.size());
}

// Without a sink every step runs and the outcome is the last step's code.
TEST_F(ListRuns, WithoutSinkTheLastStepDecides)
{
    // In Insall step 1's 5 is followed by step 2's 0, so the run succeeds; in Uninstall step 2's
    // 87 becomes lastRunCode and the run fails.
    loadScript("<Action name=\"Insall\"><Step Id=\"1\" Result=\"5\"/><Step Id=\"2\"/></Action>"
               "<Action name=\"Uninstall\"><Step Id=\"1\"/><Step Id=\"2\" Result=\"87\"/></Action>");
    EXPECT_TRUE(controller_.runActionList(nullptr, nullptr));
    EXPECT_EQ("d1 x1 d2 x2", joined(g_log));
    controller_.setRunMode(Uninstall, 0);
    EXPECT_FALSE(controller_.runActionList(nullptr, nullptr));
    EXPECT_EQ(87u, controller_.lastRunCode());
}

TEST_F(ListRuns, StopRequestedBeforeTheRunRunsNothing)
{
    loadScript(kThreeSteps + std::string("<Action name=\"Install Finish\"><Step Id=\"9\"/></Action>"));
    // A stop requested before the run makes both the main and the finishing list return true
    // without describing, executing or reporting anything.
    controller_.requestStop();
    EXPECT_TRUE(run({}));
    EXPECT_TRUE(controller_.runFinishList());
    EXPECT_TRUE(g_log.empty());
    EXPECT_TRUE(sink_.calls.empty());
}

TEST_F(ListRuns, ModesWithoutListsFailBeforeAnyStep)
{
    // The names are exact: "Install" is not the installation list.
    loadScript("<Action name=\"Install\"><Step Id=\"0\"/></Action>" + std::string(kThreeSteps) +
               "<Action name=\"Install Finish\"><Step Id=\"9\"/></Action>"
               "<Action name=\"Uninstall Finish\"><Step Id=\"8\"/></Action>");
    // Repair, Upgrade and UninstallLauncher have no list of their own here, so each fails with
    // NotFound and so does its finishing list; g_log stays empty, so none falls back to another
    // list.
    for (int32_t mode : {Repair, Upgrade, UninstallLauncher}) {
        SCOPED_TRACE(mode);
        controller_.setRunMode(mode, 0);
        EXPECT_FALSE(run({}));
        EXPECT_EQ(rc::NotFound, controller_.lastRunCode());
        EXPECT_FALSE(controller_.runFinishList());
    }
    EXPECT_TRUE(g_log.empty());
    controller_.setRunMode(Install, 0);
    EXPECT_TRUE(run({}));
    EXPECT_EQ("d1 x1 d2 x2 d3 x3", joined(g_log));
}

// Scripts that have them run "Repair" and "Upgrade" as main lists.
TEST_F(ListRuns, RepairAndUpgradeRunTheirOwnLists)
{
    // Once the script has them, Repair runs only step r and Upgrade only step u, not the Insall
    // list.
    loadScript(std::string(kThreeSteps) + "<Action name=\"Repair\"><Step Id=\"r\"/></Action>"
                                          "<Action name=\"Upgrade\"><Step Id=\"u\"/></Action>");
    for (int32_t mode : {Repair, Upgrade}) {
        controller_.setRunMode(mode, 0);
        EXPECT_TRUE(run({}));
    }
    EXPECT_EQ("dr xr du xu", joined(g_log));
}

// Work an action keeps for the list's end runs after its last action, in
// order, and only when the list gets there.
TEST_F(ListRuns, WorkKeptForTheListsEndRunsAfterItsLastAction)
{
    loadScript("<Action name=\"Insall\"><Later Id=\"1\"/><Step Id=\"2\"/><Later Id=\"3\"/></Action>"
               "<Action name=\"Uninstall\"><Later Id=\"4\"/><Step Id=\"5\" Result=\"5\"/></Action>");
    EXPECT_TRUE(run({}));
    // The kept work runs after x3, in the order it was kept: e1 then e3.
    EXPECT_EQ("d1 x1 d2 x2 d3 x3 e1 e3", joined(g_log));
    EXPECT_EQ(nullptr, actionHost()) << "the host lives only as long as its list";

    g_log.clear();
    sink_.calls.clear();
    controller_.setRunMode(Uninstall, 0);
    EXPECT_FALSE(run({0, 0, 0, 1})); // the failed step 5 is not forgiven: the list stops
    // No e4: Later 4 kept work, but the list stopped before its end.
    EXPECT_EQ("d4 x4 d5 x5", joined(g_log));
}

// An action's question reaches the run's asker; a silent run has nobody to ask.
TEST_F(ListRuns, ActionsAskThroughTheRun)
{
    loadScript("<Action name=\"Insall\"><Ask Id=\"1\"/></Action>",
               "<IDS_BTN_RETRY><en_us>Try again</en_us></IDS_BTN_RETRY>");
    controller_.context().productName = TextValue(L"Tessaly");
    std::vector<std::string> asked;
    // The asker gets the question and its two choices and answers 1, which the action logs as q1.
    controller_.setQuestionAsker([&asked](const TextValue& text, const std::vector<TextValue>& choices) {
        asked.push_back(text.coded() + std::string(" ") + std::to_string(choices.size()));
        return 1;
    });
    EXPECT_TRUE(run({}));
    EXPECT_EQ("d1 x1 q1:Tessaly:Try again", joined(g_log));
    EXPECT_EQ(std::vector<std::string>{"Close it? 2"}, asked);

    g_log.clear();
    // The second argument 1 makes the run silent: the asker is not called, asked keeps one entry,
    // and the host answers -1.
    controller_.setRunMode(Install, 1);
    EXPECT_TRUE(run({}));
    EXPECT_EQ("d1 x1 q-1:Tessaly:Try again", joined(g_log));
    EXPECT_EQ(1u, asked.size());
    // Cleared before asked goes out of scope, since the asker holds it by reference.
    controller_.setQuestionAsker(nullptr);
}

TEST_F(ListRuns, MissingDescriptionsOrListFail)
{
    // An empty script has no Step template and no lists: the run fails with NotFound and so does
    // the finishing list.
    loadScript("");
    EXPECT_FALSE(run({}));
    EXPECT_EQ(rc::NotFound, controller_.lastRunCode());
    EXPECT_FALSE(controller_.runFinishList());
}

TEST_F(ListRuns, FinishListSkipsUnknownElementsAndStopsAtAFailure)
{
    // In Install Finish the Copy element has no kind and is skipped; Uninstall Finish stops at
    // step 3's code 2, so step 4 never runs.
    loadScript("<Action name=\"Install Finish\"><Step Id=\"1\"/><Copy/><Step Id=\"2\"/></Action>"
               "<Action name=\"Uninstall Finish\"><Step Id=\"3\" Result=\"2\"/><Step Id=\"4\"/></Action>");
    EXPECT_TRUE(controller_.runFinishList());
    EXPECT_EQ("x1 x2", joined(g_log)); // no describe in a finishing list
    g_log.clear();
    controller_.setRunMode(Uninstall, 0);
    EXPECT_FALSE(controller_.runFinishList());
    EXPECT_EQ("x3", joined(g_log));
}

TEST_F(ListRuns, EmptyFinishListSucceeds)
{
    loadScript("<Action name=\"Install Finish\"></Action>");
    EXPECT_TRUE(controller_.runFinishList());
}

namespace {

struct SeenBox {
    std::wstring caption;
    std::wstring text;
};

// Waits for the run's message box, reads it and presses OK.
SeenBox dismissMessageBox(const wchar_t* caption)
{
    SeenBox seen;
    // Polls 200 times at 50 ms, about 10 seconds, for a dialog-class window with this caption; if
    // none shows up it returns an empty SeenBox and the caption check fails.
    for (int i = 0; i < 200; ++i) {
        HWND box = FindWindowW(L"#32770", caption);
        if (box) {
            wchar_t text[256] = {};
            GetDlgItemTextW(box, 0xFFFF, text, 256);
            seen.caption = caption;
            seen.text = text;
            // Posting IDOK closes the box so the run blocked on it can return.
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            return seen;
        }
        Sleep(50);
    }
    return seen;
}

// Installed as the administrator check so the run takes the refused path.
bool notAdministrator()
{
    return false;
}

} // namespace

// Wine's token always passes the administrator check; the refused run is
// driven through the controller's check hook instead.
TEST_F(ListRuns, NotAdministratorShowsOneBoxAndRunsNothing)
{
    // The caption is the script's ProductName if set, otherwise "Tips"; the text is IDS_NEED_ADMIN
    // if set, otherwise the built-in sentence.
    struct Case {
        std::string strings;
        const wchar_t* caption;
        const wchar_t* text;
    } cases[] = {
        {"", L"Tips", L"The program need administrator privileges for running!"},
        {"<IDS_NEED_ADMIN><en_us>Run me as administrator</en_us></IDS_NEED_ADMIN>", L"Tips",
         L"Run me as administrator"},
        {"<ProductName><en_us>Halvoria Key</en_us></ProductName>", L"Halvoria Key",
         L"The program need administrator privileges for running!"},
    };
    controller_.setAdministratorCheck(notAdministrator);
    for (const Case& c : cases) {
        loadScript(kThreeSteps, c.strings);
        SeenBox seen;
        // The box blocks run() on this thread, so another thread finds and closes it; it is joined
        // before seen is read.
        std::thread closer([&] { seen = dismissMessageBox(c.caption); });
        EXPECT_FALSE(run({}));
        closer.join();
        EXPECT_EQ(rc::NotAdministrator, controller_.lastRunCode());
        EXPECT_EQ(c.caption, seen.caption);
        EXPECT_EQ(c.text, seen.text);
    }
    // Across all three cases nothing ran and the sink got no call.
    EXPECT_TRUE(g_log.empty());
    EXPECT_TRUE(sink_.calls.empty());
    controller_.setAdministratorCheck(nullptr);
}

namespace {

// Collects the log's lines in memory.
class CollectingSink : public LogSink {
public:
    void writeLine(const wchar_t* text) override { lines.push_back(TextValue(text).ansi()); }
    std::vector<std::string> lines;
};

} // namespace

// Every action of a run has a line when it starts and one with its code, the
// system's text for it, what the sink made of a failure and its duration.
TEST_F(ListRuns, LogHasTwoLinesPerActionWithCodeAndVerdict)
{
    // The sink lives on the stack: it is reset before the test returns, and TearDown resets it too
    // when an ASSERT ends the test early.
    CollectingSink log;
    setLogSink(&log);
    loadScript(kThreeSteps);
    const struct {
        std::vector<int> answers;
        const char* verdict; // of step 2, which fails with 5
    } cases[] = {{{0, 0, 0, 0}, "; forgiven: the list goes on"},
                 {{0, 0, 0, 1}, "; not forgiven: the list stops"}};
    for (const auto& c : cases) {
        log.lines.clear();
        sink_.calls.clear();
        // The run's outcome is not checked here, only its log lines.
        run(c.answers);
        SCOPED_TRACE(c.verdict);
        // At least the list header and the start and end lines of steps 1 and 2.
        ASSERT_LE(6u, log.lines.size());
        EXPECT_EQ("List Insall: 3 actions", log.lines[0]);
        EXPECT_EQ("Action start: Insall 1/3 Step \"Step 1\"", log.lines[1]);
        // The end line begins with the code in decimal and hex; the system's text and the duration
        // after it vary, so only the prefix is compared.
        EXPECT_EQ(0u, log.lines[2].find("Action end: Insall 1/3 Step \"Step 1\" -> 0 (0x00000000) "))
            << log.lines[2];
        EXPECT_EQ("Action start: Insall 2/3 Step \"Step 2\"", log.lines[3]);
        const std::string& failed = log.lines[4];
        EXPECT_EQ(0u, failed.find("Action end: Insall 2/3 Step \"Step 2\" -> 5 (0x00000005) ")) << failed;
        EXPECT_NE(std::string::npos, failed.find(" ms" + std::string(c.verdict))) << failed;
        // The verdict follows " ms" and ends the line.
        EXPECT_EQ(failed.size(), failed.find(c.verdict) + strlen(c.verdict)) << failed;
    }
    // lines.back() comes from the last case, where the sink stopped the list, so the list's end
    // line reports the abort code.
    EXPECT_EQ(0u, log.lines.back().find("List Insall ended: 3764400135 (0xE0603007) the run was aborted"))
        << log.lines.back();
    setLogSink(nullptr);
}

// An unattended run shows no message box: the refusal goes to the log.
TEST_F(ListRuns, SilentNotAdministratorLogsInsteadOfABox)
{
    CollectingSink log;
    setLogSink(&log);
    controller_.setAdministratorCheck(notAdministrator);
    loadScript(kThreeSteps, "<IDS_NEED_ADMIN><en_us>Run me as administrator</en_us></IDS_NEED_ADMIN>");
    // The second argument 1 makes the run unattended.
    controller_.setRunMode(Install, 1);
    // A box would block the run; a watcher closes it and tells.
    bool done = false;
    bool boxSeen = false;
    std::thread watcher([&] {
        while (!done) {
            if (HWND box = FindWindowW(L"#32770", L"Tips")) {
                boxSeen = true;
                PostMessageW(box, WM_COMMAND, IDOK, 0);
            }
            Sleep(20);
        }
    });
    EXPECT_FALSE(run({}));
    done = true;
    watcher.join();
    EXPECT_FALSE(boxSeen);
    EXPECT_EQ(rc::NotAdministrator, controller_.lastRunCode());
    ASSERT_FALSE(log.lines.empty());
    // The refusal is the first log line: a fixed prefix followed by the IDS_NEED_ADMIN text.
    EXPECT_EQ("Not running as an administrator: Run me as administrator", log.lines[0]);
    EXPECT_TRUE(g_log.empty());
    controller_.setAdministratorCheck(nullptr);
    setLogSink(nullptr);
}
