// mkbmp: draws the sample disc's pictures, so that no binary image is kept in the repository.
//   mkbmp bitmap STYLE WIDTH HEIGHT OUT.BMP   24-bit, uncompressed, bottom-up Windows bitmap
//   mkbmp icon OUT.ICO                        32 x 32 icon of the sample game
// STYLE is night, dusk or morning: a sky gradient with one simple shape in it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Rgb {
    double r, g, b;
};

Rgb Mix(Rgb a, Rgb b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Coverage of a soft-edged disc at (x, y): 1 inside, 0 outside, a pixel-wide ramp at the rim.
double Disc(double x, double y, double cx, double cy, double radius)
{
    return std::clamp(radius - std::hypot(x - cx, y - cy) + 0.5, 0.0, 1.0);
}

// Coverage of a five-pointed star centred at (cx, cy) with outer radius `radius`.
double Star(double x, double y, double cx, double cy, double radius)
{
    const double pi = 3.14159265358979323846;
    double dx = x - cx, dy = y - cy, d = std::hypot(dx, dy);
    double a = std::atan2(dx, -dy);                   // 0 at the top point
    double sector = std::fmod(a + 2 * pi, 2 * pi / 5) / (2 * pi / 5);  // 0..1 between two points
    double edge = radius * (0.45 + 0.55 * std::fabs(1 - 2 * sector));  // inner radius 0.45
    return std::clamp(edge - d + 0.5, 0.0, 1.0);
}

// A twinkle of small stars in a fixed pseudo-random pattern (the same picture every build).
double Sparkles(int x, int y, int height)
{
    uint32_t h = static_cast<uint32_t>(x / 3) * 73856093u ^ static_cast<uint32_t>(y / 3) * 19349663u;
    h = (h ^ (h >> 13)) * 0x5bd1e995u;
    if ((h & 0x3FF) != 7 || y > height * 2 / 3 || x % 3 != 1 || y % 3 != 1) return 0;
    return 0.5 + (h >> 20 & 0xFF) / 512.0;
}

using Painter = std::function<Rgb(int x, int y, int width, int height)>;

// Night: deep blue into violet, stars, a crescent moon.
Rgb Night(int x, int y, int w, int h)
{
    Rgb c = Mix({16, 24, 72}, {96, 56, 128}, double(y) / h);
    c = Mix(c, {255, 255, 230}, Sparkles(x, y, h));
    double moon = Disc(x, y, w * 0.70, h * 0.26, w * 0.13) - Disc(x, y, w * 0.76, h * 0.22, w * 0.12);
    c = Mix(c, {255, 236, 160}, moon);
    c = Mix(c, {255, 220, 120}, Star(x, y, w * 0.28, h * 0.62, w * 0.10));
    return c;
}

// Dusk: orange into rose, a low sun and a hill with a path winding over it.
Rgb Dusk(int x, int y, int w, int h)
{
    Rgb c = Mix({250, 160, 80}, {200, 80, 120}, double(y) / h);
    c = Mix(c, {255, 236, 180}, Disc(x, y, w * 0.5, h * 0.55, w * 0.16));
    double hill = h * (0.70 + 0.06 * std::sin(double(x) / w * 3.1));
    if (y > hill) {
        c = Mix({70, 40, 80}, {40, 24, 56}, (y - hill) / (h - hill));
        double path = w * (0.5 + 0.18 * std::sin((y - hill) / (h - hill) * 4.0));
        double half = 2 + (y - hill) * 0.12;
        c = Mix(c, {230, 170, 130}, std::clamp(half - std::fabs(x - path) + 0.5, 0.0, 1.0));
    }
    return c;
}

// Morning: pale blue into light yellow, a round sun and one cloud.
Rgb Morning(int x, int y, int w, int h)
{
    Rgb c = Mix({150, 200, 250}, {255, 245, 200}, double(y) / h);
    c = Mix(c, {255, 250, 210}, Disc(x, y, w * 0.3, h * 0.3, w * 0.12));
    double cloud = std::max({Disc(x, y, w * 0.62, h * 0.45, w * 0.09), Disc(x, y, w * 0.72, h * 0.42, w * 0.11),
                             Disc(x, y, w * 0.82, h * 0.46, w * 0.08)});
    c = Mix(c, {255, 255, 255}, cloud * 0.9);
    c = Mix(c, {250, 200, 90}, Star(x, y, w * 0.5, h * 0.75, w * 0.08));
    return c;
}

void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(v & 0xFF);
    out.push_back(v >> 8 & 0xFF);
}
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// BITMAPINFOHEADER for an uncompressed 24-bit picture; `rows` is the height field.
void PutInfoHeader(std::vector<uint8_t>& out, int width, int rows, uint32_t imageSize)
{
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(width));
    Put32(out, static_cast<uint32_t>(rows));  // positive: bottom-up
    Put16(out, 1);                            // planes
    Put16(out, 24);                           // bits per pixel
    Put32(out, 0);                            // BI_RGB
    Put32(out, imageSize);
    Put32(out, 2835);                         // 72 dpi
    Put32(out, 2835);
    Put32(out, 0);                            // no colour table
    Put32(out, 0);
}

// Rows of 24-bit pixels, bottom row first, each padded to a multiple of four bytes.
void PutPixels(std::vector<uint8_t>& out, int width, int height, const Painter& paint)
{
    const int stride = (width * 3 + 3) / 4 * 4;
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            Rgb c = paint(x, y, width, height);
            out.push_back(static_cast<uint8_t>(std::lround(std::clamp(c.b, 0.0, 255.0))));
            out.push_back(static_cast<uint8_t>(std::lround(std::clamp(c.g, 0.0, 255.0))));
            out.push_back(static_cast<uint8_t>(std::lround(std::clamp(c.r, 0.0, 255.0))));
        }
        out.insert(out.end(), stride - width * 3, 0);
    }
}

std::vector<uint8_t> Bitmap(int width, int height, const Painter& paint)
{
    const uint32_t imageSize = (width * 3 + 3) / 4 * 4 * height;
    std::vector<uint8_t> out{'B', 'M'};
    Put32(out, 14 + 40 + imageSize);
    Put32(out, 0);        // reserved
    Put32(out, 14 + 40);  // pixels right after the headers
    PutInfoHeader(out, width, height, imageSize);
    PutPixels(out, width, height, paint);
    return out;
}

// One 32 x 32 image: a star on a night-blue disc; the AND mask makes the corners transparent.
std::vector<uint8_t> Icon()
{
    const int size = 32, stride = size * 3, maskStride = 4;
    const uint32_t imageSize = 40 + stride * size + maskStride * size;
    auto paint = [](int x, int y, int, int) {
        Rgb c = Mix({24, 32, 96}, {80, 48, 120}, y / 32.0);
        return Mix(c, {255, 220, 100}, Star(x + 0.5, y + 0.5, 16, 16.5, 13));
    };
    std::vector<uint8_t> out;
    Put16(out, 0);  // ICONDIR: reserved, type 1 (icon), one image
    Put16(out, 1);
    Put16(out, 1);
    out.insert(out.end(), {size, size, 0, 0});  // width, height, colours, reserved
    Put16(out, 1);                              // planes
    Put16(out, 24);                             // bits per pixel
    Put32(out, imageSize);
    Put32(out, 6 + 16);                         // the image follows the directory
    PutInfoHeader(out, size, size * 2, 0);      // icons count the mask into the height
    PutPixels(out, size, size, paint);
    for (int y = size - 1; y >= 0; --y) {
        uint32_t bits = 0;
        for (int x = 0; x < size; ++x)
            if (Disc(x + 0.5, y + 0.5, 16, 16, 15.5) < 0.5) bits |= 0x80000000u >> x;
        out.insert(out.end(), {uint8_t(bits >> 24), uint8_t(bits >> 16), uint8_t(bits >> 8), uint8_t(bits)});
    }
    return out;
}

int Usage()
{
    std::cerr << "usage: mkbmp bitmap night|dusk|morning WIDTH HEIGHT OUT.BMP\n"
                 "       mkbmp icon OUT.ICO\n";
    return 2;
}

bool Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        std::cerr << "mkbmp: cannot write " << path << "\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "icon") return Write(args[1], Icon()) ? 0 : 1;
    if (args.size() != 5 || args[0] != "bitmap") return Usage();
    Painter paint;
    if (args[1] == "night") paint = Night;
    else if (args[1] == "dusk") paint = Dusk;
    else if (args[1] == "morning") paint = Morning;
    else return Usage();
    int width = std::atoi(args[2].c_str()), height = std::atoi(args[3].c_str());
    if (width < 1 || height < 1 || width > 4096 || height > 4096) {
        std::cerr << "mkbmp: size out of range (1 to 4096)\n";
        return 2;
    }
    return Write(args[4], Bitmap(width, height, paint)) ? 0 : 1;
}
