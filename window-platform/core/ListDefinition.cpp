#include "window-platform/core/ListDefinition.h"

#include "window-platform/core/Decimal.h"
#include "window-platform/core/TextFunctions.h"

#include <algorithm>

#include <cctype>

namespace wp {
namespace {

std::string quoted(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '~')
            out += '~';
        out += c;
    }
    return out + "\"";
}

std::string typeText(const ColumnDefinition& column)
{
    switch (column.type) {
    case ColumnType::Integer:
        return "long";
    case ColumnType::Real:
        return "number";
    case ColumnType::Decimal:
        return "decimal(" + std::to_string(column.scale) + ")";
    case ColumnType::Text:
        break;
    }
    // A width that was never declared stays undeclared, so the text reads back the same.
    return column.width == 0 ? std::string("char") : "char(" + std::to_string(column.width) + ")";
}

std::string alignmentText(Alignment alignment) { return std::to_string(static_cast<int>(alignment)); }

Alignment alignmentOf(const std::string& text)
{
    const int value = longOf(text);
    return value == 1 ? Alignment::Right : (value == 2 ? Alignment::Center : Alignment::Left);
}

std::string geometryText(const UnitRect& g)
{
    return " x=\"" + std::to_string(g.x) + "\" y=\"" + std::to_string(g.y) + "\" width=\"" + std::to_string(g.width)
        + "\" height=\"" + std::to_string(g.height) + "\"";
}

// One parsed item: `key=value`, `key=(items)`, a bare value, or `head(items)` at top level.
struct Item {
    std::string key;
    std::string scalar;
    std::vector<Item> group;
    bool isGroup = false;
};

class SyntaxReader {
public:
    explicit SyntaxReader(std::string_view text)
        : m_text(text)
    {
    }

    bool readAll(std::vector<Item>& objects, std::string& error)
    {
        skipSpace();
        if (m_text.substr(m_at, 7) == "release") {
            while (m_at < m_text.size() && m_text[m_at] != ';')
                ++m_at;
            ++m_at;
        }
        for (skipSpace(); m_at < m_text.size(); skipSpace()) {
            Item object;
            object.key = readWord();
            skipSpace();
            if (object.key.empty() || !consume('(') || !readGroup(object.group))
                return fail(error);
            object.isGroup = true;
            objects.push_back(std::move(object));
        }
        return true;
    }

private:
    bool fail(std::string& error)
    {
        error = "syntax error at byte " + std::to_string(m_at + 1);
        return false;
    }

    void skipSpace()
    {
        while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at])))
            ++m_at;
    }

    bool consume(char c)
    {
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    std::string readWord()
    {
        const std::size_t start = m_at;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (std::isspace(static_cast<unsigned char>(c)) || c == '=' || c == '(' || c == ')' || c == '"' || c == ',')
                break;
            ++m_at;
        }
        return std::string(m_text.substr(start, m_at - start));
    }

    bool readQuoted(std::string& out)
    {
        for (++m_at; m_at < m_text.size(); ++m_at) {
            const char c = m_text[m_at];
            if (c == '~' && m_at + 1 < m_text.size()) {
                out += m_text[++m_at];
            } else if (c == '"') {
                ++m_at;
                return true;
            } else {
                out += c;
            }
        }
        return false;
    }

    // A value after `=`, or a bare item; a word directly followed by (n) keeps it: char(40).
    bool readValue(Item& item)
    {
        skipSpace();
        if (consume('(')) {
            item.isGroup = true;
            return readGroup(item.group);
        }
        if (m_at < m_text.size() && m_text[m_at] == '"')
            return readQuoted(item.scalar);
        item.scalar = readWord();
        if (m_at < m_text.size() && m_text[m_at] == '(') {
            const std::size_t close = m_text.find(')', m_at);
            if (close == std::string_view::npos)
                return false;
            item.scalar += m_text.substr(m_at, close - m_at + 1);
            m_at = close + 1;
        }
        return !item.scalar.empty();
    }

    bool readGroup(std::vector<Item>& items)
    {
        for (skipSpace(); !consume(')'); skipSpace()) {
            if (m_at >= m_text.size())
                return false;
            if (consume(','))
                continue;
            Item item;
            if (m_text[m_at] == '"' || m_text[m_at] == '(') {
                if (!readValue(item))
                    return false;
            } else {
                item.scalar = readWord();
                skipSpace();
                if (consume('=')) {
                    item.key = lower(item.scalar);
                    item.scalar.clear();
                    if (!readValue(item))
                        return false;
                } else if (item.scalar.empty()) {
                    return false;
                }
            }
            items.push_back(std::move(item));
        }
        return true;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

std::string attribute(const std::vector<Item>& items, std::string_view key)
{
    for (const Item& item : items) {
        if (item.key == key && !item.isGroup)
            return item.scalar;
    }
    return {};
}

const Item* groupAttribute(const std::vector<Item>& items, std::string_view key)
{
    for (const Item& item : items) {
        if (item.key == key && item.isGroup)
            return &item;
    }
    return nullptr;
}

// The number inside the parentheses of a type: "char(40)" 40, "decimal(12,2)" 2 (the
// places follow the comma), "char" 0.
int typeArgument(const std::string& type)
{
    const std::size_t open = type.find('(');
    const std::size_t close = type.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return 0;
    std::string inside = type.substr(open + 1, close - open - 1);
    if (const std::size_t comma = inside.rfind(','); comma != std::string::npos)
        inside = inside.substr(comma + 1);
    return longOf(inside);
}

ColumnDefinition columnOf(const Item& item)
{
    ColumnDefinition column;
    column.name = lower(attribute(item.group, "name"));
    column.dbName = attribute(item.group, "dbname");
    const std::string type = lower(attribute(item.group, "type"));
    if (type.starts_with("char")) {
        column.type = ColumnType::Text;
        column.width = typeArgument(type);
    } else if (type == "long" || type == "int" || type == "integer" || type == "ulong") {
        column.type = ColumnType::Integer;
    } else if (type == "number" || type == "real") {
        column.type = ColumnType::Real;
    } else if (type.starts_with("decimal")) {
        column.type = ColumnType::Decimal;
        column.scale = std::clamp(typeArgument(type), 0, Decimal::kMaxScale);
    } else {
        column.type = ColumnType::Text; // datetime and the rest are shown as text
    }
    if (const Item* values = groupAttribute(item.group, "values")) {
        for (std::size_t i = 0; i + 1 < values->group.size(); i += 2)
            column.codeTable.push_back({values->group[i].scalar, values->group[i + 1].scalar});
    }
    column.dropDown = {attribute(item.group, "dddw.name"), lower(attribute(item.group, "dddw.data")),
        lower(attribute(item.group, "dddw.display"))};
    if (column.dropDown.definition.empty())
        column.dropDown = {};
    return column;
}

std::optional<long> colourOf(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    return static_cast<long>(longOf(text));
}

std::string colourText(const char* key, const std::optional<long>& colour)
{
    return colour ? std::string(" ") + key + "=\"" + std::to_string(*colour) + "\"" : std::string();
}

BandObject bandObjectOf(const Item& item)
{
    BandObject object;
    object.name = attribute(item.group, "name");
    object.band = attribute(item.group, "band");
    object.text = attribute(item.group, "text");
    object.geometry = {longOf(attribute(item.group, "x")), longOf(attribute(item.group, "y")),
        longOf(attribute(item.group, "width")), longOf(attribute(item.group, "height"))};
    object.heads = attribute(item.group, "heads");
    object.expression = attribute(item.group, "expression");
    object.alignment = alignmentOf(attribute(item.group, "alignment"));
    object.fontPoints = longOf(attribute(item.group, "font.points"));
    object.weight = longOf(attribute(item.group, "font.weight")) >= 700 ? Weight::Bold : Weight::Normal;
    object.textColour = colourOf(attribute(item.group, "color"));
    object.background = colourOf(attribute(item.group, "background.color"));
    return object;
}

int bandHeightOf(const Item& item)
{
    const std::string height = attribute(item.group, "height");
    return height.empty() ? -1 : std::max(-1, static_cast<int>(longOf(height)));
}

void readTable(const Item& table, ListDefinition& definition)
{
    for (const Item& item : table.group) {
        if (item.key == "column" && item.isGroup)
            definition.columns.push_back(columnOf(item));
        else if (item.key == "retrieve")
            definition.select = item.scalar;
        else if (item.key == "sort")
            definition.sort = item.scalar;
        else if (item.key == "arguments" && item.isGroup) {
            for (const Item& argument : item.group)
                definition.arguments.push_back(argument.scalar);
        }
    }
}

} // namespace

int ListDefinition::columnNumber(std::string_view column) const
{
    const std::string wanted = lower(column);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].name == wanted)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

std::string ListDefinition::syntax() const
{
    std::string s = "release 9;\ndatawindow(name=" + quoted(name)
        + (presentation == Presentation::FreeForm ? " processing=\"0\"" : " processing=\"1\"")
        + colourText("color", background) + " )\ntable(";
    for (const ColumnDefinition& column : columns) {
        s += "column=(type=" + typeText(column) + " name=" + quoted(column.name) + " dbname=" + quoted(column.dbName);
        if (!column.codeTable.empty()) {
            s += " values=(";
            for (const CodeEntry& entry : column.codeTable)
                s += quoted(entry.display) + " " + quoted(entry.stored) + " ";
            s += ")";
        }
        if (!column.dropDown.empty()) {
            s += " dddw.name=" + quoted(column.dropDown.definition) + " dddw.data=" + quoted(column.dropDown.dataColumn)
                + " dddw.display=" + quoted(column.dropDown.displayColumn);
        }
        s += " )\n ";
    }
    if (!select.empty())
        s += "retrieve=" + quoted(select) + " ";
    if (!arguments.empty()) {
        s += "arguments=(";
        for (const std::string& argument : arguments)
            s += quoted(argument) + " ";
        s += ") ";
    }
    if (!sort.empty())
        s += "sort=" + quoted(sort) + " ";
    s += ")\n";
    const std::pair<const char*, int> bands[]
        = {{"header", headerHeight}, {"detail", detailHeight}, {"footer", footerHeight}};
    for (const auto& [band, height] : bands) {
        if (height >= 0)
            s += std::string(band) + "(height=\"" + std::to_string(height) + "\" )\n";
    }
    const auto object = [](const char* kind, const BandObject& o) {
        std::string text = std::string(kind) + "(band=" + quoted(o.band) + " name=" + quoted(o.name);
        if (!o.text.empty())
            text += " text=" + quoted(o.text);
        if (!o.heads.empty())
            text += " heads=" + quoted(o.heads);
        if (!o.expression.empty())
            text += " expression=" + quoted(o.expression);
        if (o.alignment != Alignment::Left)
            text += " alignment=\"" + alignmentText(o.alignment) + "\"";
        if (o.fontPoints > 0)
            text += " font.points=\"" + std::to_string(o.fontPoints) + "\"";
        if (o.weight != Weight::Normal)
            text += " font.weight=\"" + std::to_string(static_cast<int>(o.weight)) + "\"";
        text += colourText("color", o.textColour) + colourText("background.color", o.background);
        return text + geometryText(o.geometry) + " )\n";
    };
    for (const BandObject& text : texts)
        s += object("text", text);
    for (const BandObject& column : drawnColumns)
        s += object("column", column);
    for (const BandObject& field : computed)
        s += object("compute", field);
    return s;
}

const BandObject* ListDefinition::headerOf(std::string_view object) const
{
    const std::string wanted = lower(object);
    for (const BandObject& text : texts) {
        if (!text.heads.empty() && lower(text.heads) == wanted)
            return &text;
    }
    const std::string conventional = wanted + "_t";
    for (const BandObject& text : texts) {
        if (text.heads.empty() && lower(text.name) == conventional)
            return &text;
    }
    return nullptr;
}

std::optional<ListDefinition> ListDefinition::fromSyntax(std::string_view syntax, std::string& error)
{
    std::vector<Item> objects;
    if (!SyntaxReader(syntax).readAll(objects, error))
        return std::nullopt;
    ListDefinition definition;
    for (const Item& object : objects) {
        if (object.key == "datawindow") {
            definition.name = attribute(object.group, "name");
            definition.presentation
                = attribute(object.group, "processing") == "0" ? Presentation::FreeForm : Presentation::Grid;
            definition.background = colourOf(attribute(object.group, "color"));
        } else if (object.key == "table")
            readTable(object, definition);
        else if (object.key == "text")
            definition.texts.push_back(bandObjectOf(object));
        else if (object.key == "column")
            definition.drawnColumns.push_back(bandObjectOf(object));
        else if (object.key == "compute")
            definition.computed.push_back(bandObjectOf(object));
        else if (object.key == "header")
            definition.headerHeight = bandHeightOf(object);
        else if (object.key == "detail")
            definition.detailHeight = bandHeightOf(object);
        else if (object.key == "footer")
            definition.footerHeight = bandHeightOf(object);
    }
    if (definition.columns.empty()) {
        error = "no columns";
        return std::nullopt;
    }
    error.clear();
    return definition;
}

} // namespace wp
