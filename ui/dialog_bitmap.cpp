#include "ui/dialog_bitmap.h"

#include <string.h>

#include "common/errors.h"
#include "common/state.h"
#include "common/text.h"

HBITMAP SetupBitmap;

// A Windows bitmap file: the file header (14 bytes, "BM" and the offset of the pixels), an
// information header of 40 bytes or more (later versions add fields after the first 40), the
// colour table, and the pixel rows, each padded to a whole number of DWORDs.
enum {
    kFileHeaderSize = 14,
    kBitmapSignature = 0x4D42,  // "BM"
    kMaskBytes = 12,            // the three colour masks of BI_BITFIELDS after a 40-byte header
    kMaxPaletteColors = 256,
};

static_assert(sizeof(BITMAPFILEHEADER) == kFileHeaderSize, "the file header as the file holds it");

struct BitmapLayout {
    const BYTE* info;   // information header and colour table, as CreateDIBSection takes them
    DWORD infoSize;
    const BYTE* pixels;
    DWORD pixelSize;
};

static int SupportedFormat(const BITMAPINFOHEADER& header)
{
    WORD bits = header.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return 0;
    // A DIB section holds uncompressed pixels only; colour masks need 16 or 32 bits a pixel.
    if (header.biCompression == BI_BITFIELDS) return bits == 16 || bits == 32;
    return header.biCompression == BI_RGB;
}

// Bytes of the colour table that CreateDIBSection reads after the information header; 0 with
// *valid cleared for more colours than a palette of that depth holds.
static DWORD ColorTableBytes(const BITMAPINFOHEADER& header, int* valid)
{
    *valid = 1;
    if (header.biCompression == BI_BITFIELDS && header.biSize == sizeof(BITMAPINFOHEADER)) return kMaskBytes;
    DWORD limit = header.biBitCount <= 8 ? (1u << header.biBitCount) : static_cast<DWORD>(kMaxPaletteColors);
    DWORD colors = header.biClrUsed;
    if (colors == 0 && header.biBitCount <= 8) colors = limit;
    if (colors > limit) *valid = 0;
    return colors * sizeof(RGBQUAD);
}

// Where the parts of the file lie. 0 for a file that is no uncompressed Windows bitmap or whose
// parts do not lie whole within it: nothing outside the file is ever read.
static int MeasureBitmap(const BYTE* file, DWORD size, BitmapLayout* layout)
{
    BITMAPFILEHEADER fileHeader;
    BITMAPINFOHEADER header;
    if (size < kFileHeaderSize + sizeof header) return 0;
    // Copied out: at offset 14 of the file the header's DWORDs are not aligned.
    memcpy(&fileHeader, file, kFileHeaderSize);
    memcpy(&header, file + kFileHeaderSize, sizeof header);
    if (fileHeader.bfType != kBitmapSignature) return 0;
    if (header.biSize < sizeof header || header.biSize > size - kFileHeaderSize) return 0;
    if (header.biWidth <= 0 || header.biHeight == 0 || header.biPlanes != 1 || !SupportedFormat(header)) return 0;
    int valid;
    unsigned long long tableEnd = kFileHeaderSize + (unsigned long long)header.biSize + ColorTableBytes(header, &valid);
    if (!valid || tableEnd > size) return 0;

    // Rows are whole DWORDs; a negative height is a picture stored from the top row down.
    unsigned long long stride = ((unsigned long long)header.biWidth * header.biBitCount + 31) / 32 * 4;
    unsigned long long rows = header.biHeight < 0 ? -(long long)header.biHeight : header.biHeight;
    unsigned long long pixelBytes = stride * rows;
    // Some writers leave the pixel offset 0; pixels never start inside the headers.
    unsigned long long offset = fileHeader.bfOffBits < tableEnd ? tableEnd : fileHeader.bfOffBits;
    if (offset > size || pixelBytes > size - offset) return 0;

    layout->info = file + kFileHeaderSize;
    layout->infoSize = static_cast<DWORD>(tableEnd - kFileHeaderSize);
    layout->pixels = file + offset;
    layout->pixelSize = static_cast<DWORD>(pixelBytes);
    return 1;
}

// A DIB section of the screen with the file's pixels; null when the system cannot make one.
static HBITMAP MakeSection(const BitmapLayout& layout)
{
    // The information goes to the system from an aligned copy, not from its place in the file.
    void* info = GlobalAlloc(GMEM_FIXED, layout.infoSize);
    if (info == NULL) return NULL;
    memcpy(info, layout.info, layout.infoSize);
    HDC screen = GetDC(NULL);
    void* bits = NULL;
    HBITMAP bitmap = CreateDIBSection(screen, static_cast<BITMAPINFO*>(info), DIB_RGB_COLORS, &bits, NULL, 0);
    if (screen != NULL) ReleaseDC(NULL, screen);
    GlobalFree(info);
    // The section's rows are as long as the file's: the copy fills it exactly.
    if (bitmap != NULL && bits != NULL) memcpy(bits, layout.pixels, layout.pixelSize);
    return bitmap;
}

int CanShowDialogBitmap(const void* file, DWORD size)
{
    BitmapLayout layout;
    return MeasureBitmap(static_cast<const BYTE*>(file), size, &layout);
}

void FormatBitmapFailure(char* text, size_t size, const char* path)
{
    FormatText(text, size, "Can't load \"%s\"", path);
}

static int ReportUnloadable(const char* path)
{
    char text[kTextSize];
    FormatBitmapFailure(text, sizeof text, path);
    ShowSetupError(text);
    return 0;
}

int LoadDialogBitmap(HWND window, int controlId, const char* path)
{
    HWND control = GetDlgItem(window, controlId);
    if (control == NULL) return 1;
    DWORD size = 0;
    BYTE* file = static_cast<BYTE*>(ReadWholeFile(path, &size));
    if (file == NULL) return ReportUnloadable(path);
    BitmapLayout layout;
    int measured = MeasureBitmap(file, size, &layout);
    HBITMAP bitmap = measured ? MakeSection(layout) : NULL;
    GlobalFree(file);
    if (!measured) return ReportUnloadable(path);
    // Without a section (the system is out of GDI resources) the dialog works without picture.
    if (bitmap == NULL) return 1;
    SetupBitmap = bitmap;
    LRESULT previous = SendMessageA(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    if (previous != 0) DeleteObject(reinterpret_cast<HGDIOBJ>(previous));
    return 1;
}

static void* ReadOpenFile(HANDLE file, DWORD* outSize)
{
    DWORD high = 0;
    DWORD size = GetFileSize(file, &high);
    // A file of 4 GB or more is no picture: its low 32 bits would name a part of it.
    if (size == INVALID_FILE_SIZE || high != 0) return NULL;
    void* block = GlobalAlloc(GMEM_FIXED, size);
    if (block == NULL) return NULL;
    DWORD read = 0;
    if (!ReadFile(file, block, size, &read, NULL) || read != size) {
        GlobalFree(block);
        return NULL;
    }
    if (outSize != NULL) *outSize = size;
    return block;
}

void* ReadWholeFile(const char* path, DWORD* outSize)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return NULL;
    void* block = ReadOpenFile(file, outSize);
    CloseHandle(file);
    return block;
}
