// Loads a PCX file and saves it again, for timing against other tools:
//   pcx_roundtrip IN.pcx OUT.pcx
//   pcx_roundtrip --make OUT.pcx     writes the 4000 x 3000 synthetic picture
//   pcx_roundtrip --noise OUT.pcx    writes 4000 x 3000 three-plane noise
#include <cstdio>
#include <cstring>

#include "bench_pictures.h"

using namespace pcp;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pcx_roundtrip IN.pcx OUT.pcx | --make OUT.pcx | --noise OUT.pcx\n");
        return 2;
    }
    const bool synthetic = std::strcmp(argv[1], "--make") == 0;
    if (synthetic || std::strcmp(argv[1], "--noise") == 0) {
        const PlanarImage picture =
            synthetic ? bench_support::SyntheticPlanarPicture(bench_support::kLargeWidth, bench_support::kLargeHeight)
                      : bench_support::NoisePlanarPicture(bench_support::kLargeWidth, bench_support::kLargeHeight);
        const PcxSaveResult result = picture.SavePcx(argv[2]);
        if (result != PcxSaveResult::kOk) {
            std::fprintf(stderr, "saving %s failed: %s\n", argv[2], DescribePcxResult(result));
            return 1;
        }
        return 0;
    }
    PlanarImage image;
    const PcxLoadResult loaded = image.LoadPcx(argv[1]);
    if (loaded != PcxLoadResult::kOk) {
        std::fprintf(stderr, "loading %s failed: %s\n", argv[1], DescribePcxResult(loaded));
        return 1;
    }
    const PcxSaveResult saved = image.SavePcx(argv[2]);
    if (saved != PcxSaveResult::kOk) {
        std::fprintf(stderr, "saving %s failed: %s\n", argv[2], DescribePcxResult(saved));
        return 1;
    }
    return 0;
}
