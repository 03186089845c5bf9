#include "quantize/best_picture_builder.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "paircode/laid_out_picture.h"
#include "paircode/picture_format.h"

namespace pcp {

using namespace picture_format;

BestPictureSettings DefaultBestPictureSettings() {
    BestPictureSettings settings;
    // Green counts most, as it does in perceived lightness; red and blue
    // alike, halfway between the ends of the red-mean colour distance
    // (2 + r/256, 4, 2 + (255 - r)/256). Against plain RGB this lowered the
    // colour difference and raised SSIM at almost no cost in PSNR.
    settings.palette.weights = ChannelWeights{2.5f, 4.0f, 2.5f};
    settings.dithering.weights = settings.palette.weights;
    // Half the error passed on: the blur of the eye still sees the tones
    // between palette colours, while the noise costs little sharpness (full
    // diffusion gave up about 2 dB of PSNR and 0.03 of SSIM for 1 dB after
    // a blur). At most two Rgb555 steps taken in: a guard against error
    // piling up; on photographs it never binds at half strength, at full
    // strength it was worth 1 dB.
    settings.dithering.strength = 0.5f;
    settings.dithering.errorLimit = 16.0f;
    // That diffusion is the start of a direct binary search against the
    // error seen through a blur of one pixel (the sharp RGB error weighs a
    // third of the blurred at the full level). At most 3 passes: a fourth
    // changed no figure in the second decimal. Then 112 random swaps of the
    // pair table's entries: they bought 0.3 dB of PSNR, 0.06 of CIEDE2000
    // and 0.9 dB after the blur, each one's gain falling with their number
    // (2000 gave another 0.2 dB, at twenty times the time).
    settings.search.weights = settings.palette.weights;
    settings.search.sharpness = 0.58f;
    settings.search.blurWeight = 1.8f;
    settings.search.passes = 3;
    settings.search.swaps = 112;
    // Each pixel's own error in CIELAB beside RGB's: about as much again,
    // CIELAB's units being about a third of RGB's. At 0.9 it lowered the
    // colour difference by 0.12 for 0.01 dB of PSNR, and cost SSIM and
    // blurred PSNR a little, which the flat areas' luma and the blur weight
    // win back.
    settings.search.perceptualWeight = 1.1f;
    // Errors in flat areas weigh up to 0.9 more on luma, 0.36 on the
    // colour: a pattern of pixels in a smooth sky is what lowers SSIM most,
    // and speckles of another hue there are what the eye sees first.
    // Together with the blur weight of 1.8 rather than 1 (which wins the
    // blurred PSNR back) and the CIELAB weight of 1.1 rather than 0.9, SSIM
    // rose by 0.007 and PSNR by 0.05 for 0.08 of CIEDE2000; every other
    // balance measured traded one of CIEDE2000 and SSIM for the other at
    // about that rate.
    settings.search.flatWeight = 0.9f;
    settings.search.flatChromaShare = 0.4f;
    // A quarter of the full level: CIEDE2000, SSIM and the blurred PSNR
    // halfway from the best peer to the bound on both sets of photographs,
    // the blurred PSNR with 0.4 dB to spare (0.2 reaches it with 0.1 dB and
    // 0.04 dB more PSNR).
    settings.ditherLevel = 0.25f;
    return settings;
}

BestPictureBuilder::BestPictureBuilder(std::uint32_t sourceWidth, std::uint32_t sourceHeight,
                                       const BestPictureSettings& settings, RowOrder order)
    : BestPictureBuilder(sourceWidth, sourceHeight,
                         FramePicture(sourceWidth, sourceHeight, kWidth, kHeight, FrameFit::kStretch,
                                      FrameGravity::kCentre),
                         0, settings, order) {}

BestPictureBuilder::BestPictureBuilder(std::uint32_t /*sourceWidth: the frame's window is all that is read*/,
                                       std::uint32_t sourceHeight, const PictureFrame& frame, std::uint16_t bandWord,
                                       const BestPictureSettings& settings, RowOrder order)
    : sourceHeight(sourceHeight), frame(frame), bandWord(bandWord),
      downscaler(frame.window.width, frame.window.height, frame.content.width, frame.content.height),
      settings(settings), order(order) {}

void BestPictureBuilder::AddRows(const std::uint8_t* rgb, std::size_t stride, std::uint32_t rows) {
    // The window's rows, numbered as they arrive.
    const std::uint32_t first =
        order == RowOrder::kTopFirst ? frame.window.y : sourceHeight - frame.window.y - frame.window.height;
    const std::uint32_t end = first + frame.window.height;
    const std::uint32_t from = std::max(rowsSeen, first);
    const std::uint32_t to = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{rowsSeen} + rows, end));
    if (from < to) {
        downscaler.AddRows(rgb + (from - rowsSeen) * stride + std::size_t{3} * frame.window.x, stride, to - from);
    }
    rowsSeen = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{rowsSeen} + rows, sourceHeight));
}

void BestPictureBuilder::Finish(LaidOutPicture& laidOut) {
    const auto indexed = std::make_unique<IndexedPicture>();
    IndexedPicture& picture = *indexed;
    const std::vector<AreaAverage>& averages = downscaler.Result();
    const PixelRect& content = frame.content;
    std::vector<ColorF> pixels(kPixels);
    std::vector<std::uint8_t> fixed(kPixels, 0);
    std::vector<std::uint8_t> keyed(kPixels, 0);
    std::vector<std::uint8_t> band(kPixels, 0);
    std::vector<ColorF> colors;
    colors.reserve(kPixels);
    for (std::uint32_t i = 0; i < kPixels; ++i) {
        const std::uint32_t x = i % kWidth;
        const std::uint32_t y = i / kWidth;
        if (x < content.x || x - content.x >= content.width || y < content.y || y - content.y >= content.height) {
            band[i] = fixed[i] = 1;
            // Shown exactly as the band's word: no error for the search to
            // make up for around it.
            pixels[i] = ShownColor(bandWord);
            continue;
        }
        const std::uint32_t row = y - content.y;
        const std::uint32_t from = (order == RowOrder::kTopFirst ? row : content.height - 1 - row) * content.width +
                                   (x - content.x);
        const AreaAverage& average = averages[from];
        pixels[i] = ColorF{average.r, average.g, average.b};
        keyed[i] = fixed[i] = average.allWhite ? 1 : 0;
        if (!average.allWhite) {
            colors.push_back(pixels[i]);
        }
    }
    const bool hasKey = std::find(keyed.begin(), keyed.end(), 1) != keyed.end();
    const bool hasBand = frame.HasBands(kWidth, kHeight);
    // A white band is the key's white: one slot serves both.
    const bool bandSlot = hasBand && bandWord != kWhiteWord;
    const bool whiteSlot = hasKey || (hasBand && !bandSlot);

    std::fill(std::begin(picture.paletteWords), std::end(picture.paletteWords), std::uint16_t{0});
    std::vector<std::uint8_t> likelyOfColor;
    const std::uint32_t count =
        ChooseShownPalette(colors, kPaletteWords - (bandSlot ? 1 : 0) - (whiteSlot ? 1 : 0), settings.palette,
                           picture.paletteWords, &likelyOfColor);
    std::vector<std::uint8_t> likely(kPixels, 0);
    for (std::uint32_t i = 0, color = 0; i < kPixels; ++i) {
        if (!fixed[i]) {
            likely[i] = likelyOfColor[color++];
        }
    }
    std::uint32_t next = count;
    const std::uint32_t bandIndex = bandSlot ? next++ : next;
    const std::uint32_t whiteIndex = whiteSlot ? next++ : next;
    if (bandSlot) {
        picture.paletteWords[bandIndex] = bandWord;
    }
    if (whiteSlot) {
        picture.paletteWords[whiteIndex] = kWhiteWord;
    }
    picture.paletteCount = next;
    for (std::uint32_t i = 0; i < kPixels; ++i) {
        if (keyed[i] || (band[i] && !bandSlot)) {
            picture.indices[i] = static_cast<std::uint16_t>(whiteIndex);
        } else if (band[i]) {
            picture.indices[i] = static_cast<std::uint16_t>(bandIndex);
        }
    }
    ColorF means[kPaletteWords];
    if (!settings.ditherAgainstShownColors) {
        MeansOfNearest(colors, settings.palette.weights, picture.paletteWords, count, means);
    }
    ShownDitherSettings dithering = settings.dithering;
    if (!(settings.ditherLevel > 0)) {
        dithering.strength = 0;
    }
    // The band's colour, just after the chosen ones, serves the content too
    // (a black band and the picture's shadows, say).
    const std::uint32_t searched = bandSlot && settings.ditherAgainstShownColors ? count + 1 : count;
    DitherToShownPalette(pixels, fixed, likely, kWidth, kHeight, picture.paletteWords, searched, dithering,
                         picture.indices, settings.ditherAgainstShownColors ? nullptr : means);
    ShownSearchSettings search = settings.search;
    search.blurWeight *= settings.ditherLevel;
    // The search starts from the pair coding's layout of the diffused
    // picture: references where its table of frequent pairs puts them, which
    // seed the table's words. Fixed pixels stand alone.
    laidOut = LaidOutPicture{};
    if (!search.pairMoves || !LayOutAsPairCoded(picture, laidOut)) {
        std::copy(std::begin(picture.paletteWords), std::end(picture.paletteWords), laidOut.paletteWords);
        laidOut.paletteCount = picture.paletteCount;
        std::copy(std::begin(picture.indices), std::end(picture.indices), laidOut.cells);
    }
    for (std::uint32_t i = 0; i < kPixels; ++i) {
        if (IsPairCell(laidOut.cells[i])) {
            if (fixed[i] || fixed[i + 1]) {
                laidOut.cells[i] = static_cast<std::uint8_t>(picture.indices[i]);
                laidOut.cells[i + 1] = static_cast<std::uint8_t>(picture.indices[i + 1]);
            }
            ++i;
        }
    }
    RefineShownPicture(pixels, fixed, searched, search, laidOut);
}

}  // namespace pcp
