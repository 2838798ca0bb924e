#pragma once

// The receiving side of the trace, as the main form's memo keeps it: lines are
// taken only while the memo is visible, and a memo holding more than 700 lines is
// emptied before the next line is added. Plain state, for a window to show.

#include <cstddef>
#include <string>
#include <vector>

namespace tavrin {

class TraceMemoLines {
public:
    static constexpr std::size_t kMaxLines = 700;

    // False (and nothing kept) while the memo is not visible.
    bool append(std::string line);
    void setVisible(bool visible) { m_visible = visible; }
    bool visible() const { return m_visible; }
    const std::vector<std::string>& lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

private:
    std::vector<std::string> m_lines;
    bool m_visible = true;
};

} // namespace tavrin
