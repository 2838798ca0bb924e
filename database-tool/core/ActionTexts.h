#pragma once

// The texts of the action frame that attach, detach, backup and restore share: one row
// per action, each text given as the parts around the database name.

#include <string>
#include <string_view>

namespace ormsby {

enum class Action { Attach, Detach, Backup, Restore };

enum class FrameText {
    NotConnected, // no server connection
    WrongName, // empty name (and, for the detach, a system database)
    Existence, // attach: the name exists already; the others: it is missing
    Question, // the confirmation
    Failure, // the server refused the statement
    Success,
};

// What the existence test refuses.
enum class ExistenceRefusal { WhenMissing, WhenPresent };
ExistenceRefusal existenceRefusalOf(Action action);

// The frame's name test: an empty name; for the detach also the system databases; for
// the backup also a name that would put the backup file outside the backup folder.
bool nameRefused(Action action, std::string_view name);

// The text for `name` (the trimmed name the frame read).
std::string frameText(Action action, FrameText text, std::string_view name);

// The line the frame writes to standard error beside its failure box, for the
// administrator: the action, the database and the server's own reason, which the box
// leaves out (`ormsby: backup of database "shop" failed: <reason>`). Control characters
// (line breaks included) become blanks, so a report is one line.
std::string failureReport(Action action, std::string_view name, std::string_view serverText);

// The title of every box of the frame.
inline constexpr std::string_view kFrameTitle = "系统信息";

} // namespace ormsby
