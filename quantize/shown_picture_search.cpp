#include "quantize/shown_picture_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

#include "paircode/pair_dictionary.h"
#include "paircode/picture_decoder.h"
#include "quantize/blur_taps.h"
#include "quantize/cielab.h"

namespace pcp {

namespace {

using namespace picture_format;

constexpr int kW = static_cast<int>(kWidth);
constexpr int kH = static_cast<int>(kHeight);
constexpr int kN = static_cast<int>(kPixels);
// Labels say which word a pixel shows: a palette slot, or one side of a
// pair-table entry (kPaletteWords + 2 e for the entry's smaller value,
// + 1 for its larger).
constexpr std::uint32_t kSides = 2 * kPairEntries;
constexpr std::uint32_t kLabels = kPaletteWords + kSides;
constexpr std::uint8_t kFixedLabel = kLabels;
// How far apart two pixels of a word may lie for the refit to count their
// pair exactly.
constexpr int kPairReach = 3;
// The least fall in the error that a change must bring, against rounding.
constexpr float kMargin = 1e-2f;
// SSIM's window (a Gaussian of deviation 1.5, radius 5) and its constant
// C2 = (0.03 * 255)^2, for the flatness of the picture around each pixel.
constexpr float kWindowSigma = 1.5f;
constexpr int kWindowRadius = 5;
constexpr float kStructureConstant = 58.5225f;

// SSIM's window, normalised.
constexpr std::array<float, 2 * kWindowRadius + 1> kWindow = [] {
    std::array<double, 2 * kWindowRadius + 1> g{};
    double total = 0;
    for (int k = -kWindowRadius; k <= kWindowRadius; ++k) {
        g[static_cast<std::size_t>(k + kWindowRadius)] = ExpOfNegative(-double(k) * k / (2.0 * kWindowSigma * kWindowSigma));
        total += g[static_cast<std::size_t>(k + kWindowRadius)];
    }
    std::array<float, 2 * kWindowRadius + 1> window{};
    for (std::size_t k = 0; k < window.size(); ++k) {
        window[k] = static_cast<float>(g[k] / total);
    }
    return window;
}();

// A colour's place in the space where errors are measured: the weighted RGB
// channels, turned so that the first axis is luma (the blur sees these
// three), then CIELAB's three, which only each pixel's own error counts.
constexpr int kAxes = 6;
constexpr int kBlurAxes = 3;
constexpr int kLuma = 0;

struct Axes {
    float v[kAxes] = {};
};

struct BlurAxes {
    float v[kBlurAxes] = {};
};

Axes Minus(const Axes& a, const Axes& b) {
    Axes d;
    for (int c = 0; c < kAxes; ++c) {
        d.v[c] = a.v[c] - b.v[c];
    }
    return d;
}

std::uint32_t PairKey(std::uint32_t a, std::uint32_t b) {
    return a < b ? a * kCodeValues + b : b * kCodeValues + a;
}

enum Role : std::uint8_t { kByPalette, kPairFirst, kPairSecond };

// A stretch of one row coded anew after a change: its codes' roles and
// starts from column `start` up to `end`.
struct Segment {
    int start = 0;
    int end = 0;
    std::uint8_t role[kW];
    std::uint8_t head[kW];
};

// A change of a pixel's shown word: where, to what, and by how much.
struct ShownChange {
    int column;
    std::uint8_t label;
    Axes d;
};

// Rows of an orthonormal turn of the weighted RGB space whose first row is
// the direction of luma (BT.601): its other two axes change no luma.
void LumaFirstTurn(const float* scale, float turn[3][3]) {
    double e[3][3] = {{0.299 / scale[0], 0.587 / scale[1], 0.114 / scale[2]}, {1, -1, 0}, {0, -1, 1}};
    for (int r = 0; r < 3; ++r) {
        for (int q = 0; q < r; ++q) {
            const double dot = e[r][0] * e[q][0] + e[r][1] * e[q][1] + e[r][2] * e[q][2];
            for (int c = 0; c < 3; ++c) {
                e[r][c] -= dot * e[q][c];
            }
        }
        const double length = std::sqrt(e[r][0] * e[r][0] + e[r][1] * e[r][1] + e[r][2] * e[r][2]);
        for (int c = 0; c < 3; ++c) {
            e[r][c] /= length;
            turn[r][c] = static_cast<float>(e[r][c]);
        }
    }
}

// The space, weights and blur of one search's error, shared with
// ShownPictureError.
class ErrorModel {
public:
    explicit ErrorModel(const ShownSearchSettings& settings)
        : taps(BlurAutocorrelationTaps(settings.blurSigma)), reach(static_cast<int>(taps.size()) - 1),
          scale{std::sqrt(settings.weights.r), std::sqrt(settings.weights.g), std::sqrt(settings.weights.b)},
          blurWeight(settings.blurWeight) {
        LumaFirstTurn(scale, turn);
        for (int c = 0; c < kAxes; ++c) {
            own[c] = c < kBlurAxes ? settings.sharpness : settings.perceptualWeight;
        }
        perceptual = settings.perceptualWeight > 0;
        flatShare[kLuma] = 1;
        flatShare[1] = flatShare[2] = settings.flatChromaShare;
    }

    Axes ToAxes(const ColorF& c) const {
        Axes u = RgbAxes(c);
        if (perceptual) {
            AddLab(c, u);
        }
        return u;
    }

    // The blur axes alone, the CIELAB axes left 0; and those added.
    Axes RgbAxes(const ColorF& c) const {
        Axes u;
        const float w[3] = {c.r * scale[0], c.g * scale[1], c.b * scale[2]};
        for (int r = 0; r < 3; ++r) {
            u.v[r] = turn[r][0] * w[0] + turn[r][1] * w[1] + turn[r][2] * w[2];
        }
        return u;
    }

    static void AddLab(const ColorF& c, Axes& u) {
        const LabColor lab = CielabFromSrgb(c);
        u.v[3] = lab.l;
        u.v[4] = lab.a;
        u.v[5] = lab.b;
    }

    // The colour of the weighted RGB axes.
    ColorF FromAxes(const Axes& u) const {
        float w[3];
        for (int c = 0; c < 3; ++c) {
            w[c] = turn[0][c] * u.v[0] + turn[1][c] * u.v[1] + turn[2][c] * u.v[2];
        }
        return ColorF{w[0] / scale[0], w[1] / scale[1], w[2] / scale[2]};
    }

    // The extra weight of each pixel's own luma error: flatWeight where the
    // picture around it is flat, falling as SSIM's structure term does with
    // the variance of its luma in SSIM's window.
    std::vector<float> FlatWeights(const std::vector<ColorF>& pixels, float flatWeight) const {
        std::vector<float> weights(kN, 0.0f);
        if (!(flatWeight > 0)) {
            return weights;
        }
        const auto& window = kWindow;
        // Mean luma and mean squared luma in the window, rows then columns,
        // the window cut at the picture's edges and weighed up again.
        std::vector<float> luma(kN);
        for (int i = 0; i < kN; ++i) {
            const ColorF& c = pixels[static_cast<std::size_t>(i)];
            luma[static_cast<std::size_t>(i)] = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
        }
        std::vector<float> rowMean(kN);
        std::vector<float> rowSquare(kN);
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                float mean = 0;
                float square = 0;
                float mass = 0;
                for (int k = std::max(-kWindowRadius, -x); k <= std::min(kWindowRadius, kW - 1 - x); ++k) {
                    const float g = window[k + kWindowRadius];
                    const float l = luma[static_cast<std::size_t>(y * kW + x + k)];
                    mean += g * l;
                    square += g * l * l;
                    mass += g;
                }
                rowMean[static_cast<std::size_t>(y * kW + x)] = mean / mass;
                rowSquare[static_cast<std::size_t>(y * kW + x)] = square / mass;
            }
        }
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                float mean = 0;
                float square = 0;
                float mass = 0;
                for (int k = std::max(-kWindowRadius, -y); k <= std::min(kWindowRadius, kH - 1 - y); ++k) {
                    const float g = window[k + kWindowRadius];
                    mean += g * rowMean[static_cast<std::size_t>((y + k) * kW + x)];
                    square += g * rowSquare[static_cast<std::size_t>((y + k) * kW + x)];
                    mass += g;
                }
                mean /= mass;
                const float variance = std::max(0.0f, square / mass - mean * mean);
                weights[static_cast<std::size_t>(y * kW + x)] =
                    flatWeight * kStructureConstant / (variance + kStructureConstant);
            }
        }
        return weights;
    }

    std::vector<float> taps;
    int reach;
    float scale[3];
    float turn[3][3] = {};
    float own[kAxes] = {};
    float blurWeight;
    bool perceptual = false;
    // The share of the flat areas' weight on each axis: luma's in full, the
    // colour axes' as the settings say, CIELAB's none.
    float flatShare[kAxes] = {};
};

class PictureSearch {
public:
    PictureSearch(const std::vector<ColorF>& pixels, const std::vector<std::uint8_t>& fixed, std::uint32_t count,
                  const ShownSearchSettings& settings, IndexedPicture& picture, PairEntryWords& pairWords)
        : fixed(fixed), count(std::min<std::uint32_t>(count, kPaletteWords)), settings(settings), picture(picture),
          pairWords(pairWords), model(settings), taps(model.taps), reach(model.reach), target(kN), error(kN),
          seen(kN), flatWeights(model.FlatWeights(pixels, settings.flatWeight)) {
        for (int c = 0; c < kAxes; ++c) {
            own[c] = model.own[c];
            const float blur = c < kBlurAxes ? model.blurWeight : 0.0f;
            curvature[c] = own[c] + taps[0] * taps[0] * blur;
            neighbourTap[c] = blur * taps[0] * taps[1];
        }
        for (int i = 0; i < kN; ++i) {
            target[static_cast<std::size_t>(i)] = model.ToAxes(pixels[static_cast<std::size_t>(i)]);
            value[i] = static_cast<std::uint8_t>(picture.indices[i]);
        }
        std::memset(entryOf, -1, sizeof entryOf);
        if (settings.pairWords) {
            SetEntries();
        }
        for (std::uint32_t k = 0; k < kPaletteWords; ++k) {
            SetLabelWord(k, picture.paletteWords[k]);
        }
        for (std::uint32_t e = 0; e < kPairEntries; ++e) {
            const std::uint8_t a = entryValues[e][0];
            const std::uint8_t b = entryValues[e][1];
            SetLabelWord(kPaletteWords + 2 * e, settings.pairWords ? pairWords.shown[a][b] : picture.paletteWords[a]);
            SetLabelWord(kPaletteWords + 2 * e + 1, settings.pairWords ? pairWords.shown[b][a] : picture.paletteWords[b]);
        }
        for (int y = 0; y < kH; ++y) {
            Segment& segment = scratch;
            segment.start = 0;
            Parse(y, kW, segment);
            Commit(y, segment);
        }
        CountPairs();
        SetPaletteSearch();
    }

    void Run() {
        if (count > 0 && settings.passes > 0) {
            // The pair table's words first, which start as the incoming
            // picture shows them, so that the first pass can weigh the pair
            // references at their best.
            Recompute();
            if (settings.refitWords) {
                Refit(false);
            }
            bool moved = false;
            for (std::uint32_t pass = 0; pass < settings.passes; ++pass) {
                Recompute();
                SetPatterns();
                const bool changed = Sweep();
                moved = settings.refitWords && Refit(true);
                if (!changed && !moved) {
                    break;
                }
            }
            // Words moved last: the pixels get a last look at them.
            if (moved) {
                Recompute();
                SetPatterns();
                Sweep();
            }
        }
        Write();
    }

private:
    void SetLabelWord(std::uint32_t label, std::uint16_t word) {
        labelWord[label] = word;
        labelShown[label] = model.ToAxes(ShownColor(word));
    }

    // The entries as the pair coding of the incoming picture chooses them.
    void SetEntries() {
        const auto tables = std::make_unique<PairCodingTables>();
        if (!BuildPairDictionary(*tables, picture.indices, kWidth, kHeight)) {
            return;
        }
        for (std::uint32_t e = 0; e < kPairEntries; ++e) {
            const PairEntry& entry = tables->PairDictionary[e];
            const std::uint32_t a = entry.first & kCodeValueMask;
            const std::uint32_t b = entry.second & kCodeValueMask;
            entryValues[e][0] = static_cast<std::uint8_t>(std::min(a, b));
            entryValues[e][1] = static_cast<std::uint8_t>(std::max(a, b));
            if (a == b) {
                continue;  // an empty entry: no reference names it
            }
            entryOf[a][b] = entryOf[b][a] = static_cast<std::int8_t>(e);
            ++entries;
        }
    }

    bool Empty(std::uint32_t e) const { return entryValues[e][0] == entryValues[e][1]; }

    // The label a pixel of value `a` shows in a code of this role, its
    // neighbour in the pair (if any) of value `b`.
    std::uint8_t LabelOf(std::uint8_t roleOf, std::uint8_t a, std::uint8_t b) const {
        if (roleOf == kByPalette) {
            return a;
        }
        const auto e = static_cast<std::uint32_t>(entryOf[a][b]);
        return static_cast<std::uint8_t>(kPaletteWords + 2 * e + (a < b ? 0 : 1));
    }

    // Codes row y from segment.start (a code's start) as the pair coding
    // does, until it meets a code start of the current coding at or after
    // column `settled`, or the row's end. A run takes every pixel equal to
    // its first; a single pixel whose right neighbour is single too opens a
    // pair reference when the table holds the two.
    void Parse(int y, int settled, Segment& segment) const {
        const std::uint8_t* v = value + y * kW;
        const std::uint8_t* oldHead = head + y * kW;
        int p = segment.start;
        while (p < kW) {
            if (p >= settled && oldHead[p] == p) {
                break;
            }
            int end = p + 1;
            while (end < kW && v[end] == v[p]) {
                ++end;
            }
            if (end - p >= 2) {
                for (int q = p; q < end; ++q) {
                    segment.role[q] = kByPalette;
                    segment.head[q] = static_cast<std::uint8_t>(p);
                }
                p = end;
                continue;
            }
            if (p + 1 < kW && (p + 2 >= kW || v[p + 2] != v[p + 1]) && entryOf[v[p]][v[p + 1]] >= 0) {
                segment.role[p] = kPairFirst;
                segment.role[p + 1] = kPairSecond;
                segment.head[p] = segment.head[p + 1] = static_cast<std::uint8_t>(p);
                p += 2;
                continue;
            }
            segment.role[p] = kByPalette;
            segment.head[p] = static_cast<std::uint8_t>(p);
            ++p;
        }
        segment.end = p;
    }

    std::uint8_t SegmentLabel(int y, const Segment& segment, int x) const {
        const std::uint8_t* v = value + y * kW;
        const std::uint8_t r = segment.role[x];
        return LabelOf(r, v[x], r == kPairFirst ? v[x + 1] : r == kPairSecond ? v[x - 1] : v[x]);
    }

    void Commit(int y, const Segment& segment) {
        for (int x = segment.start; x < segment.end; ++x) {
            const int i = y * kW + x;
            role[i] = segment.role[x];
            head[i] = segment.head[x];
            label[i] = SegmentLabel(y, segment, x);
        }
    }

    static bool Isolated(const std::uint8_t* v, int x) {
        return (x == 0 || v[x - 1] != v[x]) && (x == kW - 1 || v[x + 1] != v[x]);
    }

    // The pair coding's table holds the neighbouring pairs of pixels that
    // both differ from their other neighbours which occur most often.
    void CountPairs() {
        std::memset(pairCount, 0, sizeof pairCount);
        for (int y = 0; y < kH; ++y) {
            const std::uint8_t* v = value + y * kW;
            for (int x = 0; x + 1 < kW; ++x) {
                if (Isolated(v, x) && Isolated(v, x + 1)) {
                    ++pairCount[PairKey(v[x], v[x + 1])];
                }
            }
        }
        leastMember = LeastMember();
        mostOther = 0;
        for (std::uint32_t a = 0; a < kCodeValues; ++a) {
            for (std::uint32_t b = a + 1; b < kCodeValues; ++b) {
                if (entryOf[a][b] < 0) {
                    mostOther = std::max<std::uint32_t>(mostOther, pairCount[a * kCodeValues + b]);
                }
            }
        }
    }

    std::uint32_t LeastMember() const {
        std::uint32_t least = 0xFFFF;
        for (std::uint32_t e = 0; e < kPairEntries; ++e) {
            if (!Empty(e)) {
                least = std::min<std::uint32_t>(least, pairCount[PairKey(entryValues[e][0], entryValues[e][1])]);
            }
        }
        return least;
    }

    void SetPaletteSearch() {
        for (std::uint32_t k = 0; k < kPaletteWords; ++k) {
            for (int c = 0; c < kAxes; ++c) {
                searchPalette[c][k] = k < count ? labelShown[k].v[c] : 0.0f;
            }
        }
    }

    // The palette word nearest q in the metric with these weights per axis
    // (of equal distances the lower index), and its distance; `current`
    // when no other is nearer, as is most often so.
    std::uint32_t NearestWord(const float* q, const float* weight, std::uint32_t current, float& distance) const {
        // The blur axes' distances first: when none of them, CIELAB's
        // adding nothing, falls below the current word's whole distance,
        // the current word is the nearest, as is most often so; a count of
        // them vectorises where the search for the nearest does not.
        float d[kPaletteWords] = {};
        AddDistances(0, kBlurAxes, q, weight, d);
        float own = d[current];
        for (int c = kBlurAxes; c < kAxes; ++c) {
            const float t = searchPalette[c][current] - q[c];
            own += weight[c] * t * t;
        }
        std::uint32_t nearer = 0;
        for (std::uint32_t k = 0; k < count; ++k) {
            nearer += (d[k] < own) | ((d[k] == own) & (k < current));
        }
        if (nearer == 0) {
            distance = own;
            return current;
        }
        AddDistances(kBlurAxes, kAxes, q, weight, d);
        std::uint32_t best = 0;
        distance = INFINITY;
        for (std::uint32_t k = 0; k < count; ++k) {
            if (d[k] < distance) {
                distance = d[k];
                best = k;
            }
        }
        return best;
    }

    void AddDistances(int from, int to, const float* q, const float* weight, float* d) const {
        for (int c = from; c < to; ++c) {
            const float* axis = searchPalette[c];
            const float at = q[c];
            const float w = weight[c];
            for (std::uint32_t k = 0; k < kPaletteWords; ++k) {
                const float t = axis[k] - at;
                d[k] += w * t * t;
            }
        }
    }

    // Each pair reference as two pixels' colours, in both orders, with the
    // part of the change in error that depends on them alone.
    void SetPatterns() {
        patterns = 0;
        if (!settings.pairMoves) {
            return;
        }
        for (std::uint32_t e = 0; e < kPairEntries; ++e) {
            if (Empty(e)) {
                continue;
            }
            for (std::uint32_t order = 0; order < 2; ++order) {
                const Axes& p1 = labelShown[kPaletteWords + 2 * e + order];
                const Axes& p2 = labelShown[kPaletteWords + 2 * e + 1 - order];
                float base[2] = {};
                for (int c = 0; c < kAxes; ++c) {
                    patternFirst[c][patterns] = p1.v[c];
                    patternSecond[c][patterns] = p2.v[c];
                    base[c < kBlurAxes ? 0 : 1] += curvature[c] * (p1.v[c] * p1.v[c] + p2.v[c] * p2.v[c]) +
                                                   2 * neighbourTap[c] * p1.v[c] * p2.v[c];
                }
                patternBase[patterns] = base[0];
                patternLabBase[patterns] = base[1];
                float flat[2] = {};
                for (int c = 0; c < kBlurAxes; ++c) {
                    flat[0] += flatShare[c] * p1.v[c] * p1.v[c];
                    flat[1] += flatShare[c] * p2.v[c] * p2.v[c];
                }
                patternFlatFirst[patterns] = flat[0];
                patternFlatSecond[patterns] = flat[1];
                patternValues[patterns][0] = entryValues[e][order];
                patternValues[patterns][1] = entryValues[e][1 - order];
                ++patterns;
            }
        }
    }

    // Each pixel's error, and `seen`, its blur axes' error convolved with
    // G'G.
    void Recompute() {
        for (int i = 0; i < kN; ++i) {
            error[static_cast<std::size_t>(i)] = fixed[static_cast<std::size_t>(i)]
                                                     ? Axes{}
                                                     : Minus(target[static_cast<std::size_t>(i)], labelShown[label[i]]);
        }
        std::vector<BlurAxes> rows(kN);
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                BlurAxes acc;
                for (int dx = std::max(-reach, -x); dx <= std::min(reach, kW - 1 - x); ++dx) {
                    const float t = taps[static_cast<std::size_t>(std::abs(dx))];
                    const Axes& e = error[static_cast<std::size_t>(y * kW + x + dx)];
                    for (int c = 0; c < kBlurAxes; ++c) {
                        acc.v[c] += t * e.v[c];
                    }
                }
                rows[static_cast<std::size_t>(y * kW + x)] = acc;
            }
        }
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                BlurAxes acc;
                for (int dy = std::max(-reach, -y); dy <= std::min(reach, kH - 1 - y); ++dy) {
                    const float t = taps[static_cast<std::size_t>(std::abs(dy))];
                    const BlurAxes& e = rows[static_cast<std::size_t>((y + dy) * kW + x)];
                    for (int c = 0; c < kBlurAxes; ++c) {
                        acc.v[c] += t * e.v[c];
                    }
                }
                seen[static_cast<std::size_t>(y * kW + x)] = acc;
            }
        }
    }

    // The shown colour of pixel (x0, y0) moves by d: its error falls by d.
    void Lower(int x0, int y0, const Axes& d) {
        Axes& e = error[static_cast<std::size_t>(y0 * kW + x0)];
        for (int c = 0; c < kAxes; ++c) {
            e.v[c] -= d.v[c];
        }
        const int yLow = std::max(0, y0 - reach);
        const int yHigh = std::min(kH - 1, y0 + reach);
        const int xLow = std::max(0, x0 - reach);
        const int xHigh = std::min(kW - 1, x0 + reach);
        for (int y = yLow; y <= yHigh; ++y) {
            const float ty = taps[static_cast<std::size_t>(std::abs(y - y0))];
            BlurAxes* row = &seen[static_cast<std::size_t>(y * kW)];
            for (int x = xLow; x <= xHigh; ++x) {
                const float t = ty * taps[static_cast<std::size_t>(std::abs(x - x0))];
                row[x].v[0] -= t * d.v[0];
                row[x].v[1] -= t * d.v[1];
                row[x].v[2] -= t * d.v[2];
            }
        }
    }

    // The weight of pixel i's own error on axis c: the model's, and on the
    // luma axis the flat picture's extra.
    float OwnAt(int i, int c) const { return own[c] + flatShare[c] * flatWeights[static_cast<std::size_t>(i)]; }

    // Half the error's gradient at pixel i, against its shown colour: the
    // own weights times the error, plus the blur's weight times `seen`.
    Axes Pull(int i) const {
        const Axes& e = error[static_cast<std::size_t>(i)];
        const BlurAxes& s = seen[static_cast<std::size_t>(i)];
        Axes u;
        for (int c = 0; c < kAxes; ++c) {
            u.v[c] = own[c] * e.v[c] + (c < kBlurAxes ? model.blurWeight * s.v[c] : 0.0f);
        }
        for (int c = 0; c < kBlurAxes; ++c) {
            u.v[c] += flatShare[c] * flatWeights[static_cast<std::size_t>(i)] * e.v[c];
        }
        return u;
    }

    // The pairs of isolated neighbours that start in columns [from, to] of
    // row v, as keys; returns how many.
    static int IsolatedPairs(const std::uint8_t* v, int from, int to, std::uint32_t* keys) {
        int n = 0;
        for (int x = std::max(0, from); x <= std::min(kW - 2, to); ++x) {
            if (Isolated(v, x) && Isolated(v, x + 1)) {
                keys[n++] = PairKey(v[x], v[x + 1]);
            }
        }
        return n;
    }

    // Tries `values` for columns [x, x + length) of row y (length 1 or 2);
    // makes the change when the error falls by the margin and the pair table
    // keeps its entries.
    bool TryChange(int y, int x, int length, const std::uint8_t* values) {
        std::uint8_t* v = value + y * kW;
        // The pairs whose count the change can touch start within two
        // columns of it.
        std::uint32_t keys[16];
        int delta[16];
        int changedKeys = 0;
        auto tally = [&](int by) {
            std::uint32_t found[8];
            const int n = IsolatedPairs(v, x - 2, x + length, found);
            for (int f = 0; f < n; ++f) {
                int k = 0;
                while (k < changedKeys && keys[k] != found[f]) {
                    ++k;
                }
                if (k == changedKeys) {
                    keys[changedKeys] = found[f];
                    delta[changedKeys++] = 0;
                }
                delta[k] += by;
            }
        };
        tally(-1);
        std::uint8_t old[2];
        for (int k = 0; k < length; ++k) {
            old[k] = v[x + k];
            v[x + k] = values[k];
        }
        tally(1);
        auto undo = [&] {
            for (int k = 0; k < length; ++k) {
                v[x + k] = old[k];
            }
            return false;
        };
        // The table as the pair coding will choose it must hold the same
        // pairs as the one the codes are weighed with. While other pairs
        // occur, an entry may not fall to an outsider's count nor an
        // outsider rise to an entry's (a tie may go either way); while every
        // pair that occurs is an entry, a pair that begins to occur enters
        // (showing its values' palette words) if the table has room, and one
        // that ceases to occur leaves.
        std::uint8_t entering[16];
        int entrants = 0;
        if (settings.pairWords) {
            for (int k = 0; k < changedKeys; ++k) {
                if (delta[k] == 0) {
                    continue;
                }
                const std::uint32_t was = pairCount[keys[k]];
                const std::uint32_t c = was + static_cast<std::uint32_t>(delta[k]);
                const bool member = entryOf[keys[k] / kCodeValues][keys[k] % kCodeValues] >= 0;
                if (member && delta[k] < 0) {
                    if (!(c > mostOther || (c == 0 && mostOther == 0))) {
                        return undo();
                    }
                } else if (!member && delta[k] > 0) {
                    if (was == 0 && mostOther == 0) {
                        entering[entrants++] = static_cast<std::uint8_t>(k);
                    } else if (!(c < leastMember)) {
                        return undo();
                    }
                }
            }
            // An entry that leaves frees its place only once the change is
            // made.
            if (entries + entrants > kPairEntries) {
                return undo();
            }
            for (int k = 0; k < entrants; ++k) {
                Enter(keys[entering[k]]);
            }
        }
        auto reject = [&] {
            for (int k = 0; k < entrants; ++k) {
                Leave(keys[entering[k]]);
            }
            return undo();
        };
        // The codes from the one that holds column x - 2 on: the first whose
        // kind can depend on the changed columns.
        Segment& segment = scratch;
        segment.start = head[y * kW + std::max(0, x - 2)];
        Parse(y, x + length, segment);
        ShownChange changes[kW];
        int changed = 0;
        for (int c = segment.start; c < segment.end; ++c) {
            const int i = y * kW + c;
            const std::uint8_t now = SegmentLabel(y, segment, c);
            if (now == label[i]) {
                continue;
            }
            // A fixed pixel keeps its shown word; no other shows white.
            if (fixed[static_cast<std::size_t>(i)] ? labelWord[now] != labelWord[label[i]]
                                                    : labelWord[now] == kWhiteWord) {
                return reject();
            }
            changes[changed].column = c;
            changes[changed].label = now;
            changes[changed].d = Minus(labelShown[now], labelShown[label[i]]);
            ++changed;
        }
        // Changing shown colours by d_j changes the error by the sum of
        // d_j'(A_j + H0 B)d_j - 2 d_j.pull_j, and 2 d_j' H(j, l) B d_l for
        // every two of them.
        float fall = 0;
        for (int j = 0; j < changed; ++j) {
            const int i = y * kW + changes[j].column;
            const Axes& d = changes[j].d;
            const Axes pull = Pull(i);
            for (int c = 0; c < kAxes; ++c) {
                fall += (curvature[c] + flatShare[c] * flatWeights[static_cast<std::size_t>(i)]) * d.v[c] * d.v[c] -
                        2 * d.v[c] * pull.v[c];
            }
            for (int l = j + 1; l < changed; ++l) {
                const int dx = changes[l].column - changes[j].column;
                if (dx > reach) {
                    break;
                }
                const Axes& d2 = changes[l].d;
                fall += 2 * model.blurWeight * taps[0] * taps[static_cast<std::size_t>(dx)] *
                        (d.v[0] * d2.v[0] + d.v[1] * d2.v[1] + d.v[2] * d2.v[2]);
            }
        }
        if (!(fall < -kMargin)) {
            return reject();
        }
        Commit(y, segment);
        for (int j = 0; j < changed; ++j) {
            Lower(changes[j].column, y, changes[j].d);
        }
        for (int k = 0; k < changedKeys; ++k) {
            if (delta[k] == 0) {
                continue;
            }
            const std::uint32_t was = pairCount[keys[k]];
            const std::uint32_t c = was + static_cast<std::uint32_t>(delta[k]);
            pairCount[keys[k]] = static_cast<std::uint16_t>(c);
            if (entryOf[keys[k] / kCodeValues][keys[k] % kCodeValues] >= 0) {
                if (c == 0) {
                    Leave(keys[k]);
                } else if (delta[k] < 0) {
                    leastMember = std::min(leastMember, c);
                } else if (was == leastMember) {
                    leastMember = LeastMember();
                }
            } else if (delta[k] > 0) {
                // An outsider that fell is still counted at its most: the
                // checks above only grow stricter.
                mostOther = std::max(mostOther, c);
            }
        }
        if (entrants > 0) {
            leastMember = LeastMember();
        }
        return true;
    }

    // Pair `key` enters the table in a free entry, showing its values'
    // palette words; and leaves it.
    void Enter(std::uint32_t key) {
        std::uint32_t e = 0;
        while (!Empty(e)) {
            ++e;
        }
        const auto a = static_cast<std::uint8_t>(key / kCodeValues);
        const auto b = static_cast<std::uint8_t>(key % kCodeValues);
        entryValues[e][0] = a;
        entryValues[e][1] = b;
        entryOf[a][b] = entryOf[b][a] = static_cast<std::int8_t>(e);
        SetLabelWord(kPaletteWords + 2 * e, labelWord[a]);
        SetLabelWord(kPaletteWords + 2 * e + 1, labelWord[b]);
        ++entries;
    }

    void Leave(std::uint32_t key) {
        const auto a = key / kCodeValues;
        const auto b = key % kCodeValues;
        const auto e = static_cast<std::uint32_t>(entryOf[a][b]);
        entryOf[a][b] = entryOf[b][a] = -1;
        entryValues[e][0] = entryValues[e][1] = 0;
        --entries;
    }

    bool Sweep() {
        bool changed = false;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const int i = y * kW + x;
                if (fixed[static_cast<std::size_t>(i)]) {
                    continue;
                }
                changed |= TryNearestWord(y, x);
                if (patterns > 0 && x + 1 < kW && !fixed[static_cast<std::size_t>(i + 1)]) {
                    changed |= TryPattern(y, x);
                }
            }
        }
        return changed;
    }

    // The pixel to the palette word nearest the point where the error, as
    // far as it depends on this pixel alone, is least: the change of the
    // error by a change d of its colour is d'Md - 2 d.pull, M = A + H0 B.
    bool TryNearestWord(int y, int x) {
        const int i = y * kW + x;
        const Axes& shownNow = labelShown[label[i]];
        const Axes pull = Pull(i);
        float q[kAxes];
        float weight[kAxes];
        float stay = 0;
        for (int c = 0; c < kAxes; ++c) {
            weight[c] = curvature[c] + flatShare[c] * flatWeights[static_cast<std::size_t>(i)];
            // An axis that no error counts has no pull.
            q[c] = weight[c] > 0 ? shownNow.v[c] + pull.v[c] / weight[c] : 0.0f;
            stay += weight[c] > 0 ? pull.v[c] * pull.v[c] / weight[c] : 0.0f;
        }
        float distance;
        const std::uint32_t best = NearestWord(q, weight, value[i], distance);
        if (best == value[i] || !(distance < stay * 0.9999f)) {
            return false;
        }
        const std::uint8_t values[1] = {static_cast<std::uint8_t>(best)};
        return TryChange(y, x, 1, values);
    }

    // Columns x and x + 1 to the pair reference whose two colours lower the
    // error most, as far as it depends on these two pixels alone: for the
    // shown colours P1, P2, sum over axes of M(P1^2 + P2^2) + 2 B H1 P1 P2
    // - 2 (P1 r1 + P2 r2).
    bool TryPattern(int y, int x) {
        const int i = y * kW + x;
        const Axes& s1 = labelShown[label[i]];
        const Axes& s2 = labelShown[label[i + 1]];
        const Axes u1 = Pull(i);
        const Axes u2 = Pull(i + 1);
        const float flat1 = flatWeights[static_cast<std::size_t>(i)];
        const float flat2 = flatWeights[static_cast<std::size_t>(i + 1)];
        float r1[kAxes];
        float r2[kAxes];
        float stay = 0;
        for (int c = 0; c < kAxes; ++c) {
            const float m1 = curvature[c] + flatShare[c] * flat1;
            const float m2 = curvature[c] + flatShare[c] * flat2;
            r1[c] = m1 * s1.v[c] + neighbourTap[c] * s2.v[c] + u1.v[c];
            r2[c] = m2 * s2.v[c] + neighbourTap[c] * s1.v[c] + u2.v[c];
            stay += m1 * s1.v[c] * s1.v[c] + m2 * s2.v[c] * s2.v[c] + 2 * neighbourTap[c] * s1.v[c] * s2.v[c] -
                    2 * (s1.v[c] * r1[c] + s2.v[c] * r2[c]);
        }
        // The score of each reference on the blur axes first; the CIELAB
        // axes can add no less than their least over any colours, so that
        // most often no reference can beat the pixels as they are, which a
        // count (that vectorises) finds before anything else is reckoned.
        float score[kSides];
        for (std::uint32_t p = 0; p < patterns; ++p) {
            score[p] = patternBase[p] + flat1 * patternFlatFirst[p] + flat2 * patternFlatSecond[p];
        }
        AddPatternAxes(0, kBlurAxes, r1, r2, score);
        float labLeast = 0;
        for (int c = kBlurAxes; c < kAxes; ++c) {
            labLeast -= curvature[c] > 0 ? (r1[c] * r1[c] + r2[c] * r2[c]) / curvature[c] : 0.0f;
        }
        float best = stay - kMargin;
        std::uint32_t better = 0;
        for (std::uint32_t p = 0; p < patterns; ++p) {
            better += score[p] + labLeast < best;
        }
        if (better == 0) {
            return false;
        }
        if (model.perceptual) {
            for (std::uint32_t p = 0; p < patterns; ++p) {
                score[p] += patternLabBase[p];
            }
            AddPatternAxes(kBlurAxes, kAxes, r1, r2, score);
        }
        // A pair reference needs both pixels to differ from their other
        // neighbours, and the pixel before not to open a pair with the
        // first.
        const std::uint8_t* v = value + y * kW;
        const int left = x > 0 ? v[x - 1] : -1;
        const int after = x + 2 < kW ? v[x + 2] : -1;
        const bool leftOpens = x > 0 && head[i - 1] == x - 1;
        std::uint32_t chosen = patterns;
        for (std::uint32_t p = 0; p < patterns; ++p) {
            if (score[p] < best) {
                const std::uint8_t a = patternValues[p][0];
                if (a == left || patternValues[p][1] == after || (leftOpens && entryOf[left][a] >= 0)) {
                    continue;
                }
                best = score[p];
                chosen = p;
            }
        }
        if (chosen == patterns ||
            (role[i] == kPairFirst && value[i] == patternValues[chosen][0] && value[i + 1] == patternValues[chosen][1])) {
            return false;
        }
        return TryChange(y, x, 2, patternValues[chosen]);
    }

    void AddPatternAxes(int from, int to, const float* r1, const float* r2, float* score) const {
        for (int c = from; c < to; ++c) {
            const float twiceFirst = 2 * r1[c];
            const float twiceSecond = 2 * r2[c];
            const float* first = patternFirst[c];
            const float* second = patternSecond[c];
            for (std::uint32_t p = 0; p < patterns; ++p) {
                score[p] -= first[p] * twiceFirst + second[p] * twiceSecond;
            }
        }
    }

    // Moves each word, in turn, to the Rgb555 word that lowers the error
    // most for the pixels showing it: moving it by d changes the error by
    // the sum over axes of d^2 (sum of A over its pixels + Q B) - 2 d V, with
    // V the sum of their pulls and Q the sum of G'G over every two of them.
    // The levels around the optimum of the weighted RGB axes are tried
    // (around that of the CIELAB axes too changed no figure).
    bool Refit(bool palette) {
        const int near = std::min(reach, kPairReach);
        const int side = 2 * near + 1;
        float nearTaps[(2 * kPairReach + 1) * (2 * kPairReach + 1)] = {};
        double nearMass = 0;
        double allMass = 0;
        for (int d = -reach; d <= reach; ++d) {
            allMass += taps[static_cast<std::size_t>(std::abs(d))];
            nearMass += std::abs(d) <= near ? taps[static_cast<std::size_t>(std::abs(d))] : 0.0f;
        }
        // Q is summed over the nearest pairs only, and the rest of G'G's
        // mass counted in full for every pixel: an upper bound, so that the
        // change reckoned is never below the true one and a move accepted
        // never raises the error.
        const double farMass = allMass * allMass - nearMass * nearMass;
        for (int dy = -near; dy <= near; ++dy) {
            for (int dx = -near; dx <= near; ++dx) {
                nearTaps[(dy + near) * side + dx + near] =
                    taps[static_cast<std::size_t>(std::abs(dy))] * taps[static_cast<std::size_t>(std::abs(dx))];
            }
        }
        // Each pixel's label, kFixedLabel for the fixed; the pixels of each
        // label in order; the labels that a fixed pixel shows, which keep
        // their words.
        std::uint8_t grouped[kN];
        std::uint32_t members[kLabels + 1] = {};
        bool pinned[kLabels] = {};
        for (int i = 0; i < kN; ++i) {
            const bool isFixed = fixed[static_cast<std::size_t>(i)] != 0;
            grouped[i] = isFixed ? kFixedLabel : label[i];
            ++members[grouped[i]];
            pinned[label[i]] = pinned[label[i]] || isFixed;
        }
        std::uint32_t first[kLabels + 2] = {};
        for (std::uint32_t k = 0; k <= kLabels; ++k) {
            first[k + 1] = first[k] + members[k];
        }
        std::vector<std::uint16_t> byLabel(kN);
        {
            std::uint32_t at[kLabels + 1];
            std::copy(first, first + kLabels + 1, at);
            for (int i = 0; i < kN; ++i) {
                byLabel[at[grouped[i]]++] = static_cast<std::uint16_t>(i);
            }
        }
        // Each pixel with itself, then every two of one label within reach,
        // once for each offset of the upper half, counted twice.
        double pairSum[kLabels] = {};
        for (std::uint32_t k = 0; k < kLabels; ++k) {
            pairSum[k] = double{nearTaps[near * side + near]} * members[k];
        }
        for (int dy = 0; dy <= near; ++dy) {
            for (int dx = dy == 0 ? 1 : -near; dx <= near; ++dx) {
                const double twice = 2.0 * nearTaps[(dy + near) * side + dx + near];
                float counted[kLabels + 1] = {};
                for (int y = 0; y + dy < kH; ++y) {
                    const std::uint8_t* row = &grouped[y * kW];
                    const std::uint8_t* other = &grouped[(y + dy) * kW + dx];
                    for (int x = std::max(0, -dx); x < std::min(kW, kW - dx); ++x) {
                        counted[row[x]] += row[x] == other[x] ? 1.0f : 0.0f;
                    }
                }
                for (std::uint32_t k = 0; k < kLabels; ++k) {
                    pairSum[k] += twice * counted[k];
                }
            }
        }
        bool changed = false;
        bool paletteMoved = false;
        for (std::uint32_t k = 0; k < kLabels; ++k) {
            const bool isPalette = k < kPaletteWords;
            if (members[k] == 0 || pinned[k] || (isPalette && (k >= count || !palette))) {
                continue;
            }
            double sum[kAxes] = {};
            double flat = 0;
            for (std::uint32_t m = first[k]; m < first[k + 1]; ++m) {
                flat += flatWeights[byLabel[m]];
                const Axes pull = Pull(byLabel[m]);
                for (int c = 0; c < kAxes; ++c) {
                    sum[c] += pull.v[c];
                }
            }
            double wordCurvature[kAxes];
            Axes optimum;
            for (int c = 0; c < kAxes; ++c) {
                wordCurvature[c] = own[c] * members[k] + flatShare[c] * flat +
                                   (c < kBlurAxes ? model.blurWeight * (pairSum[k] + farMass * members[k]) : 0.0);
                optimum.v[c] = wordCurvature[c] > 0
                                   ? static_cast<float>(labelShown[k].v[c] + sum[c] / wordCurvature[c])
                                   : labelShown[k].v[c];
            }
            const ColorF centre = model.FromAxes(optimum);
            const int level[3] = {static_cast<int>(NearestLevel(centre.r)), static_cast<int>(NearestLevel(centre.g)),
                                  static_cast<int>(NearestLevel(centre.b))};
            std::uint16_t word = labelWord[k];
            double change = 0;
            Axes d;
            // The least that the CIELAB axes can add, whatever the word: a
            // candidate whose RGB axes alone cannot beat the best so far is
            // not converted to CIELAB at all.
            double labLeast = 0;
            for (int c = kBlurAxes; c < kAxes; ++c) {
                labLeast -= wordCurvature[c] > 0 ? sum[c] * sum[c] / wordCurvature[c] : 0.0;
            }
            for (int step = 0; step < 27; ++step) {
                const int r = level[0] + step % 3 - 1;
                const int g = level[1] + step / 3 % 3 - 1;
                const int b = level[2] + step / 9 - 1;
                if (r < 0 || r > 31 || g < 0 || g > 31 || b < 0 || b > 31) {
                    continue;
                }
                const std::uint16_t candidate = Rgb555FromLevels(
                    static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(g), static_cast<std::uint32_t>(b));
                // Palette words stay distinct; pair words may repeat any.
                if (candidate == kWhiteWord ||
                    (isPalette && std::find(labelWord, labelWord + count, candidate) != labelWord + count)) {
                    continue;
                }
                const ColorF shown = ShownColor(candidate);
                Axes u = model.RgbAxes(shown);
                double candidateChange = 0;
                Axes candidateD;
                for (int c = 0; c < kBlurAxes; ++c) {
                    candidateD.v[c] = u.v[c] - labelShown[k].v[c];
                    candidateChange +=
                        wordCurvature[c] * candidateD.v[c] * candidateD.v[c] - 2 * candidateD.v[c] * sum[c];
                }
                if (model.perceptual) {
                    if (!(candidateChange + labLeast < change)) {
                        continue;
                    }
                    model.AddLab(shown, u);
                }
                for (int c = kBlurAxes; c < kAxes; ++c) {
                    candidateD.v[c] = u.v[c] - labelShown[k].v[c];
                    candidateChange +=
                        wordCurvature[c] * candidateD.v[c] * candidateD.v[c] - 2 * candidateD.v[c] * sum[c];
                }
                if (candidateChange < change) {
                    change = candidateChange;
                    word = candidate;
                    d = candidateD;
                }
            }
            if (word == labelWord[k]) {
                continue;
            }
            SetLabelWord(k, word);
            for (std::uint32_t m = first[k]; m < first[k + 1]; ++m) {
                const int i = byLabel[m];
                Lower(i % kW, i / kW, d);
            }
            changed = true;
            paletteMoved = paletteMoved || isPalette;
        }
        if (paletteMoved) {
            SetPaletteSearch();
        }
        return changed;
    }

    void Write() const {
        for (int i = 0; i < kN; ++i) {
            picture.indices[i] = value[i];
        }
        for (std::uint32_t k = 0; k < count; ++k) {
            picture.paletteWords[k] = labelWord[k];
        }
        SetPaletteWordsAsPairWords(picture, pairWords);
        for (std::uint32_t e = 0; e < kPairEntries; ++e) {
            if (!Empty(e)) {
                pairWords.shown[entryValues[e][0]][entryValues[e][1]] = labelWord[kPaletteWords + 2 * e];
                pairWords.shown[entryValues[e][1]][entryValues[e][0]] = labelWord[kPaletteWords + 2 * e + 1];
            }
        }
    }

    const std::vector<std::uint8_t>& fixed;
    std::uint32_t count;
    const ShownSearchSettings& settings;
    IndexedPicture& picture;
    PairEntryWords& pairWords;
    ErrorModel model;
    const std::vector<float>& taps;
    int reach;
    float own[kAxes] = {};
    float curvature[kAxes] = {};
    float neighbourTap[kAxes] = {};
    // Each pixel's colour, its error and the error convolved with G'G, in
    // the model's axes; each pixel's extra luma weight.
    std::vector<Axes> target;
    std::vector<Axes> error;
    std::vector<BlurAxes> seen;
    std::vector<float> flatWeights;
    const float* flatShare = model.flatShare;
    // Each pixel's index, role in its code, its code's first column and the
    // label it shows.
    std::uint8_t value[kN] = {};
    std::uint8_t role[kN] = {};
    std::uint8_t head[kN] = {};
    std::uint8_t label[kN] = {};
    // The pair table: the entry of each two values (-1 for none), each
    // entry's values, and how many entries there are.
    std::int8_t entryOf[kCodeValues][kCodeValues] = {};
    std::uint8_t entryValues[kPairEntries][2] = {};
    std::uint32_t entries = 0;
    // How often each pair of values stands as isolated neighbours, and the
    // least count among entries and (at most) the greatest among the rest.
    std::uint16_t pairCount[kCodeValues * kCodeValues] = {};
    std::uint32_t leastMember = 0;
    std::uint32_t mostOther = 0;
    std::uint16_t labelWord[kLabels] = {};
    Axes labelShown[kLabels];
    float searchPalette[kAxes][kPaletteWords] = {};
    std::uint32_t patterns = 0;
    float patternFirst[kAxes][kSides] = {};
    float patternSecond[kAxes][kSides] = {};
    // The part of each reference's score that is its own, on the blur axes
    // and on the CIELAB axes.
    float patternBase[kSides] = {};
    float patternLabBase[kSides] = {};
    // Each reference's two colours' squares weighed by the flat areas'
    // shares, for the weight that differs from pixel to pixel.
    float patternFlatFirst[kSides] = {};
    float patternFlatSecond[kSides] = {};
    std::uint8_t patternValues[kSides][2] = {};
    Segment scratch;
};

}  // namespace

double ShownPictureError(const std::vector<ColorF>& pixels, const std::vector<std::uint8_t>& fixed,
                         const IndexedPicture& picture, const PairEntryWords& pairWords,
                         const ShownSearchSettings& settings) {
    std::uint8_t file[kLargestFileSize];
    const std::size_t size = WriteIndexedPictureWithPairWords(picture, pairWords, file, sizeof file);
    std::uint16_t shown[kPixels];
    DecodeSummary summary;
    DecodeFaultText fault;
    if (size == 0 || !DecodePictureWords(file, size, kWidth, kHeight, shown, summary, fault)) {
        return INFINITY;
    }
    const ErrorModel model(settings);
    const std::vector<float> flatWeights = model.FlatWeights(pixels, settings.flatWeight);
    std::vector<Axes> error(kN);
    double total = 0;
    for (int i = 0; i < kN; ++i) {
        if (fixed[static_cast<std::size_t>(i)]) {
            continue;
        }
        error[static_cast<std::size_t>(i)] =
            Minus(model.ToAxes(pixels[static_cast<std::size_t>(i)]), model.ToAxes(ShownColor(shown[i])));
        for (int c = 0; c < kAxes; ++c) {
            const double e = error[static_cast<std::size_t>(i)].v[c];
            total += (model.own[c] + model.flatShare[c] * flatWeights[static_cast<std::size_t>(i)]) * e * e;
        }
    }
    // e' (G'G) e over every two pixels within the taps' reach.
    const int reach = model.reach;
    for (int i = 0; i < kN; ++i) {
        for (int dy = -reach; dy <= reach; ++dy) {
            for (int dx = -reach; dx <= reach; ++dx) {
                const int x = i % kW + dx;
                const int y = i / kW + dy;
                if (x < 0 || x >= kW || y < 0 || y >= kH) {
                    continue;
                }
                const double h = double{model.taps[static_cast<std::size_t>(std::abs(dx))]} *
                                 model.taps[static_cast<std::size_t>(std::abs(dy))];
                for (int c = 0; c < kBlurAxes; ++c) {
                    total += model.blurWeight * h * error[static_cast<std::size_t>(i)].v[c] *
                             error[static_cast<std::size_t>(y * kW + x)].v[c];
                }
            }
        }
    }
    return total;
}

void RefineShownPicture(const std::vector<ColorF>& pixels, const std::vector<std::uint8_t>& fixed,
                        std::uint32_t count, const ShownSearchSettings& settings, IndexedPicture& picture,
                        PairEntryWords& pairWords) {
    if (settings.passes == 0) {
        return;
    }
    const auto search = std::make_unique<PictureSearch>(pixels, fixed, count, settings, picture, pairWords);
    search->Run();
}

}  // namespace pcp
