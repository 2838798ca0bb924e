#pragma once

// The frame that attach, detach, backup and restore share: connection test, name test,
// the action's input tests, type test, existence test on the server connection, the
// action's further tests, confirmation, preparation, the statement, clean-up and the
// outcome. Written once; each action gives its texts (by its Action) and its steps.

#include "database-tool/core/ActionTexts.h"

#include "window-platform/data/Transaction.h"

#include <functional>
#include <string>

namespace ormsby {

struct ActionSteps {
    Action action = Action::Attach;
    // Steps 3 and 6: each shows its own refusal and gives false to end the action.
    std::function<bool(const std::string& name)> inputTests;
    std::function<bool(const std::string& name)> furtherTests;
    // Step 8: false ends the action (after its own box, or silently).
    std::function<bool(const std::string& name)> prepare;
    // Step 9: the statement's SQLCode.
    std::function<long(const std::string& name)> statement;
    // Step 10.
    std::function<void()> cleanUp;
    // Step 11 on success, before the success text.
    std::function<void(const std::string& name)> successUpdates;
};

// What the frame reads from the window, afresh when the action starts.
struct FrameInputs {
    std::string serverDatabase; // is_database
    std::string name; // trimmed
    std::string type; // trimmed
};

void runActionFrame(const ActionSteps& steps, const FrameInputs& inputs, wp::Transaction& tr_sql);

// A confirmation of the tool: Yes and No, No the default, the question icon. True on Yes.
bool confirm(const std::string& text);
// A notice of the frame: "系统信息", the information icon, OK.
void notice(const std::string& text);

} // namespace ormsby
