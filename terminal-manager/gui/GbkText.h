#pragma once

// The one place where tavrin's GBK byte strings meet Qt's strings.

#include <QString>

#include <string>
#include <string_view>

namespace tavrin::gui {

QString fromGbk(std::string_view gbk);
// Characters GBK cannot hold become '?'.
std::string toGbk(const QString& text);

// UTF-8 source literals as GBK, for texts compared with what the core holds.
std::string gbk(std::string_view utf8);

} // namespace tavrin::gui
