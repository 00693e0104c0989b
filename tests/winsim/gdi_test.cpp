// DIB sections: which bitmap information makes one, the size of its pixel store, the colour
// table it reads, and the screen's device context.
#include <cstring>

#include "fixture.h"

namespace {

class GdiTest : public WinsimTest {};

// A BITMAPINFO with room for a colour table of 256 entries, filled with a pattern.
struct Info {
    // The table must follow the header directly: Info is cast to BITMAPINFO, whose colours or
    // masks begin right after a 40-byte header.
    BITMAPINFOHEADER header;
    BYTE table[256 * 4];
};

Info MakeInfo(LONG width, LONG height, WORD bits, DWORD compression = BI_RGB, DWORD colorsUsed = 0)
{
    Info info;
    memset(&info, 0, sizeof info);
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = bits;
    info.header.biCompression = compression;
    info.header.biClrUsed = colorsUsed;
    // The byte cast wraps at 256, so the pattern repeats every 64 entries; entry 1 holds 4, 5, 6,
    // 7.
    for (size_t i = 0; i < sizeof info.table; ++i) info.table[i] = static_cast<BYTE>(i);
    return info;
}

TEST_F(GdiTest, SectionsOfUncompressedBitmapsWithRowsOfWholeDwords)
{
    struct Case {
        Info info;
        size_t pixelBytes;  // 0: refused
        // Four bytes per colour or mask: 16 counted colours give 64, and the two of a 1-bit bitmap
        // give 8.
        size_t colorBytes;
    };
    Info planes = MakeInfo(4, 4, 24);
    planes.header.biPlanes = 2;
    Info shortHeader = MakeInfo(4, 4, 24);
    shortHeader.header.biSize = 12;
    // Pixel bytes are the row bits rounded up to 32, times the height without its sign. A width of
    // 33 at 1 bit needs two dwords, so 8 bytes; 5 pixels at 8 bits pad to 8, and three rows make
    // 24.
    const Case cases[] = {
        {MakeInfo(3, 2, 24), 24, 0},               // 9 bytes a row, padded to 12
        {MakeInfo(3, -2, 24), 24, 0},              // top-down
        {MakeInfo(5, 3, 8), 24, 1024},             // 256 colours when none are counted
        {MakeInfo(5, 3, 8, BI_RGB, 16), 24, 64},
        {MakeInfo(33, 1, 1), 8, 8},
        {MakeInfo(2, 2, 16, BI_BITFIELDS), 8, 12},  // three colour masks
        {MakeInfo(1, 1, 32), 4, 0},
        {MakeInfo(4, 4, 8, BI_RLE8), 0, 0},
        {MakeInfo(4, 4, 24, BI_BITFIELDS), 0, 0},
        {MakeInfo(4, 4, 3), 0, 0},
        {MakeInfo(0, 4, 24), 0, 0},
        {MakeInfo(4, 0, 24), 0, 0},
        {MakeInfo(4, 4, 8, BI_RGB, 257), 0, 0},
        {planes, 0, 0},
        {shortHeader, 0, 0},
    };
    for (const Case& c : cases) {
        const BITMAPINFOHEADER& h = c.info.header;
        std::string what = std::to_string(h.biWidth) + "x" + std::to_string(h.biHeight) + "x" +
                           std::to_string(h.biBitCount) + " compression " + std::to_string(h.biCompression);
        // Starts as a non-null dummy, so a refused call passes only if it clears the pointer
        // itself.
        void* bits = reinterpret_cast<void*>(1);
        HBITMAP bitmap = CreateDIBSection(NULL, reinterpret_cast<const BITMAPINFO*>(&c.info), DIB_RGB_COLORS, &bits,
                                          NULL, 0);
        if (c.pixelBytes == 0) {
            EXPECT_EQ(bitmap, nullptr) << what;
            EXPECT_EQ(bits, nullptr) << what;
            continue;
        }
        // Ends the test on a null handle, since the lookup below needs a real bitmap.
        ASSERT_NE(bitmap, nullptr) << what;
        const winsim::BitmapState& state = winsim::Bitmap(bitmap);
        EXPECT_EQ(state.pixels.size(), c.pixelBytes) << what;
        EXPECT_EQ(bits, state.pixels.data()) << what;
        EXPECT_EQ(state.colors.size(), c.colorBytes) << what;
        // The length comes from state.colors, so an empty table passes here and only the size
        // check above speaks for it.
        EXPECT_TRUE(std::equal(state.colors.begin(), state.colors.end(), c.info.table)) << what;
        // Compares the header byte for byte, so a top-down bitmap must keep its negative height.
        EXPECT_EQ(memcmp(&state.header, &h, sizeof h), 0) << what;
        DeleteObject(bitmap);
    }
}

TEST_F(GdiTest, DeletedSectionsAndDeviceContextsAreCounted)
{
    HDC screen = GetDC(NULL);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(winsim::OpenDeviceContexts(), 1);
    Info info = MakeInfo(2, 2, 24);
    // The pixel address is optional, hence the NULL. The bitmap does not depend on the screen
    // context, which is released first while the bitmap still counts as live.
    HBITMAP bitmap = CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, NULL, NULL, 0);
    EXPECT_EQ(ReleaseDC(NULL, screen), 1);
    EXPECT_EQ(ReleaseDC(NULL, screen), 0) << "given back once only";
    EXPECT_EQ(winsim::OpenDeviceContexts(), 0);
    EXPECT_EQ(winsim::LiveBitmaps(), 1);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_EQ(winsim::LiveBitmaps(), 0);
    // The record can still be looked up by its old handle after deletion; only the flag and the
    // live count change.
    EXPECT_TRUE(winsim::Bitmap(bitmap).deleted);

    // The same info made a bitmap above, so the null result comes from the injected failure and
    // not from the input.
    winsim::FailCall("CreateDIBSection", 1, ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(CreateDIBSection(NULL, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, NULL, NULL, 0), nullptr);
}

}  // namespace
