#include "dish-serving/connectivity/uo_thread.h"

#include "dish-serving/connectivity/uo_pbcomm.h"

namespace quillet {

uo_thread::~uo_thread() { stop(); }

void uo_thread::of_start()
{
    do {
        if (inv_arg)
            inv_arg->ue_thread();
    } while (waitFor(kPeriod));
}

} // namespace quillet
