#pragma once

// The database side of dish serving on the pass: the barcode lookup and the change of a
// line's served flag, each change committed at once. The pass window's handlers call
// these and show the boxes and the notice; nothing here opens a window.
//
// Every change is one UPDATE on the line's full key that names the old flag value, so a
// repeated action changes no row, followed by a COMMIT. A failing UPDATE or COMMIT is
// rolled back, so no transaction stays open behind the pass window.

#include "dish-serving/pass/DishBarcode.h"

#include "platform/dbserver/Status.h"

#include <string>
#include <string_view>

namespace wp {
class Transaction;
}

namespace quillet {

enum class ServedFlag { NotServed, Served };

struct FlagChange {
    // Retryable: the change failed for a reason of the moment (another connection, a
    // cashier, another pass or a backup, held the database past the server's busy
    // time-out, or a networked server could not be reached); nothing changed, and the
    // same change may succeed when tried again.
    enum class Outcome { Changed, NoRowChanged, Retryable, Failed };
    Outcome outcome = Outcome::Changed;
    std::string errorText; // SQLErrText of the failing statement
    // For Retryable: Locked (the database was busy) or Unreachable (the server was not).
    platform::dbserver::ErrorKind kind = platform::dbserver::ErrorKind::Other;
};

// Sets `zzbz` of the line to the flag and empties `chsj`, where the line holds the other
// flag; then commits.
FlagChange setServedFlag(wp::Transaction& transaction, const DishLineKey& line, ServedFlag flag);

// The unserved lines whose pieces match the barcode, lines of open orders first, at most
// two. A failing read gives no rows, as a read that finds none.
std::vector<BarcodeCandidate> lookUpBarcode(wp::Transaction& transaction, const DishBarcode& barcode);

// The serving step of a scanned text: lookup, choice, update and commit.
struct BarcodeServing {
    enum class Outcome { EmptyText, NotFound, Several, Served, Retryable, Failed };
    Outcome outcome = Outcome::EmptyText;
    std::string zwmc; // the dish served, for Served
    std::string errorText; // for Retryable and Failed
    platform::dbserver::ErrorKind kind = platform::dbserver::ErrorKind::Other; // as FlagChange's
};
BarcodeServing serveByBarcode(wp::Transaction& transaction, std::string_view scannedText);

// The lookup's text, for the query-plan check: its three piece expressions are the ones
// the index of `cy_cpxf` is built on.
extern const char* const kBarcodeLookupSql;

} // namespace quillet
