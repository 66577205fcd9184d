// xgrab: writes an area of the X server's screen ($DISPLAY) to standard
// output as raw RGB, three bytes a pixel, row by row.
//   xgrab X Y WIDTH HEIGHT
#include "tools/xgrab/XGrab.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool ParseNumber(const char* Text, int Low, int& Out)
{
    char* end = nullptr;
    const long v = std::strtol(Text, &end, 10);
    if (end == Text || *end || v < Low || v > 16384)
        return false;
    Out = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    int x = 0, y = 0, w = 0, h = 0;
    if (argc != 5 || !ParseNumber(argv[1], 0, x) || !ParseNumber(argv[2], 0, y) || !ParseNumber(argv[3], 1, w) ||
        !ParseNumber(argv[4], 1, h)) {
        std::fputs("usage: xgrab X Y WIDTH HEIGHT (X, Y from 0, WIDTH and HEIGHT from 1, each up to 16384)\n", stderr);
        return 2;
    }
    std::vector<std::uint32_t> pixels;
    if (!GrabRootArea(x, y, w, h, pixels)) {
        std::fprintf(stderr, "xgrab: cannot read %dx%d at %d,%d of the screen of display \"%s\"\n", w, h, x, y,
                     std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        return 1;
    }
    std::string out;
    out.reserve(pixels.size() * 3);
    for (const std::uint32_t p : pixels) {
        out.push_back(static_cast<char>((p >> 16) & 0xFF));
        out.push_back(static_cast<char>((p >> 8) & 0xFF));
        out.push_back(static_cast<char>(p & 0xFF));
    }
    return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() ? 0 : 1;
}
