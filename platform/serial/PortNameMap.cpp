#include "platform/serial/PortNameMap.h"

#include "platform/fs/WholeFile.h"
#include "platform/text/Gbk.h"

namespace platform::serial {

std::optional<int> portNumber(std::string_view portName)
{
    if (portName.size() < 4 || !platform::text::equalsIgnoringAsciiCase(portName.substr(0, 3), "com"))
        return std::nullopt;
    std::string_view digits = portName.substr(3);
    if (digits.size() > 3 || digits.front() == '0')
        return std::nullopt;
    int number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        number = number * 10 + (c - '0');
    }
    return number;
}

std::optional<std::string> resolvePortNameInMap(std::string_view portName, std::string_view mapText)
{
    std::optional<int> number = portNumber(portName);
    if (!number)
        return std::nullopt;
    size_t start = 0;
    while (start < mapText.size()) {
        size_t end = mapText.find('\n', start);
        std::string_view line
            = mapText.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? mapText.size() : end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        line = platform::text::trimBlanks(line);
        size_t equals = line.find('=');
        if (line.empty() || line.front() == '#' || equals == std::string_view::npos)
            continue;
        std::string_view key = platform::text::trimBlanks(line.substr(0, equals));
        std::optional<int> keyNumber = portNumber(key);
        if (!keyNumber || *keyNumber != *number)
            continue;
        std::string_view device = platform::text::trimBlanks(line.substr(equals + 1));
        // Only an absolute path is a device; anything else is a broken entry.
        if (device.empty() || device.front() != '/')
            return std::nullopt;
        return std::string(device);
    }
    return "/dev/ttyS" + std::to_string(*number - 1);
}

std::optional<std::string> resolvePortName(std::string_view portName, const std::string& mapFolder)
{
    if (!portNumber(portName))
        return std::nullopt;
    std::string path = mapFolder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += kPortMapFileName;
    return resolvePortNameInMap(portName, platform::fs::readWholeFile(path).value_or(std::string()));
}

} // namespace platform::serial
