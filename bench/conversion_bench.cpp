// Each stage of a conversion on a 4000 x 3000 (12 megapixel) input.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <paircoded/paircoded.hpp>
#include <vector>

#include "bench_pictures.h"
#include "codecs/bmp_decoder.h"
#include "driver/conversion_sequence.h"
#include "paircode/pair_dictionary.h"
#include "paircode/picture_encoder.h"
#include "paircode/picture_writer.h"
#include "planar/planar_image.h"
#include "quantize/color_histogram.h"
#include "quantize/dithering.h"
#include "quantize/nearest_color_finder.h"
#include "util/output_file.h"

using namespace pcp;

namespace {

constexpr std::uint32_t kWidth = bench_support::kLargeWidth;
constexpr std::uint32_t kHeight = bench_support::kLargeHeight;

// Every row of the file through bmp2pcp's BMP reading into a sink that
// keeps nothing: the reading's own cost, against the floor below.
void BM_DecodeBmpRows(benchmark::State& state) {
    // The file is made before the loop, so only opening, reading and decoding it are timed.
    const std::string path = bench_support::SyntheticBmp(kWidth, kHeight);
    class Discard final : public codecs::RowSink {
    public:
        Error Begin(std::uint32_t, std::uint32_t) override { return Error(); }
        Error AddRows(const std::uint8_t* rgb, std::size_t, std::uint32_t) override {
            // Uses one byte of each batch, so that the compiler must treat the decoded rows as
            // needed.
            benchmark::DoNotOptimize(rgb[0]);
            return Error();
        }
    };
    for (auto _ : state) {
        codecs::ByteSource source(std::fopen(path.c_str(), "rb"), true);
        Discard sink;
        benchmark::DoNotOptimize(codecs::DecodeReferenceBmp(source, sink));
    }
    // One pass counts 54 header bytes and 36,000,000 pixel bytes. Rows of 12,000 bytes are already
    // a multiple of four, so the BMP has no row padding to add. The LL keeps the product in 64
    // bits.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (54 + 3LL * kWidth * kHeight));
}
BENCHMARK(BM_DecodeBmpRows)->Unit(benchmark::kMillisecond);

// The floor for loading: reading the same file's bytes in 128 KiB blocks and
// doing nothing with them, as cat does.
void BM_ReadFileLikeCat(benchmark::State& state) {
    const std::string path = bench_support::SyntheticBmp(kWidth, kHeight);
    // Static, which keeps 128 KiB off the stack and lets every iteration read into the same
    // memory.
    static char block[128 * 1024];
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        std::size_t total = 0;
        std::size_t got;
        // A count of zero ends the loop, at the end of the file as well as on a read error.
        while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
            total += got;
        }
        std::fclose(file);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (54 + 3LL * kWidth * kHeight));
}
BENCHMARK(BM_ReadFileLikeCat)->Unit(benchmark::kMillisecond);

// What the converter does but for writing: bmp2pcp's reading of only the
// pixels that the resampling to 100 x 50 reads, and the reference method.
void BM_EncodeBmpFile(benchmark::State& state) {
    const std::string path = bench_support::SyntheticBmp(kWidth, kHeight);
    // Declared outside the loop, so each iteration hands the same vector back to the encoder.
    std::vector<std::uint8_t> file;
    for (auto _ : state) {
        benchmark::DoNotOptimize(EncodeBmpFile(path, Palette::kReference, file));
        benchmark::DoNotOptimize(file.data());
    }
}
BENCHMARK(BM_EncodeBmpFile)->Unit(benchmark::kMillisecond);

// Resampling through dithering: everything that depends only on the 100 x 50
// target. The 12-megapixel source is copied back outside the timing.
void BM_ResampleToDither(benchmark::State& state) {
    const TrueColorImage source = bench_support::SyntheticPicture(kWidth, kHeight);
    for (auto _ : state) {
        state.PauseTiming();
        // Resample works in place and leaves 100 x 50 pixels, so every iteration needs a fresh
        // copy of the large source. The copy and the construction of the other objects fall in the
        // pause, but their destructors run at the end of the iteration, with the clock going.
        TrueColorImage picture(source);
        ColorHistogram histogram;
        NearestColorFinder finder;
        PlanarImage indexPicture;
        ColorItem palette[256] = {};
        state.ResumeTiming();
        picture.Resample(100, 50);
        histogram.Accumulate(picture);
        // The stages depend on this order: the palette comes from the histogram of the resampled
        // picture, and the finder and the dithering both take the palette's count from here.
        const std::uint32_t count = histogram.SelectPalette(palette);
        benchmark::DoNotOptimize(finder.Build(palette, count));
        DitherTo(picture, indexPicture, finder, count);
        benchmark::DoNotOptimize(indexPicture.Data());
    }
}
BENCHMARK(BM_ResampleToDither)->Unit(benchmark::kMicrosecond);

// The first stage of BM_ResampleToDither on its own, with the same untimed copy, so that its share
// of the whole can be read off.
void BM_Resample(benchmark::State& state) {
    const TrueColorImage source = bench_support::SyntheticPicture(kWidth, kHeight);
    for (auto _ : state) {
        state.PauseTiming();
        TrueColorImage picture(source);
        state.ResumeTiming();
        picture.Resample(100, 50);
        benchmark::DoNotOptimize(picture.Pixel(0));
    }
}
BENCHMARK(BM_Resample)->Unit(benchmark::kMicrosecond);

void BM_HistogramAndPalette(benchmark::State& state) {
    TrueColorImage picture = bench_support::SyntheticPicture(kWidth, kHeight);
    // Shrunk once before the loop; the timed stages see just 5,000 pixels, whatever the source
    // size.
    picture.Resample(100, 50);
    for (auto _ : state) {
        // A new histogram and a zeroed palette per iteration, so that each starts from the same
        // state; setting them up is part of the time.
        ColorHistogram histogram;
        ColorItem palette[256] = {};
        histogram.Accumulate(picture);
        benchmark::DoNotOptimize(histogram.SelectPalette(palette));
    }
}
BENCHMARK(BM_HistogramAndPalette)->Unit(benchmark::kMicrosecond);

// Times the last two stages of BM_ResampleToDither: the palette is selected once up front, and the
// finder and the index picture are made anew in each iteration, so their set-up counts.
void BM_FinderAndDithering(benchmark::State& state) {
    TrueColorImage picture = bench_support::SyntheticPicture(kWidth, kHeight);
    picture.Resample(100, 50);
    ColorHistogram histogram;
    ColorItem palette[256] = {};
    histogram.Accumulate(picture);
    const std::uint32_t count = histogram.SelectPalette(palette);
    for (auto _ : state) {
        NearestColorFinder finder;
        PlanarImage indexPicture;
        benchmark::DoNotOptimize(finder.Build(palette, count));
        DitherTo(picture, indexPicture, finder, count);
        benchmark::DoNotOptimize(indexPicture.Data());
    }
}
BENCHMARK(BM_FinderAndDithering)->Unit(benchmark::kMicrosecond);

// The reference method's picture of the synthetic one, by its stages.
const IndexedPicture& ReferencePicture(std::uint32_t width, std::uint32_t height) {
    // One static result serves all callers: a later call overwrites what an earlier reference
    // points to. Use the picture before asking for another size.
    static IndexedPicture indexed;
    TrueColorImage picture = bench_support::SyntheticPicture(width, height);
    picture.Resample(picture_format::kWidth, picture_format::kHeight);
    // The rectangle covers the whole 100 x 50 picture. A failure ends the program, since the
    // returned reference cannot report one.
    if (!BuildReferencePicture(picture, PixelRect{0, 0, picture_format::kWidth, picture_format::kHeight},
                               std::nullopt, indexed)) {
        std::abort();
    }
    return indexed;
}

void BM_DictionaryAndEncoding(benchmark::State& state) {
    // Points into the static picture of ReferencePicture, so it stays valid through the loop as
    // long as that function is not called again.
    const std::uint16_t* indices = ReferencePicture(kWidth, kHeight).indices;
    static std::uint8_t codes[EncoderOutputSize(picture_format::kPixels)];
    for (auto _ : state) {
        // Fresh tables for each iteration, filled by the dictionary step and then read by the
        // encoding step; the two calls cannot change places.
        PairCodingTables tables;
        benchmark::DoNotOptimize(BuildPairDictionary(tables, indices, picture_format::kWidth, picture_format::kHeight));
        benchmark::DoNotOptimize(EncodePicture(tables, indices, codes, std::size(codes), picture_format::kWidth,
                                               picture_format::kHeight));
    }
}
BENCHMARK(BM_DictionaryAndEncoding)->Unit(benchmark::kMicrosecond);

void BM_FormatAndWrite(benchmark::State& state) {
    std::uint8_t file[picture_format::kLargestFileSize];
    // Formatting happens here, once and untimed; the loop times only the writing of the finished
    // bytes. The source can be small because any size is resampled to 100 x 50 first.
    const std::size_t size = WriteIndexedPicture(ReferencePicture(400, 300), file, sizeof file);
    if (size == 0) {
        state.SkipWithError("the conversion failed");
        return;
    }
    // Borrows the temporary directory and a name from SyntheticBmp, which also creates the 8 x 8
    // BMP if it is absent. Only the .pcp file is removed afterwards.
    const std::string path = bench_support::SyntheticBmp(8, 8) + ".pcp";
    for (auto _ : state) {
        benchmark::DoNotOptimize(!WriteOutputFile(path, file, size));
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_FormatAndWrite)->Unit(benchmark::kMicrosecond);

}  // namespace
