#pragma once

// The pass window: the open dish lines of every open order on the right (dw_1) with the
// status line over them, and on the left one of three views chosen by the radio buttons:
// the room map (dw_00) or the open orders (dw_2), each above the lines of one order
// (dw_3), or the dishes sold out today (dw_4). The window refreshes everything through
// wf_dw_find, one second after opening and then every 30 seconds.
//
// The serving and drill-down handlers are separate member functions, so the window's
// serving and exit logic hangs on them without touching the view logic.
//
// Serving never waits on the window's thread: each scan is queued in the order typed and
// the writes run on the serving writer's thread and connection (ServingWriter.h), one job
// at a time, while the window keeps painting and taking keys. What the writes report is
// shown once no dialog of the window is up: the refresh and a notice for what was served,
// a box for what was not found, and one box naming every code whose write gave up for a
// reason of the moment; those codes stay queued and are all tried again when that box
// closes. The refresh defers itself while a write, a box, a notice or the question of a
// double-click is in hand, and runs once they are done.
//
// Besides the timer, the window refreshes when another program commits a change to the
// database (RefreshOnChange in quillet-settings.ini, on unless set to 0): a change watch
// (platform/dbserver/ChangeWatch.h) on a connection of its own tells it, and the window
// runs the timer's refresh (a half-typed code stays) at once, or, when it refreshed less
// than kChangeSpacingMs ago, once that time is up, taking every change of a burst in one
// refresh. While serving is in hand, a refresh runs or any modal box of the pass is up,
// or a code is being typed into the barcode field, the refresh waits and runs once they
// have all ended. Every refresh first counts what was committed until then as read
// (ChangeWatch::takeAsSeen), so the window's own serve, read by the refresh after it,
// brings no second one. A watch that cannot connect or is lost leaves the timer alone
// and says nothing; it listens again when it can.

#include "dish-serving/pass/ServingWriter.h"

#include "window-platform/gui/Window.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

class QTimer;

namespace platform::dbserver {
class ChangeWatch;
}

namespace wp {
class CommandButton;
class DataWindow;
class DropDownListBox;
class GroupBox;
class RadioButton;
class SingleLineEdit;
class StaticText;
} // namespace wp

namespace quillet {

struct ServingBox;

class w_cc_main : public wp::Window {
    Q_OBJECT
public:
    w_cc_main();
    ~w_cc_main() override;

    void open() override;
    void timer() override;

    // The one refresh of the window: re-reads the orders and dish lines, counts them,
    // applies the serving filter, rebuilds the chosen view and ends with an empty,
    // focused barcode field. It may be asked for at any time: a refresh asked for while
    // one runs (from the nested loop of an error box) does nothing, and one asked for
    // while serving is in hand (a write, a box, a notice, the question) runs once it is
    // done, leaving a code being typed where it is.
    void wf_dw_find();

    // Whether a scan or a double-click is still in hand: a code waiting or being written,
    // a report not yet shown, or one of serving's dialogs up.
    bool servingInHand() const;

    // The shortest time from the end of one refresh to a refresh for a change.
    static constexpr int kChangeSpacingMs = 400;
    // The refreshes made so far, whatever asked for them (for tests and benches).
    long refreshCount() const { return m_refreshCount; }
    // Whether the change watch is connected and listening now (never with
    // RefreshOnChange off).
    bool changeWatchListening() const;

    // The events of the view buttons and filter lists.
    void rb_1_clicked();
    void rb_2_clicked();
    void rb_4_clicked();
    void ddlb_ft_selectionchanged();
    void ddlb_qw_selectionchanged();
    void ddlb_zt_selectionchanged();

    // Serving, drill-down and exit.
    virtual void dw_1_doubleclicked(long row, const std::string& column);
    virtual void dw_1_clicked(long row, const std::string& column);
    virtual void dw_2_doubleclicked(long row, const std::string& column);
    virtual void dw_2_clicked(long row, const std::string& column);
    virtual void dw_3_doubleclicked(long row, const std::string& column);
    virtual void dw_3_clicked(long row, const std::string& column);
    virtual void dw_4_doubleclicked(long row, const std::string& column);
    virtual void dw_4_clicked(long row, const std::string& column);
    virtual void dw_00_clicked(long row, const std::string& column);
    virtual void dw_00_doubleclicked(long row, const std::string& column);
    virtual void sle_tm_modified();
    virtual void cb_esc_clicked();

    // Instance variables.
    std::string is_ctbm;
    int ii_twsl = 0;
    int ii_op = 1;

protected:
    // What the refresh does with the barcode field at its end.
    enum class BarcodeField { Clear, KeepTyped };
    void refresh(BarcodeField barcode);
    // Shows the lists of the view `ii_op` chooses and hides the others.
    void showViewLists();
    void rebuildRoomMap();
    void fillAreaList();
    void styleControls();

    bool m_refreshing = false;
    bool m_refreshWanted = false;

public:
    // Controls, in creation order.
    wp::DropDownListBox* ddlb_ft;
    wp::StaticText* st_6;
    wp::DataWindow* dw_0;
    wp::RadioButton* rb_4;
    wp::RadioButton* rb_2;
    wp::RadioButton* rb_1;
    wp::DropDownListBox* ddlb_qw;
    wp::StaticText* st_5;
    wp::StaticText* st_4;
    wp::StaticText* st_3;
    wp::SingleLineEdit* sle_tm;
    wp::StaticText* st_2;
    wp::StaticText* st_xx;
    wp::DropDownListBox* ddlb_zt;
    wp::StaticText* st_1;
    wp::CommandButton* cb_esc;
    wp::GroupBox* gb_1;
    wp::GroupBox* gb_2;
    wp::GroupBox* gb_3;
    wp::DataWindow* dw_5;
    wp::DataWindow* dw_1;
    wp::GroupBox* gb_4;
    wp::DataWindow* dw_3;
    wp::DataWindow* dw_00;
    wp::DataWindow* dw_4;
    wp::DataWindow* dw_2;

private:
    // What waits to be handed to the writer, in the order it was asked for: a scanned
    // code, or the change a double-click's answer asked for (with its notice).
    struct Waiting {
        std::string code;
        std::optional<DishLineKey> line;
        ServedFlag flag = ServedFlag::Served;
        std::string notice;
    };
    // Counts serving's dialogs while one is up; reports wait meanwhile.
    class ServingDialog;

    // The constructor's steps, in this order: the controls where the design puts them,
    // the lists' definitions, then (after styleControls) the handlers, the row
    // highlights and the scan keys.
    void setupControls();
    void setupLists();
    void setupHandlers();
    void setupRowHighlights();
    // A scan reaches the barcode field whichever control has the keyboard.
    void setupScanKeys();
    void askAndMarkDishLine(long ll_row);
    void takeScan(const std::string& code);
    bool isWaitingOrInHand(const std::string& code) const;
    // Shows what came back, hands the next job to the writer, or ends the serving.
    void continueServing();
    void giveNextJob();
    void writeFinished(ServingWriter::Report report);
    void showScanReport(const ServingWriter::Report& report);
    void showFlagReport(const ServingWriter::Report& report);
    // One box for the codes kept, saying why (the database busy, or the server unreachable).
    void keepForRetry(std::vector<std::string> kept, platform::dbserver::ErrorKind kind);
    // A message box of serving; what a scanner typed while it was up, or empty.
    std::string showBox(const ServingBox& box);
    void showBoxAndTakeScan(const ServingBox& box);
    // The notice; a code scanned into the field while it was up is queued.
    void showNotice(const std::string& text);
    // A code half typed into the field stays there across a dialog, and is not taken
    // as a scan when the dialog takes the focus.
    void holdTypedCode();
    void resumeTypedCode();
    void finishServing();

    std::unique_ptr<ServingWriter> m_writer;
    std::deque<Waiting> m_waiting;
    bool m_writing = false; // the writer has a job
    std::vector<std::string> m_inHandCodes; // the codes of that job
    std::deque<std::string> m_flagNotices; // of the changes given, in order
    std::deque<ServingWriter::Report> m_reports;
    int m_servingDialogs = 0;
    bool m_serving = false;
    bool m_retryPosted = false;

    // Refresh on change (w_cc_main_changes.cpp).
    void startChangeWatch();
    void stopChangeWatch();
    void takeChangesAsSeen();
    void databaseChanged(std::uint64_t news);
    void refreshForChange();
    std::unique_ptr<platform::dbserver::ChangeWatch> m_changeWatch;
    QTimer* m_changeTimer = nullptr;
    bool m_changePending = false;
    std::uint64_t m_seenNews = 0; // the watch's news that a refresh has read
    std::chrono::steady_clock::time_point m_lastRefreshEnd{};
    std::chrono::steady_clock::time_point m_lastKeyAt{}; // the last key typed into sle_tm
    long m_refreshCount = 0;
};

} // namespace quillet
