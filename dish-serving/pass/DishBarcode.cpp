#include "dish-serving/pass/DishBarcode.h"

#include "window-platform/core/TextFunctions.h"

#include <algorithm>

namespace quillet {

DishBarcode splitDishBarcode(std::string_view text)
{
    const std::string code = wp::trim(text);
    return {wp::mid(code, 1, 3), wp::mid(code, 4, 2), wp::mid(code, 6, 5)};
}

bool sameDishBarcode(std::string_view a, std::string_view b)
{
    const auto compared = [](const std::string& piece) { return wp::upper(wp::rightTrim(piece)); };
    const DishBarcode x = splitDishBarcode(a);
    const DishBarcode y = splitDishBarcode(b);
    return compared(x.orderPiece) == compared(y.orderPiece) && compared(x.linePiece) == compared(y.linePiece)
        && compared(x.dishPiece) == compared(y.dishPiece);
}

BarcodeChoice chooseBarcodeLine(const std::vector<BarcodeCandidate>& candidates)
{
    const bool anyOpen = std::any_of(
        candidates.begin(), candidates.end(), [](const BarcodeCandidate& line) { return line.openOrder; });
    std::vector<const BarcodeCandidate*> counted;
    for (const BarcodeCandidate& line : candidates) {
        if (line.openOrder || !anyOpen)
            counted.push_back(&line);
    }
    if (counted.empty())
        return {};
    if (counted.size() > 1)
        return {BarcodeMatch::Several, {}};
    return {BarcodeMatch::One, *counted.front()};
}

} // namespace quillet
