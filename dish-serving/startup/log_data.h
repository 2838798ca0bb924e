#pragma once

#include <string>

namespace quillet {

// A log-in record: the type of the global `gs_log`, which nothing in quillet fills or reads.
struct log_data {
    std::string ygbh;
    std::string ygxm;
    std::string dlrq;
    std::string dlsj;
    std::string tcrq;
    std::string tcsj;
    std::string xtmc;
    std::string yhjb;
    std::string bmbh;
    std::string bz;
};

} // namespace quillet
