#pragma once

// What a message box says on its buttons, for the tests that check the language of Qt's
// own texts: the buttons in the order they were added, each text without its mnemonic
// ("是(&Y)" reads "是", "&OK" reads "OK").

#include <QAbstractButton>
#include <QMessageBox>
#include <QRegularExpression>

#include <string>
#include <vector>

namespace testsupport {

inline std::string withoutMnemonic(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    text.remove(QLatin1Char('&'));
    return text.trimmed().toStdString();
}

inline std::vector<std::string> buttonTexts(const QMessageBox& box)
{
    std::vector<std::string> texts;
    for (const QAbstractButton* button : box.buttons())
        texts.push_back(withoutMnemonic(button->text()));
    return texts;
}

} // namespace testsupport
