/*
 * Turns fuzz bytes into two small pictures and a run of library operations on them, checking after
 * each step what must hold whatever the bytes. One FuzzInput feeds all the choices, so the order
 * in which the helpers read it decides what a saved corpus or regression file means. Changes to
 * the pictures carry over from step to step, so an operation meets sizes and states that earlier
 * ones left behind. Helpers that change a picture in place mostly copy it first and judge the
 * result against that copy. An empty string means that all held; the first other message ends the
 * run.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzzing/fuzz_checks.h"
#include "fuzzing/fuzz_input.h"
#include "fuzzing/fuzz_targets.h"
#include "support/scratch_files.h"
#include "image/true_color_image.h"
#include "planar/pcx_coding_access.h"
#include "planar/planar_image.h"
#include "quantize/color_histogram.h"
#include "quantize/dithering.h"
#include "quantize/nearest_color_finder.h"
#include "util/ptr_list.h"

using namespace pcp;

namespace fuzz_targets {

using testing_support::ScratchPath;
using testing_support::ReadBytes;
namespace {

// Used as Below(kMaxSide + 1), so a side is 0 to 16 and empty pictures come up too. A full picture
// takes at most 16 * 16 * 4 = 1024 bytes of input.
constexpr std::uint32_t kMaxSide = 16;
constexpr std::uint32_t kMaxResampledSide = 48;
// Caps the work of a long input; a short one ends the loop sooner, when its bytes run out.
constexpr int kMaxOperations = 32;

ColorItem ColorFrom(FuzzInput& input) {
    const std::uint8_t r = input.Byte();
    const std::uint8_t g = input.Byte();
    const std::uint8_t b = input.Byte();
    const std::uint8_t a = input.Byte();
    return ColorItem{r, g, b, a, 0};
}

// Reads one byte for each side, then four per pixel: bytes 20 and 3 give 20 % 17 = 3 by 3 pixels,
// filled from the next 36 bytes. Pixels past the end of the input become all zero.
TrueColorImage PictureFrom(FuzzInput& input) {
    const std::uint32_t width = input.Below(kMaxSide + 1);
    const std::uint32_t height = input.Below(kMaxSide + 1);
    TrueColorImage picture(width, height, ColorItem{0, 0, 0, 0, 0});
    for (std::uint32_t i = 0; i < picture.PixelCount(); ++i) {
        *picture.Pixel(i) = ColorFrom(input);
    }
    return picture;
}

// HasPixels is asked as well as the count, because a picture can have a size and yet no pixel
// array to read.
bool AnyKeyColor(const TrueColorImage& picture) {
    for (std::uint32_t i = 0; picture.HasPixels() && i < picture.PixelCount(); ++i) {
        if (IsKeyColor(*picture.Pixel(i))) {
            return true;
        }
    }
    return false;
}

// Both pictures must hold pixels, both rows must exist, and `y` must be at least as wide as `x`;
// none of this is checked here, so callers compare the sizes first.
bool SameRow(const TrueColorImage& x, std::uint32_t xRow, const TrueColorImage& y, std::uint32_t yRow) {
    for (std::uint32_t c = 0; c < x.Width(); ++c) {
        if (!SameItem(*x.Pixel(xRow * x.Width() + c), *y.Pixel(yRow * y.Width() + c))) {
            return false;
        }
    }
    return true;
}

// The new size may be larger, smaller or empty. A picture that had a size but no pixels must gain
// an array here if the new size is not empty.
std::string Resample(FuzzInput& input, TrueColorImage& picture) {
    const std::uint32_t width = input.Below(kMaxResampledSide + 1);
    const std::uint32_t height = input.Below(kMaxResampledSide + 1);
    const bool hadPixels = picture.HasPixels();
    picture.Resample(width, height);
    // The product cannot overflow, being at most 48 * 48 = 2304.
    if (picture.Width() != width || picture.Height() != height || picture.HasPixels() != (width * height != 0)) {
        return "Resample did not give the size asked for";
    }
    for (std::uint32_t i = 0; picture.HasPixels() && i < picture.PixelCount(); ++i) {
        const ColorItem& p = *picture.Pixel(i);
        // With no source pixels there is nothing to sample, so the whole result must be zero;
        // otherwise only `value` has a known answer.
        if (p.value != 0 || (!hadPixels && (p.r != 0 || p.g != 0 || p.b != 0 || p.a != 0))) {
            return "Resample left a value, or made colour out of no pixels";
        }
    }
    return std::string();
}

// Only whole rows move, and an odd height's middle row stays.
std::string Warp(FuzzInput& input, TrueColorImage& picture) {
    const TrueColorImage before = picture;
    // Takes the whole byte range, so percentages above 100 are tried as well.
    const std::uint32_t percent = input.Below(256);
    picture.Warp(percent);
    if (!picture.HasPixels() || percent == 0) {
        return SamePicture(picture, before) ? std::string() : "Warp changed what it must leave";
    }
    if (picture.Width() != before.Width() || picture.Height() != before.Height()) {
        return "Warp changed the size";
    }
    const std::uint32_t height = picture.Height();
    for (std::uint32_t y = 0; y < height; ++y) {
        bool found = false;
        // Searches all source rows, since a row may come from anywhere and may be used more than
        // once. With at most 48 rows this stays cheap.
        for (std::uint32_t from = 0; from < height && !found; ++from) {
            found = SameRow(picture, y, before, from);
        }
        if (!found) {
            return "Warp made a row that is no source row";
        }
    }
    // A height of 5 has its middle at row 5 / 2 = 2, which must still equal source row 2.
    if (height % 2 == 1 && !SameRow(picture, height / 2, before, height / 2)) {
        return "Warp moved the middle row of an odd height";
    }
    return std::string();
}

std::string Smear(FuzzInput& input, TrueColorImage& picture) {
    const TrueColorImage before = picture;
    // Reaches two past the height: for 5 rows the values are 0 to 7, so dropping all rows, or more
    // than there are, is tried too.
    const std::uint32_t rows = input.Below(picture.Height() + 3);
    picture.SmearVertically(rows);
    // Worked out from the copy, because `picture` may already have lost rows. A picture of width 0
    // still loses them although it has no pixels; one with a pixel count but no array must stay as
    // it was.
    const bool applies = rows != 0 && rows < before.Height() && (before.PixelCount() == 0 || before.HasPixels());
    if (!applies) {
        return SamePicture(picture, before) ? std::string() : "SmearVertically changed what it must leave";
    }
    if (picture.Width() != before.Width() || picture.Height() != before.Height() - rows) {
        return "SmearVertically did not drop exactly the rows asked for";
    }
    return AnyKeyColor(picture) ? "SmearVertically left a key-coloured pixel" : std::string();
}

// The curve may change r, g and b only, and where it ran no pixel may end up in the key colour. A
// percentage of 0 or a picture without pixels must come back unchanged.
std::string Contrast(FuzzInput& input, TrueColorImage& picture) {
    const TrueColorImage before = picture;
    const std::uint32_t percent = input.Below(256);
    picture.ApplyContrastCurve(percent);
    if (percent == 0 || !picture.HasPixels()) {
        return SamePicture(picture, before) ? std::string() : "ApplyContrastCurve changed what it must leave";
    }
    for (std::uint32_t i = 0; i < picture.PixelCount(); ++i) {
        if (picture.Pixel(i)->a != before.Pixel(i)->a || picture.Pixel(i)->value != before.Pixel(i)->value) {
            return "ApplyContrastCurve changed alpha or value";
        }
    }
    return AnyKeyColor(picture) ? "ApplyContrastCurve left a key-coloured pixel" : std::string();
}

// Tints the picture with the other one or, on an odd byte, with itself, where source and
// destination are the same memory.
std::string Tint(FuzzInput& input, TrueColorImage& picture, const TrueColorImage& other) {
    const bool self = (input.Byte() & 1) != 0;
    const TrueColorImage before = picture;
    if (self) {
        picture.TintWith(picture);
    } else {
        picture.TintWith(other);
    }
    // For a self-tint the partner has to be the copy, as `picture` has been overwritten by now.
    const TrueColorImage& with = self ? before : other;
    // Only the pixel counts have to agree, not the sides: a 2 by 6 picture may be tinted with a 3
    // by 4 one, both having 12 pixels.
    if (before.PixelCount() != with.PixelCount() || !before.HasPixels() || !with.HasPixels()) {
        return SamePicture(picture, before) ? std::string() : "TintWith changed what it must leave";
    }
    for (std::uint32_t i = 0; i < picture.PixelCount(); ++i) {
        const ColorItem& p = *picture.Pixel(i);
        const ColorItem& o = *before.Pixel(i);
        // The blend never brightens a channel.
        if (p.a != o.a || p.value != o.value || p.r > o.r || p.g > o.g || p.b > o.b) {
            return "TintWith changed alpha or value, or brightened a channel";
        }
    }
    return AnyKeyColor(picture) ? "TintWith left a key-coloured pixel" : std::string();
}

std::string CopyRows(FuzzInput& input, TrueColorImage& picture, const TrueColorImage& other) {
    const bool self = (input.Byte() & 1) != 0;
    // Any 32-bit pattern is used as a signed row, so negative starts and starts far beyond either
    // end must be coped with. With `self` set, the two ranges may also overlap.
    const auto dstRow = static_cast<std::int32_t>(input.Word32());
    const auto srcRow = static_cast<std::int32_t>(input.Word32());
    // Gives 0 to 143 rows, well above the 48 that a picture can have, so the count too can run
    // past the end.
    const std::uint32_t rows = input.Below(3 * kMaxResampledSide);
    const TrueColorImage before = picture;
    picture.CopyRowsFrom(self ? picture : other, dstRow, srcRow, rows);
    if (picture.Width() != before.Width() || picture.Height() != before.Height()) {
        return "CopyRowsFrom changed the size";
    }
    return std::string();
}

// Only alpha changes, and only to the fill's alpha on light pixels.
std::string ClearBackground(FuzzInput& input, TrueColorImage& picture) {
    const std::uint8_t threshold = input.Byte();
    const std::uint8_t alpha = input.Byte();
    const TrueColorImage before = picture;
    picture.ClearBackground(threshold, alpha);
    if (picture.Width() != before.Width() || picture.Height() != before.Height() ||
        picture.HasPixels() != before.HasPixels()) {
        return "ClearBackground changed the size";
    }
    for (std::uint32_t i = 0; picture.HasPixels() && i < picture.PixelCount(); ++i) {
        const ColorItem& p = *picture.Pixel(i);
        const ColorItem& o = *before.Pixel(i);
        if (p.r != o.r || p.g != o.g || p.b != o.b || p.value != o.value) {
            return "ClearBackground changed a colour";
        }
        // Looks only at pixels whose alpha changed: it must now be the fill's, and each source
        // channel must reach the threshold. With a threshold of 200, a pixel of 210, 199, 255 must
        // keep its alpha because of the 199.
        if (p.a != o.a && (p.a != alpha || o.r < threshold || o.g < threshold || o.b < threshold)) {
            return "ClearBackground marked a pixel that is not light";
        }
    }
    return std::string();
}

// Sends the picture to planes and back by way of a copied PlanarImage, so the copy has to carry
// the samples as well. Three planes drop alpha and four keep it.
std::string PlanarRoundTrip(FuzzInput& input, const TrueColorImage& picture) {
    const std::int32_t withAlpha = input.Byte() & 1;
    const std::uint8_t defaultAlpha = input.Byte();
    PlanarImage planar;
    picture.ToPlanar(planar, withAlpha);
    const PlanarImage copy = planar;
    // The size test before memcmp keeps it from being called for an empty image, whose data
    // pointer might be null.
    if (planar.Width() != picture.Width() || planar.Height() != picture.Height() ||
        planar.Planes() != (withAlpha != 0 ? 4u : 3u) || copy.DataSize() != planar.DataSize() ||
        (planar.DataSize() != 0 && std::memcmp(copy.Data(), planar.Data(), planar.DataSize()) != 0)) {
        return "ToPlanar or the planar copy gave another size or other samples";
    }
    // Starts with another size and non-zero fields, so that anything AssignFromPlanar fails to
    // replace shows up below.
    TrueColorImage back(5, 5, ColorItem{1, 2, 3, 4, 5});
    back.AssignFromPlanar(copy, defaultAlpha);
    if (back.Width() != picture.Width() || back.Height() != picture.Height() ||
        (picture.HasPixels() && !back.HasPixels())) {
        return "AssignFromPlanar gave another size";
    }
    // A size without pixels has no colours to carry over.
    for (std::uint32_t i = 0; picture.HasPixels() && i < back.PixelCount(); ++i) {
        const ColorItem& p = *back.Pixel(i);
        const ColorItem& o = *picture.Pixel(i);
        // Without an alpha plane each pixel takes `defaultAlpha`; `value` has no plane and must
        // come back as 0.
        if (p.r != o.r || p.g != o.g || p.b != o.b || p.a != (withAlpha != 0 ? o.a : defaultAlpha) || p.value != 0) {
            return "a pixel does not survive ToPlanar and AssignFromPlanar";
        }
    }
    return std::string();
}

// Runs the whole palette path: histogram, palette, nearest-colour finder and dithering, each
// working on what the one before produced. The bits of `flags` choose the optional steps, so one
// byte covers their combinations.
std::string Quantize(FuzzInput& input, const TrueColorImage& picture) {
    ColorHistogram histogram;
    const std::uint32_t fixed = input.Below(6);
    for (std::uint32_t i = 0; i < fixed; ++i) {
        const ColorItem color = ColorFrom(input);
        histogram.AddFixedColor(color, input.Byte());
    }
    const std::uint8_t flags = input.Byte();
    if ((flags & 1) != 0) {
        histogram.RemoveFixedColor(input.Byte());
    }
    histogram.Accumulate(picture);
    // A second pass over the same picture gives the histogram colours it has already been given.
    if ((flags & 2) != 0) {
        histogram.Accumulate(picture);
    }
    if ((flags & 0x20) != 0) {
        // 320 colours of one subspace, so that a full bucket makes room.
        const ColorItem base = ColorFrom(input);
        const std::uint8_t mix = input.Byte();
        TrueColorImage spread(16, 20, base);
        for (std::uint32_t i = 0; i < spread.PixelCount(); ++i) {
            // Since 7 and 1024 share no factor, the 320 values of k all differ. Its ten bits go
            // four to r, four to g and two to b, under the high halves of `base`. For mix 5 and i
            // 100, k is 705, giving low parts 1, 12 and 2 ^ 1 = 3.
            const std::uint32_t k = (i * 7 + mix) % 1024;
            ColorItem& p = *spread.Pixel(i);
            p.r = static_cast<std::uint8_t>((base.r & 0xF0) | (k & 15));
            p.g = static_cast<std::uint8_t>((base.g & 0xF0) | ((k >> 4) & 15));
            p.b = static_cast<std::uint8_t>((base.b & 0xF0) | ((k >> 8) ^ (mix & 3)));
        }
        histogram.Accumulate(spread);
        // Gives the picture's colours once more, now to a histogram that the spread has crowded.
        histogram.Accumulate(picture);
    }
    // All three bits must be set, so one flag byte in eight prints and the output stays small.
    if ((flags & 0x1C) == 0x1C) {
        histogram.PrintReport();
    }

    ColorItem palette[256] = {};
    const std::uint32_t count = histogram.SelectPalette(palette);
    if (count > 256) {
        return "SelectPalette used more than 256 slots";
    }
    NearestColorFinder finder;
    // Must succeed for a count of 0 as well.
    if (!finder.Build(palette, count)) {
        return "the finder refused a palette of at most 256 colours";
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const int found = finder.Nearest(palette[i]);
        // The range is tested before `found` is used as an index. Colours are compared rather than
        // positions, so if the palette holds a colour twice, either slot is a right answer.
        if (found < 0 || static_cast<std::uint32_t>(found) >= count || !SameColor(palette[found], palette[i])) {
            return "the finder does not answer a palette colour with that colour";
        }
    }
    PlanarImage indices;
    DitherTo(picture, indices, finder, count);
    if (indices.Width() != picture.Width() || indices.Height() != picture.Height() || indices.Planes() != 1) {
        return "DitherTo gave another size";
    }
    for (std::uint32_t i = 0; picture.HasPixels() && i < indices.DataSize(); ++i) {
        // An empty palette still needs some index in each pixel, and then only 0 is accepted.
        if (*indices.Pixel(i) >= (count == 0 ? 1 : count)) {
            return "DitherTo chose an index outside the palette";
        }
    }
    return std::string();
}

// Tries copying, assigning, creating and the state without pixels. This is also where `other` can
// take over a size that earlier operations gave to `picture`.
std::string Copies(FuzzInput& input, TrueColorImage& picture, TrueColorImage& other) {
    const TrueColorImage copy(picture);
    if (!SamePicture(copy, picture)) {
        return "a copy differs from its original";
    }
    const std::uint8_t choice = input.Byte() % 4;
    if (choice == 0) {
        // The two pictures change places; `copy` keeps the old content of `picture`, which the
        // first assignment overwrites.
        picture = other;
        other = copy;
        return SamePicture(other, copy) ? std::string() : "an assigned picture differs from its source";
    }
    if (choice == 1) {
        const std::uint32_t width = input.Below(kMaxSide + 1);
        const std::uint32_t height = input.Below(kMaxSide + 1);
        const ColorItem fill = ColorFrom(input);
        if (!other.Create(width, height, fill)) {
            return "Create refused a small picture";
        }
        for (std::uint32_t i = 0; other.HasPixels() && i < other.PixelCount(); ++i) {
            if (!SameItem(*other.Pixel(i), fill)) {
                return "Create did not fill every pixel";
            }
        }
        // Checked here because the main loop checks the shape of `picture` only.
        return CheckShape(other, "Create");
    }
    if (choice == 3) {
        // The one state with a size but no pixel array: every operation
        // must cope with it.
        const std::uint32_t width = input.Below(kMaxSide + 1);
        const std::uint32_t height = input.Below(kMaxSide + 1);
        // Zero planes give the new picture a width and height but no samples to make pixels from.
        picture.AssignFromPlanar(PlanarImage(width, height, 0), input.Byte());
        if (picture.Width() != width || picture.Height() != height || picture.HasPixels()) {
            return "AssignFromPlanar from a picture without planes did not keep just the size";
        }
        return std::string();
    }
    // Going through a reference avoids the warning that compilers may give for a plain
    // self-assignment.
    const TrueColorImage& alias = picture;
    picture = alias;  // self-assignment must keep the picture
    return SamePicture(picture, copy) ? std::string() : "self-assignment changed the picture";
}

// An owning or non-owning list against a plain vector.
std::string PointerList(FuzzInput& input) {
    const bool owning = (input.Byte() & 1) != 0;
    // Elements for the non-owning list, which must not delete them. They repeat after 64 steps, so
    // the same pointer can be in the list twice.
    static int shared[64];
    PtrList<int> list(owning ? 1 : 0);
    std::vector<int*> model;
    const std::uint32_t steps = input.Below(96);
    for (std::uint32_t step = 0; step < steps; ++step) {
        const std::uint8_t kind = input.Byte() % 4;
        // Reaches one past the end position: with 3 elements the values are 0 to 4, where
        // inserting at 3 appends and inserting at 4 must be refused.
        const std::uint32_t index = input.Below(static_cast<std::uint32_t>(model.size()) + 2);
        // Made on each step whether or not the operation uses it. It is set to null once the list
        // has taken it, so the delete below frees only what was left over and nothing is freed
        // twice.
        int* element = owning ? new int(static_cast<int>(step)) : &shared[step % 64];
        if (kind == 0) {
            if (list.Add(element) != static_cast<std::int32_t>(model.size())) {
                return "Add did not return the new index";
            }
            model.push_back(element);
            element = nullptr;
        } else if (kind == 1) {
            const bool fits = index <= model.size();
            if (list.InsertAt(index, element) != fits) {
                return "InsertAt answered wrongly";
            }
            if (fits) {
                model.insert(model.begin() + index, element);
                element = nullptr;
            }
        } else if (kind == 2) {
            // An index past the end must change nothing. The model just drops its pointer, so an
            // owning list has to free the element itself.
            list.RemoveAt(index);
            if (index < model.size()) {
                model.erase(model.begin() + index);
            }
        } else if (list.GetAt(index) != (index < model.size() ? model[index] : nullptr)) {
            return "GetAt answered wrongly";
        }
        if (owning) {
            delete element;  // not taken by the list
        }
        const std::uint32_t count = list.GetCount();
        const std::uint32_t capacity = list.GetCapacity();
        // Together these allow one capacity only: the smallest multiple of kStep that holds the
        // count. The slot array must therefore shrink after removals as well as grow.
        if (count != model.size() || capacity % PtrList<int>::kStep != 0 || capacity < count ||
            capacity - count >= PtrList<int>::kStep) {
            return "the list's count or slot array is off";
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            if (list.GetAt(i) != model[i]) {
                return "the list's elements differ from the model";
            }
        }
    }
    return std::string();
}

// Run-length coding in memory: any row survives WritePcxRow and
// DecodePcxData, EncodePcxRow codes it alike, and decoding arbitrary bytes
// stays inside its buffers.
std::string PcxRows(FuzzInput& input) {
    // Lengths run from 0 to 399, so the empty row is covered.
    const std::uint32_t length = input.Below(400);
    std::vector<std::uint8_t> row(length);
    for (std::uint8_t& b : row) {
        b = input.Byte();
    }
    // A scratch file rather than a memory stream: the targets also build for Windows.
    static const std::string path = ScratchPath("pcx-row");
    std::FILE* stream = std::fopen(path.c_str(), "wb");
    if (stream == nullptr) {
        // Trouble with the scratch file says nothing about the coding, so it counts as a pass; the
        // same goes for a failed close, which may leave the file short.
        return std::string();
    }
    const bool written = PcxCodingAccess::WritePcxRow(stream, row.data(), length);
    if (std::fclose(stream) != 0) {
        return std::string();
    }
    const std::vector<std::uint8_t> coded = ReadBytes(path);
    // A single byte may cost two coded ones, so a row of 100 bytes may take 200 but no more.
    if (!written || coded.size() > 2 * static_cast<std::size_t>(length)) {
        return "WritePcxRow failed or grew a row beyond twice its length";
    }
    // Exactly the room promised, so that the sanitizers catch a store past it.
    std::vector<std::uint8_t> inMemory(2 * static_cast<std::size_t>(length));
    inMemory.resize(PcxCodingAccess::EncodePcxRow(row.data(), length, inMemory.data()));
    if (inMemory != coded) {
        return "EncodePcxRow and WritePcxRow code a row differently";
    }
    // An empty row is left out, as it would need an image of width 0.
    if (length > 0) {
        PlanarImage image(length, 1, 1);
        std::vector<std::uint8_t> decoded(length);
        // The contents are compared only when decoding succeeded.
        if (!PcxCodingAccess::DecodePcxData(image, coded.data(), coded.size(), decoded.data(), length) ||
            decoded != row) {
            return "a coded row does not decode to itself";
        }
    }

    const std::uint32_t width = input.Below(9);
    const std::uint32_t height = input.Below(9);
    const std::uint32_t planes = input.Below(5);
    // Chosen apart from the width, so a line may be shorter or longer than the picture is wide, or
    // 0.
    const std::uint32_t bytesPerLine = input.Below(12);
    PlanarImage image(width, height, planes);
    // The extra byte keeps the buffer from being empty when a side or the plane count is 0, so
    // data() points at real storage.
    std::vector<std::uint8_t> dest(static_cast<std::size_t>(width) * height * planes + 1);
    // Arbitrary bytes may well be refused; what counts is staying in bounds.
    static_cast<void>(PcxCodingAccess::DecodePcxData(image, row.data(), row.size(), dest.data(), bytesPerLine));
    return std::string();
}

}  // namespace

// Reads both pictures first, then one byte per step for the operation, followed by that
// operation's own parameters. Inserting or reordering cases changes what saved inputs do.
std::string ImageOperations(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    TrueColorImage picture = PictureFrom(input);
    TrueColorImage other = PictureFrom(input);
    // Input is tested only between steps, so an operation that starts on the last byte still runs,
    // with zeros for its parameters.
    for (int step = 0; step < kMaxOperations && !input.Empty(); ++step) {
        std::string broken;
        switch (input.Byte() % 13) {
            case 0: broken = Resample(input, picture); break;
            case 1: broken = Warp(input, picture); break;
            case 2: broken = Smear(input, picture); break;
            case 3: broken = Contrast(input, picture); break;
            case 4: broken = Tint(input, picture, other); break;
            case 5: broken = CopyRows(input, picture, other); break;
            case 6: broken = ClearBackground(input, picture); break;
            case 7: broken = PlanarRoundTrip(input, picture); break;
            case 8: broken = Quantize(input, picture); break;
            case 9: broken = Copies(input, picture, other); break;
            case 10: broken = PointerList(input); break;
            case 11: broken = PcxRows(input); break;
            // The remainder 12 replaces the second picture and leaves `picture` alone.
            default: other = PictureFrom(input); break;
        }
        // Asked only if the operation itself found nothing, so its more exact message is kept.
        if (broken.empty()) {
            broken = CheckShape(picture, "an operation");
        }
        if (!broken.empty()) {
            return "step " + std::to_string(step) + ": " + broken;
        }
    }
    return std::string();
}

}  // namespace fuzz_targets
