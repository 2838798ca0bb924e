#include "dish-serving/startup/vrn_nvo_api.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <utility>

using namespace quillet;
using testsupport::TempFolder;
namespace gdi = platform::gdi;

namespace {

void put(std::string& bytes, std::size_t at, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A 24-bit BMP; a negative height stores the rows top first.
std::string bmp(int width, int height)
{
    const int rows = height < 0 ? -height : height;
    const std::size_t stride = static_cast<std::size_t>((width * 24 + 31) / 32 * 4);
    std::string bytes(54 + stride * static_cast<std::size_t>(rows), '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(bytes, 2, static_cast<std::uint32_t>(bytes.size()), 4);
    put(bytes, 10, 54, 4);
    put(bytes, 14, 40, 4);
    put(bytes, 18, static_cast<std::uint32_t>(width), 4);
    put(bytes, 22, static_cast<std::uint32_t>(height), 4);
    put(bytes, 26, 1, 2);
    put(bytes, 28, 24, 2);
    return bytes;
}

using Pixel = std::pair<int, int>;

// The pixels of a 40 x 40 white canvas that are not white, with their colours.
std::map<Pixel, gdi::ColorRef> drawn(gdi::Handle dc)
{
    std::map<Pixel, gdi::ColorRef> pixels;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            if (gdi::getPixel(dc, x, y) != gdi::rgb(255, 255, 255))
                pixels[{x, y}] = gdi::getPixel(dc, x, y);
        }
    }
    return pixels;
}

class Canvas {
public:
    Canvas()
        : m_dc(gdi::createCompatibleDC(0))
        , m_bitmap(gdi::createCompatibleBitmap(m_dc, 40, 40))
    {
        m_previousBitmap = gdi::selectObject(m_dc, m_bitmap);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                gdi::setPixel(m_dc, x, y, gdi::rgb(255, 255, 255));
    }
    ~Canvas()
    {
        gdi::selectObject(m_dc, m_previousBitmap);
        gdi::deleteObject(m_bitmap);
        gdi::deleteDC(m_dc);
    }
    gdi::Handle dc() const { return m_dc; }

private:
    gdi::Handle m_dc;
    gdi::Handle m_bitmap;
    gdi::Handle m_previousBitmap = 0;
};

} // namespace

TEST(VrnNvoApiTest, ABitmapFileGivesItsSizeAndABadOneLeavesTheSizeAlone)
{
    TempFolder folder;
    vrn_nvo_api api;
    for (int height : {12, -12}) {
        const std::string file = folder.file("arrow.bmp");
        TempFolder::write(file, bmp(16, height));
        std::uint32_t cx = 0, cy = 0;
        const std::uint32_t handle = api.of_loadbitmap(file, cx, cy);
        ASSERT_NE(handle, 0u) << "height " << height;
        EXPECT_EQ(cx, 16u);
        EXPECT_EQ(cy, 12u);
        EXPECT_TRUE(api.deleteobject(handle));
    }
    std::string truncated = bmp(16, 12);
    truncated.resize(truncated.size() - 1);
    std::string wrongDepth = bmp(16, 12);
    put(wrongDepth, 28, 7, 2);
    struct {
        const char* rule;
        std::string bytes;
    } const bad[] = {
        {"empty file", ""},
        {"not a BMP", "GIF89a........................................................"},
        {"pixel rows cut short", truncated},
        {"an unknown pixel depth", wrongDepth},
        {"no width", bmp(0, 12)},
    };
    for (const auto& c : bad) {
        const std::string file = folder.file("bad.bmp");
        TempFolder::write(file, c.bytes);
        std::uint32_t cx = 7, cy = 9;
        EXPECT_EQ(api.of_loadbitmap(file, cx, cy), 0u) << c.rule;
        EXPECT_EQ(cx, 7u) << c.rule;
        EXPECT_EQ(cy, 9u) << c.rule;
    }
    std::uint32_t cx = 7, cy = 9;
    EXPECT_EQ(api.of_loadbitmap(folder.file("missing.bmp"), cx, cy), 0u);
    EXPECT_EQ(cx, 7u);
}

TEST(VrnNvoApiTest, TheEnabledArrowSetsExactlyItsPixelsAndKeepsThePen)
{
    Canvas canvas;
    vrn_nvo_api api;
    const gdi::Handle pen = gdi::getCurrentObject(canvas.dc(), gdi::object::Pen);
    const int objects = gdi::liveObjectCount();
    const gdi::ColorRef colour = gdi::rgb(200, 10, 30);
    EXPECT_EQ(api.of_drawarrow(canvas.dc(), 10, 20, static_cast<std::int32_t>(colour), true), 0);
    std::map<Pixel, gdi::ColorRef> expected;
    for (int x = 10; x <= 14; ++x)
        expected[{x, 20}] = colour;
    for (int x = 11; x <= 13; ++x)
        expected[{x, 21}] = colour;
    expected[{12, 22}] = colour;
    EXPECT_EQ(drawn(canvas.dc()), expected);
    EXPECT_EQ(gdi::getCurrentObject(canvas.dc(), gdi::object::Pen), pen);
    EXPECT_EQ(gdi::liveObjectCount(), objects) << "the arrow's pen is deleted";
}

TEST(VrnNvoApiTest, TheDisabledOrNullArrowIsEtched)
{
    for (std::optional<bool> enabled : {std::optional<bool>(false), std::optional<bool>()}) {
        Canvas canvas;
        vrn_nvo_api api;
        const gdi::Handle pen = gdi::getCurrentObject(canvas.dc(), gdi::object::Pen);
        api.of_drawarrow(canvas.dc(), 10, 20, 0, enabled);
        const gdi::ColorRef shadow = gdi::rgb(128, 128, 128);
        const gdi::ColorRef highlight = gdi::rgb(255, 255, 255);
        EXPECT_EQ(gdi::getSysColor(vrn_nvo_api::color_btnshadow), shadow);
        EXPECT_EQ(gdi::getSysColor(vrn_nvo_api::color_btnhighlight), highlight);
        // The highlight is as white as this canvas, so only the shadow shows here; the
        // next test looks at the highlight on a black canvas.
        std::map<Pixel, gdi::ColorRef> expected;
        for (int x = 10; x <= 14; ++x)
            expected[{x, 20}] = shadow;
        for (int x = 11; x <= 13; ++x)
            expected[{x, 21}] = shadow;
        expected[{12, 22}] = shadow;
        EXPECT_EQ(drawn(canvas.dc()), expected) << (enabled ? "false" : "null");
        EXPECT_EQ(gdi::getCurrentObject(canvas.dc(), gdi::object::Pen), pen);
    }
}

TEST(VrnNvoApiTest, TheEtchedHighlightAddsExactlyItsPixels)
{
    const gdi::Handle dc = gdi::createCompatibleDC(0);
    const gdi::Handle bitmap = gdi::createCompatibleBitmap(dc, 40, 40);
    const gdi::Handle previous = gdi::selectObject(dc, bitmap);
    vrn_nvo_api api;
    api.of_drawarrow(dc, 10, 20, 0, false);
    std::set<Pixel> white;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (gdi::getPixel(dc, x, y) == gdi::rgb(255, 255, 255))
                white.insert({x, y});
    EXPECT_EQ(white, (std::set<Pixel>{{14, 21}, {15, 21}, {13, 22}, {14, 22}, {13, 23}}));
    gdi::selectObject(dc, previous);
    gdi::deleteObject(bitmap);
    gdi::deleteDC(dc);
}

TEST(VrnNvoApiTest, ConstantsCarryTheirSystemValues)
{
    struct {
        const char* name;
        std::uint32_t value;
        std::uint32_t expected;
    } const cases[] = {
        {"us_bitmap_size", vrn_nvo_api::us_bitmap_size, 28},
        {"tpm_rightbutton", vrn_nvo_api::tpm_rightbutton, 2},
        {"bf_rect", vrn_nvo_api::bf_rect, 15},
        {"bf_diagonal_endbottomright", vrn_nvo_api::bf_diagonal_endbottomright, 0x1C},
        {"edge_etched", vrn_nvo_api::edge_etched, 6},
        {"edge_bump", vrn_nvo_api::edge_bump, 9},
        {"color_btnshadow", vrn_nvo_api::color_btnshadow, 16},
        {"color_btnhighlight", vrn_nvo_api::color_btnhighlight, 20},
        {"dss_disabled", vrn_nvo_api::dss_disabled, 32},
        {"logpixelsy", vrn_nvo_api::logpixelsy, 90},
        {"srcpaint", vrn_nvo_api::srcpaint, 0x00EE0086},
        {"dstinvert", vrn_nvo_api::dstinvert, 0x00550009},
        {"system_font", vrn_nvo_api::system_font, 13},
        {"lr_loadfromfile", vrn_nvo_api::lr_loadfromfile, 16},
        {"lr_loadmap3dcolors", vrn_nvo_api::lr_loadmap3dcolors, 0x1000},
        {"lr_shared", vrn_nvo_api::lr_shared, 0x8000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.name;
}
