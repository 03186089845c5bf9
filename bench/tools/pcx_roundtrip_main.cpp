// Loads a PCX file and saves it again, for timing against other tools:
//   pcx_roundtrip IN.pcx OUT.pcx
//   pcx_roundtrip --make OUT.pcx    writes the 4000 x 3000 benchmark picture
#include <cstdio>
#include <cstring>

#include "bench_pictures.h"

using namespace pcp;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pcx_roundtrip IN.pcx OUT.pcx | --make OUT.pcx\n");
        return 2;
    }
    if (std::strcmp(argv[1], "--make") == 0) {
        const int result = bench_support::SyntheticPlanarPicture(bench_support::kLargeWidth, bench_support::kLargeHeight).SavePcx(argv[2]);
        if (result != kPcxOk) {
            std::fprintf(stderr, "saving %s failed with code %d\n", argv[2], result);
            return 1;
        }
        return 0;
    }
    PlanarImage image;
    int result = image.LoadPcx(argv[1]);
    if (result != kPcxOk) {
        std::fprintf(stderr, "loading %s failed with code %d\n", argv[1], result);
        return 1;
    }
    result = image.SavePcx(argv[2]);
    if (result != kPcxOk) {
        std::fprintf(stderr, "saving %s failed with code %d\n", argv[2], result);
        return 1;
    }
    return 0;
}
