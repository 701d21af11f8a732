// iconart — draws the program's icon (the framed square with a title bar that
// the client's windows show) as PNG files in the sizes of the desktop's icon
// theme: iconart OUTPUT_DIR SIZE... writes OUTPUT_DIR/<SIZE>.png for each.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Image.h"

namespace {

// The window icon's design, drawn at any side: a dark frame of 1/16 of the
// side, a blue title bar down to 1/4, a light face.
std::vector<uint32_t> Draw(int side) {
    std::vector<uint32_t> pixels(static_cast<size_t>(side) * side);
    const int frame = side / 16 > 0 ? side / 16 : 1;
    const int bar = side / 4;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            bool edge = x < frame || y < frame || x >= side - frame || y >= side - frame;
            bool title = y >= frame && y < bar;
            pixels[static_cast<size_t>(y) * side + x] = edge    ? 0xFF1F3F6Fu
                                                        : title ? 0xFF3F6FAFu
                                                                : 0xFFF0F0F0u;
        }
    return pixels;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: iconart OUTPUT_DIR SIZE...\n", stderr);
        return 2;
    }
    const std::string dir = argv[1];
    for (int i = 2; i < argc; ++i) {
        int side = std::atoi(argv[i]);
        if (side < 16 || side > 1024) {
            std::fprintf(stderr, "iconart: bad size '%s'\n", argv[i]);
            return 2;
        }
        std::vector<uint32_t> pixels = Draw(side);
        std::string path = dir + "/" + std::to_string(side) + ".png";
        if (!platform::image::WritePngFile(path, side, side, pixels.data())) {
            std::fprintf(stderr, "iconart: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
