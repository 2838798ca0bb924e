#pragma once

// quillet's globals, owned by the application object for the program's lifetime and
// reached by name from everywhere; quillet runs on one thread, so nothing guards them.
// They are declared in the order the application object declares them. Strings start
// empty (`gs_connection_name` starts as "8888"), object references start null; start-up
// fills `gs_infile` (with kSetupFileName), `gs_title`, `gs_gsmc`, `gs_database`, `gs_jglb` and
// `g_api` once, and the
// connectivity objects are never created, so `inv_ras`, `uo_filesize` and `gold_comm`
// stay empty.

#include "dish-serving/startup/log_data.h"
#include "dish-serving/startup/str_data.h"

#include "window-platform/core/Environment.h"
#include "window-platform/data/Transaction.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quillet {

class n_ras_pro;
class n_ftp_size;
class uo_pbcomm;
class vrn_nvo_api;

// What start-up puts in `gs_jglb`: the code list of `xt_dmb` holding the price labels.
inline constexpr std::string_view kPriceCategoryListName = "价格类别";
// What `gs_connection_name` holds from the start: the dial-up entry's name.
inline constexpr std::string_view kInitialConnectionName = "8888";

// The default transaction object: filled from SETUP.CFG and connected by start-up, used by
// every database access of the pass screens and by the caption table of the layout adapter.
extern wp::Transaction sqlca;
extern std::string gs_infile;
extern std::string gs_title;
extern std::string gs_database;
extern std::string gs_gsmc;
extern std::string gs_jglb;
// The interface language code "1" to "5" of the caption table; nothing sets it, so the
// designed captions stay.
extern std::string gs_yyxx;
extern bool gb_has_connected;
extern std::string gs_connection_name;
// The drawing object; start-up creates it after connecting, nothing calls it.
extern std::unique_ptr<vrn_nvo_api> g_api;
extern std::unique_ptr<n_ras_pro> inv_ras;
extern std::unique_ptr<n_ftp_size> uo_filesize;
extern str_data gs_find;
// The screen facts; the window layout adapter fills it by the environment query.
extern wp::Environment env;
extern std::unique_ptr<uo_pbcomm> gold_comm;

// Declared by the application object and used by no part of the program.
extern std::string gs_dwmc;
extern std::string gs_pcode;
extern std::string gs_pname;
extern std::string gs_pyhjb;
extern std::string gs_pbmbh;
extern std::string gs_cdbh;
extern std::string gs_ztbh;
extern std::string gs_ztmc;
extern std::string gs_trans;
extern std::string gs_pbz;
extern std::string gs_ywlb;
extern std::string gs_lbmc;
extern std::string gs_djbz;
extern std::string gs_djbz1;
extern std::string gs_djbz2;
extern std::string gs_djbz3;
extern std::string gold_phone;
extern std::int16_t gi_xtbz;
extern std::int32_t gl_row;
extern bool gold_com;
extern log_data gs_log;

} // namespace quillet
