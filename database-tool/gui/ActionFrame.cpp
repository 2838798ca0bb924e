#include "database-tool/gui/ActionFrame.h"

#include "database-tool/core/Statements.h"
#include "database-tool/core/ToolRules.h"

#include "window-platform/gui/MessageBoxes.h"

#include <iostream>

namespace ormsby {

bool confirm(const std::string& text)
{
    return wp::messageBox(std::string(kFrameTitle), text, wp::Icon::Question, wp::Buttons::YesNo, 2) == 1;
}

void notice(const std::string& text) { wp::messageBox(std::string(kFrameTitle), text); }

void runActionFrame(const ActionSteps& steps, const FrameInputs& inputs, wp::Transaction& tr_sql)
{
    const Action action = steps.action;
    const std::string& name = inputs.name;
    auto say = [&](FrameText text) { notice(frameText(action, text, name)); };
    if (inputs.serverDatabase.empty())
        return say(FrameText::NotConnected);
    if (nameRefused(action, name))
        return say(FrameText::WrongName);
    if (steps.inputTests && !steps.inputTests(name))
        return;
    if (inputs.type != kDbmsName)
        return;
    // A failed query leaves the count at 0: the detach, backup and restore then refuse,
    // the attach goes on and the server decides.
    std::int32_t count = 0;
    countDatabasesNamed(tr_sql, name, count);
    const bool refused = existenceRefusalOf(action) == ExistenceRefusal::WhenPresent ? count > 0 : count == 0;
    if (refused)
        return say(FrameText::Existence);
    if (steps.furtherTests && !steps.furtherTests(name))
        return;
    if (!confirm(frameText(action, FrameText::Question, name)))
        return;
    if (steps.prepare && !steps.prepare(name))
        return;
    const long code = steps.statement(name);
    const std::string reason = tr_sql.SQLErrText;
    if (steps.cleanUp)
        steps.cleanUp();
    if (code != 0) {
        // The box keeps the tool's own text; the server's reason (a full disk, a database
        // in use) goes to standard error. It never holds a password: the server's texts
        // carry none, and the transaction object masks its own.
        std::cerr << failureReport(action, name, reason) << std::endl;
        return say(FrameText::Failure);
    }
    if (steps.successUpdates)
        steps.successUpdates(name);
    say(FrameText::Success);
}

} // namespace ormsby
