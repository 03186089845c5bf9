// The best palette method: a 12 megapixel RGB picture held in memory,
// against reading its bytes once, and 100 x 50 pictures end to end (builder
// and pair coding into the file's bytes).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_pictures.h"
#include "image/area_downscale.h"
#include "paircode/picture_format.h"
#include "paircode/laid_out_picture.h"
#include "quantize/best_picture_builder.h"

using namespace pcp;

namespace {

// Packs the picture into R, G, B triples without row padding, so a row is exactly width * 3 bytes,
// the stride that Convert hands to the builder.
std::vector<std::uint8_t> RgbBytes(std::uint32_t width, std::uint32_t height) {
    const TrueColorImage picture = bench_support::SyntheticPicture(width, height);
    std::vector<std::uint8_t> rgb(std::size_t{width} * height * 3);
    for (std::uint32_t i = 0; i < picture.PixelCount(); ++i) {
        rgb[std::size_t{i} * 3] = picture.Pixel(i)->r;
        rgb[std::size_t{i} * 3 + 1] = picture.Pixel(i)->g;
        rgb[std::size_t{i} * 3 + 2] = picture.Pixel(i)->b;
    }
    return rgb;
}

// The picture is made at the first call and kept until the program ends. The benchmarks call this
// before their timing loops, so that making it is not timed.
const std::vector<std::uint8_t>& LargePicture() {
    static const std::vector<std::uint8_t> rgb = RgbBytes(bench_support::kLargeWidth, bench_support::kLargeHeight);
    return rgb;
}

// The floor of any method that reads every pixel: each byte read once and
// added up.
void BM_SumBytes12MP(benchmark::State& state) {
    const std::vector<std::uint8_t>& rgb = LargePicture();
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (const std::uint8_t byte : rgb) {
            sum += byte;
        }
        // Without a visible use of the sum the compiler could drop the whole loop.
        benchmark::DoNotOptimize(sum);
    }
    // Counts the source bytes, 36,000,000 per iteration, as the two 12 megapixel conversions below
    // do, so that their rates compare directly with this floor.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rgb.size()));
}
BENCHMARK(BM_SumBytes12MP)->Unit(benchmark::kMillisecond);

void Convert(const std::vector<std::uint8_t>& rgb, std::uint32_t width, std::uint32_t height,
             LaidOutPicture& picture, std::uint8_t* file,
             const BestPictureSettings& settings = DefaultBestPictureSettings()) {
    BestPictureBuilder builder(width, height, settings);
    builder.AddRows(rgb.data(), std::size_t{width} * 3, height);
    builder.Finish(picture);
    const std::size_t size =
        WriteLaidOutPicture(picture, file, picture_format::kLargestFileSize);
    benchmark::DoNotOptimize(size);
}

void BM_Best12MP(benchmark::State& state) {
    const std::vector<std::uint8_t>& rgb = LargePicture();
    static LaidOutPicture picture;
    static std::uint8_t file[picture_format::kLargestFileSize];
    for (auto _ : state) {
        Convert(rgb, bench_support::kLargeWidth, bench_support::kLargeHeight, picture, file);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rgb.size()));
}
BENCHMARK(BM_Best12MP)->Unit(benchmark::kMillisecond);

// Rows handed over one at a time, as a decoder hands them.
void BM_Best12MPRowByRow(benchmark::State& state) {
    const std::vector<std::uint8_t>& rgb = LargePicture();
    const std::size_t stride = std::size_t{bench_support::kLargeWidth} * 3;
    static LaidOutPicture picture;
    for (auto _ : state) {
        BestPictureBuilder builder(bench_support::kLargeWidth, bench_support::kLargeHeight);
        for (std::uint32_t y = 0; y < bench_support::kLargeHeight; ++y) {
            builder.AddRows(rgb.data() + y * stride, stride, 1);
        }
        builder.Finish(picture);
        benchmark::DoNotOptimize(picture.cells[0]);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rgb.size()));
}
BENCHMARK(BM_Best12MPRowByRow)->Unit(benchmark::kMillisecond);

// A photograph at 100 x 50: the bundled coffee sample, averaged down once
// before the timing.
std::vector<std::uint8_t> SmallPhotograph() {
    TrueColorImage picture;
    if (!bench_support::LoadBmp(std::string(PCP_SOURCE_DIR) + "/samples/coffee.bmp", picture)) {
        std::fprintf(stderr, "cannot read samples/coffee.bmp\n");
        std::abort();
    }
    std::vector<std::uint8_t> rgb(std::size_t{picture.PixelCount()} * 3);
    for (std::uint32_t i = 0; i < picture.PixelCount(); ++i) {
        rgb[std::size_t{i} * 3] = picture.Pixel(i)->r;
        rgb[std::size_t{i} * 3 + 1] = picture.Pixel(i)->g;
        rgb[std::size_t{i} * 3 + 2] = picture.Pixel(i)->b;
    }
    AreaDownscaler downscaler(picture.Width(), picture.Height(), picture_format::kWidth, picture_format::kHeight);
    downscaler.AddRows(rgb.data(), std::size_t{picture.Width()} * 3, picture.Height());
    std::vector<std::uint8_t> small;
    for (const AreaAverage& average : downscaler.Result()) {
        for (const float channel : {average.r, average.g, average.b}) {
            small.push_back(static_cast<std::uint8_t>(std::lround(channel)));
        }
    }
    return small;
}

// The method's settings with the direct binary search (search:1) or
// without it (search:0, the diffusion alone): what the search costs.
BestPictureSettings SearchSettings(const benchmark::State& state) {
    BestPictureSettings settings = DefaultBestPictureSettings();
    // The argument is the one set by Arg at registration, so a benchmark that calls this must
    // register one. Any value but 0 keeps the default number of passes.
    if (state.range(0) == 0) {
        settings.search.passes = 0;
    }
    return settings;
}

void BM_Best100x50Photograph(benchmark::State& state) {
    static const std::vector<std::uint8_t> rgb = SmallPhotograph();
    static LaidOutPicture picture;
    static std::uint8_t file[picture_format::kLargestFileSize];
    const BestPictureSettings settings = SearchSettings(state);
    for (auto _ : state) {
        Convert(rgb, picture_format::kWidth, picture_format::kHeight, picture, file, settings);
    }
}
BENCHMARK(BM_Best100x50Photograph)->ArgName("search")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The synthetic picture's noise gives about 3,500 distinct Rgb555 cells in
// 5,000 pixels, more than photographs fill: a harder case for the palette.
void BM_Best100x50Noisy(benchmark::State& state) {
    static const std::vector<std::uint8_t> rgb = RgbBytes(picture_format::kWidth, picture_format::kHeight);
    static LaidOutPicture picture;
    static std::uint8_t file[picture_format::kLargestFileSize];
    const BestPictureSettings settings = SearchSettings(state);
    for (auto _ : state) {
        Convert(rgb, picture_format::kWidth, picture_format::kHeight, picture, file, settings);
    }
}
BENCHMARK(BM_Best100x50Noisy)->ArgName("search")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
