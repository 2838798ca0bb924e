#pragma once

// The printer of each table category, as the printer dialog keeps it in the
// settings file: one key a category, its 编号, its 名称, the printer kind text and
// "打印机" run together, valued with the printer's name. Nothing else in tavrin
// reads these keys. Texts are GBK; main thread only (the settings file's rule).

#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

struct PrinterCategory {
    std::string number; // 台类别.编号
    std::string name; // 台类别.名称
};

// "1" + "大厅" + "" + "打印机". Keys can collide (1 + "1号厅" and 11 + "号厅"), as
// they always have; the settings file keeps the first line that matches.
std::string PrinterKey(const PrinterCategory& category, std::string_view kind);

// The index of a stored printer name in the printer list, letters compared without
// regard to case (outside double-byte characters); 0, the first printer, for an
// empty or unknown name.
int PrinterIndex(const std::vector<std::string>& printers, std::string_view stored);

// One index a category: what the settings file at settingsPath holds, all 0 when
// the file does not exist. A file that cannot be read raises the settings file's
// error.
std::vector<int> LoadPrinterChoices(const std::string& settingsPath, const std::vector<PrinterCategory>& categories,
    std::string_view kind, const std::vector<std::string>& printers);

// Writes every category's key, in list order, with the name of its chosen printer,
// creating the file when it is missing.
void SavePrinterChoices(const std::string& settingsPath, const std::vector<PrinterCategory>& categories,
    std::string_view kind, const std::vector<std::string>& printers, const std::vector<int>& choices);

} // namespace tavrin
