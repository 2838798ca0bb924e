// The globals whose types are the connectivity objects; declared in Globals.h. quillet
// never creates these objects, so they stay empty.

#include "dish-serving/connectivity/n_ftp_size.h"
#include "dish-serving/connectivity/n_ras_pro.h"
#include "dish-serving/connectivity/uo_pbcomm.h"
#include "dish-serving/startup/Globals.h"

namespace quillet {

std::unique_ptr<n_ras_pro> inv_ras;
std::unique_ptr<n_ftp_size> uo_filesize;
std::unique_ptr<uo_pbcomm> gold_comm;

} // namespace quillet
