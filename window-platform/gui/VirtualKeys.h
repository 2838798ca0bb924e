#pragma once

// Windows virtual-key codes, which the programs' key events test, for Qt's key numbers.

namespace wp {

namespace vk {
constexpr int Back = 8;
constexpr int Tab = 9;
constexpr int Return = 13;
constexpr int Escape = 27;
constexpr int Space = 32;
constexpr int Up = 38;
constexpr int Down = 40;
constexpr int F1 = 112;
constexpr int F2 = 113;
constexpr int F5 = 116;
constexpr int F6 = 117;
} // namespace vk

// The virtual-key code of a Qt key (Qt::Key), 0 for a key without one.
int virtualKeyOf(int qtKey);

} // namespace wp
