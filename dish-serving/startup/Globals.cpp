#include "dish-serving/startup/Globals.h"

#include "dish-serving/connectivity/n_ftp_size.h"
#include "dish-serving/connectivity/n_ras_pro.h"
#include "dish-serving/connectivity/uo_pbcomm.h"
#include "dish-serving/startup/vrn_nvo_api.h"

namespace quillet {

wp::Transaction sqlca;
std::string gs_infile;
std::string gs_title;
std::string gs_database;
std::string gs_gsmc;
std::string gs_jglb;
std::string gs_yyxx;
bool gb_has_connected = false;
std::string gs_connection_name{kInitialConnectionName};
std::unique_ptr<vrn_nvo_api> g_api;
std::unique_ptr<n_ras_pro> inv_ras;
std::unique_ptr<n_ftp_size> uo_filesize;
str_data gs_find;
wp::Environment env;
std::unique_ptr<uo_pbcomm> gold_comm;

std::string gs_dwmc;
std::string gs_pcode;
std::string gs_pname;
std::string gs_pyhjb;
std::string gs_pbmbh;
std::string gs_cdbh;
std::string gs_ztbh;
std::string gs_ztmc;
std::string gs_trans;
std::string gs_pbz;
std::string gs_ywlb;
std::string gs_lbmc;
std::string gs_djbz;
std::string gs_djbz1;
std::string gs_djbz2;
std::string gs_djbz3;
std::string gold_phone;
std::int16_t gi_xtbz = 0;
std::int32_t gl_row = 0;
bool gold_com = false;
log_data gs_log;

} // namespace quillet
