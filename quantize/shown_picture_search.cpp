#include "quantize/shown_picture_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

#include "paircode/picture_decoder.h"
#include "quantize/blur_taps.h"
#include "quantize/cielab.h"

namespace pcp {

namespace {

using namespace picture_format;

constexpr int kW = static_cast<int>(kWidth);
constexpr int kH = static_cast<int>(kHeight);
constexpr int kN = static_cast<int>(kPixels);
// Labels say which word a pixel shows: the layout's cells, a palette slot
// or a word of a pair-table entry (PairCell).
constexpr std::uint32_t kSides = 2 * kPairEntries;
constexpr std::uint32_t kLabels = kCellValues;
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

// How a pixel stands in the layout: alone (its palette word), or opening or
// closing a pair reference.
enum Part : std::uint8_t { kAlone, kOpens, kCloses };

// A change of a pixel's shown word: where, to what, and by how much.
struct ShownChange {
    int column;
    std::uint8_t label;
    std::uint8_t part;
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
                  const ShownSearchSettings& settings, LaidOutPicture& picture)
        : fixed(fixed), count(std::min<std::uint32_t>(count, kPaletteWords)), settings(settings), picture(picture),
          model(settings), taps(model.taps), reach(model.reach), target(kN), error(kN), seen(kN),
          flatWeights(model.FlatWeights(pixels, settings.flatWeight)) {
        source = &pixels;
        for (int c = 0; c < kAxes; ++c) {
            own[c] = model.own[c];
            const float blur = c < kBlurAxes ? model.blurWeight : 0.0f;
            curvature[c] = own[c] + taps[0] * taps[0] * blur;
            neighbourTap[c] = blur * taps[0] * taps[1];
        }
        for (int i = 0; i < kN; ++i) {
            target[static_cast<std::size_t>(i)] = model.ToAxes(pixels[static_cast<std::size_t>(i)]);
            for (int c = 0; c < kBlurAxes; ++c) {
                targetAxis[c][i] = target[static_cast<std::size_t>(i)].v[c];
            }
            label[i] = picture.cells[i];
        }
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const int i = y * kW + x;
                if (IsPairCell(label[i])) {
                    part[i] = kOpens;
                    part[i + 1] = kCloses;
                    ++x;
                } else {
                    part[i] = kAlone;
                }
            }
        }
        for (std::uint32_t k = 0; k < kPaletteWords; ++k) {
            SetLabelWord(k, picture.paletteWords[k]);
        }
        for (std::uint32_t e = 0; e < kPairEntries; ++e) {
            SetLabelWord(PairCell(e, 0), picture.pairWords[e][0]);
            SetLabelWord(PairCell(e, 1), picture.pairWords[e][1]);
        }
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
            if (settings.swaps > 0) {
                Recompute();
                SetPatterns();
                moved = Swaps(settings.swaps) || moved;
                moved = (settings.refitWords && Refit(true)) || moved;
            }
            // Every pixel gets a last look at the words as they stand, unless
            // the last sweep was such a look.
            if (moved || sweeps > 1) {
                Recompute();
                SetPatterns();
                Sweep(true);
            }
        }
        Write();
    }

private:
    void SetLabelWord(std::uint32_t label, std::uint16_t word) {
        labelWord[label] = word;
        labelShown[label] = model.ToAxes(ShownColor(word));
    }

    void SetPaletteSearch() {
        for (std::uint32_t k = 0; k < kPaletteWords; ++k) {
            for (int c = 0; c < kAxes; ++c) {
                searchPalette[c][k] = k < count ? labelShown[k].v[c] : 0.0f;
            }
        }
    }

    // The palette word nearest q in the metric with these weights per axis
    // (of equal distances the lower index), and its distance. When `current`
    // is a palette word and no other is nearer, as is most often so, it is
    // found without CIELAB's distances.
    std::uint32_t NearestWord(const float* q, const float* weight, std::uint32_t current, float& distance) const {
        float d[kPaletteWords] = {};
        AddDistances(0, kBlurAxes, q, weight, d);
        if (current < kPaletteWords && current < count) {
            // The blur axes' distances first: when none of them, CIELAB's
            // adding nothing, falls below the current word's whole
            // distance, the current word is the nearest; a count of them
            // vectorises where the search for the nearest does not.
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

    // Each reference as two pixels' colours, entry e's words in either
    // order (pattern 2 e + w opens with word w), with the part of the change
    // in error that depends on them alone. An entry that shows white serves
    // no pixel that the search may change.
    void SetPatterns() {
        patterns = 0;
        std::fill(std::begin(patternOf), std::end(patternOf), -1);
        if (!settings.pairMoves) {
            return;
        }
        // An entry that no pixel shows holds the first palette word twice,
        // and so cannot bring in a colour of its own: only a swap does, its
        // gain reckoned in full.
        bool shown[kLabels] = {};
        for (int i = 0; i < kN; ++i) {
            shown[label[i]] = true;
        }
        for (std::uint32_t e = 0; e < kPairEntries; ++e) {
            if (!shown[PairCell(e, 0)] && !shown[PairCell(e, 1)]) {
                SetLabelWord(PairCell(e, 0), labelWord[0]);
                SetLabelWord(PairCell(e, 1), labelWord[0]);
            }
        }
        for (std::uint32_t e = 0; e < kPairEntries; ++e) {
            if (labelWord[PairCell(e, 0)] == kWhiteWord || labelWord[PairCell(e, 1)] == kWhiteWord) {
                continue;
            }
            patternOf[e] = static_cast<int>(patterns);
            SetEntryPatterns(e);
            patterns += 2;
        }
    }

    void SetEntryPatterns(std::uint32_t e) {
        for (std::uint32_t order = 0; order < 2; ++order) {
            const auto at = static_cast<std::uint32_t>(patternOf[e]) + order;
            const Axes& p1 = labelShown[PairCell(e, order)];
            const Axes& p2 = labelShown[PairCell(e, 1 - order)];
            float base[2] = {};
            for (int c = 0; c < kAxes; ++c) {
                patternFirst[c][at] = p1.v[c];
                patternSecond[c][at] = p2.v[c];
                base[c < kBlurAxes ? 0 : 1] += curvature[c] * (p1.v[c] * p1.v[c] + p2.v[c] * p2.v[c]) +
                                               2 * neighbourTap[c] * p1.v[c] * p2.v[c];
            }
            patternBase[at] = base[0];
            patternLabBase[at] = base[1];
            float flat[2] = {};
            for (int c = 0; c < kBlurAxes; ++c) {
                flat[0] += flatShare[c] * p1.v[c] * p1.v[c];
                flat[1] += flatShare[c] * p2.v[c] * p2.v[c];
            }
            patternFlatFirst[at] = flat[0];
            patternFlatSecond[at] = flat[1];
            patternLabels[at][0] = PairCell(e, order);
            patternLabels[at][1] = PairCell(e, 1 - order);
        }
    }

    std::uint32_t Random() {
        randomState = randomState * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(randomState >> 33);
    }

    // Random swaps of the pair table's entries, after Franti and
    // Kivijarvi's random swap clustering (2000), the least useful entries
    // first as in Fritzke's LBG-U (1997): an entry takes the colours of two
    // neighbours where the picture is served worst, its references fall back
    // to palette words, it stands wherever it then pays and its words fit
    // the pixels that show it. Kept when the error fell, undone otherwise.
    // Returns whether any was kept.
    bool Swaps(std::uint32_t trials) {
        if (patterns == 0) {
            return false;
        }
        // What each entry's references would lose, falling back to their
        // pixels' own best palette words.
        std::uint32_t order[kPairEntries];
        double utility[kPairEntries] = {};
        for (int i = 0; i < kN; ++i) {
            if (part[i] == kOpens) {
                float first;
                float second;
                OwnBestWord(i, first);
                OwnBestWord(i + 1, second);
                utility[EntryOfCell(label[i])] -= double{first} + second;
            }
        }
        for (std::uint32_t e = 0; e < kPairEntries; ++e) {
            order[e] = e;
        }
        std::stable_sort(order, order + kPairEntries,
                         [&](std::uint32_t a, std::uint32_t b) { return utility[a] < utility[b]; });
        // Where the new colours come from: a pixel drawn with a chance that
        // grows with its own error.
        std::vector<double> cumulative(kN);
        double total = 0;
        for (int i = 0; i < kN; ++i) {
            if (!fixed[static_cast<std::size_t>(i)]) {
                const Axes& e = error[static_cast<std::size_t>(i)];
                for (int c = 0; c < kAxes; ++c) {
                    total += double{OwnAt(i, c)} * e.v[c] * e.v[c];
                }
            }
            cumulative[static_cast<std::size_t>(i)] = total;
        }
        bool kept = false;
        for (std::uint32_t t = 0; t < trials; ++t) {
            const double pick = total * (Random() % (1u << 30)) / double(1u << 30);
            int at = static_cast<int>(std::upper_bound(cumulative.begin(), cumulative.end(), pick) -
                                      cumulative.begin());
            at = std::min(at, kN - 1);
            at -= at % kW == kW - 1 ? 1 : 0;
            const std::uint32_t e = order[t % kPairEntries];
            if (fixed[static_cast<std::size_t>(at)] || fixed[static_cast<std::size_t>(at + 1)] || patternOf[e] < 0) {
                continue;
            }
            const std::uint16_t first = NearestWordOf((*source)[static_cast<std::size_t>(at)]);
            const std::uint16_t second = NearestWordOf((*source)[static_cast<std::size_t>(at + 1)]);
            if (first != kWhiteWord && second != kWhiteWord) {
                kept = TrySwap(e, first, second) || kept;
            }
        }
        return kept;
    }

    static std::uint16_t NearestWordOf(const ColorF& c) {
        return Rgb555FromLevels(NearestLevel(c.r), NearestLevel(c.g), NearestLevel(c.b));
    }

    // Entry e takes these words (its references falling back to palette
    // words first), stands wherever it then lowers the error and fits the
    // pixels that show it; undone unless the error fell as a whole.
    bool TrySwap(std::uint32_t e, std::uint16_t first, std::uint16_t second) {
        int released[kN];
        int releasedCount = 0;
        for (int i = 0; i < kN; ++i) {
            if (label[i] == PairCell(e, 0) || label[i] == PairCell(e, 1)) {
                // A word that a fixed pixel shows never moves.
                if (fixed[static_cast<std::size_t>(i)]) {
                    return false;
                }
                if (part[i] == kOpens) {
                    released[releasedCount++] = i;
                }
            }
        }
        undo.clear();
        logging = true;
        accumulated = 0;
        const std::uint16_t was[2] = {labelWord[PairCell(e, 0)], labelWord[PairCell(e, 1)]};
        for (int r = 0; r < releasedCount; ++r) {
            const int i = released[r];
            float gain;
            ShownChange changes[2] = {
                ShownChange{i % kW, static_cast<std::uint8_t>(OwnBestWord(i, gain)), kAlone, {}},
                ShownChange{i % kW + 1, static_cast<std::uint8_t>(OwnBestWord(i + 1, gain)), kAlone, {}}};
            TryChange(i / kW, changes, 2, true);
        }
        SetLabelWord(PairCell(e, 0), first);
        SetLabelWord(PairCell(e, 1), second);
        SetEntryPatterns(e);
        PlaceEntry(e);
        // The pixels it left may take another entry.
        for (int r = 0; r < releasedCount; ++r) {
            TryPattern(released[r] / kW, released[r] % kW);
        }
        // Its pixels now are all among those changed since it was let go.
        RefitLabel(PairCell(e, 0));
        RefitLabel(PairCell(e, 1));
        SetEntryPatterns(e);
        PlaceEntry(e);
        logging = false;
        if (accumulated < -kMargin) {
            return true;
        }
        Rewind();
        SetLabelWord(PairCell(e, 0), was[0]);
        SetLabelWord(PairCell(e, 1), was[1]);
        SetEntryPatterns(e);
        return false;
    }

    // Entry e's references wherever they lower the error; weighed exactly
    // only where its words, in either order, stand nearer the two pixels'
    // own colours than what they show (in the weighted RGB axes).
    void PlaceEntry(std::uint32_t e) {
        const auto from = static_cast<std::uint32_t>(patternOf[e]);
        const Axes& a = labelShown[PairCell(e, 0)];
        const Axes& b = labelShown[PairCell(e, 1)];
        float toA[kW];
        float toB[kW];
        std::uint8_t may[kW];
        for (int y = 0; y < kH; ++y) {
            const int row = y * kW;
            for (int x = 0; x < kW; ++x) {
                toA[x] = 0;
                toB[x] = 0;
            }
            for (int c = 0; c < kBlurAxes; ++c) {
                const float* t = &targetAxis[c][row];
                for (int x = 0; x < kW; ++x) {
                    toA[x] += (a.v[c] - t[x]) * (a.v[c] - t[x]);
                    toB[x] += (b.v[c] - t[x]) * (b.v[c] - t[x]);
                }
            }
            // All at once, as this vectorises; a change made alters only
            // the pixels that it tries.
            const float* now = &ownSquare[row];
            for (int x = 0; x + 1 < kW; ++x) {
                may[x] = std::min(toA[x] + toB[x + 1], toB[x] + toA[x + 1]) < now[x] + now[x + 1];
            }
            for (int x = 0; x + 1 < kW; ++x) {
                const int i = row + x;
                if (may[x] && !fixed[static_cast<std::size_t>(i)] && !fixed[static_cast<std::size_t>(i + 1)]) {
                    TryPattern(y, x, from, from + 2);
                }
            }
        }
    }

    // Label k's word to the one that lowers the error most for its pixels,
    // reckoned exactly (every two of them within the blur's reach). Its
    // pixels are found among those changed since the swap began.
    void RefitLabel(std::uint32_t k) {
        int members[kN];
        int n = 0;
        ++refits;
        for (const Undo& step : undo) {
            const int i = step.pixel;
            if (label[i] == k && counted[i] != refits) {
                counted[i] = refits;
                members[n++] = i;
            }
        }
        if (n == 0) {
            return;
        }
        double sum[kAxes] = {};
        double flat = 0;
        double pairSum = 0;
        for (int m = 0; m < n; ++m) {
            const int i = members[m];
            flat += flatWeights[static_cast<std::size_t>(i)];
            const Axes pull = Pull(i);
            for (int c = 0; c < kAxes; ++c) {
                sum[c] += pull.v[c];
            }
            for (int o = 0; o < n; ++o) {
                const int dx = std::abs(members[o] % kW - i % kW);
                const int dy = std::abs(members[o] / kW - i / kW);
                if (dx <= reach && dy <= reach) {
                    pairSum += double{taps[static_cast<std::size_t>(dx)]} * taps[static_cast<std::size_t>(dy)];
                }
            }
        }
        double wordCurvature[kAxes];
        for (int c = 0; c < kAxes; ++c) {
            wordCurvature[c] = own[c] * n + flatShare[c] * flat + (c < kBlurAxes ? model.blurWeight * pairSum : 0.0);
        }
        Axes d;
        double change = 0;
        const std::uint16_t word = BestWord(k, sum, wordCurvature, d, change);
        if (word == labelWord[k]) {
            return;
        }
        SetLabelWord(k, word);
        accumulated += change;
        for (int m = 0; m < n; ++m) {
            const int i = members[m];
            if (logging) {
                undo.push_back(Undo{i, label[i], part[i], d});
            }
            Lower(i % kW, i / kW, d);
        }
    }

    // Undoes the changes logged, last first.
    void Rewind() {
        for (std::size_t u = undo.size(); u-- > 0;) {
            const Undo& step = undo[u];
            label[step.pixel] = step.label;
            part[step.pixel] = step.part;
            Axes back;
            for (int c = 0; c < kAxes; ++c) {
                back.v[c] = -step.d.v[c];
            }
            Lower(step.pixel % kW, step.pixel / kW, back);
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
        for (int i = 0; i < kN; ++i) {
            const Axes& e = error[static_cast<std::size_t>(i)];
            ownSquare[i] = e.v[0] * e.v[0] + e.v[1] * e.v[1] + e.v[2] * e.v[2];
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
        ownSquare[y0 * kW + x0] = e.v[0] * e.v[0] + e.v[1] * e.v[1] + e.v[2] * e.v[2];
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

    // The weight of pixel i's own error on axis c: the model's, and the flat
    // picture's extra.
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

    // The palette word that pixel i would take on its own: nearest the point
    // where the error, as far as it depends on this pixel alone, is least
    // (the change of the error by a change d of its colour is d'Md - 2
    // d.pull, M = A + H0 B). `gain` is how far the error falls by it, as far
    // as this pixel alone says.
    std::uint32_t OwnBestWord(int i, float& gain) const {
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
        const std::uint32_t best = NearestWord(q, weight, part[i] == kAlone ? label[i] : kPaletteWords, distance);
        // A little above rounding: a word no nearer than the current one
        // by more is left alone.
        gain = stay * 0.9999f - distance;
        return best;
    }

    // Tries the changes (columns of row y, in order); makes them when the
    // error falls by the margin. Changing shown colours by d_j changes the
    // error by the sum of d_j'(A_j + H0 B)d_j - 2 d_j.pull_j, and
    // 2 d_j' H(j, l) B d_l for every two of them.
    bool TryChange(int y, ShownChange* changes, int changed, bool force = false) {
        float fall = 0;
        for (int j = 0; j < changed; ++j) {
            const int i = y * kW + changes[j].column;
            // A fixed pixel keeps its word; no other shows white.
            if (fixed[static_cast<std::size_t>(i)] || labelWord[changes[j].label] == kWhiteWord) {
                return false;
            }
            // By value: read through a reference into `changes` across the
            // pull below, d gave GCC 12 at -O3 other sums than at -O2 and
            // than clang, and every build must write the same bytes.
            const Axes d = Minus(labelShown[changes[j].label], labelShown[label[i]]);
            changes[j].d = d;
            const Axes pull = Pull(i);
            for (int c = 0; c < kAxes; ++c) {
                fall += (curvature[c] + flatShare[c] * flatWeights[static_cast<std::size_t>(i)]) * d.v[c] * d.v[c] -
                        2 * d.v[c] * pull.v[c];
            }
            for (int l = 0; l < j; ++l) {
                const int dx = changes[j].column - changes[l].column;
                if (dx > reach) {
                    continue;
                }
                const Axes& d2 = changes[l].d;
                fall += 2 * model.blurWeight * taps[0] * taps[static_cast<std::size_t>(dx)] *
                        (d.v[0] * d2.v[0] + d.v[1] * d2.v[1] + d.v[2] * d2.v[2]);
            }
        }
        if (!(fall < -kMargin) && !force) {
            return false;
        }
        accumulated += fall;
        for (int j = 0; j < changed; ++j) {
            const int i = y * kW + changes[j].column;
            if (logging) {
                undo.push_back(Undo{i, label[i], part[i], changes[j].d});
            }
            label[i] = changes[j].label;
            part[i] = changes[j].part;
            Lower(changes[j].column, y, changes[j].d);
            MarkChanged(changes[j].column, y);
        }
        return true;
    }

    // The first sweep visits every pixel (and the last, `every`), each other
    // one those near a change since the sweep before, where a better word is
    // most likely. Words that
    // the refit moved do not count: marking their pixels too brought nearly
    // every pixel back for no figure's second decimal.
    bool Sweep(bool every = false) {
        ++sweeps;
        const bool all = every || sweeps == 1;
        bool changed = false;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const int i = y * kW + x;
                if (fixed[static_cast<std::size_t>(i)]) {
                    continue;
                }
                const bool here = all || changedAt[i] + 1 >= sweeps;
                if (here) {
                    changed |= TryNearestWord(y, x);
                }
                if (patterns > 0 && x + 1 < kW && !fixed[static_cast<std::size_t>(i + 1)] &&
                    (here || changedAt[i + 1] + 1 >= sweeps)) {
                    changed |= TryPattern(y, x);
                }
            }
        }
        return changed;
    }

    // Pixel (x0, y0) changed: it and the pixels nearest it, whose pulls
    // changed most, get a look in the next sweep (the blur's whole reach
    // took half again the time for no figure's second decimal).
    void MarkChanged(int x0, int y0) {
        constexpr int kLook = 2;
        for (int y = std::max(0, y0 - kLook); y <= std::min(kH - 1, y0 + kLook); ++y) {
            for (int x = std::max(0, x0 - kLook); x <= std::min(kW - 1, x0 + kLook); ++x) {
                changedAt[y * kW + x] = sweeps;
            }
        }
    }

    // The pixel to its own best palette word; a reference it stood in
    // leaves its partner to the partner's own best word.
    bool TryNearestWord(int y, int x) {
        const int i = y * kW + x;
        float gain;
        const std::uint32_t best = OwnBestWord(i, gain);
        if ((part[i] == kAlone && best == label[i]) || !(gain > 0)) {
            return false;
        }
        ShownChange changes[2];
        int changed = 0;
        if (part[i] == kCloses) {
            float partnerGain;
            changes[changed++] = ShownChange{x - 1, static_cast<std::uint8_t>(OwnBestWord(i - 1, partnerGain)), kAlone, {}};
        }
        changes[changed++] = ShownChange{x, static_cast<std::uint8_t>(best), kAlone, {}};
        if (part[i] == kOpens) {
            float partnerGain;
            changes[changed++] = ShownChange{x + 1, static_cast<std::uint8_t>(OwnBestWord(i + 1, partnerGain)), kAlone, {}};
        }
        return TryChange(y, changes, changed);
    }

    // Columns x and x + 1 to the pair reference whose two colours lower the
    // error most, as far as it depends on these two pixels alone: for the
    // shown colours P1, P2, sum over axes of M(P1^2 + P2^2) + 2 B H1 P1 P2
    // - 2 (P1 r1 + P2 r2). A reference either pixel stood in with its other
    // neighbour leaves that neighbour to its own best palette word.
    bool TryPattern(int y, int x, std::uint32_t from = 0, std::uint32_t to = kSides) {
        to = std::min(to, patterns);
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
        for (std::uint32_t p = from; p < to; ++p) {
            score[p] = patternBase[p] + flat1 * patternFlatFirst[p] + flat2 * patternFlatSecond[p];
        }
        AddPatternAxes(0, kBlurAxes, r1, r2, score, from, to);
        float labLeast = 0;
        for (int c = kBlurAxes; c < kAxes; ++c) {
            labLeast -= curvature[c] > 0 ? (r1[c] * r1[c] + r2[c] * r2[c]) / curvature[c] : 0.0f;
        }
        float best = stay - kMargin;
        std::uint32_t better = 0;
        for (std::uint32_t p = from; p < to; ++p) {
            better += score[p] + labLeast < best;
        }
        if (better == 0) {
            return false;
        }
        if (model.perceptual) {
            for (std::uint32_t p = from; p < to; ++p) {
                score[p] += patternLabBase[p];
            }
            AddPatternAxes(kBlurAxes, kAxes, r1, r2, score, from, to);
        }
        std::uint32_t chosen = to;
        for (std::uint32_t p = from; p < to; ++p) {
            if (score[p] < best) {
                best = score[p];
                chosen = p;
            }
        }
        if (chosen == to || (part[i] == kOpens && label[i] == patternLabels[chosen][0])) {
            return false;
        }
        ShownChange changes[4];
        int changed = 0;
        float gain;
        if (part[i] == kCloses) {
            changes[changed++] = ShownChange{x - 1, static_cast<std::uint8_t>(OwnBestWord(i - 1, gain)), kAlone, {}};
        }
        changes[changed++] = ShownChange{x, patternLabels[chosen][0], kOpens, {}};
        changes[changed++] = ShownChange{x + 1, patternLabels[chosen][1], kCloses, {}};
        if (part[i + 1] == kOpens) {
            changes[changed++] = ShownChange{x + 2, static_cast<std::uint8_t>(OwnBestWord(i + 2, gain)), kAlone, {}};
        }
        return TryChange(y, changes, changed);
    }

    void AddPatternAxes(int axisFrom, int axisTo, const float* r1, const float* r2, float* score, std::uint32_t from,
                        std::uint32_t to) const {
        for (int c = axisFrom; c < axisTo; ++c) {
            const float twiceFirst = 2 * r1[c];
            const float twiceSecond = 2 * r2[c];
            const float* first = patternFirst[c];
            const float* second = patternSecond[c];
            for (std::uint32_t p = from; p < to; ++p) {
                score[p] -= first[p] * twiceFirst + second[p] * twiceSecond;
            }
        }
    }
    // The Rgb555 word for label k that lowers the error most: moving it by d
    // changes the error by the sum over axes of d^2 wordCurvature - 2 d sum,
    // sum the pulls of its pixels. The levels around the optimum of the
    // weighted RGB axes are tried (around that of the CIELAB axes too
    // changed no figure). The word as it is when none lowers it.
    std::uint16_t BestWord(std::uint32_t k, const double* sum, const double* wordCurvature, Axes& d,
                           double& change) const {
        const bool isPalette = k < kPaletteWords;
        Axes optimum;
        for (int c = 0; c < kAxes; ++c) {
            optimum.v[c] = wordCurvature[c] > 0 ? static_cast<float>(labelShown[k].v[c] + sum[c] / wordCurvature[c])
                                                : labelShown[k].v[c];
        }
        const ColorF centre = model.FromAxes(optimum);
        const int level[3] = {static_cast<int>(NearestLevel(centre.r)), static_cast<int>(NearestLevel(centre.g)),
                              static_cast<int>(NearestLevel(centre.b))};
        std::uint16_t word = labelWord[k];
        change = 0;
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
        return word;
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
            for (int c = 0; c < kAxes; ++c) {
                wordCurvature[c] = own[c] * members[k] + flatShare[c] * flat +
                                   (c < kBlurAxes ? model.blurWeight * (pairSum[k] + farMass * members[k]) : 0.0);
            }
            Axes d;
            double change = 0;
            const std::uint16_t word = BestWord(k, sum, wordCurvature, d, change);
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
        for (std::uint32_t k = 0; k < count; ++k) {
            picture.paletteWords[k] = labelWord[k];
        }
        for (std::uint32_t e = 0; e < kPairEntries; ++e) {
            picture.pairWords[e][0] = labelWord[PairCell(e, 0)];
            picture.pairWords[e][1] = labelWord[PairCell(e, 1)];
        }
        std::copy(label, label + kN, picture.cells);
    }

    const std::vector<std::uint8_t>& fixed;
    std::uint32_t count;
    const ShownSearchSettings& settings;
    LaidOutPicture& picture;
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
    // Each pixel's label (its cell) and how it stands in the layout.
    std::uint8_t label[kN] = {};
    std::uint8_t part[kN] = {};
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
    std::uint8_t patternLabels[kSides][2] = {};
    int patternOf[kPairEntries] = {};
    const std::vector<ColorF>* source = nullptr;
    std::uint64_t randomState = 1;
    double accumulated = 0;
    std::uint32_t sweeps = 0;
    std::uint32_t changedAt[kN] = {};
    float targetAxis[kBlurAxes][kN] = {};
    float ownSquare[kN] = {};
    struct Undo {
        int pixel;
        std::uint8_t label;
        std::uint8_t part;
        Axes d;
    };
    std::vector<Undo> undo;
    // Marks of the pixels a refit of one label has counted, by the refit's
    // number.
    std::uint32_t counted[kN] = {};
    std::uint32_t refits = 0;
    bool logging = false;
};

}  // namespace

double ShownPictureError(const std::vector<ColorF>& pixels, const std::vector<std::uint8_t>& fixed,
                         const LaidOutPicture& picture, const ShownSearchSettings& settings) {
    std::uint8_t file[kLargestFileSize];
    const std::size_t size = WriteLaidOutPicture(picture, file, sizeof file);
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
                        std::uint32_t count, const ShownSearchSettings& settings, LaidOutPicture& picture) {
    if (settings.passes == 0 || !ReferencesAreWhole(picture)) {
        return;
    }
    const auto search = std::make_unique<PictureSearch>(pixels, fixed, count, settings, picture);
    search->Run();
}

}  // namespace pcp
