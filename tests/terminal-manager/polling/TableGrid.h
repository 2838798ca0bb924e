#pragma once

// A status grid as a plain table of GBK cells, for tests of what is counted or
// written into the pages' grids.

#include <optional>
#include <string>
#include <vector>

#include "terminal-manager/polling/TestGrid.h"

namespace grid_test {

class TableGrid final : public tavrin::ITestGrid {
public:
    std::vector<std::vector<std::string>> cells;
    int rowCount() const override { return static_cast<int>(cells.size()); }
    std::optional<std::string> cell(int row, int column) const override
    {
        return cells.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column));
    }
    void setCell(int row, int column, const std::string& text) override
    {
        cells.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column)) = text;
    }
};

} // namespace grid_test
