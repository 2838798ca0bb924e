#pragma once

// The caption table of the window layout adapter: the data store "d_xt_yyxx" (designed
// caption `xmmc`, the captions of the five interface languages `xmmc1` to `xmmc5`), read
// through the default transaction object once per adapter call. The program ships no
// definition of "d_xt_yyxx", so as delivered nothing is found and nothing changes; a
// missing definition or a refused retrieval is never reported.
//
// It translates control captions and the text labels inside a list's definition. Label
// texts are looked up with a quoted find expression and replaced inside the label's own
// text attribute only.

#include "window-platform/data/DataStore.h"

#include <optional>
#include <string>
#include <string_view>

namespace wp {
class Control;
class Transaction;
} // namespace wp

namespace quillet {

inline constexpr std::string_view kCaptionTableObject = "d_xt_yyxx";

class CaptionTable {
public:
    // Opens the table: the definition, the transaction object, the retrieval. Every step's
    // outcome is ignored.
    CaptionTable(wp::Transaction* transaction, std::string languageCode);

    struct Lookup {
        bool found = false; // a row carries the text as its `xmmc`
        std::optional<std::string> replacement; // its value in the language's column, when neither null nor empty
        bool valueIsNull = false;
    };
    Lookup lookup(std::string_view text) const;

    // The control's caption replaced by its translation; an empty caption is not looked up.
    void translateText(wp::Control& control) const;
    // A text replaced by its translation, for captions that are no control's (tab pages).
    std::string translated(std::string_view text) const;
    // The label scan of one list; the list is made anew from the edited syntax when at
    // least one label was found with a translation.
    void translateLabels(wp::DataStore& list) const;

    // The column `gs_yyxx` selects: "1" to "5" give xmmc1 to xmmc5, anything else xmmc.
    static std::string columnFor(std::string_view languageCode);

private:
    wp::DataStore m_store;
    std::string m_column;
};

// The label scan on a syntax text alone: the edited syntax, or none when no label was
// replaced.
std::optional<std::string> translateLabelsInSyntax(std::string_view syntax, const CaptionTable& table);

} // namespace quillet
