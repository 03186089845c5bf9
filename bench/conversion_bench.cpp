// Each stage of a conversion on a 4000 x 3000 (12 megapixel) input.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include <sys/mman.h>

#include "bench_pictures.h"
#include "driver/bmp_reader.h"
#include "driver/conversion_sequence.h"
#include "paircode/pair_dictionary.h"
#include "paircode/picture_encoder.h"
#include "planar/planar_image.h"
#include "quantize/color_histogram.h"
#include "quantize/nearest_color_finder.h"
#include "util/output_file.h"

using namespace pcp;

namespace {

constexpr std::uint32_t kWidth = bench_support::kLargeWidth;
constexpr std::uint32_t kHeight = bench_support::kLargeHeight;

// A fresh anonymous mapping of whole 2 MiB pages, aligned to them, with
// large pages asked for; unmapped when destroyed.
class FreshLargePages {
public:
    explicit FreshLargePages(std::size_t bytes) {
        constexpr std::size_t kLargePage = std::size_t{2} << 20;
        size = (bytes + kLargePage - 1) / kLargePage * kLargePage;
        // Map one large page more and trim, to start on a boundary.
        void* mapped = mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) {
            std::abort();
        }
        const std::uintptr_t raw = reinterpret_cast<std::uintptr_t>(mapped);
        const std::uintptr_t start = (raw + kLargePage - 1) & ~(kLargePage - 1);
        if (start > raw) {
            munmap(mapped, start - raw);
        }
        if (raw + kLargePage > start) {
            munmap(reinterpret_cast<void*>(start + size), raw + kLargePage - start);
        }
        block = reinterpret_cast<void*>(start);
        madvise(block, size, MADV_HUGEPAGE);
    }
    ~FreshLargePages() { munmap(block, size); }
    FreshLargePages(const FreshLargePages&) = delete;
    FreshLargePages& operator=(const FreshLargePages&) = delete;
    std::uint64_t* Items() const { return static_cast<std::uint64_t*>(block); }

private:
    void* block = nullptr;
    std::size_t size = 0;
};

void BM_LoadBmp(benchmark::State& state) {
    const std::string path = bench_support::SyntheticBmp(kWidth, kHeight);
    for (auto _ : state) {
        TrueColorImage picture;
        std::FILE* file = std::fopen(path.c_str(), "rb");
        const bool ok = ReadBmp(file, picture).Succeeded();
        std::fclose(file);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(picture.Pixel(0));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (54 + 3LL * kWidth * kHeight));
}
BENCHMARK(BM_LoadBmp)->Unit(benchmark::kMillisecond);

// The floor for BM_LoadBmp's memory: a fresh array of the same 12 million
// 8-byte items, each written once (its index, a store the compiler cannot
// drop), then released. The array is mapped directly, aligned to and made of
// whole 2 MiB pages with large pages asked for: the cheapest way the system
// hands out that much fresh memory. The page faults, the kernel clearing the
// pages, and the stores are what any loader of the whole picture pays.
void BM_FillFreshArray(benchmark::State& state) {
    const std::size_t bytes = std::size_t{kWidth} * kHeight * sizeof(std::uint64_t);
    for (auto _ : state) {
        FreshLargePages array(bytes);
        std::uint64_t* items = array.Items();
        benchmark::DoNotOptimize(items);
        for (std::size_t i = 0; i < std::size_t{kWidth} * kHeight; ++i) {
            items[i] = i;
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_FillFreshArray)->Unit(benchmark::kMillisecond);

// The same with the array from plain std::malloc, as a program that asks for
// nothing more gets it: small pages, one fault each. For comparison only.
void BM_FillFreshArraySmallPages(benchmark::State& state) {
    const std::size_t bytes = std::size_t{kWidth} * kHeight * sizeof(std::uint64_t);
    for (auto _ : state) {
        auto* items = static_cast<std::uint64_t*>(std::malloc(bytes));
        benchmark::DoNotOptimize(items);
        for (std::size_t i = 0; i < std::size_t{kWidth} * kHeight; ++i) {
            items[i] = i;
        }
        benchmark::ClobberMemory();
        std::free(items);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_FillFreshArraySmallPages)->Unit(benchmark::kMillisecond);

// The floor for loading: reading the same file's bytes in 128 KiB blocks and
// doing nothing with them, as cat does.
void BM_ReadFileLikeCat(benchmark::State& state) {
    const std::string path = bench_support::SyntheticBmp(kWidth, kHeight);
    static char block[128 * 1024];
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        std::size_t total = 0;
        std::size_t got;
        while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
            total += got;
        }
        std::fclose(file);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (54 + 3LL * kWidth * kHeight));
}
BENCHMARK(BM_ReadFileLikeCat)->Unit(benchmark::kMillisecond);

// What the converter loads: only the pixels that the resampling to 100 x 50
// reads.
void BM_LoadBmpResampled(benchmark::State& state) {
    const std::string path = bench_support::SyntheticBmp(kWidth, kHeight);
    for (auto _ : state) {
        TrueColorImage picture;
        std::FILE* file = std::fopen(path.c_str(), "rb");
        const bool ok = ReadBmpResampled(file, picture_format::kWidth, picture_format::kHeight, picture).Succeeded();
        std::fclose(file);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(picture.Pixel(0));
    }
}
BENCHMARK(BM_LoadBmpResampled)->Unit(benchmark::kMillisecond);

// Resampling through dithering: everything that depends only on the 100 x 50
// target. The 12-megapixel source is copied back outside the timing.
void BM_ResampleToDither(benchmark::State& state) {
    const TrueColorImage source = bench_support::SyntheticPicture(kWidth, kHeight);
    for (auto _ : state) {
        state.PauseTiming();
        TrueColorImage picture(source);
        ColorHistogram histogram;
        NearestColorFinder finder;
        PlanarImage indexPicture;
        ColorItem palette[256] = {};
        state.ResumeTiming();
        picture.Resample(100, 50);
        histogram.Accumulate(picture);
        const std::uint32_t count = histogram.SelectPalette(palette);
        benchmark::DoNotOptimize(finder.Build(palette, count));
        picture.DitherTo(indexPicture, finder, count);
        benchmark::DoNotOptimize(indexPicture.Data());
    }
}
BENCHMARK(BM_ResampleToDither)->Unit(benchmark::kMicrosecond);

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
    picture.Resample(100, 50);
    for (auto _ : state) {
        ColorHistogram histogram;
        ColorItem palette[256] = {};
        histogram.Accumulate(picture);
        benchmark::DoNotOptimize(histogram.SelectPalette(palette));
    }
}
BENCHMARK(BM_HistogramAndPalette)->Unit(benchmark::kMicrosecond);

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
        picture.DitherTo(indexPicture, finder, count);
        benchmark::DoNotOptimize(indexPicture.Data());
    }
}
BENCHMARK(BM_FinderAndDithering)->Unit(benchmark::kMicrosecond);

void BM_DictionaryAndEncoding(benchmark::State& state) {
    TrueColorImage picture = bench_support::SyntheticPicture(kWidth, kHeight);
    static PictureConverter converter;
    if (!converter.Convert(picture)) {
        state.SkipWithError("the conversion failed");
        return;
    }
    const std::uint16_t* indices = converter.Buffers().picture.indices;
    static std::uint16_t codes[EncoderOutputSize(picture_format::kPixels)];
    for (auto _ : state) {
        PairCodingTables tables;
        benchmark::DoNotOptimize(BuildPairDictionary(tables, indices, picture_format::kWidth, picture_format::kHeight));
        benchmark::DoNotOptimize(EncodePicture(tables, indices, codes, std::size(codes), picture_format::kWidth,
                                               picture_format::kHeight));
    }
}
BENCHMARK(BM_DictionaryAndEncoding)->Unit(benchmark::kMicrosecond);

void BM_FormatAndWrite(benchmark::State& state) {
    TrueColorImage picture = bench_support::SyntheticPicture(400, 300);
    static PictureConverter converter;
    if (!converter.Convert(picture)) {
        state.SkipWithError("the conversion failed");
        return;
    }
    const std::string path = bench_support::SyntheticBmp(8, 8) + ".pcp";
    for (auto _ : state) {
        benchmark::DoNotOptimize(WriteOutputFile(path, converter.FileData(), converter.FileSize()).Succeeded());
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_FormatAndWrite)->Unit(benchmark::kMicrosecond);

}  // namespace
