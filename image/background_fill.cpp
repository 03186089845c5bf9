#include "image/background_fill.h"

#include <new>

#include "image/true_color_image.h"
#include "util/ptr_list.h"

namespace pcp {

bool IsBackgroundPixel(const ColorItem& pixel, std::uint8_t threshold, std::uint8_t alpha) {
    return pixel.r >= threshold && pixel.g >= threshold && pixel.b >= threshold && pixel.a != alpha;
}

namespace {

// The work stack with its top at the list's end, where taking and pushing
// move no other seed. The seed being processed stays allocated until the
// first push after it, which takes over its storage: the list then holds
// exactly what removing it and pushing would leave, without a release and
// an allocation per pixel, or a resize whenever the count sits on a step.
class SeedStack {
public:
    explicit SeedStack(PtrList<FillSeed>& list) : list(list) {}

    bool Empty() const { return list.GetCount() == 0; }

    FillSeed Take() {
        reusable = true;
        return *list.GetAt(list.GetCount() - 1);
    }

    // A seed that cannot be stored is dropped, which only leaves its stretch
    // unfilled.
    void Push(std::int32_t x, std::int32_t y) {
        if (reusable) {
            *list.GetAt(list.GetCount() - 1) = FillSeed{x, y};
            reusable = false;
            return;
        }
        FillSeed* seed = new (std::nothrow) FillSeed{x, y};
        if (seed != nullptr && list.Add(seed) < 0) {
            delete seed;
        }
    }

    // Releases the taken seed if no push has reused it.
    void FinishTaken() {
        if (reusable) {
            list.RemoveAt(list.GetCount() - 1);
            reusable = false;
        }
    }

private:
    PtrList<FillSeed>& list;
    bool reusable = false;
};

}  // namespace

void TrueColorImage::ClearBackground(std::uint8_t threshold, std::uint8_t alpha) {
    if (pixels == nullptr || width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX) {
        return;
    }
    const std::int32_t w = static_cast<std::int32_t>(width);
    const std::int32_t h = static_cast<std::int32_t>(height);
    auto at = [&](std::int32_t x, std::int32_t y) -> ColorItem& {
        return pixels[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
    };

    PtrList<FillSeed> list(1);
    SeedStack work(list);
    // Pushed in reverse so that (0, 0) is taken first, then (width - 1, 0),
    // (0, height - 1) and (width - 1, height - 1).
    work.Push(w - 1, h - 1);
    work.Push(0, h - 1);
    work.Push(w - 1, 0);
    work.Push(0, 0);
    while (!work.Empty()) {
        const FillSeed seed = work.Take();
        const std::int32_t y = seed.y;
        std::int32_t left = seed.x;
        std::int32_t right = seed.x;
        for (std::int32_t x = seed.x; x >= 0; --x) {
            ColorItem& p = at(x, y);
            if (!IsBackgroundPixel(p, threshold, alpha)) {
                break;
            }
            left = x;
            p.a = alpha;
        }
        for (std::int32_t x = seed.x + 1; x < w; ++x) {
            ColorItem& p = at(x, y);
            if (!IsBackgroundPixel(p, threshold, alpha)) {
                break;
            }
            right = x;
            p.a = alpha;
        }

        bool above = false;
        bool below = false;
        for (std::int32_t i = left; i <= right; ++i) {
            if (y > 0) {
                const bool open = IsBackgroundPixel(at(i, y - 1), threshold, alpha);
                if (open && !above) {
                    above = true;
                    work.Push(i, y - 1);
                }
                if (above && !open) {
                    above = false;
                }
            }
            if (y < h - 1) {
                const bool open = IsBackgroundPixel(at(i, y + 1), threshold, alpha);
                if (open && !below) {
                    below = true;
                    work.Push(i, y + 1);
                }
                if (below && !open) {
                    below = false;
                }
            }
        }
        work.FinishTaken();
    }
}

}  // namespace pcp
