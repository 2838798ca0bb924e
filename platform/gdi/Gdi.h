#pragma once

// A small drawing layer in the manner of the Windows GDI, for the drawing object of
// quillet: bitmaps loaded from BMP files, solid pens, memory device contexts that draw
// into the bitmap selected into them, the current position, lines and single pixels,
// and the system colours. Objects are numbered handles (0 is none) that stay valid
// until they are deleted; a line is drawn from the current position up to, not
// including, its end pixel, and the current position moves to the end.
//
// Not a renderer: no brushes, regions, text or raster operations; pens draw one pixel
// wide whatever width they are given.
//
// Which threads: any; one lock guards the handle table.

#include <cstdint>
#include <string>

namespace platform::gdi {

using Handle = std::uint32_t;
// A colour as 0x00BBGGRR.
using ColorRef = std::uint32_t;
constexpr ColorRef kInvalidColour = 0xFFFFFFFF;

constexpr ColorRef rgb(unsigned red, unsigned green, unsigned blue)
{
    return (red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16);
}

namespace image {
constexpr unsigned Bitmap = 0;
}
namespace load {
constexpr unsigned FromFile = 0x10;
}
namespace pen {
constexpr int Solid = 0;
constexpr int Null = 5;
} // namespace pen
namespace object {
constexpr unsigned Pen = 1;
constexpr unsigned Bitmap = 7;
} // namespace object

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// The BITMAP record's fields.
struct BitmapRecord {
    std::int32_t bmType = 0;
    std::int32_t bmWidth = 0;
    std::int32_t bmHeight = 0;
    std::int32_t bmWidthBytes = 0;
    std::int32_t bmPlanes = 0;
    std::int32_t bmBitsPixel = 0;
};
// Its size in bytes in the Windows layout.
constexpr int kBitmapRecordSize = 28;

// LoadImage: only bitmaps loaded from a file; 0 for anything else or a file that is
// not a BMP this layer reads (uncompressed or bit-field, 1 to 32 bits a pixel, rows
// either way up).
Handle loadImage(Handle instance, const std::string& name, unsigned type, int width, int height, unsigned flags);
// GetObject on a bitmap: the bytes filled (kBitmapRecordSize), 0 for another handle or
// a smaller record.
int getObjectBitmap(Handle bitmap, int size, BitmapRecord& record);

Handle createPen(int style, int width, ColorRef colour);
Handle createCompatibleDC(Handle dc);
Handle createCompatibleBitmap(Handle dc, int width, int height);
// Selects a pen or bitmap into a device context; returns the one it replaces, 0 on error.
Handle selectObject(Handle dc, Handle object);
// The pen or bitmap selected into a device context.
Handle getCurrentObject(Handle dc, unsigned objectType);
// Deletes a pen or bitmap that no device context holds selected.
bool deleteObject(Handle object);
bool deleteDC(Handle dc);

bool moveToEx(Handle dc, int x, int y, Point* previous);
bool lineTo(Handle dc, int x, int y);
ColorRef setPixel(Handle dc, int x, int y, ColorRef colour);
// The pixel of the selected bitmap, kInvalidColour outside it.
ColorRef getPixel(Handle dc, int x, int y);

// GetSysColor: the colours of a classic grey desktop; 0 for an unknown index.
ColorRef getSysColor(int index);

// Handles alive (pens, bitmaps and device contexts, stock objects not counted).
int liveObjectCount();

} // namespace platform::gdi
