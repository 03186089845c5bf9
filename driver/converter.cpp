#include "driver/converter.h"

#include <cstdio>

#include "driver/bmp_reader.h"
#include "image/true_color_image.h"

int RunConverter(int argc, char** argv) {
    // Every object of a run lives here and is released in reverse order on
    // every return.
    TrueColorImage picture;

    if (argc != 3) {
        std::printf("Syntax: %s infile.bmp outfile.pcx\n", argc > 0 && argv[0] != nullptr ? argv[0] : "bmp2pcp");
        return 1;
    }
    const char* inputName = argv[1];

    std::FILE* input = std::fopen(inputName, "rb");
    if (input == nullptr) {
        std::printf("Error reading input file '%s'\n", inputName);
        return 1;
    }
    const bool loaded = ReadBmp(input, inputName, picture);
    std::fclose(input);
    if (!loaded) {
        return 1;
    }
    return 0;
}
