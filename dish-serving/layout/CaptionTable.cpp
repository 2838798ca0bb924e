#include "dish-serving/layout/CaptionTable.h"

#include "dish-serving/layout/f_replace.h"

#include "window-platform/core/Expression.h"
#include "window-platform/gui/Control.h"

namespace quillet {

namespace {
constexpr std::string_view kLabelStart = "text=\"";

// A translation as it stands inside a quoted syntax value.
std::string syntaxEscaped(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '~')
            out += '~';
        out += c;
    }
    return out;
}
} // namespace

std::string CaptionTable::columnFor(std::string_view languageCode)
{
    for (std::string_view code : {"1", "2", "3", "4", "5"}) {
        if (languageCode == code)
            return "xmmc" + std::string(code);
    }
    return "xmmc";
}

CaptionTable::CaptionTable(wp::Transaction* transaction, std::string languageCode)
    : m_column(columnFor(languageCode))
{
    m_store.setDatabaseErrors(wp::DataStore::DatabaseErrors::Silent);
    if (!m_store.setDataObject(kCaptionTableObject) || !transaction)
        return;
    m_store.setTransObject(*transaction);
    m_store.retrieve();
}

CaptionTable::Lookup CaptionTable::lookup(std::string_view text) const
{
    // The text is quoted as a literal, so a caption with a quote in it is looked up like
    // any other instead of breaking the expression.
    const long row = m_store.find("xmmc=" + wp::expressionLiteral(text), 1, m_store.rowCount());
    Lookup result;
    if (row < 1)
        return result;
    result.found = true;
    const std::optional<wp::Value> value = m_store.getItem(row, m_column);
    result.valueIsNull = !value || value->isNull();
    if (!result.valueIsNull && !value->toText().empty())
        result.replacement = value->toText();
    return result;
}

void CaptionTable::translateText(wp::Control& control) const
{
    const std::string text = control.text();
    if (text.empty())
        return;
    if (const auto replacement = lookup(text).replacement)
        control.setText(*replacement);
}

std::string CaptionTable::translated(std::string_view text) const
{
    if (text.empty())
        return std::string(text);
    const auto replacement = lookup(text).replacement;
    return replacement ? *replacement : std::string(text);
}

std::optional<std::string> translateLabelsInSyntax(std::string_view source, const CaptionTable& table)
{
    std::string syntax(source);
    bool changed = false;
    std::size_t p = syntax.find(kLabelStart);
    while (p != std::string::npos) {
        const std::size_t valueStart = p + kLabelStart.size();
        const std::size_t q = syntax.find('"', valueStart);
        if (q == std::string::npos)
            break;
        const std::string label = syntax.substr(valueStart, q - valueStart);
        const CaptionTable::Lookup found = table.lookup(label);
        std::size_t resumeAt = q + 1;
        if (found.replacement) {
            // Only the label's own value is edited; an equal text elsewhere in the syntax
            // (a name, the SELECT, an earlier label) stays as it is.
            const std::string edited = f_replace(label, label, syntaxEscaped(*found.replacement));
            syntax.replace(valueStart, label.size(), edited);
            resumeAt = valueStart + edited.size() + 1;
            changed = true;
        }
        if (found.found && found.valueIsNull)
            break;
        p = syntax.find(kLabelStart, resumeAt);
    }
    if (!changed)
        return std::nullopt;
    return syntax;
}

void CaptionTable::translateLabels(wp::DataStore& list) const
{
    const std::optional<std::string> edited = translateLabelsInSyntax(list.describe("datawindow.syntax"), *this);
    if (!edited)
        return;
    std::string error;
    list.create(*edited, error); // a failed re-creation is not reported
}

} // namespace quillet
