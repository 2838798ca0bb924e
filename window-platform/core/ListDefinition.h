#pragma once

// A list definition (DataWindow object): its name, its data source (a SELECT with named
// retrieval arguments, or external columns the program fills), its typed columns, the
// text objects drawn in its bands, the columns it draws and its default sort. It has a
// syntax text, and a definition can be made anew from edited syntax; this is how captions
// inside a list are translated. The syntax is the project's own, in the 4GL's shape:
//
//   release 9;
//   datawindow(name="d_x" )
//   table(column=(type=char(40) name=mc dbname="mc" ) retrieve="SELECT ..." sort="mc A" )
//   text(band=header name=mc_t text="名称" x="9" y="8" width="300" height="64" )
//   column(band=detail name=mc x="9" y="4" width="300" height="76" )
//
// Quoted values use ~ as the escape character (~" ~~).

#include "window-platform/core/LayoutUnits.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wp {

enum class ColumnType { Text, Integer, Real };

struct ColumnDefinition {
    std::string name;
    ColumnType type = ColumnType::Text;
    int width = 0; // text columns: declared bytes; 0 when not declared
    std::string dbName;
};

struct BandObject {
    std::string name;
    std::string band = "detail";
    std::string text; // text objects only
    UnitRect geometry;
};

struct ListDefinition {
    std::string name;
    std::vector<ColumnDefinition> columns;
    std::string select; // empty for a list of external columns
    std::vector<std::string> arguments; // retrieval argument names, used as :name in the SELECT
    std::string sort; // "col A, col2 D"
    std::vector<BandObject> texts;
    std::vector<BandObject> drawnColumns;

    // 1-based column number, 0 when there is no such column (names compared in lower case).
    int columnNumber(std::string_view column) const;

    std::string syntax() const;
    // Empty optional, with `error` set, when the syntax is malformed.
    static std::optional<ListDefinition> fromSyntax(std::string_view syntax, std::string& error);
};

} // namespace wp
