#include "dish-serving/startup-gui/w_msde.h"

#include "dish-serving/layout/WindowLayoutAdapter.h"
#include "dish-serving/startup-gui/DialogKeys.h"
#include "dish-serving/startup-gui/DialogLook.h"
#include "dish-serving/startup-gui/SystemServices.h"
#include "dish-serving/startup/DefaultDbPass.h"
#include "dish-serving/startup/StartupRules.h"

#include "window-platform/gui/VirtualKeys.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace quillet {
namespace {

const QColor kLightBlue(166, 202, 240);
const QColor kNavy(0, 0, 128);
const QColor kRed(255, 0, 0);

bool installerPresent()
{
    std::error_code error;
    return std::filesystem::exists(std::string(kInstallerFileName), error);
}

} // namespace

w_msde::w_msde()
    : wp::Window("w_msde", {0, 0, 2057, 1052}, Frame::NoTitleBar)
{
    paintBackground(*this, kLightBlue);
    cb_f6 = new wp::CommandButton(this, "cb_f6", {777, 900, 512, 100}, 30, "操作演示_F6");
    setupTexts();
    setupButtons();
}

void w_msde::setupTexts()
{
    struct Text {
        const char* name;
        wp::UnitRect geometry;
        const char* text;
    } const steps[] = {
        {"st_5", {82, 748, 1897, 76}, "    3、重新打开软件连接好数据库"},
        {"st_4", {82, 644, 2181, 76}, "    2、下载后打开 MSSqlSetup.exe 进行安装"},
        {"st_3", {82, 540, 1819, 76}, "    1、下载MS SQL2000(MSDE)数据库环境"},
    };
    for (const Text& step : steps)
        styleText(
            *new wp::StaticText(this, step.name, step.geometry, step.text), QStringLiteral("Arial"), 11, false, kNavy);
    styleText(
        *new wp::StaticText(this, "st_2", {91, 444, 1819, 76}, "操作流程："), QStringLiteral("Arial"), 12, true, kRed);
    // The window shows the address; the user can neither change nor focus it.
    sle_msde = new wp::SingleLineEdit(this, "sle_msde", {96, 312, 1833, 108}, 0);
    sle_msde->setEnabled(false);
    styleText(*sle_msde, QStringLiteral("Arial"), 12, true);
    styleText(*new wp::StaticText(this, "st_6", {91, 224, 1577, 76}, "MS SQL2000(MSDE)数据库环境下载地址："),
        QStringLiteral("Arial"), 12, true, kRed);
}

void w_msde::setupButtons()
{
    cb_esc = new wp::CommandButton(this, "cb_esc", {1349, 900, 512, 100}, 20, "取消返回_Esc");
    cb_f2 = new wp::CommandButton(this, "cb_f2", {206, 900, 512, 100}, 10, "开始下载_F2");
    styleText(*new wp::StaticText(this, "st_1", {402, 32, 1225, 124}, "下载安装数据库"), QStringLiteral("宋体"), 22,
        true, kNavy);
    new wp::GroupBox(this, "gb_1", {50, 156, 1947, 708}, "");
    for (wp::CommandButton* button : {cb_f6, cb_esc, cb_f2}) {
        styleText(*button, QStringLiteral("Arial"), 11, false);
        pressWithEnter(*button);
    }
    connect(cb_f2, &QPushButton::clicked, this, [this] { downloadOrInstall(); });
    connect(cb_f6, &QPushButton::clicked, this, [this] { demonstrate(); });
    connect(cb_esc, &QPushButton::clicked, this, [this] { close(); });
}

void w_msde::open()
{
    f_resize1(*this);
    m_site = productSite();
    sle_msde->setText(downloadAddress(m_site));
    cb_f2->setFocus(Qt::OtherFocusReason);
}

void w_msde::key(int virtualKey)
{
    dialogWindowKey(*this, virtualKey, {{wp::vk::F2, cb_f2}, {wp::vk::F6, cb_f6}, {wp::vk::Escape, cb_esc}});
}

void w_msde::downloadOrInstall()
{
    if (!installerPresent()) {
        // The browser may change the working directory while it saves the file; the
        // installer and SETUP.CFG are looked for in the one quillet started in.
        const auto directory = currentDirectory();
        openWebAddress(downloadAddress(m_site));
        if (directory && ::chdir(directory->c_str()) != 0)
            std::fprintf(stderr, "quillet: cannot return to the folder %s\n", directory->c_str());
    }
    if (installerPresent()) {
        if (const auto directory = currentDirectory())
            startInstallerIn(directoryWithSeparator(*directory));
    }
}

void w_msde::demonstrate() { openWebAddress(demonstrationAddress(m_site)); }

} // namespace quillet
