#include <algorithm>
#include <cstdio>
#include <vector>

#include "driver/bmp_reader.h"
#include "fuzzing/fuzz_checks.h"
#include "fuzzing/fuzz_targets.h"
#include "support/in_process_conversion.h"
#include "util/little_endian.h"

using namespace pcp;

namespace fuzz_targets {
namespace {

// ReadBmp holds the whole picture, up to 2 GiB for a header of 54 bytes;
// beyond this the target only runs the sampling reader, whose memory
// depends on the target size alone.
constexpr std::uint64_t kMaxWholeLoadPixels = 1u << 16;
// Bounds the second target size, which costs two resamples per input.
constexpr std::uint32_t kMaxOtherTargetPixels = 8192;

std::uint64_t ClaimedPixels(const std::uint8_t* data, std::size_t size) {
    if (size < 26) {
        return UINT64_MAX;  // the sides would be made of end-of-file bytes
    }
    const std::uint32_t width = ReadLe32(data + 18);
    const std::uint32_t height = ReadLe32(data + 22);
    const std::uint32_t rows = (height & 0x80000000u) != 0 ? 0u - height : height;
    return static_cast<std::uint64_t>(width) * rows;
}

// How the readers get the bytes: a stream that can seek, one that cannot
// (a pipe), a regular file, which they read at positions, or memory.
enum class Input { kSeekable, kPipe, kFile, kMemory };

std::FILE* Open(const std::uint8_t* data, std::size_t size, Input input) {
    return input == Input::kFile ? testing_support::OpenFileStream(data, size)
                                 : testing_support::OpenByteStream(data, size, input == Input::kSeekable);
}

bool LoadSampled(const std::uint8_t* data, std::size_t size, Input input, std::uint32_t width,
                 std::uint32_t height, TrueColorImage& picture) {
    if (input == Input::kMemory) {
        return ReadBmpResampled(data, size, width, height, picture).Succeeded();
    }
    std::FILE* stream = Open(data, size, input);
    const bool loaded = ReadBmpResampled(stream, width, height, picture).Succeeded();
    std::fclose(stream);
    return loaded;
}

bool LoadWhole(const std::uint8_t* data, std::size_t size, Input input, TrueColorImage& picture) {
    if (input == Input::kMemory) {
        return ReadBmp(data, size, picture).Succeeded();
    }
    std::FILE* stream = Open(data, size, input);
    const bool loaded = ReadBmp(stream, picture).Succeeded();
    std::fclose(stream);
    return loaded;
}

// The sampling reader reads pixels less than 16 KiB apart in one piece of
// up to 64 KiB and seeks or reads past the rest; the whole load reads 1 MiB
// at a time. Fuzz inputs are far shorter. The last reserved header byte,
// which the reader skips, stretches the file by that many 4 KiB blocks of
// its own pixel bytes, so that piece ends, seeks and skips over a pipe come
// into play.
std::vector<std::uint8_t> StretchedFile(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> file(data, data + size);
    const std::size_t blocks = size > 9 ? data[9] : 0;
    const std::size_t start = std::min<std::size_t>(size, 54);
    for (std::size_t i = 0; i < blocks * 4096; ++i) {
        file.push_back(size > start ? data[start + i % (size - start)] : 0x80);
    }
    return file;
}

}  // namespace

std::string BmpReading(const std::uint8_t* fuzzData, std::size_t fuzzSize) {
    const std::vector<std::uint8_t> file = StretchedFile(fuzzData, fuzzSize);
    const std::uint8_t* data = file.data();
    const std::size_t size = file.size();

    // The converter's path: only the pixels that the 100 x 50 resample
    // reads, from memory, a stream, a pipe and a file read at positions.
    TrueColorImage sampled;
    const bool loaded = LoadSampled(data, size, Input::kSeekable, picture_format::kWidth, picture_format::kHeight, sampled);
    TrueColorImage piped;
    if (LoadSampled(data, size, Input::kPipe, picture_format::kWidth, picture_format::kHeight, piped) != loaded) {
        return "a pipe and a file of the same bytes are judged differently";
    }
    if (loaded && !SamePicture(sampled, piped)) {
        return "a pipe and a file of the same bytes load different pixels";
    }
    TrueColorImage inMemory;
    if (LoadSampled(data, size, Input::kMemory, picture_format::kWidth, picture_format::kHeight, inMemory) != loaded) {
        return "memory and a stream of the same bytes are judged differently";
    }
    if (loaded && !SamePicture(sampled, inMemory)) {
        return "memory and a stream of the same bytes load different pixels";
    }
    TrueColorImage positioned;
    if (LoadSampled(data, size, Input::kFile, picture_format::kWidth, picture_format::kHeight, positioned) != loaded) {
        return "a file read at positions and a stream of the same bytes are judged differently";
    }
    if (loaded && !SamePicture(sampled, positioned)) {
        return "a file read at positions and a stream of the same bytes load different pixels";
    }
    if (loaded && (sampled.Width() != picture_format::kWidth || sampled.Height() != picture_format::kHeight || !sampled.HasPixels())) {
        return "the sampled picture is not 100 x 50";
    }

    // Another target size taken from the reserved header bytes, which the
    // reader skips, so that the fuzzer explores sizes without breaking files.
    const std::uint32_t otherWidth = size > 6 ? data[6] : 0;
    std::uint32_t otherHeight = size > 8 ? data[8] : 0;
    if (otherWidth * otherHeight > kMaxOtherTargetPixels) {
        otherHeight = kMaxOtherTargetPixels / otherWidth;
    }
    TrueColorImage other;
    if (LoadSampled(data, size, Input::kFile, otherWidth, otherHeight, other) != loaded) {
        return "the sampling reader's verdict depends on the target size";
    }
    if (loaded && (other.Width() != otherWidth || other.Height() != otherHeight)) {
        return "the sampled picture does not have the size asked for";
    }

    TrueColorImage whole;
    const bool wholeLoaded =
        ClaimedPixels(data, size) <= kMaxWholeLoadPixels && LoadWhole(data, size, Input::kPipe, whole);
    if (ClaimedPixels(data, size) <= kMaxWholeLoadPixels) {
        if (wholeLoaded != loaded) {
            return "ReadBmp and ReadBmpResampled judge the file differently";
        }
        TrueColorImage wholeFromMemory;
        if (LoadWhole(data, size, Input::kMemory, wholeFromMemory) != loaded ||
            (loaded && !SamePicture(whole, wholeFromMemory))) {
            return "ReadBmp gives memory and a pipe of the same bytes different pictures";
        }
        TrueColorImage wholeFromFile;
        if (LoadWhole(data, size, Input::kFile, wholeFromFile) != loaded ||
            (loaded && !SamePicture(whole, wholeFromFile))) {
            return "ReadBmp gives a file read at positions and a pipe of the same bytes different pictures";
        }
        if (loaded) {
            if (std::string shape = CheckShape(whole, "ReadBmp"); !shape.empty()) {
                return shape;
            }
            TrueColorImage resampled = whole;
            resampled.Resample(picture_format::kWidth, picture_format::kHeight);
            if (!SamePicture(resampled, sampled)) {
                return "ReadBmpResampled differs from ReadBmp followed by Resample at 100 x 50";
            }
            resampled = whole;
            resampled.Resample(otherWidth, otherHeight);
            if (!SamePicture(resampled, other)) {
                return "ReadBmpResampled differs from ReadBmp followed by Resample at " + std::to_string(otherWidth) +
                       " x " + std::to_string(otherHeight);
            }
        }
    }
    return std::string();
}

}  // namespace fuzz_targets
