#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The kinds of BMP and TIFF file that the decoders read, each as a recipe
// for one file: made by ImageMagick or tiffcp from a photograph, or written
// byte by byte where ImageMagick writes no such file. Shared by the tests
// that compare the decoders' pixels and pcpconvert's output with
// ImageMagick's reading.
namespace testing_support {

struct PictureKind {
    // The file's name, its extension telling the format.
    std::string name;
    // A shell command with SRC for the photograph (a 24-bit BMP) and OUT for
    // the file to make; empty when `bytes` are the file.
    std::string make;
    std::vector<std::uint8_t> bytes = {};
};

// ImageMagick's reading of every file of these kinds: the first page,
// turned as its orientation says, alpha laid over white.
inline constexpr char kImageMagickReading[] = "-auto-orient -background white -alpha remove -alpha off";

std::vector<PictureKind> BmpKinds();
std::vector<PictureKind> TiffKinds();

// Writes the kind's file from `photograph`; false with the command's output
// in `failure` when the command fails.
bool MakePictureFile(const PictureKind& kind, const std::string& photograph, const std::string& path,
                     std::string& failure);

}  // namespace testing_support
