// Dish serving on the pass window: a scanned barcode marks its line served, a double-click
// on a dish line asks whether it is served or not. Both stop the refresh timer first and
// start it again with 30 seconds once everything they set going is done, on every path,
// so no refresh runs while a write waits or a dialog is open.
//
// The writes run on the serving writer's thread, one job at a time; the window's thread
// only queues, shows and decides. Scans typed while a job is in hand wait here, in the
// order typed, and go to the writer together as the next job.

#include "dish-serving/pass/ScanKeysPastBox.h"
#include "dish-serving/pass/w_cc_main.h"
#include "dish-serving/pass/w_mess.h"
#include "dish-serving/pass/w_yesno.h"
#include "dish-serving/startup/Globals.h"

#include "window-platform/core/TextFunctions.h"
#include "window-platform/gui/DataWindow.h"
#include "window-platform/gui/MessageBoxes.h"
#include "window-platform/gui/SingleLineEdit.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <set>

namespace quillet {

// A message box of serving, as the window shows it.
struct ServingBox {
    const char* title;
    std::string text;
    wp::Icon icon;
};

namespace {

constexpr double kRefreshSeconds = 30;
// How soon reports held back by a window that is not serving's (the sold-out editor, the
// password prompt, a refresh's error box) are looked at again.
constexpr int kModalRetryMs = 100;

ServingBox databaseError(const std::string& errorText) { return {"数据库错误", errorText, wp::Icon::StopSign}; }

// Another station, a cashier or a backup kept the database past the wait, or a networked
// server could not be reached or its connection was lost: nothing was written, and trying
// again moments later usually succeeds. The box says which of the two it was.
ServingBox databaseBusy(platform::dbserver::ErrorKind kind, const std::string& whatToDo)
{
    const char* why = kind == platform::dbserver::ErrorKind::Unreachable ? "无法连接数据库服务器," : "数据库正忙,";
    return {"系统信息", why + whatToDo, wp::Icon::Exclamation};
}

ServingBox information(const char* text) { return {"系统信息", text, wp::Icon::Information}; }

using Outcome = BarcodeServing::Outcome;

} // namespace

class w_cc_main::ServingDialog {
public:
    explicit ServingDialog(w_cc_main& window)
        : m_window(window)
    {
        ++m_window.m_servingDialogs;
        m_window.holdTypedCode();
    }
    ~ServingDialog()
    {
        --m_window.m_servingDialogs;
        m_window.resumeTypedCode();
    }
    ServingDialog(const ServingDialog&) = delete;
    ServingDialog& operator=(const ServingDialog&) = delete;

private:
    w_cc_main& m_window;
};

bool w_cc_main::servingInHand() const
{
    return m_servingDialogs > 0 || m_writing || !m_waiting.empty() || !m_reports.empty();
}

void w_cc_main::sle_tm_modified()
{
    const std::string scanned = sle_tm->text();
    // The field is emptied as its code is taken: what is typed from now on is the next one.
    sle_tm->setText("");
    timerStart(0);
    m_serving = true;
    if (!wp::trim(scanned).empty())
        takeScan(scanned);
    continueServing();
}

void w_cc_main::takeScan(const std::string& code)
{
    timerStart(0);
    m_serving = true;
    // A ticket scanned again while its first scan waits is the same dish: served once.
    if (!isWaitingOrInHand(code))
        m_waiting.push_back({code, std::nullopt, ServedFlag::Served, {}});
}

bool w_cc_main::isWaitingOrInHand(const std::string& code) const
{
    const auto same = [&](const std::string& other) { return sameDishBarcode(code, other); };
    return std::any_of(m_inHandCodes.begin(), m_inHandCodes.end(), same)
        || std::any_of(m_waiting.begin(), m_waiting.end(), [&](const Waiting& w) { return !w.line && same(w.code); });
}

void w_cc_main::dw_1_doubleclicked(long, const std::string&)
{
    timerStart(0);
    m_serving = true;
    const long ll_row = dw_1->getRow();
    if (ll_row >= 1)
        askAndMarkDishLine(ll_row);
    continueServing();
}

void w_cc_main::askAndMarkDishLine(long ll_row)
{
    const DishLineKey line{
        dw_1->getItemString(ll_row, "cydh"), dw_1->getItemString(ll_row, "xh"), dw_1->getItemString(ll_row, "cpbm")};
    const std::string ls_zwmc = dw_1->getItemString(ll_row, "zwmc");
    gs_find.scode.clear();
    gs_find.sname = "需要进行登记出品吗?";
    gs_find.sfilter = "已出品";
    gs_find.wtitle = "未出品";
    w_yesno question;
    {
        ServingDialog asking(*this);
        wp::openResponse(question);
    }
    // The question's time-out answers "2"; nobody at the screen is no answer here, so an
    // unattended pass never takes a served mark back.
    if (question.timedOut())
        return;
    if (gs_find.scode == "1")
        m_waiting.push_back({{}, line, ServedFlag::Served, ls_zwmc + " 出品登记成功!!!"});
    else if (gs_find.scode == "2")
        m_waiting.push_back({{}, line, ServedFlag::NotServed, ls_zwmc + " 设置为未出品!!!"});
}

void w_cc_main::continueServing()
{
    if (m_servingDialogs > 0)
        return;
    // Another window is up (the sold-out editor, the password prompt, an error box of a
    // refresh): what came back waits until it has closed.
    if (m_refreshing || QApplication::activeModalWidget()) {
        if (!m_retryPosted && m_serving) {
            m_retryPosted = true;
            QTimer::singleShot(kModalRetryMs, this, [this] {
                m_retryPosted = false;
                continueServing();
            });
        }
        return;
    }
    while (!m_reports.empty() && m_servingDialogs == 0) {
        const ServingWriter::Report report = std::move(m_reports.front());
        m_reports.pop_front();
        if (report.kind == ServingWriter::Report::Kind::Flag)
            showFlagReport(report);
        else
            showScanReport(report);
    }
    if (m_servingDialogs > 0 || m_writing)
        return;
    if (!m_waiting.empty())
        giveNextJob();
    else if (m_serving)
        finishServing();
}

void w_cc_main::giveNextJob()
{
    if (!m_writer) {
        m_writer = std::make_unique<ServingWriter>(sqlca, [this](ServingWriter::Report report) {
            QMetaObject::invokeMethod(
                this, [this, report = std::move(report)]() mutable { writeFinished(std::move(report)); },
                Qt::QueuedConnection);
        });
    }
    m_writing = true;
    if (const Waiting& change = m_waiting.front(); change.line) {
        m_flagNotices.push_back(change.notice);
        m_writer->setServedFlag(*change.line, change.flag);
        m_waiting.pop_front();
        return;
    }
    // The codes waiting at the front go together: one job, stopped at the first that
    // meets a lock, so one wait tells for all of them.
    m_inHandCodes.clear();
    while (!m_waiting.empty() && !m_waiting.front().line) {
        m_inHandCodes.push_back(m_waiting.front().code);
        m_waiting.pop_front();
    }
    m_writer->serveCodes(m_inHandCodes);
}

void w_cc_main::writeFinished(ServingWriter::Report report)
{
    m_writing = false;
    m_inHandCodes.clear();
    m_reports.push_back(std::move(report));
    continueServing();
}

void w_cc_main::showScanReport(const ServingWriter::Report& report)
{
    const bool anyServed = std::any_of(report.scans.begin(), report.scans.end(),
        [](const ServingWriter::ScannedCode& scan) { return scan.serving.outcome == Outcome::Served; });
    if (anyServed)
        refresh(BarcodeField::KeepTyped);
    std::vector<std::string> kept;
    // The job stopped at its first retryable code: the codes kept share its kind.
    auto keptKind = platform::dbserver::ErrorKind::Other;
    std::set<std::string> failuresShown;
    for (const ServingWriter::ScannedCode& scan : report.scans) {
        switch (scan.serving.outcome) {
        case Outcome::EmptyText:
            break;
        case Outcome::NotFound:
            showBoxAndTakeScan(information("未找到对应的点菜单!!!"));
            break;
        case Outcome::Several:
            showBoxAndTakeScan(information("找到多个对应的点菜单,请在列表中双击登记!!!"));
            break;
        case Outcome::Retryable:
            if (kept.empty())
                keptKind = scan.serving.kind;
            kept.push_back(scan.code);
            break;
        case Outcome::Failed:
            // One failure (a connection refused) may stand for every code of the job.
            if (failuresShown.insert(scan.serving.errorText).second)
                showBoxAndTakeScan(databaseError(scan.serving.errorText));
            break;
        case Outcome::Served:
            showNotice(scan.serving.zwmc + " 出品登记成功!!!");
            break;
        }
    }
    if (!kept.empty())
        keepForRetry(std::move(kept), keptKind);
}

void w_cc_main::keepForRetry(std::vector<std::string> kept, platform::dbserver::ErrorKind kind)
{
    // The scans that came in meanwhile would wait on the same lock: kept with them, named
    // in the same box, in the order they were typed.
    std::deque<Waiting> changes;
    for (Waiting& waiting : m_waiting) {
        if (waiting.line)
            changes.push_back(std::move(waiting));
        else
            kept.push_back(std::move(waiting.code));
    }
    m_waiting = std::move(changes);
    std::string text = "出品未登记,请按回车键重试!!!";
    for (const std::string& code : kept)
        text += "\r\n" + wp::trim(code);
    const std::string scannedMeanwhile = showBox(databaseBusy(kind, text));
    // The box is closed by the Enter it asks for: every kept code is tried again at once,
    // before what was scanned while it was up.
    for (auto code = kept.rbegin(); code != kept.rend(); ++code)
        m_waiting.push_front({*code, std::nullopt, ServedFlag::Served, {}});
    if (!scannedMeanwhile.empty())
        takeScan(scannedMeanwhile);
}

std::string w_cc_main::showBox(const ServingBox& box)
{
    ServingDialog showing(*this);
    {
        ScanKeysPastBox keys(*sle_tm);
        wp::messageBox(box.title, box.text, box.icon);
    }
    // What a scanner typed while the box was up, ended by the Enter that closed it.
    if (!sle_tm->changedByUser() || wp::trim(sle_tm->text()).empty())
        return {};
    const std::string scanned = sle_tm->text();
    sle_tm->setText("");
    return scanned;
}

void w_cc_main::showBoxAndTakeScan(const ServingBox& box)
{
    const std::string scanned = showBox(box);
    if (!scanned.empty())
        takeScan(scanned);
}

void w_cc_main::showFlagReport(const ServingWriter::Report& report)
{
    // The reports come back in the order the jobs were given.
    const std::string notice = m_flagNotices.empty() ? std::string() : m_flagNotices.front();
    if (!m_flagNotices.empty())
        m_flagNotices.pop_front();
    switch (report.flag.outcome) {
    case FlagChange::Outcome::Retryable:
        showBoxAndTakeScan(databaseBusy(report.flag.kind, "出品状态未修改,请稍后重试!!!"));
        return;
    case FlagChange::Outcome::Failed:
        showBoxAndTakeScan(databaseError(report.flag.errorText));
        return;
    case FlagChange::Outcome::Changed:
    case FlagChange::Outcome::NoRowChanged:
        refresh(BarcodeField::KeepTyped);
        showNotice(notice);
        return;
    }
}

void w_cc_main::showNotice(const std::string& text)
{
    gs_find.sname = text;
    w_mess notice;
    // Keys typed while the notice is up (the next scan) go on into the barcode field.
    notice.handKeysTo(sle_tm);
    {
        ServingDialog showing(*this);
        wp::openResponse(notice);
    }
    if (notice.closedByHandedEnter()) {
        const std::string scanned = sle_tm->text();
        sle_tm->setText("");
        if (!wp::trim(scanned).empty())
            takeScan(scanned);
    }
}

void w_cc_main::holdTypedCode()
{
    // Text set by the program raises no `modified` when the dialog takes the focus.
    if (m_servingDialogs == 1 && !sle_tm->text().empty())
        sle_tm->setText(sle_tm->text());
}

void w_cc_main::resumeTypedCode()
{
    if (m_servingDialogs > 0 || sle_tm->text().empty() || sle_tm->changedByUser())
        return;
    // The rest of the code typed next completes it, and its Enter takes it.
    sle_tm->setTextAsTyped(sle_tm->text());
    sle_tm->deselect();
    sle_tm->end(false);
}

void w_cc_main::finishServing()
{
    m_serving = false;
    // A dialog that opened as the one before it closed found no active window to give the
    // keyboard back to: the pass window takes it, so the next scan reaches the field.
    const QWidget* active = QApplication::activeWindow();
    if (isVisible() && (!active || !active->isVisible()))
        activateWindow();
    if (std::exchange(m_refreshWanted, false))
        refresh(BarcodeField::KeepTyped);
    // Keys typed after the last dialog closed are the start of the next code: they stay.
    if (!sle_tm->changedByUser())
        sle_tm->setText("");
    sle_tm->setFocus();
    timerStart(kRefreshSeconds);
}

} // namespace quillet
