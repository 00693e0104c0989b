// GDI: the screen's device context and DIB sections, whose header, colour table and pixel
// bytes a test reads back.
#include <cstring>
#include <stdexcept>

#include "machine_state.h"

using namespace winsim::detail;

namespace {

// Each successful GetDC returns this same value, so open contexts are told apart by count alone.
const uintptr_t kScreenDc = 0x60000004;
const uintptr_t kFirstBitmap = 0x40000000;

// Handles are four apart and map straight to an index: 0x40000008 is the third bitmap, index 2.
// Null, misaligned and out-of-range values give null, while a deleted section is still found.
DibSection* SectionOf(HGDIOBJ object)
{
    uintptr_t value = reinterpret_cast<uintptr_t>(object);
    if (value < kFirstBitmap || (value - kFirstBitmap) % 4 != 0) return nullptr;
    size_t index = (value - kFirstBitmap) / 4;
    std::deque<DibSection>& bitmaps = M().ui.bitmaps;
    return index < bitmaps.size() ? &bitmaps[index] : nullptr;
}

// Bytes of the colour table (or of the three colour masks) that follow a header of 40 bytes.
size_t ColorTableBytes(const BITMAPINFOHEADER& header)
{
    // Three DWORD masks make 12 bytes. With a larger header the masks are part of the header
    // itself, so none are counted after it.
    if (header.biCompression == BI_BITFIELDS && header.biSize == sizeof(BITMAPINFOHEADER)) return 12;
    DWORD entries = header.biClrUsed;
    // Zero colours used means a full palette at depths up to 8 bits: 8 bits give 256 entries, 1024
    // bytes. At greater depths zero means no table.
    if (entries == 0 && header.biBitCount <= 8) entries = 1u << header.biBitCount;
    return size_t(entries) * sizeof(RGBQUAD);
}

bool Acceptable(const BITMAPINFOHEADER& header)
{
    static const WORD kDepths[] = {1, 4, 8, 16, 24, 32};
    bool depth = false;
    for (WORD d : kDepths) depth = depth || header.biBitCount == d;
    // Compressed forms cannot back a section; the masks of BI_BITFIELDS need 16 or 32 bits.
    bool compression = header.biCompression == BI_RGB ||
                       (header.biCompression == BI_BITFIELDS && (header.biBitCount == 16 || header.biBitCount == 32));
    // A negative width is refused but a negative height is allowed. At palette depths the colour
    // count may not exceed what the depth can address, 16 for 4 bits, which bounds the table read
    // later.
    return header.biSize >= sizeof(BITMAPINFOHEADER) && header.biWidth > 0 && header.biHeight != 0 &&
           header.biPlanes == 1 && depth && compression &&
           (header.biBitCount > 8 || header.biClrUsed <= (1u << header.biBitCount));
}

}  // namespace

HDC WINAPI GetDC(HWND window)
{
    if (auto error = Faulted("GetDC")) return Fail(*error, static_cast<HDC>(nullptr));
    // A null window means the screen. Any other must be known to the machine, yet gets the same
    // screen context.
    if (window != nullptr && WindowOf(window) == nullptr) return Fail(ERROR_INVALID_WINDOW_HANDLE, static_cast<HDC>(nullptr));
    ++M().ui.openDcs;
    return reinterpret_cast<HDC>(kScreenDc);
}

int WINAPI ReleaseDC(HWND, HDC dc)
{
    // The window is ignored. Releasing a foreign handle, or more often than GetDC succeeded,
    // returns 0 and leaves the count alone.
    if (reinterpret_cast<uintptr_t>(dc) != kScreenDc || M().ui.openDcs == 0) return 0;
    --M().ui.openDcs;
    return 1;
}

// The section's rows are whole DWORDs; a negative height is a top-down bitmap of as many rows.
HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD)
{
    // Cleared first, so each failure below leaves the caller with a null pixel pointer.
    if (bits) *bits = nullptr;
    if (auto error = Faulted("CreateDIBSection")) return Fail(*error, static_cast<HBITMAP>(nullptr));
    if (section != nullptr) throw std::invalid_argument("winsim: DIB sections on file mappings are not simulated");
    if (info == nullptr || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) ||
        (dc != nullptr && reinterpret_cast<uintptr_t>(dc) != kScreenDc))
        return Fail(ERROR_INVALID_PARAMETER, static_cast<HBITMAP>(nullptr));
    const BITMAPINFOHEADER& header = info->bmiHeader;
    if (!Acceptable(header)) return Fail(ERROR_INVALID_PARAMETER, static_cast<HBITMAP>(nullptr));
    // Rounds the row up to 32 bits: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 DWORDs,
    // 16 bytes. In 64 bits even the largest width and height multiply without overflow.
    uint64_t stride = (uint64_t(header.biWidth) * header.biBitCount + 31) / 32 * 4;
    uint64_t rows = header.biHeight < 0 ? -int64_t(header.biHeight) : header.biHeight;
    // Exactly 256 MiB is still accepted. The limit is tested before the pixels are allocated.
    if (stride * rows > (256u << 20)) return Fail(ERROR_NOT_ENOUGH_MEMORY, static_cast<HBITMAP>(nullptr));

    DibSection dib;
    dib.state.header = header;
    // The colour table is read from the caller's memory as the system reads it: all of it.
    const BYTE* table = reinterpret_cast<const BYTE*>(info) + header.biSize;
    dib.state.colors.assign(table, table + ColorTableBytes(header));
    dib.state.pixels.assign(static_cast<size_t>(stride * rows), 0);
    dib.state.deleted = false;
    std::deque<DibSection>& bitmaps = M().ui.bitmaps;
    bitmaps.push_back(std::move(dib));
    // Taken from the stored element after the move, so the program draws directly into the bytes
    // that Bitmap shows to a test. The deque keeps earlier elements in place as it grows.
    if (bits) *bits = bitmaps.back().state.pixels.data();
    return reinterpret_cast<HBITMAP>(kFirstBitmap + 4 * (bitmaps.size() - 1));
}

namespace winsim::detail {

void ForgetBitmap(HGDIOBJ object)
{
    // The entry is marked, not erased: erasing would shift the indices behind later handles. Its
    // pixels stay readable through Bitmap, and an unknown handle is ignored.
    if (DibSection* dib = SectionOf(object)) dib->state.deleted = true;
}

void AddGdiObjects(const std::function<void(std::string, const void*)>& add)
{
    const std::deque<DibSection>& bitmaps = M().ui.bitmaps;
    for (size_t i = 0; i < bitmaps.size(); ++i) {
        const BITMAPINFOHEADER& header = bitmaps[i].state.header;
        if (bitmaps[i].state.deleted) continue;
        // The height is printed with its sign, so a top-down section shows a negative one.
        add("DIB section " + std::to_string(header.biWidth) + " x " + std::to_string(header.biHeight) + " x " +
                std::to_string(header.biBitCount),
            reinterpret_cast<const void*>(kFirstBitmap + 4 * i));
    }
    for (int i = 0; i < M().ui.openDcs; ++i) add("device context of the screen", reinterpret_cast<const void*>(kScreenDc));
}

}  // namespace winsim::detail

namespace winsim {

// The reference is to the live state, so later drawing is visible through it, and a deleted
// section can still be inspected.
const BitmapState& Bitmap(HBITMAP bitmap)
{
    DibSection* dib = SectionOf(bitmap);
    if (dib == nullptr) throw std::invalid_argument("winsim: no DIB section of the program");
    return dib->state;
}

int LiveBitmaps()
{
    int live = 0;
    for (const DibSection& dib : M().ui.bitmaps) live += dib.state.deleted ? 0 : 1;
    return live;
}

int OpenDeviceContexts() { return M().ui.openDcs; }

}  // namespace winsim
