#include "quantize/shown_palette.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pcp {

namespace {

constexpr std::uint32_t kMaxWords = 64;

// A box of the initial split: colours order[begin, end) with their sums in
// the weighted space (each channel scaled by the root of its weight, so that
// plain squared distances there are the weighted ones).
struct Box {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    double error = 0;  // squared distance of the colours to their mean
};

struct Scaled {
    double v[3];
};

double BoxError(const std::vector<Scaled>& points, const std::vector<std::uint32_t>& order, std::uint32_t begin,
                std::uint32_t end) {
    double sum[3] = {0, 0, 0};
    double squares = 0;
    for (std::uint32_t i = begin; i < end; ++i) {
        for (int c = 0; c < 3; ++c) {
            const double v = points[order[i]].v[c];
            sum[c] += v;
            squares += v * v;
        }
    }
    const double n = end - begin;
    return squares - (sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]) / n;
}

// Splits the box along the axis of its largest spread, at the place where
// the two halves have the least error; equal values stay on one side, so a
// box of one colour is never split. Returns the split position, or begin
// when the box cannot be split.
std::uint32_t SplitBox(const std::vector<Scaled>& points, std::vector<std::uint32_t>& order, const Box& box) {
    double sum[3] = {0, 0, 0};
    double squares[3] = {0, 0, 0};
    for (std::uint32_t i = box.begin; i < box.end; ++i) {
        for (int c = 0; c < 3; ++c) {
            const double v = points[order[i]].v[c];
            sum[c] += v;
            squares[c] += v * v;
        }
    }
    const double n = box.end - box.begin;
    int axis = 0;
    double widest = -1;
    for (int c = 0; c < 3; ++c) {
        const double spread = squares[c] - sum[c] * sum[c] / n;
        if (spread > widest) {
            widest = spread;
            axis = c;
        }
    }
    std::sort(order.begin() + box.begin, order.begin() + box.end,
              [&](std::uint32_t a, std::uint32_t b) { return points[a].v[axis] < points[b].v[axis]; });
    // Least error of the halves = most of |sum left|^2 / left + |sum right|^2 / right.
    double left[3] = {0, 0, 0};
    double bestGain = -1;
    std::uint32_t bestSplit = box.begin;
    for (std::uint32_t i = box.begin; i + 1 < box.end; ++i) {
        for (int c = 0; c < 3; ++c) {
            left[c] += points[order[i]].v[c];
        }
        if (points[order[i]].v[axis] == points[order[i + 1]].v[axis]) {
            continue;
        }
        const double nl = i + 1 - box.begin;
        const double nr = n - nl;
        double gain = 0;
        for (int c = 0; c < 3; ++c) {
            const double right = sum[c] - left[c];
            gain += left[c] * left[c] / nl + right * right / nr;
        }
        if (gain > bestGain) {
            bestGain = gain;
            bestSplit = i + 1;
        }
    }
    return bestSplit;
}

std::uint32_t SplitIntoBoxes(const std::vector<ColorF>& colors, std::uint32_t maxColors,
                             const ChannelWeights& weights, std::uint16_t* words) {
    const double scale[3] = {std::sqrt(double{weights.r}), std::sqrt(double{weights.g}),
                             std::sqrt(double{weights.b})};
    std::vector<Scaled> points(colors.size());
    for (std::size_t i = 0; i < colors.size(); ++i) {
        points[i] = {{colors[i].r * scale[0], colors[i].g * scale[1], colors[i].b * scale[2]}};
    }
    std::vector<std::uint32_t> order(colors.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    const auto count = static_cast<std::uint32_t>(colors.size());
    std::vector<Box> boxes{Box{0, count, BoxError(points, order, 0, count)}};
    while (boxes.size() < maxColors) {
        const auto worst = std::max_element(boxes.begin(), boxes.end(),
                                            [](const Box& a, const Box& b) { return a.error < b.error; });
        if (!(worst->error > 0)) {
            break;
        }
        const std::uint32_t split = SplitBox(points, order, *worst);
        if (split == worst->begin) {
            worst->error = 0;
            continue;
        }
        const Box upper{split, worst->end, BoxError(points, order, split, worst->end)};
        worst->end = split;
        worst->error = BoxError(points, order, worst->begin, split);
        boxes.push_back(upper);
    }
    std::uint32_t wordCount = 0;
    for (const Box& box : boxes) {
        ColorF mean;
        double sum[3] = {0, 0, 0};
        for (std::uint32_t i = box.begin; i < box.end; ++i) {
            sum[0] += colors[order[i]].r;
            sum[1] += colors[order[i]].g;
            sum[2] += colors[order[i]].b;
        }
        const double n = box.end - box.begin;
        mean = {static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n), static_cast<float>(sum[2] / n)};
        const std::uint16_t word = NearestShownWord(mean, weights);
        if (std::find(words, words + wordCount, word) == words + wordCount) {
            words[wordCount++] = word;
        }
    }
    return wordCount;
}

// Rounds of k-means on the words; every word stays an Rgb555 word.
std::uint32_t Refine(const std::vector<ColorF>& colors, const ShownPaletteSettings& settings,
                     std::uint32_t maxColors, std::uint16_t* words, std::uint32_t wordCount) {
    const ChannelWeights& w = settings.weights;
    const std::size_t n = colors.size();
    std::vector<std::uint8_t> nearest(n, 0);
    std::vector<float> gap(n, 0);
    for (std::uint32_t round = 0; round < settings.refinementRounds; ++round) {
        float cr[kMaxWords], cg[kMaxWords], cb[kMaxWords];
        for (std::uint32_t k = 0; k < wordCount; ++k) {
            const ColorF c = ShownColor(words[k]);
            cr[k] = c.r;
            cg[k] = c.g;
            cb[k] = c.b;
        }
        double sum[kMaxWords][3] = {};
        std::uint32_t members[kMaxWords] = {};
        for (std::size_t i = 0; i < n; ++i) {
            const ColorF& p = colors[i];
            float d[kMaxWords];
            for (std::uint32_t k = 0; k < wordCount; ++k) {
                const float dr = p.r - cr[k];
                const float dg = p.g - cg[k];
                const float db = p.b - cb[k];
                d[k] = w.r * dr * dr + w.g * dg * dg + w.b * db * db;
            }
            std::uint32_t best = 0;
            for (std::uint32_t k = 1; k < wordCount; ++k) {
                if (d[k] < d[best]) {
                    best = k;
                }
            }
            nearest[i] = static_cast<std::uint8_t>(best);
            gap[i] = d[best];
            sum[best][0] += p.r;
            sum[best][1] += p.g;
            sum[best][2] += p.b;
            ++members[best];
        }
        bool moved = false;
        std::uint16_t next[kMaxWords];
        std::uint32_t nextCount = 0;
        for (std::uint32_t k = 0; k < wordCount; ++k) {
            if (members[k] == 0) {
                continue;
            }
            const double m = members[k];
            const ColorF mean{static_cast<float>(sum[k][0] / m), static_cast<float>(sum[k][1] / m),
                              static_cast<float>(sum[k][2] / m)};
            const std::uint16_t word = NearestShownWord(mean, w);
            moved |= word != words[k];
            if (std::find(next, next + nextCount, word) == next + nextCount) {
                next[nextCount++] = word;
            }
        }
        // Words left vacant (no colours, the same level as another, or never
        // used by the split) go to the colours served worst, one each, so
        // long as such a colour's own word is new.
        std::uint32_t vacant = maxColors - nextCount;
        while (vacant > 0) {
            const auto worst = std::max_element(gap.begin(), gap.end());
            if (!(*worst > 0)) {
                break;
            }
            const std::uint16_t word = NearestShownWord(colors[worst - gap.begin()], w);
            *worst = 0;
            if (std::find(next, next + nextCount, word) == next + nextCount) {
                next[nextCount++] = word;
                --vacant;
                moved = true;
            }
        }
        std::copy(next, next + nextCount, words);
        wordCount = nextCount;
        if (!moved) {
            break;
        }
    }
    return wordCount;
}

}  // namespace

std::uint16_t NearestShownWord(const ColorF& color, const ChannelWeights& weights) {
    const std::uint32_t r = NearestLevel(color.r);
    const std::uint32_t g = NearestLevel(color.g);
    const std::uint32_t b = NearestLevel(color.b);
    const std::uint16_t word = Rgb555FromLevels(r, g, b);
    if (word != kWhiteWord) {
        return word;
    }
    // White is the key colour's: take the nearest of the three words one
    // level below it.
    const std::uint16_t below[3] = {Rgb555FromLevels(30, 31, 31), Rgb555FromLevels(31, 30, 31),
                                    Rgb555FromLevels(31, 31, 30)};
    std::uint16_t best = below[0];
    float bestDistance = std::numeric_limits<float>::infinity();
    for (std::uint16_t candidate : below) {
        const float distance = weights.Distance(color, ShownColor(candidate));
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

std::uint32_t ChooseShownPalette(const std::vector<ColorF>& colors, std::uint32_t maxColors,
                                 const ShownPaletteSettings& settings, std::uint16_t* words) {
    maxColors = std::min(maxColors, kMaxWords);
    if (colors.empty() || maxColors == 0) {
        return 0;
    }
    const std::uint32_t count = SplitIntoBoxes(colors, maxColors, settings.weights, words);
    return Refine(colors, settings, maxColors, words, count);
}

}  // namespace pcp
