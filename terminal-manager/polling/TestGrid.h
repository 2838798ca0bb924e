#pragma once

// The cells of a status grid as the link test counts into them: the test page's grid
// implements this over its widget, tests over a plain table. Rows and columns count
// from 0; row 0 and 1 are headers.

#include <optional>
#include <string>

namespace tavrin {

class ITestGrid {
public:
    virtual ~ITestGrid() = default;
    virtual int rowCount() const = 0;
    // Empty when the cell cannot be read.
    virtual std::optional<std::string> cell(int row, int column) const = 0;
    virtual void setCell(int row, int column, const std::string& text) = 0;
};

} // namespace tavrin
