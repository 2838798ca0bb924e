#include "terminal-manager/gui/TavrinProgram.h"

int main(int argc, char** argv) { return tavrin::gui::runTavrin(argc, argv); }
