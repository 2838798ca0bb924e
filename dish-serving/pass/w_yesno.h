#pragma once

// The two-choice question: the question and both answers come from `gs_find` (`sname`,
// `sfilter`, `wtitle`); a click on the first answer leaves "1" in `gs_find.scode`, on the
// second "2", Esc leaves "". Unanswered, it answers "2" by itself after the seconds of
// `XT_SPSJ` (10 when unset, none when that is no whole number of 1 to 32767); timedOut()
// tells the opener that the time-out, not a person, answered. Enter moves the focus on
// as Tab does and never answers.

#include "window-platform/gui/Window.h"

#include <cstdint>
#include <string>

namespace wp {
class DataWindow;
class GroupBox;
class StaticText;
} // namespace wp

namespace quillet {

class w_yesno : public wp::Window {
public:
    w_yesno();

    void open() override;
    void key(int virtualKey) override;
    void timer() override;

    bool timedOut() const { return m_timedOut; }
    // A click in the answers, naming the object hit.
    void dw_1_clicked(const std::string& objectName);

    wp::DataWindow* dw_1;
    wp::StaticText* st_mc;
    wp::GroupBox* gb_1;
    std::int16_t ii_spsj = 0;

private:
    void readTimeout();

    bool m_timedOut = false;
};

} // namespace quillet
