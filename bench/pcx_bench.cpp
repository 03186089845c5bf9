/*
 * Times PCX coding and decoding in memory, and saving and loading through files, on three kinds of
 * large picture. The benchmark argument picks the kind, and the pictures are built on first use
 * and then shared read-only. Each benchmark first asks for its picture and returns before its loop
 * if there is none. Throughput is counted in uncompressed picture bytes, so the figures compare
 * across kinds that code to different lengths.
 */
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_pictures.h"
#include "planar/pcx_coding_access.h"

using namespace pcp;

namespace {

// Three kinds of 4000 x 3000 three-plane picture: a bundled photograph
// scaled up (short runs between stretches of plain bytes), noise (almost no
// runs, a quarter of the bytes need a count byte) and the synthetic
// gradient picture.
enum Kind { kPhoto, kNoise, kSynthetic };

// If the sample cannot be loaded, the result is a default-constructed picture; PictureOrSkip
// recognises it by its null data.
PlanarImage PhotoPicture() {
    PlanarImage planar;
    const std::string path = std::string(PCP_SOURCE_DIR) + "/samples/coffee.bmp";
    TrueColorImage picture;
    if (bench_support::LoadBmp(path, picture)) {
        picture.Resample(bench_support::kLargeWidth, bench_support::kLargeHeight);
        picture.ToPlanar(planar, 0);
    }
    return planar;
}

// The first call builds all three pictures, whichever kind is asked for, so even a run filtered to
// one kind pays for about 108 MB of pixels. Later calls just pick one.
const PlanarImage& Picture(Kind kind) {
    static const PlanarImage photo = PhotoPicture();
    static const PlanarImage noise =
        bench_support::NoisePlanarPicture(bench_support::kLargeWidth, bench_support::kLargeHeight);
    static const PlanarImage synthetic =
        bench_support::SyntheticPlanarPicture(bench_support::kLargeWidth, bench_support::kLargeHeight);
    return kind == kPhoto ? photo : kind == kNoise ? noise : synthetic;
}

// Returns null after marking the benchmark as skipped; the caller must then return without
// entering its timing loop.
const PlanarImage* PictureOrSkip(benchmark::State& state) {
    const PlanarImage& picture = Picture(static_cast<Kind>(state.range(0)));
    if (picture.Data() == nullptr) {
        state.SkipWithError("the picture could not be made (samples/coffee.bmp missing?)");
        return nullptr;
    }
    return &picture;
}

void NameKinds(benchmark::internal::Benchmark* benchmark) {
    // Registers the arguments 0, 1 and 2. The range relies on the enum's values being consecutive,
    // and the argument name spells out their numbering, so a new or moved kind needs both changed.
    benchmark->ArgName("photo0_noise1_synthetic2")->DenseRange(kPhoto, kSynthetic)->Unit(benchmark::kMillisecond);
}

std::string BenchPath(const char* name) {
    // The process id keeps two simultaneous runs from sharing a file, and the name keeps the
    // benchmarks of one run apart, as in pcp-bench-1234-save.pcx.
    return (std::filesystem::temp_directory_path() /
            ("pcp-bench-" + std::to_string(getpid()) + "-" + name + ".pcx"))
        .string();
}

// Every row coded into one buffer with room for the worst case; returns the
// coded length.
std::size_t CodeRows(const PlanarImage& picture, std::vector<std::uint8_t>& coded) {
    const std::size_t rowLength = static_cast<std::size_t>(picture.Planes()) * picture.Width();
    // In the worst case each byte needs a count byte before it, so 36,000,000 picture bytes get
    // room for 72,000,000. The vector keeps this size, so callers must go by the returned length.
    // Repeated calls for the same picture do not allocate again.
    coded.resize(2 * static_cast<std::size_t>(picture.DataSize()));
    std::size_t used = 0;
    for (std::uint32_t y = 0; y < picture.Height(); ++y) {
        // A row goes in as one stretch of all its planes, 3 x 4000 = 12,000 bytes, and its code
        // starts right where the previous row's ended.
        used += PcxCodingAccess::EncodePcxRow(picture.Data() + y * rowLength, static_cast<std::uint32_t>(rowLength),
                                          coded.data() + used);
    }
    return used;
}

void BM_EncodePcxRows(benchmark::State& state) {
    const PlanarImage* picture = PictureOrSkip(state);
    if (picture == nullptr) {
        return;
    }
    // The buffer is touched once before timing: only the coding is timed.
    std::vector<std::uint8_t> coded;
    std::size_t used = CodeRows(*picture, coded);
    for (auto _ : state) {
        used = CodeRows(*picture, coded);
        benchmark::DoNotOptimize(coded.data());
    }
    // The coded size in millions of bytes; set against the 36 of the plain picture it shows how
    // well each kind compresses.
    state.counters["coded_MB"] = static_cast<double>(used) / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * picture->DataSize());
}
BENCHMARK(BM_EncodePcxRows)->Apply(NameKinds);

void BM_DecodePcxData(benchmark::State& state) {
    const PlanarImage* picture = PictureOrSkip(state);
    if (picture == nullptr) {
        return;
    }
    std::vector<std::uint8_t> coded;
    // Coded once before the loop, so that the timing holds only the decoding.
    const std::size_t used = CodeRows(*picture, coded);
    std::vector<std::uint8_t> dest(picture->DataSize());
    for (auto _ : state) {
        if (!PcxCodingAccess::DecodePcxData(*picture, coded.data(), used, dest.data(), picture->Width())) {
            // SkipWithError does not leave the loop by itself, so the break has to follow it.
            state.SkipWithError("DecodePcxData failed");
            break;
        }
        benchmark::DoNotOptimize(dest.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * picture->DataSize());
}
BENCHMARK(BM_DecodePcxData)->Apply(NameKinds);

void BM_SavePcx(benchmark::State& state) {
    const PlanarImage* picture = PictureOrSkip(state);
    if (picture == nullptr) {
        return;
    }
    const std::string path = BenchPath("save");
    for (auto _ : state) {
        if (picture->SavePcx(path.c_str()) != PcxSaveResult::kOk) {
            state.SkipWithError("SavePcx failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * picture->DataSize());
    // Reached after a failed save too, since the loop is left by break and not by return.
    std::filesystem::remove(path);
}
BENCHMARK(BM_SavePcx)->Apply(NameKinds);

void BM_LoadPcx(benchmark::State& state) {
    const PlanarImage* picture = PictureOrSkip(state);
    if (picture == nullptr) {
        return;
    }
    const std::string path = BenchPath("load");
    if (picture->SavePcx(path.c_str()) != PcxSaveResult::kOk) {
        state.SkipWithError("SavePcx failed");
        return;
    }
    // Kept across iterations, so every load after the first goes into an object that already holds
    // a picture.
    PlanarImage loaded;
    for (auto _ : state) {
        if (loaded.LoadPcx(path.c_str()) != PcxLoadResult::kOk) {
            state.SkipWithError("LoadPcx failed");
            break;
        }
        benchmark::DoNotOptimize(loaded.Data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * loaded.DataSize());
    std::filesystem::remove(path);
}
BENCHMARK(BM_LoadPcx)->Apply(NameKinds);

}  // namespace
