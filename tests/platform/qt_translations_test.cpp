// Qt's own texts in Chinese: the catalogue Qt ships, installed once; without it the
// program keeps Qt's English texts and goes on.

#include "platform/l10n/QtTranslations.h"

#include "tests/support/TempFolder.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

QString okText() { return QCoreApplication::translate("QPlatformTheme", "OK"); }

int installedCatalogues(const QCoreApplication& application)
{
    return static_cast<int>(application.findChildren<QTranslator*>().size());
}

} // namespace

TEST(QtTranslations, AMissingCatalogueLeavesEnglishAndTheShippedOneInstallsOnce)
{
    EXPECT_FALSE(platform::l10n::installQtTranslations()) << "no application yet";
    int argc = 1;
    char name[] = "qt_translations_test";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);

    testsupport::TempFolder empty;
    EXPECT_FALSE(platform::l10n::installQtTranslations(empty.path()));
    EXPECT_EQ(okText(), QStringLiteral("OK"));
    EXPECT_EQ(installedCatalogues(application), 0);

    ASSERT_TRUE(platform::l10n::installQtTranslations()) << "Debian's qt6-translations-l10n is missing";
    EXPECT_EQ(okText(), QStringLiteral("确定"));
    EXPECT_TRUE(platform::l10n::installQtTranslations());
    EXPECT_EQ(installedCatalogues(application), 1) << "installed once";
}
