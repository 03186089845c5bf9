#include "quantize/shown_picture_search.h"

#include <algorithm>
#include <cmath>

#include "quantize/palette_search.h"

namespace pcp {

namespace {

constexpr std::uint32_t kMaxWords = 64;
// How far apart two pixels of a word may lie for the refit to count their
// pair exactly.
constexpr int kPairReach = 3;

struct Vec3 {
    float v[3] = {};
};

// The blur G is a sampled Gaussian, normalised, of radius ceil(4 sigma); the
// blurred error's energy is e' (G'G) e, and G'G is the convolution with the
// autocorrelation of G, separable like G. `taps` holds that autocorrelation
// from offset 0 outwards.
std::vector<float> AutocorrelationTaps(float sigma) {
    const int radius = std::max(1, static_cast<int>(std::ceil(4 * sigma)));
    std::vector<double> g(static_cast<std::size_t>(2 * radius + 1));
    double sum = 0;
    for (int x = -radius; x <= radius; ++x) {
        g[static_cast<std::size_t>(x + radius)] = std::exp(-double(x) * x / (2.0 * sigma * sigma));
        sum += g[static_cast<std::size_t>(x + radius)];
    }
    for (double& v : g) {
        v /= sum;
    }
    std::vector<float> taps(static_cast<std::size_t>(2 * radius + 1));
    for (int offset = 0; offset <= 2 * radius; ++offset) {
        double acc = 0;
        for (int x = 0; x + offset < 2 * radius + 1; ++x) {
            acc += g[static_cast<std::size_t>(x)] * g[static_cast<std::size_t>(x + offset)];
        }
        taps[static_cast<std::size_t>(offset)] = static_cast<float>(acc);
    }
    // Drop the taps too small to matter.
    while (taps.size() > 2 && taps.back() < 2e-3f * taps[0]) {
        taps.pop_back();
    }
    return taps;
}

class PictureSearch {
public:
    PictureSearch(const std::vector<ColorF>& pixels, const std::vector<std::uint8_t>& fixed, std::uint32_t width,
                  std::uint32_t height, std::uint16_t* words, std::uint32_t count, const ShownSearchSettings& settings,
                  std::uint16_t* indices)
        : pixels(pixels), fixed(fixed), width(width), height(height), words(words), count(std::min(count, kMaxWords)),
          settings(settings), indices(indices), taps(AutocorrelationTaps(settings.blurSigma)),
          reach(static_cast<int>(taps.size()) - 1),
          scale{std::sqrt(settings.weights.r), std::sqrt(settings.weights.g), std::sqrt(settings.weights.b)},
          own{settings.sharpness, settings.sharpness, settings.sharpness},
          blurred{settings.blurWeight, settings.blurWeight, settings.blurWeight}, target(pixels.size()),
          error(pixels.size()),
          seen(pixels.size()) {
        const float h0 = taps[0] * taps[0];
        for (int c = 0; c < 3; ++c) {
            curvature[c] = own[c] + h0 * blurred[c];
            searchScale[c] = std::sqrt(curvature[c]);
        }
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            target[i] = ToAxes(pixels[i]);
        }
        SetWords();
    }

    double Error() {
        Recompute();
        double total = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            for (int c = 0; c < 3; ++c) {
                total += double{error[i].v[c]} * (own[c] * error[i].v[c] + blurred[c] * seen[i].v[c]);
            }
        }
        return total;
    }

    void Run() {
        if (count == 0) {
            return;
        }
        bool moved = false;
        for (std::uint32_t pass = 0; pass < settings.passes; ++pass) {
            Recompute();
            const bool changed = Sweep();
            moved = settings.refitPalette && Refit();
            if (!changed && !moved) {
                return;
            }
        }
        // Words moved last: the pixels get a last look at them.
        if (moved) {
            Recompute();
            Sweep();
        }
    }

private:
    // Each channel scaled by the root of its weight, so that the plain
    // squared distance is the weighted one.
    Vec3 ToAxes(const ColorF& c) const {
        Vec3 u;
        u.v[0] = c.r * scale[0];
        u.v[1] = c.g * scale[1];
        u.v[2] = c.b * scale[2];
        return u;
    }

    ColorF FromAxes(const Vec3& u) const { return ColorF{u.v[0] / scale[0], u.v[1] / scale[1], u.v[2] / scale[2]}; }

    void SetWords() {
        for (std::uint32_t k = 0; k < count; ++k) {
            shown[k] = ToAxes(ShownColor(words[k]));
            sx[k] = shown[k].v[0] * searchScale[0];
            sy[k] = shown[k].v[1] * searchScale[1];
            sz[k] = shown[k].v[2] * searchScale[2];
        }
        search.Build(sx, sy, sz, count);
    }

    // Each pixel's error, and `seen`, the error convolved with G'G.
    void Recompute() {
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            if (fixed[i]) {
                error[i] = Vec3{};
                continue;
            }
            const Vec3& s = shown[indices[i]];
            for (int c = 0; c < 3; ++c) {
                error[i].v[c] = target[i].v[c] - s.v[c];
            }
        }
        std::vector<Vec3> rows(pixels.size());
        const int w = static_cast<int>(width);
        const int h = static_cast<int>(height);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                Vec3 acc;
                for (int dx = -reach; dx <= reach; ++dx) {
                    const int xx = x + dx;
                    if (xx < 0 || xx >= w) {
                        continue;
                    }
                    const float t = taps[static_cast<std::size_t>(std::abs(dx))];
                    const Vec3& e = error[static_cast<std::size_t>(y * w + xx)];
                    for (int c = 0; c < 3; ++c) {
                        acc.v[c] += t * e.v[c];
                    }
                }
                rows[static_cast<std::size_t>(y * w + x)] = acc;
            }
        }
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                Vec3 acc;
                for (int dy = -reach; dy <= reach; ++dy) {
                    const int yy = y + dy;
                    if (yy < 0 || yy >= h) {
                        continue;
                    }
                    const float t = taps[static_cast<std::size_t>(std::abs(dy))];
                    const Vec3& e = rows[static_cast<std::size_t>(yy * w + x)];
                    for (int c = 0; c < 3; ++c) {
                        acc.v[c] += t * e.v[c];
                    }
                }
                seen[static_cast<std::size_t>(y * w + x)] = acc;
            }
        }
    }

    // The error of pixel (x0, y0) falls by d.
    void Lower(int x0, int y0, const Vec3& d) {
        const int w = static_cast<int>(width);
        const int h = static_cast<int>(height);
        error[static_cast<std::size_t>(y0 * w + x0)].v[0] -= d.v[0];
        error[static_cast<std::size_t>(y0 * w + x0)].v[1] -= d.v[1];
        error[static_cast<std::size_t>(y0 * w + x0)].v[2] -= d.v[2];
        const int yLow = std::max(0, y0 - reach);
        const int yHigh = std::min(h - 1, y0 + reach);
        const int xLow = std::max(0, x0 - reach);
        const int xHigh = std::min(w - 1, x0 + reach);
        for (int y = yLow; y <= yHigh; ++y) {
            const float ty = taps[static_cast<std::size_t>(std::abs(y - y0))];
            Vec3* row = &seen[static_cast<std::size_t>(y * w)];
            for (int x = xLow; x <= xHigh; ++x) {
                const float t = ty * taps[static_cast<std::size_t>(std::abs(x - x0))];
                row[x].v[0] -= t * d.v[0];
                row[x].v[1] -= t * d.v[1];
                row[x].v[2] -= t * d.v[2];
            }
        }
    }

    // One pass of single-pixel changes. For pixel i showing s, changing to
    // s + d changes the error by d'Md - 2 d.v, with M = A + H0 B (A, B the
    // weights of the own and the blurred error, H0 = G'G at offset 0) and
    // v = A error + B seen: the best word is the one nearest s + M^-1 v in
    // the metric M.
    bool Sweep() {
        bool changed = false;
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                const std::size_t i = std::size_t{y} * width + x;
                if (fixed[i]) {
                    continue;
                }
                const std::uint32_t old = indices[i];
                float q[3];
                float oldDistance = 0;
                for (int c = 0; c < 3; ++c) {
                    const float v = own[c] * error[i].v[c] + blurred[c] * seen[i].v[c];
                    q[c] = (shown[old].v[c] + v / curvature[c]) * searchScale[c];
                    oldDistance += v * v / curvature[c];
                }
                float distance;
                const std::uint32_t best = search.Nearest(old, q[0], q[1], q[2], distance);
                // A margin against rounding, so that ties never flip back and forth.
                if (best == old || !(distance < oldDistance * 0.9999f)) {
                    continue;
                }
                Vec3 d;
                for (int c = 0; c < 3; ++c) {
                    d.v[c] = shown[best].v[c] - shown[old].v[c];
                }
                indices[i] = static_cast<std::uint16_t>(best);
                Lower(static_cast<int>(x), static_cast<int>(y), d);
                changed = true;
            }
        }
        return changed;
    }

    // Moves each word, in turn, to the Rgb555 word that lowers the error
    // most for the pixels showing it: moving it by d changes the error by
    // d'(n A + Q B)d - 2 d.V, with n its pixels, V the sum of their v and Q
    // the sum of G'G over every pair of them. The levels around the
    // unconstrained optimum are tried.
    bool Refit() {
        const int w = static_cast<int>(width);
        const int h = static_cast<int>(height);
        // Q is summed over the nearest pairs only, and the rest of G'G's
        // mass counted in full for every pixel: an upper bound, so that the
        // change reckoned is never below the true one and a move accepted
        // never raises the error.
        const int near = std::min(reach, kPairReach);
        const int side = 2 * near + 1;
        std::vector<float> taps2(static_cast<std::size_t>(side * side));
        double nearMass = 0;
        double allMass = 0;
        for (int d = -reach; d <= reach; ++d) {
            allMass += taps[static_cast<std::size_t>(std::abs(d))];
            nearMass += std::abs(d) <= near ? taps[static_cast<std::size_t>(std::abs(d))] : 0.0f;
        }
        const double farMass = allMass * allMass - nearMass * nearMass;
        for (int dy = -near; dy <= near; ++dy) {
            for (int dx = -near; dx <= near; ++dx) {
                taps2[static_cast<std::size_t>((dy + near) * side + dx + near)] =
                    taps[static_cast<std::size_t>(std::abs(dy))] * taps[static_cast<std::size_t>(std::abs(dx))];
            }
        }
        // Each pixel's word, kMaxWords for the fixed; and the pixels of each
        // word, in order.
        std::vector<std::uint8_t> label(pixels.size());
        std::uint32_t members[kMaxWords + 1] = {};
        // A word that a fixed pixel shows keeps its colour.
        bool pinned[kMaxWords] = {};
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            label[i] = static_cast<std::uint8_t>(fixed[i] ? kMaxWords : indices[i]);
            ++members[label[i]];
            if (fixed[i] && indices[i] < count) {
                pinned[indices[i]] = true;
            }
        }
        std::uint32_t first[kMaxWords + 2] = {};
        for (std::uint32_t k = 0; k <= kMaxWords; ++k) {
            first[k + 1] = first[k] + members[k];
        }
        std::vector<std::uint32_t> byWord(pixels.size());
        {
            std::uint32_t at[kMaxWords + 1];
            std::copy(first, first + kMaxWords + 1, at);
            for (std::size_t i = 0; i < pixels.size(); ++i) {
                byWord[at[label[i]]++] = static_cast<std::uint32_t>(i);
            }
        }
        double pairSum[kMaxWords] = {};
        for (int y = 0; y < h; ++y) {
            const int yLow = std::max(0, y - near);
            const int yHigh = std::min(h - 1, y + near);
            for (int x = 0; x < w; ++x) {
                const std::uint8_t k = label[static_cast<std::size_t>(y * w + x)];
                if (k == kMaxWords) {
                    continue;
                }
                const int xLow = std::max(0, x - near);
                const int xHigh = std::min(w - 1, x + near);
                float acc = 0;
                for (int yy = yLow; yy <= yHigh; ++yy) {
                    const std::uint8_t* row = &label[static_cast<std::size_t>(yy * w)];
                    // The taps of row yy, centred on column x.
                    const float* tapRow = taps2.data() + static_cast<std::size_t>((yy - y + near) * side + near);
                    for (int xx = xLow; xx <= xHigh; ++xx) {
                        acc += row[xx] == k ? tapRow[xx - x] : 0.0f;
                    }
                }
                pairSum[k] += acc;
            }
        }
        bool changed = false;
        for (std::uint32_t k = 0; k < count; ++k) {
            if (members[k] == 0 || pinned[k]) {
                continue;
            }
            double sum[3] = {};
            for (std::uint32_t m = first[k]; m < first[k + 1]; ++m) {
                const std::uint32_t i = byWord[m];
                for (int c = 0; c < 3; ++c) {
                    sum[c] += own[c] * error[i].v[c] + blurred[c] * seen[i].v[c];
                }
            }
            double wordCurvature[3];
            Vec3 optimum;
            for (int c = 0; c < 3; ++c) {
                wordCurvature[c] = own[c] * members[k] + blurred[c] * (pairSum[k] + farMass * members[k]);
                optimum.v[c] = static_cast<float>(shown[k].v[c] + sum[c] / wordCurvature[c]);
            }
            const ColorF centre = FromAxes(optimum);
            const int level[3] = {static_cast<int>(NearestLevel(centre.r)), static_cast<int>(NearestLevel(centre.g)),
                                  static_cast<int>(NearestLevel(centre.b))};
            std::uint16_t word = words[k];
            double change = 0;
            Vec3 d;
            for (int step = 0; step < 27; ++step) {
                const int r = level[0] + step % 3 - 1;
                const int g = level[1] + step / 3 % 3 - 1;
                const int b = level[2] + step / 9 - 1;
                if (r < 0 || r > 31 || g < 0 || g > 31 || b < 0 || b > 31) {
                    continue;
                }
                const std::uint16_t candidate =
                    Rgb555FromLevels(static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(g),
                                     static_cast<std::uint32_t>(b));
                if (candidate == kWhiteWord || std::find(words, words + count, candidate) != words + count) {
                    continue;
                }
                const Vec3 u = ToAxes(ShownColor(candidate));
                double candidateChange = 0;
                Vec3 candidateD;
                for (int c = 0; c < 3; ++c) {
                    candidateD.v[c] = u.v[c] - shown[k].v[c];
                    candidateChange += wordCurvature[c] * candidateD.v[c] * candidateD.v[c] - 2 * candidateD.v[c] * sum[c];
                }
                if (candidateChange < change) {
                    change = candidateChange;
                    word = candidate;
                    d = candidateD;
                }
            }
            if (word == words[k]) {
                continue;
            }
            words[k] = word;
            for (int c = 0; c < 3; ++c) {
                shown[k].v[c] += d.v[c];
            }
            for (std::uint32_t m = first[k]; m < first[k + 1]; ++m) {
                const std::uint32_t i = byWord[m];
                Lower(static_cast<int>(i % width), static_cast<int>(i / width), d);
            }
            changed = true;
        }
        if (changed) {
            SetWords();
        }
        return changed;
    }

    const std::vector<ColorF>& pixels;
    const std::vector<std::uint8_t>& fixed;
    std::uint32_t width;
    std::uint32_t height;
    std::uint16_t* words;
    std::uint32_t count;
    const ShownSearchSettings& settings;
    std::uint16_t* indices;
    std::vector<float> taps;
    int reach;
    float scale[3];
    float own[3];
    float blurred[3];
    float curvature[3] = {};
    float searchScale[3] = {};
    // Each pixel's colour, its error and the error convolved with G'G, in
    // the weighted space.
    std::vector<Vec3> target;
    std::vector<Vec3> error;
    std::vector<Vec3> seen;
    Vec3 shown[kMaxWords];
    float sx[kMaxWords] = {};
    float sy[kMaxWords] = {};
    float sz[kMaxWords] = {};
    PaletteSearch search;
};

}  // namespace

double ShownPictureError(const std::vector<ColorF>& pixels, std::uint32_t width, std::uint32_t height,
                         const std::uint16_t* words, const std::uint16_t* indices,
                         const ShownSearchSettings& settings) {
    std::uint16_t wordsCopy[kMaxWords];
    std::uint32_t count = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        count = std::max<std::uint32_t>(count, indices[i] + 1u);
    }
    count = std::min(count, kMaxWords);
    std::copy(words, words + count, wordsCopy);
    std::vector<std::uint16_t> indicesCopy(indices, indices + pixels.size());
    const std::vector<std::uint8_t> none(pixels.size(), 0);
    PictureSearch search(pixels, none, width, height, wordsCopy, count, settings, indicesCopy.data());
    return search.Error();
}

void RefineShownPicture(const std::vector<ColorF>& pixels, const std::vector<std::uint8_t>& fixed,
                        std::uint32_t width, std::uint32_t height, std::uint16_t* words, std::uint32_t count,
                        const ShownSearchSettings& settings, std::uint16_t* indices) {
    PictureSearch search(pixels, fixed, width, height, words, count, settings, indices);
    search.Run();
}

}  // namespace pcp
