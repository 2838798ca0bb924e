#pragma once

// A folder of the test's own under the system's temporary folder (or under the
// parent given), removed with everything in it when the test ends. Unique per
// object, so tests that ctest runs in parallel never share one.

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The names of what a folder holds, in order.
inline std::vector<std::string> fileNamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class TempFolder {
public:
    explicit TempFolder(const std::string& stem = "foh-test", const std::filesystem::path& parent = {})
    {
        std::string pattern
            = ((parent.empty() ? std::filesystem::temp_directory_path() : parent) / (stem + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    std::string operator/(const std::string& name) const { return file(name); }

    static void write(const std::string& path, const std::string& bytes) { writeFile(path, bytes); }
    static std::string contents(const std::string& path) { return readFile(path); }

private:
    std::string m_path;
};

} // namespace testsupport
