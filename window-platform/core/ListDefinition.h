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
// Quoted values use ~ as the escape character (~" ~~). Besides, a definition carries the
// heights of its bands (0: the band is not drawn, -1: the view's default), code tables and
// drop-down children of its columns, header texts that name the object they head, and
// computed objects whose value is a row function the program registers by name (there is
// no expression interpreter for them). An object may carry its own font (points, weight)
// and colours; a list may say how it is presented (a grid of columns, or each object where
// it stands) and the colour behind its objects.

#include "window-platform/core/LayoutUnits.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wp {

enum class ColumnType { Text, Integer, Real, Decimal };

// One entry of a code table: a cell whose stored value is `stored` shows `display`.
struct CodeEntry {
    std::string display;
    std::string stored;
    friend bool operator==(const CodeEntry&, const CodeEntry&) = default;
};

// A drop-down child: the cell shows `displayColumn` of the first row of the child
// definition whose `dataColumn` equals the stored code.
struct DropDownChild {
    std::string definition;
    std::string dataColumn;
    std::string displayColumn;
    bool empty() const { return definition.empty(); }
    friend bool operator==(const DropDownChild&, const DropDownChild&) = default;
};

struct ColumnDefinition {
    std::string name;
    ColumnType type = ColumnType::Text;
    int width = 0; // text columns: declared bytes; 0 when not declared
    std::string dbName;
    int scale = 0; // decimal columns: places kept
    std::vector<CodeEntry> codeTable{};
    DropDownChild dropDown{};
    friend bool operator==(const ColumnDefinition&, const ColumnDefinition&) = default;
};

enum class Alignment { Left = 0, Right = 1, Center = 2 };

enum class Weight { Normal = 400, Bold = 700 };

// How a list draws: a grid of columns with borders and the header texts as column titles,
// or every object at its own place in its band (the gaps showing the list's background).
enum class Presentation { Grid, FreeForm };

struct BandObject {
    std::string name;
    std::string band = "detail";
    std::string text; // text objects only
    UnitRect geometry;
    std::string heads{}; // header texts: the object they head, when it is not <object>_t
    std::string expression{}; // computed objects: the name of the registered row function
    Alignment alignment = Alignment::Left;
    int fontPoints = 0; // 0: the list's own font
    Weight weight = Weight::Normal;
    std::optional<long> textColour{}; // Windows colour numbers; none: the list's
    std::optional<long> background{};
    friend bool operator==(const BandObject&, const BandObject&) = default;
};

struct ListDefinition {
    std::string name;
    std::vector<ColumnDefinition> columns;
    std::string select; // empty for a list of external columns
    std::vector<std::string> arguments; // retrieval argument names, used as :name in the SELECT
    std::string sort; // "col A, col2 D"
    std::vector<BandObject> texts;
    std::vector<BandObject> drawnColumns;
    std::vector<BandObject> computed;
    // Band heights in layout units; 0 hides the band, -1 leaves the view's default.
    int headerHeight = -1;
    int detailHeight = -1;
    int footerHeight = -1;
    Presentation presentation = Presentation::Grid;
    std::optional<long> background{}; // behind the objects; none: the view's base colour

    // 1-based column number, 0 when there is no such column (names compared in lower case).
    int columnNumber(std::string_view column) const;

    std::string syntax() const;
    // Empty optional, with `error` set, when the syntax is malformed.
    static std::optional<ListDefinition> fromSyntax(std::string_view syntax, std::string& error);

    // The header text over an object: the text that names it as its head, else <object>_t.
    const BandObject* headerOf(std::string_view object) const;

    friend bool operator==(const ListDefinition&, const ListDefinition&) = default;
};

} // namespace wp
