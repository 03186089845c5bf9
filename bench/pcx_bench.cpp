#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench_pictures.h"

using namespace pcp;

namespace {

const PlanarImage& BenchPicture() {
    static const PlanarImage picture = bench_support::SyntheticPlanarPicture(bench_support::kLargeWidth, bench_support::kLargeHeight);
    return picture;
}

std::string BenchPath(const char* name) {
    return (std::filesystem::temp_directory_path() /
            ("pcp-bench-" + std::to_string(getpid()) + "-" + name + ".pcx"))
        .string();
}

void BM_SavePcx(benchmark::State& state) {
    const PlanarImage& picture = BenchPicture();
    const std::string path = BenchPath("save");
    for (auto _ : state) {
        if (picture.SavePcx(path.c_str()) != kPcxOk) {
            state.SkipWithError("SavePcx failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * picture.DataSize());
    std::filesystem::remove(path);
}
BENCHMARK(BM_SavePcx)->Unit(benchmark::kMillisecond);

void BM_LoadPcx(benchmark::State& state) {
    const std::string path = BenchPath("load");
    if (BenchPicture().SavePcx(path.c_str()) != kPcxOk) {
        state.SkipWithError("SavePcx failed");
        return;
    }
    PlanarImage loaded;
    for (auto _ : state) {
        if (loaded.LoadPcx(path.c_str()) != kPcxOk) {
            state.SkipWithError("LoadPcx failed");
            break;
        }
        benchmark::DoNotOptimize(loaded.Data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * loaded.DataSize());
    std::filesystem::remove(path);
}
BENCHMARK(BM_LoadPcx)->Unit(benchmark::kMillisecond);

}  // namespace
