#include "terminal-manager/link/TraceMemoLines.h"

namespace tavrin {

bool TraceMemoLines::append(std::string line)
{
    if (!m_visible)
        return false;
    if (m_lines.size() > kMaxLines)
        m_lines.clear();
    m_lines.push_back(std::move(line));
    return true;
}

} // namespace tavrin
