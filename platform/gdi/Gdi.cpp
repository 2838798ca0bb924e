#include "platform/gdi/Gdi.h"

#include "platform/fs/WholeFile.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

namespace platform::gdi {
namespace {

struct Pen {
    int style = pen::Solid;
    ColorRef colour = 0;
};

struct Bitmap {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;
    std::vector<ColorRef> pixels; // top row first
};

struct DeviceContext {
    Handle pen = 0;
    Handle bitmap = 0;
    Point position;
};

using Object = std::variant<Pen, Bitmap, DeviceContext>;

// The stock objects a new device context starts with: a black pen and a 1 x 1
// monochrome bitmap. They are never deleted.
constexpr Handle kStockBlackPen = 1;
constexpr Handle kStockBitmap = 2;
constexpr Handle kFirstHandle = 16;

class Table {
public:
    Table()
    {
        m_objects[kStockBlackPen] = Pen{pen::Solid, 0};
        m_objects[kStockBitmap] = Bitmap{1, 1, 1, {rgb(255, 255, 255)}};
    }
    Handle add(Object object)
    {
        const Handle handle = m_next++;
        m_objects.emplace(handle, std::move(object));
        return handle;
    }
    template <typename T> T* find(Handle handle)
    {
        auto it = m_objects.find(handle);
        return it == m_objects.end() ? nullptr : std::get_if<T>(&it->second);
    }
    bool selectedAnywhere(Handle handle) const
    {
        for (const auto& [key, object] : m_objects) {
            if (const auto* dc = std::get_if<DeviceContext>(&object); dc && (dc->pen == handle || dc->bitmap == handle))
                return true;
        }
        return false;
    }
    bool remove(Handle handle)
    {
        if (handle < kFirstHandle)
            return false;
        return m_objects.erase(handle) == 1;
    }
    int live() const { return static_cast<int>(m_objects.size()) - 2; }
    std::mutex lock;

private:
    std::map<Handle, Object> m_objects;
    Handle m_next = kFirstHandle;
};

Table& table()
{
    static Table instance;
    return instance;
}

std::uint32_t le(const std::string& bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// The largest side accepted, so a forged header cannot ask for an absurd allocation.
constexpr std::int64_t kMaxSide = 32768;

ColorRef pixelAt(const std::string& bytes, std::size_t row, int x, int bits, const std::vector<ColorRef>& palette)
{
    auto paletteColour = [&](unsigned index) { return index < palette.size() ? palette[index] : 0; };
    switch (bits) {
    case 1:
        return paletteColour((static_cast<unsigned char>(bytes[row + x / 8]) >> (7 - x % 8)) & 1);
    case 4:
        return paletteColour((static_cast<unsigned char>(bytes[row + x / 2]) >> (x % 2 ? 0 : 4)) & 0xF);
    case 8:
        return paletteColour(static_cast<unsigned char>(bytes[row + x]));
    case 16: {
        const std::uint32_t v = le(bytes, row + static_cast<std::size_t>(x) * 2, 2);
        return rgb(((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31, (v & 31) * 255 / 31);
    }
    default: {
        const std::size_t at = row + static_cast<std::size_t>(x) * static_cast<std::size_t>(bits / 8);
        return rgb(static_cast<unsigned char>(bytes[at + 2]), static_cast<unsigned char>(bytes[at + 1]),
            static_cast<unsigned char>(bytes[at]));
    }
    }
}

std::optional<Bitmap> readBmp(const std::string& bytes)
{
    if (bytes.size() < 26 || bytes[0] != 'B' || bytes[1] != 'M')
        return std::nullopt;
    const std::uint32_t offset = le(bytes, 10, 4);
    const std::uint32_t headerSize = le(bytes, 14, 4);
    std::int64_t width = 0, height = 0;
    unsigned planes = 0, bits = 0, compression = 0;
    std::size_t paletteEntry = 4;
    if (headerSize == 12) {
        width = le(bytes, 18, 2);
        height = static_cast<std::int16_t>(le(bytes, 20, 2));
        planes = le(bytes, 22, 2);
        bits = le(bytes, 24, 2);
        paletteEntry = 3;
    } else if (headerSize >= 40 && bytes.size() >= 14 + 40) {
        width = static_cast<std::int32_t>(le(bytes, 18, 4));
        height = static_cast<std::int32_t>(le(bytes, 22, 4));
        planes = le(bytes, 26, 2);
        bits = le(bytes, 28, 2);
        compression = le(bytes, 30, 4);
    } else {
        return std::nullopt;
    }
    const bool topDown = height < 0;
    height = std::llabs(height);
    const bool knownDepth = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    const bool uncompressed = compression == 0 || (compression == 3 && (bits == 16 || bits == 32));
    if (planes != 1 || !knownDepth || !uncompressed || width <= 0 || height == 0 || width > kMaxSide
        || height > kMaxSide)
        return std::nullopt;
    const std::size_t stride = static_cast<std::size_t>((width * bits + 31) / 32 * 4);
    if (offset < 14 + headerSize || offset + stride * static_cast<std::size_t>(height) > bytes.size())
        return std::nullopt;
    std::vector<ColorRef> palette;
    if (bits <= 8) {
        const std::size_t first = 14 + headerSize;
        for (std::size_t at = first; at + paletteEntry <= offset && palette.size() < (1u << bits); at += paletteEntry)
            palette.push_back(rgb(static_cast<unsigned char>(bytes[at + 2]), static_cast<unsigned char>(bytes[at + 1]),
                static_cast<unsigned char>(bytes[at])));
    }
    Bitmap bitmap{static_cast<int>(width), static_cast<int>(height), static_cast<int>(bits), {}};
    bitmap.pixels.resize(static_cast<std::size_t>(width * height));
    for (int y = 0; y < bitmap.height; ++y) {
        const int stored = topDown ? y : bitmap.height - 1 - y;
        const std::size_t row = offset + stride * static_cast<std::size_t>(stored);
        for (int x = 0; x < bitmap.width; ++x)
            bitmap.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]
                = pixelAt(bytes, row, x, static_cast<int>(bits), palette);
    }
    return bitmap;
}

void plot(Table& t, DeviceContext& dc, int x, int y, ColorRef colour)
{
    Bitmap* bitmap = t.find<Bitmap>(dc.bitmap);
    if (!bitmap || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height)
        return;
    bitmap->pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap->width) + static_cast<std::size_t>(x)]
        = colour;
}

} // namespace

Handle loadImage(
    Handle /*instance*/, const std::string& name, unsigned type, int /*width*/, int /*height*/, unsigned flags)
{
    if (type != image::Bitmap || (flags & load::FromFile) == 0)
        return 0;
    const std::optional<std::string> bytes = platform::fs::readWholeFile(name);
    if (!bytes)
        return 0;
    auto bitmap = readBmp(*bytes);
    if (!bitmap)
        return 0;
    Table& t = table();
    std::lock_guard guard(t.lock);
    return t.add(std::move(*bitmap));
}

int getObjectBitmap(Handle handle, int size, BitmapRecord& record)
{
    Table& t = table();
    std::lock_guard guard(t.lock);
    const Bitmap* bitmap = t.find<Bitmap>(handle);
    if (!bitmap || size < kBitmapRecordSize)
        return 0;
    record.bmType = 0;
    record.bmWidth = bitmap->width;
    record.bmHeight = bitmap->height;
    record.bmWidthBytes = (bitmap->width * bitmap->bitsPerPixel + 15) / 16 * 2;
    record.bmPlanes = 1;
    record.bmBitsPixel = bitmap->bitsPerPixel;
    return kBitmapRecordSize;
}

Handle createPen(int style, int /*width*/, ColorRef colour)
{
    Table& t = table();
    std::lock_guard guard(t.lock);
    return t.add(Pen{style, colour & 0x00FFFFFF});
}

Handle createCompatibleDC(Handle /*dc*/)
{
    Table& t = table();
    std::lock_guard guard(t.lock);
    return t.add(DeviceContext{kStockBlackPen, kStockBitmap, {}});
}

Handle createCompatibleBitmap(Handle /*dc*/, int width, int height)
{
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return 0;
    Table& t = table();
    std::lock_guard guard(t.lock);
    Bitmap bitmap{width, height, 32, {}};
    bitmap.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    return t.add(std::move(bitmap));
}

Handle selectObject(Handle dcHandle, Handle objectHandle)
{
    Table& t = table();
    std::lock_guard guard(t.lock);
    DeviceContext* dc = t.find<DeviceContext>(dcHandle);
    if (!dc)
        return 0;
    Handle previous = 0;
    if (t.find<Pen>(objectHandle)) {
        previous = dc->pen;
        dc->pen = objectHandle;
    } else if (t.find<Bitmap>(objectHandle)) {
        previous = dc->bitmap;
        dc->bitmap = objectHandle;
    }
    return previous;
}

Handle getCurrentObject(Handle dcHandle, unsigned objectType)
{
    Table& t = table();
    std::lock_guard guard(t.lock);
    const DeviceContext* dc = t.find<DeviceContext>(dcHandle);
    if (!dc)
        return 0;
    return objectType == object::Pen ? dc->pen : objectType == object::Bitmap ? dc->bitmap : 0;
}

bool deleteObject(Handle objectHandle)
{
    Table& t = table();
    std::lock_guard guard(t.lock);
    if ((!t.find<Pen>(objectHandle) && !t.find<Bitmap>(objectHandle)) || t.selectedAnywhere(objectHandle))
        return false;
    return t.remove(objectHandle);
}

bool deleteDC(Handle dcHandle)
{
    Table& t = table();
    std::lock_guard guard(t.lock);
    return t.find<DeviceContext>(dcHandle) && t.remove(dcHandle);
}

bool moveToEx(Handle dcHandle, int x, int y, Point* previous)
{
    Table& t = table();
    std::lock_guard guard(t.lock);
    DeviceContext* dc = t.find<DeviceContext>(dcHandle);
    if (!dc)
        return false;
    if (previous)
        *previous = dc->position;
    dc->position = {x, y};
    return true;
}

bool lineTo(Handle dcHandle, int x, int y)
{
    Table& t = table();
    std::lock_guard guard(t.lock);
    DeviceContext* dc = t.find<DeviceContext>(dcHandle);
    if (!dc)
        return false;
    const Pen* pen = t.find<Pen>(dc->pen);
    const bool draws = pen && pen->style != pen::Null;
    // Bresenham from the current position, the end pixel left out.
    int cx = dc->position.x, cy = dc->position.y;
    const int dx = std::abs(x - cx), dy = -std::abs(y - cy);
    const int sx = cx < x ? 1 : -1, sy = cy < y ? 1 : -1;
    int error = dx + dy;
    while (cx != x || cy != y) {
        if (draws)
            plot(t, *dc, cx, cy, pen->colour);
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            cx += sx;
        }
        if (twice <= dx) {
            error += dx;
            cy += sy;
        }
    }
    dc->position = {x, y};
    return true;
}

ColorRef setPixel(Handle dcHandle, int x, int y, ColorRef colour)
{
    Table& t = table();
    std::lock_guard guard(t.lock);
    DeviceContext* dc = t.find<DeviceContext>(dcHandle);
    if (!dc)
        return kInvalidColour;
    plot(t, *dc, x, y, colour & 0x00FFFFFF);
    return colour & 0x00FFFFFF;
}

ColorRef getPixel(Handle dcHandle, int x, int y)
{
    Table& t = table();
    std::lock_guard guard(t.lock);
    DeviceContext* dc = t.find<DeviceContext>(dcHandle);
    const Bitmap* bitmap = dc ? t.find<Bitmap>(dc->bitmap) : nullptr;
    if (!bitmap || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height)
        return kInvalidColour;
    return bitmap
        ->pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap->width) + static_cast<std::size_t>(x)];
}

ColorRef getSysColor(int index)
{
    // The classic desktop's colours, by COLOR_ index.
    static const ColorRef colours[] = {
        rgb(212, 208, 200), // 0 scroll bar
        rgb(58, 110, 165), // 1 background
        rgb(10, 36, 106), // 2 active caption
        rgb(128, 128, 128), // 3 inactive caption
        rgb(212, 208, 200), // 4 menu
        rgb(255, 255, 255), // 5 window
        rgb(0, 0, 0), // 6 window frame
        rgb(0, 0, 0), // 7 menu text
        rgb(0, 0, 0), // 8 window text
        rgb(255, 255, 255), // 9 caption text
        rgb(212, 208, 200), // 10 active border
        rgb(212, 208, 200), // 11 inactive border
        rgb(128, 128, 128), // 12 application workspace
        rgb(10, 36, 106), // 13 highlight
        rgb(255, 255, 255), // 14 highlight text
        rgb(212, 208, 200), // 15 button face
        rgb(128, 128, 128), // 16 button shadow
        rgb(128, 128, 128), // 17 grey text
        rgb(0, 0, 0), // 18 button text
        rgb(212, 208, 200), // 19 inactive caption text
        rgb(255, 255, 255), // 20 button highlight
    };
    if (index < 0 || index >= static_cast<int>(std::size(colours)))
        return 0;
    return colours[index];
}

int liveObjectCount()
{
    Table& t = table();
    std::lock_guard guard(t.lock);
    return t.live();
}

} // namespace platform::gdi
