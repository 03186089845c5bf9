// Writes a photograph-like 24-bit BMP of the given size for the timing
// scripts: smooth gradients with a little noise.
#include <cstdio>
#include <cstdlib>

#include "bench_pictures.h"

using namespace pcp;

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s WIDTH HEIGHT OUT.bmp\n", argv[0]);
        return 2;
    }
    const auto width = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
    const auto height = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
    if (width == 0 || height == 0 || !bench_support::WriteSyntheticBmp(width, height, argv[3])) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[3]);
        return 1;
    }
    return 0;
}
