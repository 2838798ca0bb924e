#pragma once

#include <string>

namespace quillet {

// The parameter record through which quillet's windows pass arguments and results:
// the caller fills the fields the callee reads, opens the callee modally and reads the
// answer once it has closed. Each field keeps its last value until somebody sets it
// again; nothing clears the record as a whole, so a field a caller leaves alone reaches
// the callee with whatever the previous user left in it.
struct str_data {
    std::string wtitle; // two-choice dialog: label of the second answer
    std::string dwname;
    std::string scode; // a dialog's result code; empty for cancel
    std::string sname; // the main text argument (server name, notice text, question, operator name)
    std::string svalue; // connection dialog: database name
    std::string sfilter; // connection dialog: login; two-choice dialog: label of the first answer
    std::string stable; // connection dialog: database interface name
    std::string sfield; // connection dialog: password
    std::string stype;
    std::string stotal;
    std::string sorder;
    std::string sfind;
};

} // namespace quillet
