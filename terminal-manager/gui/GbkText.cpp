#include "terminal-manager/gui/GbkText.h"

#include "platform/text/Gbk.h"

namespace tavrin::gui {

QString fromGbk(std::string_view gbk)
{
    std::string utf8 = platform::text::gbkToUtf8(gbk);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string toGbk(const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    return platform::text::utf8ToGbk(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

std::string gbk(std::string_view utf8) { return platform::text::utf8ToGbk(utf8); }

} // namespace tavrin::gui
