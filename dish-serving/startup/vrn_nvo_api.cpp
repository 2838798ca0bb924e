#include "dish-serving/startup/vrn_nvo_api.h"

namespace quillet {

namespace gdi = platform::gdi;

std::uint32_t vrn_nvo_api::loadimage(std::uint32_t hinst, const std::string& name, std::uint32_t type, std::int32_t cx,
    std::int32_t cy, std::uint32_t fuload) const
{
    return gdi::loadImage(hinst, name, type, cx, cy, fuload);
}

std::int32_t vrn_nvo_api::getobjectbitmap(std::uint32_t hgdiobj, std::int32_t cbbuffer, us_bitmap& lpvobject) const
{
    gdi::BitmapRecord record;
    const int filled = gdi::getObjectBitmap(hgdiobj, cbbuffer, record);
    if (filled == 0)
        return 0;
    lpvobject.bmtype = record.bmType;
    lpvobject.bmwidth = record.bmWidth;
    lpvobject.bmheight = record.bmHeight;
    lpvobject.bmwidthbytes = record.bmWidthBytes;
    lpvobject.bmplanes = record.bmPlanes;
    lpvobject.bmbitspixel = record.bmBitsPixel;
    return filled;
}

std::uint32_t vrn_nvo_api::createpen(std::int32_t fnpenstyle, std::int32_t nwidth, std::int32_t crcolor) const
{
    return gdi::createPen(fnpenstyle, nwidth, static_cast<gdi::ColorRef>(crcolor));
}

std::uint32_t vrn_nvo_api::selectobject(std::uint32_t hdc, std::uint32_t hgdiobj) const
{
    return gdi::selectObject(hdc, hgdiobj);
}

bool vrn_nvo_api::movetoex(std::uint32_t hdc, std::int32_t x, std::int32_t y, us_point& lppoint) const
{
    gdi::Point previous;
    const bool moved = gdi::moveToEx(hdc, x, y, &previous);
    lppoint.x = previous.x;
    lppoint.y = previous.y;
    return moved;
}

bool vrn_nvo_api::lineto(std::uint32_t hdc, std::int32_t nxend, std::int32_t nyend) const
{
    return gdi::lineTo(hdc, nxend, nyend);
}

std::int32_t vrn_nvo_api::getsyscolor(std::int32_t nindex) const
{
    return static_cast<std::int32_t>(gdi::getSysColor(nindex));
}

bool vrn_nvo_api::deleteobject(std::uint32_t hobject) const { return gdi::deleteObject(hobject); }

std::uint32_t vrn_nvo_api::of_loadbitmap(const std::string& bmpname, std::uint32_t& cx, std::uint32_t& cy) const
{
    const std::uint32_t handle = loadimage(0, bmpname, image_bitmap, 0, 0, lr_loadfromfile);
    if (handle == 0)
        return 0;
    us_bitmap record;
    getobjectbitmap(handle, static_cast<std::int32_t>(us_bitmap_size), record);
    cx = static_cast<std::uint32_t>(record.bmwidth);
    cy = static_cast<std::uint32_t>(record.bmheight);
    return handle;
}

void vrn_nvo_api::drawRows(std::uint32_t dc, std::int32_t colour, const std::int32_t (*rows)[3], int count) const
{
    constexpr std::int32_t solid = 0;
    const std::uint32_t pen = createpen(solid, 1, colour);
    const std::uint32_t previous = selectobject(dc, pen);
    us_point point;
    // Each row: y, then the x of its first pixel and the x just past its last.
    for (int i = 0; i < count; ++i) {
        movetoex(dc, rows[i][1], rows[i][0], point);
        lineto(dc, rows[i][2], rows[i][0]);
    }
    selectobject(dc, previous);
    deleteobject(pen);
}

std::int32_t vrn_nvo_api::of_drawarrow(
    std::uint32_t dc, std::int32_t lx, std::int32_t ly, std::int32_t acolor, std::optional<bool> isenabled) const
{
    const std::int32_t arrow[3][3] = {{ly, lx, lx + 5}, {ly + 1, lx + 1, lx + 4}, {ly + 2, lx + 2, lx + 3}};
    if (isenabled.value_or(false)) {
        drawRows(dc, acolor, arrow, 3);
        return 0;
    }
    const std::int32_t highlight[3][3] = {{ly + 1, lx + 4, lx + 6}, {ly + 2, lx + 3, lx + 5}, {ly + 3, lx + 3, lx + 4}};
    drawRows(dc, getsyscolor(color_btnshadow), arrow, 3);
    drawRows(dc, getsyscolor(color_btnhighlight), highlight, 3);
    return 0;
}

} // namespace quillet
