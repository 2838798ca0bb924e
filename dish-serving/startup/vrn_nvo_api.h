#pragma once

// The drawing object: the Windows drawing constants quillet's scripts name, the eight
// drawing calls its two functions make, and those two functions: of_loadbitmap loads a
// BMP file and gives its size, of_drawarrow draws a small arrow pointing down into a
// device context, in a colour or etched. Start-up creates one as `g_api`; nothing in
// the program calls it. It keeps no state.

#include "platform/gdi/Gdi.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quillet {

struct us_point {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct us_bitmap {
    std::int32_t bmtype = 0;
    std::int32_t bmwidth = 0;
    std::int32_t bmheight = 0;
    std::int32_t bmwidthbytes = 0;
    std::int32_t bmplanes = 0;
    std::int32_t bmbitspixel = 0;
    std::string bmbits;
};

class vrn_nvo_api {
public:
    // The size in bytes of the Windows BITMAP record.
    static constexpr std::uint32_t us_bitmap_size = 28;

    static constexpr std::uint32_t tpm_leftbutton = 0x0000;
    static constexpr std::uint32_t tpm_rightbutton = 0x0002;
    static constexpr std::uint32_t tpm_leftalign = 0x0000;
    static constexpr std::uint32_t tpm_centeralign = 0x0004;
    static constexpr std::uint32_t tpm_rightalign = 0x0008;

    static constexpr std::uint32_t bdr_raisedouter = 0x0001;
    static constexpr std::uint32_t bdr_sunkenouter = 0x0002;
    static constexpr std::uint32_t bdr_raisedinner = 0x0004;
    static constexpr std::uint32_t bdr_sunkeninner = 0x0008;
    static constexpr std::uint32_t bdr_outer = 0x0003;
    static constexpr std::uint32_t bdr_inner = 0x000C;
    static constexpr std::uint32_t edge_raised = bdr_raisedouter | bdr_raisedinner;
    static constexpr std::uint32_t edge_sunken = bdr_sunkenouter | bdr_sunkeninner;
    static constexpr std::uint32_t edge_etched = bdr_sunkenouter | bdr_raisedinner;
    static constexpr std::uint32_t edge_bump = bdr_raisedouter | bdr_sunkeninner;
    static constexpr std::uint32_t bf_left = 0x0001;
    static constexpr std::uint32_t bf_top = 0x0002;
    static constexpr std::uint32_t bf_right = 0x0004;
    static constexpr std::uint32_t bf_bottom = 0x0008;
    static constexpr std::uint32_t bf_topleft = bf_top | bf_left;
    static constexpr std::uint32_t bf_topright = bf_top | bf_right;
    static constexpr std::uint32_t bf_bottomleft = bf_bottom | bf_left;
    static constexpr std::uint32_t bf_bottomright = bf_bottom | bf_right;
    static constexpr std::uint32_t bf_rect = bf_left | bf_top | bf_right | bf_bottom;
    static constexpr std::uint32_t bf_diagonal = 0x0010;
    static constexpr std::uint32_t bf_diagonal_endtopright = bf_diagonal | bf_top | bf_right;
    static constexpr std::uint32_t bf_diagonal_endtopleft = bf_diagonal | bf_top | bf_left;
    static constexpr std::uint32_t bf_diagonal_endbottomleft = bf_diagonal | bf_bottom | bf_left;
    static constexpr std::uint32_t bf_diagonal_endbottomright = bf_diagonal | bf_bottom | bf_right;
    static constexpr std::uint32_t bf_middle = 0x0800;
    static constexpr std::uint32_t bf_soft = 0x1000;
    static constexpr std::uint32_t bf_adjust = 0x2000;
    static constexpr std::uint32_t bf_flat = 0x4000;
    static constexpr std::uint32_t bf_mono = 0x8000;

    static constexpr std::int32_t color_scrollbar = 0;
    static constexpr std::int32_t color_background = 1;
    static constexpr std::int32_t color_activecaption = 2;
    static constexpr std::int32_t color_inactivecaption = 3;
    static constexpr std::int32_t color_menu = 4;
    static constexpr std::int32_t color_window = 5;
    static constexpr std::int32_t color_windowframe = 6;
    static constexpr std::int32_t color_menutext = 7;
    static constexpr std::int32_t color_windowtext = 8;
    static constexpr std::int32_t color_captiontext = 9;
    static constexpr std::int32_t color_activeborder = 10;
    static constexpr std::int32_t color_inactiveborder = 11;
    static constexpr std::int32_t color_appworkspace = 12;
    static constexpr std::int32_t color_highlight = 13;
    static constexpr std::int32_t color_highlighttext = 14;
    static constexpr std::int32_t color_btnface = 15;
    static constexpr std::int32_t color_btnshadow = 16;
    static constexpr std::int32_t color_graytext = 17;
    static constexpr std::int32_t color_btntext = 18;
    static constexpr std::int32_t color_inactivecaptiontext = 19;
    static constexpr std::int32_t color_btnhighlight = 20;

    static constexpr std::uint32_t dst_bitmap = 0x0004;
    static constexpr std::uint32_t dss_disabled = 0x0020;
    static constexpr std::int32_t logpixelsx = 88;
    static constexpr std::int32_t logpixelsy = 90;
    static constexpr std::int32_t transparent = 1;

    static constexpr std::uint32_t srccopy = 0x00CC0020;
    static constexpr std::uint32_t notsrccopy = 0x00330008;
    static constexpr std::uint32_t srcand = 0x008800C6;
    static constexpr std::uint32_t srcpaint = 0x00EE0086;
    static constexpr std::uint32_t dstinvert = 0x00550009;

    static constexpr std::int32_t system_font = 13;

    static constexpr std::uint32_t image_bitmap = 0;
    static constexpr std::uint32_t image_icon = 1;
    static constexpr std::uint32_t image_cursor = 2;
    static constexpr std::uint32_t lr_defaultcolor = 0x0000;
    static constexpr std::uint32_t lr_monochrome = 0x0001;
    static constexpr std::uint32_t lr_color = 0x0002;
    static constexpr std::uint32_t lr_copyreturnorg = 0x0004;
    static constexpr std::uint32_t lr_copydeleteorg = 0x0008;
    static constexpr std::uint32_t lr_loadfromfile = 0x0010;
    static constexpr std::uint32_t lr_loadtransparent = 0x0020;
    static constexpr std::uint32_t lr_defaultsize = 0x0040;
    static constexpr std::uint32_t lr_vgacolor = 0x0080;
    static constexpr std::uint32_t lr_loadmap3dcolors = 0x1000;
    static constexpr std::uint32_t lr_createdibsection = 0x2000;
    static constexpr std::uint32_t lr_copyfromresource = 0x4000;
    static constexpr std::uint32_t lr_shared = 0x8000;

    // The drawing calls the two functions make, as the object declares them.
    std::uint32_t loadimage(std::uint32_t hinst, const std::string& name, std::uint32_t type, std::int32_t cx,
        std::int32_t cy, std::uint32_t fuload) const;
    std::int32_t getobjectbitmap(std::uint32_t hgdiobj, std::int32_t cbbuffer, us_bitmap& lpvobject) const;
    std::uint32_t createpen(std::int32_t fnpenstyle, std::int32_t nwidth, std::int32_t crcolor) const;
    std::uint32_t selectobject(std::uint32_t hdc, std::uint32_t hgdiobj) const;
    bool movetoex(std::uint32_t hdc, std::int32_t x, std::int32_t y, us_point& lppoint) const;
    bool lineto(std::uint32_t hdc, std::int32_t nxend, std::int32_t nyend) const;
    std::int32_t getsyscolor(std::int32_t nindex) const;
    bool deleteobject(std::uint32_t hobject) const;

    // The bitmap's handle with its size in cx and cy; 0, with cx and cy untouched,
    // when the file does not load. The caller owns the bitmap.
    std::uint32_t of_loadbitmap(const std::string& bmpname, std::uint32_t& cx, std::uint32_t& cy) const;

    // A triangle pointing down, five pixels wide and three rows high, its top left at
    // (lx, ly), in `acolor` (0x00BBGGRR) when enabled, etched in the button shadow and
    // highlight colours otherwise (false or null). The device context keeps its pen. Always 0.
    std::int32_t of_drawarrow(
        std::uint32_t dc, std::int32_t lx, std::int32_t ly, std::int32_t acolor, std::optional<bool> isenabled) const;

private:
    void drawRows(std::uint32_t dc, std::int32_t colour, const std::int32_t (*rows)[3], int count) const;
};

} // namespace quillet
