/*
 * Writes the bytes to a scratch file, loads it over an image with known contents and judges the
 * result by the raw header and palette bytes. A refused file must leave that image unchanged. An
 * accepted one must match its header, survive a copy, and come back with the same samples after a
 * save and a reload. Where the depth is kept, a second save must repeat the first file byte for
 * byte.
 */
#include <cstring>

#include "fuzzing/fuzz_targets.h"
#include "support/scratch_files.h"
#include "planar/planar_image.h"

using namespace pcp;

namespace fuzz_targets {

using testing_support::ScratchPath;
using testing_support::WriteBytes;
using testing_support::ReadBytes;
namespace {

bool SamePlanar(const PlanarImage& x, const PlanarImage& y, bool withPalette) {
    // Once both arrays are known to be present or both absent, and equally large, testing x alone
    // is enough before memcmp reads the two.
    if (x.Width() != y.Width() || x.Height() != y.Height() || x.Planes() != y.Planes() ||
        x.BitsPerPixel() != y.BitsPerPixel() || x.DataSize() != y.DataSize() ||
        (x.Data() == nullptr) != (y.Data() == nullptr)) {
        return false;
    }
    if (x.Data() != nullptr && std::memcmp(x.Data(), y.Data(), x.DataSize()) != 0) {
        return false;
    }
    return !withPalette || std::memcmp(x.PaletteEntry(0), y.PaletteEntry(0), 768) == 0;
}

// The state a refused file must leave untouched.
PlanarImage KnownImage() {
    PlanarImage image(3, 2, 2);
    // Varied samples make a partial overwrite or a shift visible. The twelve values wrap at 256:
    // sample 7 is 7 * 37 + 1 = 260, stored as 4.
    for (std::uint32_t i = 0; i < image.DataSize(); ++i) {
        *image.Pixel(i) = static_cast<std::uint8_t>(i * 37 + 1);
    }
    for (std::uint32_t i = 0; i < 768; ++i) {
        image.PaletteEntry(0)[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    return image;
}

}  // namespace

std::string PcxLoad(const std::uint8_t* data, std::size_t size) {
    const std::string input = ScratchPath("in.pcx");
    if (!WriteBytes(input, data, size)) {
        return "cannot write the scratch file " + input;
    }
    PlanarImage image = KnownImage();
    const PlanarImage before = image;
    const PcxLoadResult result = image.LoadPcx(input.c_str());

    // PCX files begin with the byte 10. The rule works one way only: without it the answer must be
    // kNotPcx, but a file that has it may still be refused.
    const bool marked = size > 0 && data[0] == 10;
    if (!marked && result != PcxLoadResult::kNotPcx) {
        return std::string("a file without the PCX mark gives: ") + DescribePcxResult(result);
    }
    if (result != PcxLoadResult::kOk) {
        // The file was written just before, so these two are the only refusals accepted here.
        if (result != PcxLoadResult::kNotPcx && result != PcxLoadResult::kDamaged) {
            return std::string("unexpected result: ") + DescribePcxResult(result);
        }
        if (!SamePlanar(image, before, true)) {
            return "a refused file changed the image";
        }
        return std::string();
    }

    // The product is taken in 64 bits, so large sides cannot wrap round to a matching size.
    if (image.Data() == nullptr ||
        static_cast<std::uint64_t>(image.Width()) * image.Height() * image.Planes() != image.DataSize()) {
        return "the loaded image's samples do not match its size";
    }
    // In a PCX header byte 3 holds the bits per plane and byte 65 the planes, so 1 bit in 4 planes
    // must be reported as 4 bits per pixel.
    if (image.Planes() != data[65] || image.BitsPerPixel() != static_cast<std::uint32_t>(data[3]) * data[65]) {
        return "planes or bits per pixel differ from the header";
    }
    // A 256-colour palette fills the last 768 bytes, with the mark 12 just before it. The size
    // test comes first so that size - 769 cannot wrap.
    const bool paletteInFile = image.BitsPerPixel() == 8 && size >= 769 && data[size - 769] == 12;
    // Without a palette in the file, the one from KnownImage must still be there.
    if (paletteInFile ? std::memcmp(image.PaletteEntry(0), data + size - 768, 768) != 0
                      : std::memcmp(image.PaletteEntry(0), before.PaletteEntry(0), 768) != 0) {
        return paletteInFile ? "the file's palette was not taken" : "the palette changed without one in the file";
    }
    const PlanarImage copy = image;
    if (!SamePlanar(copy, image, true)) {
        return "a copy differs from its original";
    }

    const std::string saved = ScratchPath("saved.pcx");
    const PcxSaveResult saveResult = image.SavePcx(saved.c_str());
    // PCX headers store sizes in 16 bits, so a wider image must be refused, and the check ends
    // there.
    if (image.Width() > 0xFFFF) {
        return saveResult == PcxSaveResult::kTooLarge ? std::string() : "a width above 65535 was saved";
    }
    if (saveResult != PcxSaveResult::kOk) {
        return std::string("saving a loaded image gives: ") + DescribePcxResult(saveResult);
    }
    PlanarImage reloaded;
    if (const PcxLoadResult reloadResult = reloaded.LoadPcx(saved.c_str()); reloadResult != PcxLoadResult::kOk) {
        return std::string("reloading a saved image gives: ") + DescribePcxResult(reloadResult);
    }
    if (reloaded.BitsPerPixel() != 8 * reloaded.Planes()) {
        return "a saved image does not reload with 8 bits per plane";
    }
    // The saved file carries 8 bits per plane whatever the loaded header
    // said, so bits per pixel and the palette only agree when that matched.
    const bool sameDepth = image.BitsPerPixel() == reloaded.BitsPerPixel();
    if (reloaded.Width() != image.Width() || reloaded.Height() != image.Height() ||
        reloaded.Planes() != image.Planes() || reloaded.DataSize() != image.DataSize() ||
        std::memcmp(reloaded.Data(), image.Data(), image.DataSize()) != 0) {
        return "the reloaded samples differ from the saved ones";
    }
    // A loaded image of 1 bit and 1 plane reloads with 8 bits per pixel, so its palette is not
    // compared.
    if (sameDepth && image.BitsPerPixel() == 8 &&
        std::memcmp(reloaded.PaletteEntry(0), image.PaletteEntry(0), 768) != 0) {
        return "the reloaded palette differs from the saved one";
    }
    if (sameDepth) {
        const std::string resaved = ScratchPath("resaved.pcx");
        // Nothing may drift from one save to the next, header included, so whole files are
        // compared.
        if (reloaded.SavePcx(resaved.c_str()) != PcxSaveResult::kOk || ReadBytes(resaved) != ReadBytes(saved)) {
            return "saving the reloaded image gives another file";
        }
    }
    return std::string();
}

}  // namespace fuzz_targets
