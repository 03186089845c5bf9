#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The bodies of the fuzz targets. The libFuzzer executables under fuzz/ and
// the regression test both run them, so a crash input found by fuzzing is
// replayed through exactly the same code by the normal test suite.
//
// Each body drives one part of the system with arbitrary bytes and checks
// what must hold whatever the bytes are. It returns an empty string when all
// holds and otherwise says what broke; out-of-bounds access, leaks and
// undefined behaviour are left to the sanitizers.
namespace fuzz_targets {

using TargetFunction = std::string (*)(const std::uint8_t* data, std::size_t size);

struct Target {
    const char* name;  // also the folder of its corpus and regression files
    TargetFunction run;
};

// BMP bytes read from memory and converted, and the picture decoded again.
std::string BmpConversion(const std::uint8_t* data, std::size_t size);
// The best method on small BMP files and small pictures with options.
std::string BestMethod(const std::uint8_t* data, std::size_t size);
// BMP bytes through every way of reading them (memory, streams, pipes,
// files; whole and sampled for the reference method's scaling), which must
// all agree.
std::string BmpReading(const std::uint8_t* data, std::size_t size);
// PCX bytes through PlanarImage::LoadPcx, then a save and a reload.
std::string PcxLoad(const std::uint8_t* data, std::size_t size);
// Pair-coded picture bytes through the viewer's decoder and its outputs.
std::string PictureDecoder(const std::uint8_t* data, std::size_t size);
// Library operations with parameters and small pictures made of the bytes.
std::string ImageOperations(const std::uint8_t* data, std::size_t size);
// Index pictures of any size through the pair dictionary, the encoder and
// back through the viewer's decoder.
std::string PairCodeRoundTrip(const std::uint8_t* data, std::size_t size);
// Pair-coded picture bytes through the C interface's decoder and preview.
std::string CDecode(const std::uint8_t* data, std::size_t size);
// Pictures made of the bytes through the C interface's RGB encoder, with
// the reference method.
std::string CEncodeRgb(const std::uint8_t* data, std::size_t size);

// Any bytes through the decoders of PNG, JPEG, WebP and GIF, as pcpconvert
// reads a file, and on into the streaming encoder.
std::string PictureDecoding(const std::uint8_t* data, std::size_t size);

const std::vector<Target>& AllTargets();
const Target* FindTarget(std::string_view name);

}  // namespace fuzz_targets
