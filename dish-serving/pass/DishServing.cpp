#include "dish-serving/pass/DishServing.h"

#include "window-platform/core/TextFunctions.h"
#include "window-platform/data/Transaction.h"

namespace quillet {

const char* const kBarcodeLookupSql
    = "SELECT l.cydh, l.xh, l.cpbm, l.zwmc, CASE WHEN h.jzbz IN ('0', '6') THEN 1 ELSE 0 END AS open_order"
      " FROM cy_cpxf l LEFT JOIN cy_ctxf h ON h.cydh = l.cydh"
      " WHERE substr(l.cydh, 16, 3) COLLATE CITRIM = ? AND substr(l.xh, 2, 2) COLLATE CITRIM = ?"
      " AND substr(l.cpbm, 3, 5) COLLATE CITRIM = ? AND l.zzbz = '0'"
      " ORDER BY open_order DESC LIMIT 2";

namespace {

const char* updateText(ServedFlag flag)
{
    return flag == ServedFlag::Served
        ? "UPDATE cy_cpxf SET zzbz = '1', chsj = '' WHERE cydh = ? AND xh = ? AND cpbm = ? AND zzbz = '0'"
        : "UPDATE cy_cpxf SET zzbz = '0', chsj = '' WHERE cydh = ? AND xh = ? AND cpbm = ? AND zzbz = '1'";
}

FlagChange failed(wp::Transaction& transaction)
{
    FlagChange change{transaction.mayRetry() ? FlagChange::Outcome::Retryable : FlagChange::Outcome::Failed,
        transaction.SQLErrText, transaction.errorKind()};
    transaction.rollback();
    return change;
}

} // namespace

FlagChange setServedFlag(wp::Transaction& transaction, const DishLineKey& line, ServedFlag flag)
{
    const long updated = transaction.execute(updateText(flag), {line.cydh, line.xh, line.cpbm});
    if (updated == wp::kSqlError)
        return failed(transaction);
    if (transaction.commit() == wp::kSqlError)
        return failed(transaction);
    return {updated == wp::kSqlNoRow ? FlagChange::Outcome::NoRowChanged : FlagChange::Outcome::Changed, {}};
}

std::vector<BarcodeCandidate> lookUpBarcode(wp::Transaction& transaction, const DishBarcode& barcode)
{
    platform::dbserver::ResultSet rows;
    std::vector<BarcodeCandidate> candidates;
    if (transaction.query(kBarcodeLookupSql, {barcode.orderPiece, barcode.linePiece, barcode.dishPiece}, rows)
        == wp::kSqlError)
        return candidates;
    for (const auto& row : rows.rows()) {
        BarcodeCandidate line;
        using platform::dbserver::toText;
        line.key = {toText(row[0]), toText(row[1]), toText(row[2])};
        line.zwmc = toText(row[3]);
        line.openOrder = toText(row[4]) == "1";
        candidates.push_back(std::move(line));
    }
    return candidates;
}

BarcodeServing serveByBarcode(wp::Transaction& transaction, std::string_view scannedText)
{
    if (wp::trim(scannedText).empty())
        return {};
    const std::vector<BarcodeCandidate> candidates = lookUpBarcode(transaction, splitDishBarcode(scannedText));
    // A read that failed for a reason of the moment (on a networked server, the network)
    // has not looked: the code is kept for another try, not reported as found nowhere.
    if (candidates.empty() && transaction.mayRetry())
        return {BarcodeServing::Outcome::Retryable, {}, transaction.SQLErrText, transaction.errorKind()};
    const BarcodeChoice choice = chooseBarcodeLine(candidates);
    if (choice.match == BarcodeMatch::Several)
        return {BarcodeServing::Outcome::Several, {}, {}};
    // A line without a dish name is not taken as found: the notice would name nothing.
    if (choice.match == BarcodeMatch::None || choice.line.zwmc.empty())
        return {BarcodeServing::Outcome::NotFound, {}, {}};
    const FlagChange change = setServedFlag(transaction, choice.line.key, ServedFlag::Served);
    if (change.outcome == FlagChange::Outcome::Retryable)
        return {BarcodeServing::Outcome::Retryable, {}, change.errorText, change.kind};
    if (change.outcome == FlagChange::Outcome::Failed)
        return {BarcodeServing::Outcome::Failed, {}, change.errorText};
    return {BarcodeServing::Outcome::Served, choice.line.zwmc, {}};
}

} // namespace quillet
