#include "quantize/shown_palette.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "quantize/palette_search.h"

namespace pcp {

namespace {

constexpr std::uint32_t kMaxWords = 64;
// Split positions are sought among this many equal steps of a box's range.
constexpr std::uint32_t kSplitBins = 64;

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

// Also tells each colour its cell.
std::vector<Cell> GatherCells(const std::vector<ColorF>& colors, const ChannelWeights& weights,
                              std::vector<std::uint32_t>& cellOfColor) {
    // Cell numbers plus one, by word; 0 for none yet. There are at most
    // 32,768 cells, which 16 bits count.
    std::vector<std::uint16_t> cellOf(std::size_t{1} << 15, 0);
    std::vector<Cell> cells;
    cellOfColor.resize(colors.size());
    for (std::size_t i = 0; i < colors.size(); ++i) {
        const ColorF& c = colors[i];
        const std::uint16_t word = Rgb555FromLevels(NearestLevel(c.r), NearestLevel(c.g), NearestLevel(c.b));
        if (cellOf[word] == 0) {
            cells.emplace_back();
            cellOf[word] = static_cast<std::uint16_t>(cells.size());
        }
        cellOfColor[i] = cellOf[word] - 1u;
        Cell& cell = cells[cellOfColor[i]];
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

// A box of the initial split: the cells order[begin, end), with the count,
// sums and range of their colours in the weighted space.
struct Box {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    double count = 0;
    double sum[3] = {};
    double squares[3] = {};
    float low[3] = {};
    float high[3] = {};

    // Squared distance of the box's colours to their mean.
    double Error() const {
        double error = 0;
        for (int c = 0; c < 3; ++c) {
            error += squares[c] - sum[c] * sum[c] / count;
        }
        return error;
    }
};

Box MakeBox(const std::vector<Cell>& cells, const std::vector<std::uint32_t>& order, std::uint32_t begin,
            std::uint32_t end) {
    Box box;
    box.begin = begin;
    box.end = end;
    const Cell& first = cells[order[begin]];
    for (int c = 0; c < 3; ++c) {
        box.low[c] = box.high[c] = first.point[c];
    }
    for (std::uint32_t i = begin; i < end; ++i) {
        const Cell& cell = cells[order[i]];
        const double n = cell.count;
        for (int c = 0; c < 3; ++c) {
            const float v = cell.point[c];
            box.sum[c] += n * v;
            box.squares[c] += n * v * v;
            box.low[c] = std::min(box.low[c], v);
            box.high[c] = std::max(box.high[c], v);
        }
        box.count += n;
    }
    return box;
}

// Splits the box along the axis of its largest spread, at the step of its
// range where the two halves have the least error. Cells equal on that axis
// fall into one step and stay together, so a box of one cell is never split.
// Returns the split position, or begin when the box cannot be split.
std::uint32_t SplitBox(const std::vector<Cell>& cells, std::vector<std::uint32_t>& order, const Box& box) {
    int axis = 0;
    double widest = -1;
    for (int c = 0; c < 3; ++c) {
        const double spread = box.squares[c] - box.sum[c] * box.sum[c] / box.count;
        if (spread > widest) {
            widest = spread;
            axis = c;
        }
    }
    const float low = box.low[axis];
    if (!(box.high[axis] > low)) {
        return box.begin;
    }
    const float binScale = static_cast<float>(kSplitBins) / (box.high[axis] - low);
    const auto binOf = [&](std::uint32_t cell) {
        const auto bin = static_cast<std::uint32_t>((cells[cell].point[axis] - low) * binScale);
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
        if (binCount[bin] == 0 || leftCount == 0 || leftCount == box.count) {
            continue;
        }
        const double rightCount = box.count - leftCount;
        double gain = 0;
        for (int c = 0; c < 3; ++c) {
            const double right = box.sum[c] - left[c];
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

// Returns the number of words; wordOfCell tells each cell its box's word.
std::uint32_t SplitIntoBoxes(const std::vector<Cell>& cells, std::uint32_t maxColors, const ChannelWeights& weights,
                             std::uint16_t* words, std::vector<std::uint8_t>& wordOfCell) {
    const auto count = static_cast<std::uint32_t>(cells.size());
    std::vector<std::uint32_t> order(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        order[i] = i;
    }
    std::vector<Box> boxes{MakeBox(cells, order, 0, count)};
    std::vector<double> error{boxes[0].Error()};
    while (boxes.size() < maxColors) {
        const auto worst = static_cast<std::size_t>(std::max_element(error.begin(), error.end()) - error.begin());
        if (!(error[worst] > 0)) {
            break;
        }
        const std::uint32_t split = SplitBox(cells, order, boxes[worst]);
        if (split == boxes[worst].begin) {
            error[worst] = 0;
            continue;
        }
        const std::uint32_t end = boxes[worst].end;
        boxes[worst] = MakeBox(cells, order, boxes[worst].begin, split);
        error[worst] = boxes[worst].Error();
        boxes.push_back(MakeBox(cells, order, split, end));
        error.push_back(boxes.back().Error());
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
        const auto index = static_cast<std::uint32_t>(std::find(words, words + wordCount, word) - words);
        if (index == wordCount) {
            words[wordCount++] = word;
        }
        for (std::uint32_t i = box.begin; i < box.end; ++i) {
            wordOfCell[order[i]] = static_cast<std::uint8_t>(index);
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
    // Cell i starts out nearest word nearest[i].
    WordClustering(const std::vector<Cell>& cells, const ChannelWeights& weights, std::vector<std::uint8_t> nearest)
        : cells(cells), weights(weights), scale{std::sqrt(weights.r), std::sqrt(weights.g), std::sqrt(weights.b)},
          nearest(std::move(nearest)), upper(cells.size(), 0), lower(cells.size(), 0) {}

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
            // No word has bit 15 set: unfilled slots match none.
            std::uint16_t next[kMaxWords];
            std::fill(next, next + kMaxWords, std::uint16_t{0xFFFF});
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

    // The word each cell was nearest at the last assignment (an index that
    // may have moved or gone since).
    std::uint8_t NearestWord(std::size_t cell) const { return nearest[cell]; }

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

    // Finds the nearest and second nearest word of cell i afresh, from the
    // one it had.
    void Search(std::size_t i) {
        const float* p = cells[i].point;
        float bestDistance;
        float second;
        const std::uint32_t best = search.Nearest(nearest[i], p[0], p[1], p[2], bestDistance, second);
        nearest[i] = static_cast<std::uint8_t>(best);
        upper[i] = std::sqrt(bestDistance);
        lower[i] = std::sqrt(second);
    }

    void Tighten() {
        // A cell within half the gap from its word to the nearest other word
        // is nearest that word.
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const std::uint32_t k = nearest[i];
            const float bound = std::max(lower[i], search.HalfGap(k));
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

void MeansOfNearest(const std::vector<ColorF>& colors, const ChannelWeights& weights, const std::uint16_t* words,
                    std::uint32_t count, ColorF* means) {
    count = std::min(count, kMaxWords);
    double sum[kMaxWords][3] = {};
    double members[kMaxWords] = {};
    for (const ColorF& c : colors) {
        std::uint32_t best = 0;
        for (std::uint32_t k = 1; k < count; ++k) {
            if (weights.Distance(c, ShownColor(words[k])) < weights.Distance(c, ShownColor(words[best]))) {
                best = k;
            }
        }
        sum[best][0] += c.r;
        sum[best][1] += c.g;
        sum[best][2] += c.b;
        ++members[best];
    }
    for (std::uint32_t k = 0; k < count; ++k) {
        means[k] = members[k] > 0 ? MeanOf(sum[k], members[k]) : ShownColor(words[k]);
    }
}

std::uint32_t ChooseShownPalette(const std::vector<ColorF>& colors, std::uint32_t maxColors,
                                 const ShownPaletteSettings& settings, std::uint16_t* words,
                                 std::vector<std::uint8_t>* likelyWords) {
    maxColors = std::min(maxColors, kMaxWords);
    if (colors.empty() || maxColors == 0) {
        return 0;
    }
    std::vector<std::uint32_t> cellOfColor;
    const std::vector<Cell> cells = GatherCells(colors, settings.weights, cellOfColor);
    std::vector<std::uint8_t> wordOfCell(cells.size(), 0);
    const std::uint32_t count = SplitIntoBoxes(cells, maxColors, settings.weights, words, wordOfCell);
    WordClustering clustering(cells, settings.weights, std::move(wordOfCell));
    const std::uint32_t finalCount = clustering.Run(settings.refinementRounds, maxColors, words, count);
    if (likelyWords != nullptr) {
        likelyWords->resize(colors.size());
        for (std::size_t i = 0; i < colors.size(); ++i) {
            const std::uint8_t word = clustering.NearestWord(cellOfColor[i]);
            (*likelyWords)[i] = word < finalCount ? word : 0;
        }
    }
    return finalCount;
}

}  // namespace pcp
