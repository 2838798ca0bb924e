#pragma once

// The dish barcode read at the pass and the choice among the dish lines it matches.
//
// The 10-character code carries characters 16-18 of the order number, characters 2-3 of
// the line number and characters 3-7 of the dish code; it names no restaurant and only
// three characters of the order, so several unserved lines of different orders can share
// one code. The choice below serves a line only when the code names exactly one.

#include <string>
#include <string_view>
#include <vector>

namespace quillet {

// The three pieces of a barcode, cut by byte position as the database's substring counts.
struct DishBarcode {
    std::string orderPiece; // characters 1-3: characters 16-18 of `cydh`
    std::string linePiece; // characters 4-5: characters 2-3 of `xh`
    std::string dishPiece; // characters 6-10: characters 3-7 of `cpbm`
};

// The text trimmed and cut into its pieces; a shorter text gives shorter or empty pieces
// and characters after the tenth are ignored.
DishBarcode splitDishBarcode(std::string_view text);

// Whether two scanned texts name the same line: their pieces compare as the lookup compares
// them, without regard to ASCII letter case and trailing blanks. A ticket scanned again
// while its first scan still waits to be served is then served once.
bool sameDishBarcode(std::string_view a, std::string_view b);

// The key of one dish line.
struct DishLineKey {
    std::string cydh;
    std::string xh;
    std::string cpbm;
};

// An unserved line whose pieces match the barcode, as the lookup reads it.
struct BarcodeCandidate {
    DishLineKey key;
    std::string zwmc;
    bool openOrder = false; // its order's `jzbz` is "0" or "6"
};

enum class BarcodeMatch { None, One, Several };

struct BarcodeChoice {
    BarcodeMatch match = BarcodeMatch::None;
    BarcodeCandidate line; // the one line, for BarcodeMatch::One
};

// Lines of open orders count before settled ones: when any candidate belongs to an open
// order, only those count. `candidates` are the lookup's rows, open orders first; two of
// them are enough to tell one match from several.
BarcodeChoice chooseBarcodeLine(const std::vector<BarcodeCandidate>& candidates);

} // namespace quillet
