// quillet, the dish-serving screen at the kitchen pass.

#include "dish-serving/pass/w_cc_main.h"
#include "dish-serving/startup-gui/QuilletApplication.h"

int main(int argc, char** argv)
{
    return quillet::runQuillet(argc, argv, [] { return std::make_unique<quillet::w_cc_main>(); });
}
