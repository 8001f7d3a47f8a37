/*
 * Observer for runs nobody watches: each question takes its unattended answer, and with logging on
 * the question, that answer and the result text go to the log.
 */
#include "app/UnattendedRun.h"
#include "platform/SetupLog.h"

namespace {

const wchar_t* answerName(RunQuestion::Answer answer)
{
    switch (answer) {
    case RunQuestion::Answer::Ok:
        return L"OK";
    case RunQuestion::Answer::Cancel:
        return L"Cancel";
    case RunQuestion::Answer::Yes:
        return L"Yes";
    case RunQuestion::Answer::No:
        return L"No";
    case RunQuestion::Answer::Retry:
        return L"Retry";
    case RunQuestion::Answer::Ignore:
        return L"Ignore";
    case RunQuestion::Answer::Abort:
        return L"Abort";
    }
    // A value outside the enumeration is logged as a question mark.
    return L"?";
}

} // namespace

RunQuestion::Answer UnattendedRun::ask(const RunQuestion& question)
{
    // Logged only when logs_ is set; the answer is returned either way.
    if (logs_) logLine(L"Question: %ls -> %ls (unattended)", question.text, answerName(question.unattended));
    return question.unattended;
}

void UnattendedRun::listEnded(const RunOutcome& outcome)
{
    if (logs_) logLine(L"Result: %ls", outcome.text.wide());
}
