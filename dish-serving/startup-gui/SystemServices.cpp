#include "dish-serving/startup-gui/SystemServices.h"

#include "dish-serving/startup/StartupRules.h"

#include "platform/process/Processes.h"
#include "window-platform/gui/Seam.h"

#include <unistd.h>

#include <cstdio>

namespace quillet {
namespace {

platform::process::Processes& processes() { return wp::Seam<platform::process::Processes>::current(); }

} // namespace

bool startInstallerIn(const std::string& directory)
{
    const std::string path = directory + std::string(kInstallerFileName);
    const InstallerCheck check = checkInstaller(path, ::getuid());
    if (check != InstallerCheck::Startable) {
        std::fprintf(stderr, "quillet: the engine installer %s is not started: %s\n", path.c_str(), describe(check));
        return false;
    }
    if (processes().startProgram(path, {}) != platform::process::StartResult::Started) {
        std::fprintf(stderr, "quillet: the engine installer %s could not be started\n", path.c_str());
        return false;
    }
    return true;
}

void openWebAddress(const std::string& address)
{
    using platform::process::OpenResult;
    switch (processes().openAddress(address)) {
    case OpenResult::Opened:
        return;
    case OpenResult::NoOpener:
        std::fprintf(stderr, "quillet: no program to open web addresses; open %s in a browser\n", address.c_str());
        return;
    case OpenResult::Failed:
        std::fprintf(stderr, "quillet: the browser could not open %s\n", address.c_str());
        return;
    case OpenResult::NotAWebAddress:
        std::fprintf(stderr, "quillet: %s is not a web address to open\n", address.c_str());
        return;
    }
}

} // namespace quillet
