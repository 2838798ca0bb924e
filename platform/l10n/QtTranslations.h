#pragma once

// Qt's own texts in Chinese: the standard buttons of message boxes (确定, 取消, 是, 否),
// the file dialog and the other dialogs and menus Qt draws itself. The programs speak
// Chinese whatever the user's locale, so the catalogue is chosen by name, not by locale.
// A machine without the catalogue (Debian's qt6-translations-l10n) keeps Qt's English
// texts and runs on.
//
// Threads: the GUI thread, once the application object exists.

#include <string>

namespace platform::l10n {

// Installs the Chinese catalogue of Qt's own texts, from Qt's translations folder or the
// folder given, on the running application, once; later calls do nothing. False when
// there is no application or no catalogue.
bool installQtTranslations(const std::string& folder = {});

} // namespace platform::l10n
