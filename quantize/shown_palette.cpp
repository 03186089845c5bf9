#include "quantize/shown_palette.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "quantize/palette_search.h"

namespace pcp {

namespace {

constexpr std::uint32_t kMaxWords = 64;
// Split positions are sought among this many equal steps of a box's range.
constexpr std::uint32_t kSplitBins = 256;

// The colours that fall nearest one Rgb555 word, gathered: their count and
// sums keep the means exact, while the clustering handles each cell as one
// weighted colour. Photographs at 100 x 50 fill a few hundred to a few
// thousand cells, far fewer than their pixels.
struct Cell {
    float point[3] = {};  // the mean, each channel scaled by the root of its weight
    ColorF mean;
    double sum[3] = {};
    std::uint32_t count = 0;
};

std::vector<Cell> GatherCells(const std::vector<ColorF>& colors, const ChannelWeights& weights) {
    std::vector<std::int32_t> cellOf(std::size_t{1} << 15, -1);
    std::vector<Cell> cells;
    for (const ColorF& c : colors) {
        const std::uint16_t word = Rgb555FromLevels(NearestLevel(c.r), NearestLevel(c.g), NearestLevel(c.b));
        if (cellOf[word] < 0) {
            cellOf[word] = static_cast<std::int32_t>(cells.size());
            cells.emplace_back();
        }
        Cell& cell = cells[static_cast<std::size_t>(cellOf[word])];
        cell.sum[0] += c.r;
        cell.sum[1] += c.g;
        cell.sum[2] += c.b;
        ++cell.count;
    }
    const float scale[3] = {std::sqrt(weights.r), std::sqrt(weights.g), std::sqrt(weights.b)};
    for (Cell& cell : cells) {
        const double n = cell.count;
        cell.mean = ColorF{static_cast<float>(cell.sum[0] / n), static_cast<float>(cell.sum[1] / n),
                           static_cast<float>(cell.sum[2] / n)};
        cell.point[0] = cell.mean.r * scale[0];
        cell.point[1] = cell.mean.g * scale[1];
        cell.point[2] = cell.mean.b * scale[2];
    }
    return cells;
}

ColorF MeanOf(const double* sum, double count) {
    return ColorF{static_cast<float>(sum[0] / count), static_cast<float>(sum[1] / count),
                  static_cast<float>(sum[2] / count)};
}

// A box of the initial split: the cells order[begin, end).
struct Box {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    double error = 0;  // weighted squared distance of the cells to their mean
};

double BoxError(const std::vector<Cell>& cells, const std::vector<std::uint32_t>& order, std::uint32_t begin,
                std::uint32_t end) {
    double sum[3] = {0, 0, 0};
    double squares = 0;
    double n = 0;
    for (std::uint32_t i = begin; i < end; ++i) {
        const Cell& cell = cells[order[i]];
        for (int c = 0; c < 3; ++c) {
            const double v = cell.point[c];
            sum[c] += cell.count * v;
            squares += cell.count * v * v;
        }
        n += cell.count;
    }
    return squares - (sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]) / n;
}

// Splits the box along the axis of its largest spread, at the step of its
// range where the two halves have the least error. Cells equal on that axis
// fall into one step and stay together, so a box of one cell is never split.
// Returns the split position, or begin when the box cannot be split.
std::uint32_t SplitBox(const std::vector<Cell>& cells, std::vector<std::uint32_t>& order, const Box& box) {
    double sum[3] = {0, 0, 0};
    double squares[3] = {0, 0, 0};
    double n = 0;
    const Cell& first = cells[order[box.begin]];
    float low[3] = {first.point[0], first.point[1], first.point[2]};
    float high[3] = {low[0], low[1], low[2]};
    for (std::uint32_t i = box.begin; i < box.end; ++i) {
        const Cell& cell = cells[order[i]];
        for (int c = 0; c < 3; ++c) {
            const float v = cell.point[c];
            sum[c] += cell.count * double{v};
            squares[c] += cell.count * double{v} * v;
            low[c] = std::min(low[c], v);
            high[c] = std::max(high[c], v);
        }
        n += cell.count;
    }
    int axis = 0;
    double widest = -1;
    for (int c = 0; c < 3; ++c) {
        const double spread = squares[c] - sum[c] * sum[c] / n;
        if (spread > widest) {
            widest = spread;
            axis = c;
        }
    }
    if (!(high[axis] > low[axis])) {
        return box.begin;
    }
    const float binScale = static_cast<float>(kSplitBins) / (high[axis] - low[axis]);
    const auto binOf = [&](std::uint32_t cell) {
        const auto bin = static_cast<std::uint32_t>((cells[cell].point[axis] - low[axis]) * binScale);
        return std::min(bin, kSplitBins - 1);
    };
    double binCount[kSplitBins] = {};
    double binSum[kSplitBins][3] = {};
    for (std::uint32_t i = box.begin; i < box.end; ++i) {
        const Cell& cell = cells[order[i]];
        const std::uint32_t bin = binOf(order[i]);
        binCount[bin] += cell.count;
        for (int c = 0; c < 3; ++c) {
            binSum[bin][c] += cell.count * double{cell.point[c]};
        }
    }
    // Least error of the halves = most of |sum left|^2 / left + |sum right|^2 / right.
    double left[3] = {0, 0, 0};
    double leftCount = 0;
    double bestGain = -1;
    std::uint32_t bestBin = 0;
    for (std::uint32_t bin = 0; bin + 1 < kSplitBins; ++bin) {
        leftCount += binCount[bin];
        for (int c = 0; c < 3; ++c) {
            left[c] += binSum[bin][c];
        }
        if (binCount[bin] == 0 || leftCount == 0 || leftCount == n) {
            continue;
        }
        const double rightCount = n - leftCount;
        double gain = 0;
        for (int c = 0; c < 3; ++c) {
            const double right = sum[c] - left[c];
            gain += left[c] * left[c] / leftCount + right * right / rightCount;
        }
        if (gain > bestGain) {
            bestGain = gain;
            bestBin = bin;
        }
    }
    if (bestGain < 0) {
        return box.begin;
    }
    const auto middle = std::partition(order.begin() + box.begin, order.begin() + box.end,
                                       [&](std::uint32_t cell) { return binOf(cell) <= bestBin; });
    return static_cast<std::uint32_t>(middle - order.begin());
}

std::uint32_t SplitIntoBoxes(const std::vector<Cell>& cells, std::uint32_t maxColors, const ChannelWeights& weights,
                             std::uint16_t* words) {
    const auto count = static_cast<std::uint32_t>(cells.size());
    std::vector<std::uint32_t> order(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        order[i] = i;
    }
    std::vector<Box> boxes{Box{0, count, BoxError(cells, order, 0, count)}};
    while (boxes.size() < maxColors) {
        const auto worst = std::max_element(boxes.begin(), boxes.end(),
                                            [](const Box& a, const Box& b) { return a.error < b.error; });
        if (!(worst->error > 0)) {
            break;
        }
        const std::uint32_t split = SplitBox(cells, order, *worst);
        if (split == worst->begin) {
            worst->error = 0;
            continue;
        }
        const Box upper{split, worst->end, BoxError(cells, order, split, worst->end)};
        worst->end = split;
        worst->error = BoxError(cells, order, worst->begin, split);
        boxes.push_back(upper);
    }
    std::uint32_t wordCount = 0;
    for (const Box& box : boxes) {
        double sum[3] = {0, 0, 0};
        double n = 0;
        for (std::uint32_t i = box.begin; i < box.end; ++i) {
            const Cell& cell = cells[order[i]];
            sum[0] += cell.sum[0];
            sum[1] += cell.sum[1];
            sum[2] += cell.sum[2];
            n += cell.count;
        }
        const std::uint16_t word = NearestShownWord(MeanOf(sum, n), weights);
        if (std::find(words, words + wordCount, word) == words + wordCount) {
            words[wordCount++] = word;
        }
    }
    return wordCount;
}

// k-means on Rgb555 words over the cells. Each cell keeps bounds on its
// distance to its own word (upper) and to every other word (lower), which
// the words' moves loosen; only cells whose bounds no longer prove their
// word nearest are searched again (Hamerly's method), so that the later
// rounds, in which few words move, cost little.
class WordClustering {
public:
    WordClustering(const std::vector<Cell>& cells, const ChannelWeights& weights)
        : cells(cells), weights(weights), scale{std::sqrt(weights.r), std::sqrt(weights.g), std::sqrt(weights.b)},
          nearest(cells.size(), 0), upper(cells.size(), 0), lower(cells.size(), 0) {}

    std::uint32_t Run(std::uint32_t rounds, std::uint32_t maxColors, std::uint16_t* words, std::uint32_t count) {
        bool searchAll = true;
        for (std::uint32_t round = 0; round < rounds && count > 0; ++round) {
            SetCentres(words, count);
            if (searchAll) {
                for (std::size_t i = 0; i < cells.size(); ++i) {
                    Search(i);
                }
                searchAll = false;
            } else {
                Tighten();
            }
            // Each word moves to the level nearest its cells' mean.
            double sum[kMaxWords][3] = {};
            double members[kMaxWords] = {};
            for (std::size_t i = 0; i < cells.size(); ++i) {
                const std::uint32_t k = nearest[i];
                sum[k][0] += cells[i].sum[0];
                sum[k][1] += cells[i].sum[1];
                sum[k][2] += cells[i].sum[2];
                members[k] += cells[i].count;
            }
            std::uint16_t next[kMaxWords];
            bool vacant[kMaxWords] = {};
            bool anyVacant = count < maxColors;
            for (std::uint32_t k = 0; k < count; ++k) {
                if (members[k] > 0) {
                    next[k] = NearestShownWord(MeanOf(sum[k], members[k]), weights);
                }
                vacant[k] = members[k] == 0 || std::find(next, next + k, next[k]) != next + k;
                anyVacant |= vacant[k];
            }
            std::uint32_t nextCount = count;
            bool refilled = false;
            if (anyVacant) {
                nextCount = FillVacancies(next, vacant, count, maxColors);
                refilled = nextCount != count;
                for (std::uint32_t k = 0; k < count && !refilled; ++k) {
                    refilled = vacant[k];
                }
                searchAll = refilled;
            }
            bool moved = refilled;
            float shift[kMaxWords] = {};
            for (std::uint32_t k = 0; k < std::min(count, nextCount); ++k) {
                moved |= next[k] != words[k];
                shift[k] = std::sqrt(weights.Distance(ShownColor(words[k]), ShownColor(next[k])));
            }
            std::copy(next, next + nextCount, words);
            count = nextCount;
            if (!moved) {
                break;
            }
            if (!searchAll) {
                LoosenBounds(shift, count);
            }
        }
        return count;
    }

private:
    void SetCentres(const std::uint16_t* words, std::uint32_t count) {
        centreCount = count;
        for (std::uint32_t k = 0; k < count; ++k) {
            const ColorF c = ShownColor(words[k]);
            cr[k] = c.r * scale[0];
            cg[k] = c.g * scale[1];
            cb[k] = c.b * scale[2];
        }
        search.Build(cr, cg, cb, count);
    }

    // Finds the nearest and second nearest word of cell i afresh.
    void Search(std::size_t i) {
        const float* p = cells[i].point;
        float bestDistance;
        float second;
        const std::uint32_t best = search.Nearest(p[0], p[1], p[2], bestDistance, second);
        nearest[i] = static_cast<std::uint8_t>(best);
        upper[i] = std::sqrt(bestDistance);
        lower[i] = std::sqrt(second);
    }

    float CentreDistance(std::uint32_t a, std::uint32_t b) const {
        const float dr = cr[a] - cr[b];
        const float dg = cg[a] - cg[b];
        const float db = cb[a] - cb[b];
        return std::sqrt(dr * dr + dg * dg + db * db);
    }

    void Tighten() {
        // A cell within half the gap from its word to the nearest other word
        // is nearest that word.
        float halfGap[kMaxWords];
        for (std::uint32_t k = 0; k < centreCount; ++k) {
            halfGap[k] = std::numeric_limits<float>::infinity();
            for (std::uint32_t j = 0; j < centreCount; ++j) {
                if (j != k) {
                    halfGap[k] = std::min(halfGap[k], 0.5f * CentreDistance(k, j));
                }
            }
        }
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const std::uint32_t k = nearest[i];
            const float bound = std::max(lower[i], halfGap[k]);
            if (upper[i] <= bound) {
                continue;
            }
            const float* p = cells[i].point;
            const float dr = p[0] - cr[k];
            const float dg = p[1] - cg[k];
            const float db = p[2] - cb[k];
            upper[i] = std::sqrt(dr * dr + dg * dg + db * db);
            if (upper[i] > bound) {
                Search(i);
            }
        }
    }

    void LoosenBounds(const float* shift, std::uint32_t count) {
        std::uint32_t most = 0;
        for (std::uint32_t k = 1; k < count; ++k) {
            if (shift[k] > shift[most]) {
                most = k;
            }
        }
        float secondMost = 0;
        for (std::uint32_t k = 0; k < count; ++k) {
            if (k != most) {
                secondMost = std::max(secondMost, shift[k]);
            }
        }
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const std::uint32_t k = nearest[i];
            upper[i] += shift[k];
            lower[i] -= k == most ? secondMost : shift[most];
        }
    }

    // Words left vacant (no cells, or the same level as another) and the
    // slots up to maxColors go to the cells served worst, one each, so long
    // as such a cell's own word is new; slots that find none are dropped.
    // Returns the new count.
    std::uint32_t FillVacancies(std::uint16_t* next, const bool* vacant, std::uint32_t count,
                                std::uint32_t maxColors) {
        std::vector<std::uint32_t> worst(cells.size());
        for (std::uint32_t i = 0; i < worst.size(); ++i) {
            worst[i] = i;
        }
        const std::size_t wanted = std::min<std::size_t>(worst.size(), 4 * kMaxWords);
        std::partial_sort(worst.begin(), worst.begin() + static_cast<std::ptrdiff_t>(wanted), worst.end(),
                          [&](std::uint32_t a, std::uint32_t b) { return upper[a] > upper[b]; });
        std::size_t candidate = 0;
        std::uint16_t kept[kMaxWords];
        std::uint32_t keptCount = 0;
        const auto taken = [&](std::uint16_t word) {
            for (std::uint32_t k = 0; k < count; ++k) {
                if (!vacant[k] && next[k] == word) {
                    return true;
                }
            }
            return std::find(kept, kept + keptCount, word) != kept + keptCount;
        };
        const auto nextWord = [&](std::uint16_t& word) {
            for (; candidate < wanted && upper[worst[candidate]] > 0; ++candidate) {
                word = NearestShownWord(cells[worst[candidate]].mean, weights);
                if (!taken(word)) {
                    ++candidate;
                    return true;
                }
            }
            return false;
        };
        std::uint16_t word = 0;
        for (std::uint32_t k = 0; k < count; ++k) {
            if (!vacant[k]) {
                kept[keptCount++] = next[k];
            } else if (nextWord(word)) {
                kept[keptCount++] = word;
            }
        }
        while (keptCount < maxColors && nextWord(word)) {
            kept[keptCount++] = word;
        }
        std::copy(kept, kept + keptCount, next);
        return keptCount;
    }

    const std::vector<Cell>& cells;
    const ChannelWeights& weights;
    float scale[3];
    std::vector<std::uint8_t> nearest;
    std::vector<float> upper;
    std::vector<float> lower;
    float cr[kMaxWords] = {};
    float cg[kMaxWords] = {};
    float cb[kMaxWords] = {};
    std::uint32_t centreCount = 0;
    PaletteSearch search;
};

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
    const std::vector<Cell> cells = GatherCells(colors, settings.weights);
    const std::uint32_t count = SplitIntoBoxes(cells, maxColors, settings.weights, words);
    WordClustering clustering(cells, settings.weights);
    return clustering.Run(settings.refinementRounds, maxColors, words, count);
}

}  // namespace pcp
