#include <benchmark/benchmark.h>

#include <cstdint>

#include "image/true_color_image.h"

using namespace pcp;

namespace {

constexpr std::uint32_t kWidth = 4000;
constexpr std::uint32_t kHeight = 3000;
constexpr ColorItem kLight{230, 230, 230, 0, 0};
constexpr ColorItem kDark{20, 20, 20, 0, 0};

// A light top row with every other column light below it: every tooth keeps
// a seed waiting while the fill walks down another one.
TrueColorImage Comb() {
    TrueColorImage image(kWidth, kHeight, kDark);
    for (std::uint32_t x = 0; x < kWidth; ++x) {
        *image.Pixel(x) = kLight;
    }
    for (std::uint32_t y = 1; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; x += 2) {
            *image.Pixel(y * kWidth + x) = kLight;
        }
    }
    return image;
}

// Alternating the alpha makes every run fill the whole area again without
// resetting the picture between iterations.
void RunClearBackground(benchmark::State& state, TrueColorImage& image) {
    std::uint8_t alpha = 1;
    for (auto _ : state) {
        image.ClearBackground(128, alpha);
        alpha = alpha == 1 ? 2 : 1;
        benchmark::DoNotOptimize(image.Pixel(0));
    }
    state.SetItemsProcessed(state.iterations() * image.PixelCount());
}

void BM_ClearBackgroundLight(benchmark::State& state) {
    TrueColorImage image(kWidth, kHeight, kLight);
    RunClearBackground(state, image);
}
BENCHMARK(BM_ClearBackgroundLight)->Unit(benchmark::kMillisecond);

void BM_ClearBackgroundComb(benchmark::State& state) {
    TrueColorImage image = Comb();
    RunClearBackground(state, image);
}
BENCHMARK(BM_ClearBackgroundComb)->Unit(benchmark::kMillisecond);

void BM_ContrastCurve(benchmark::State& state) {
    TrueColorImage image(kWidth, kHeight, ColorItem{30, 140, 220, 0, 0});
    for (auto _ : state) {
        image.ApplyContrastCurve(60);
        benchmark::DoNotOptimize(image.Pixel(0));
    }
    state.SetItemsProcessed(state.iterations() * image.PixelCount());
}
BENCHMARK(BM_ContrastCurve)->Unit(benchmark::kMillisecond);

// The window height is the argument: the cost should not grow with it.
void BM_SmearVertically(benchmark::State& state) {
    const TrueColorImage source(kWidth, kHeight, ColorItem{30, 140, 220, 9, 0});
    TrueColorImage image;
    const auto rows = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        image = source;
        state.ResumeTiming();
        image.SmearVertically(rows);
        benchmark::DoNotOptimize(image.Pixel(0));
    }
    state.SetItemsProcessed(state.iterations() * source.PixelCount());
}
BENCHMARK(BM_SmearVertically)->Arg(2)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_Warp(benchmark::State& state) {
    TrueColorImage image(kWidth, kHeight, ColorItem{30, 140, 220, 0, 0});
    for (auto _ : state) {
        image.Warp(100);
        benchmark::DoNotOptimize(image.Pixel(0));
    }
    state.SetItemsProcessed(state.iterations() * image.PixelCount());
}
BENCHMARK(BM_Warp)->Unit(benchmark::kMillisecond);

}  // namespace
