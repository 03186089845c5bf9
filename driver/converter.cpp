/*
 * Runs one conversion from the command line; a wrong argument count or an input that does not load
 * ends it with status 1 before the output path is used, and otherwise the result of writing the
 * file is the exit status.
 */
#include "driver/converter.h"

#include <cstdio>

#include "driver/bmp_reader.h"
#include "driver/conversion_sequence.h"
#include "image/true_color_image.h"
#include "planar/planar_image.h"
#include "quantize/color_histogram.h"
#include "quantize/nearest_color_finder.h"

int RunConverter(int argc, char** argv) {
    // Every object of a run lives here and is released in reverse order on
    // every return.
    TrueColorImage picture;
    ColorHistogram histogram;
    NearestColorFinder finder;
    PlanarImage indexPicture;
    // Static storage keeps these large buffers off the stack, at the cost that runs in one process
    // share them and must not overlap.
    static ConversionBuffers buffers;

    if (argc != 3) {
        std::printf("Syntax: %s infile.bmp outfile.pcx\n", argc > 0 && argv[0] != nullptr ? argv[0] : "bmp2pcp");
        return 1;
    }
    const char* inputName = argv[1];
    const char* outputName = argv[2];

    std::FILE* input = std::fopen(inputName, "rb");
    if (input == nullptr) {
        std::printf("Error reading input file '%s'\n", inputName);
        return 1;
    }
    const bool loaded = ReadBmp(input, inputName, picture);
    // Closed before the result is looked at, so that both outcomes release the file.
    std::fclose(input);
    if (!loaded) {
        return 1;
    }

    ConvertPicture(picture, histogram, finder, indexPicture, buffers);
    return WritePictureFile(outputName, buffers);
}
