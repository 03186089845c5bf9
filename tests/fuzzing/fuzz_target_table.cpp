/*
 * Pairs each target's name with its body in one table, built on first use, which name lookups then
 * search.
 */
#include "fuzzing/fuzz_targets.h"

namespace fuzz_targets {

const std::vector<Target>& AllTargets() {
    static const std::vector<Target> targets = {
        {"bmp_conversion", BmpConversion},   {"bmp_reading", BmpReading},   {"pcx_load", PcxLoad},
        {"picture_decoder", PictureDecoder}, {"image_operations", ImageOperations},
        {"paircode_roundtrip", PairCodeRoundTrip}, {"c_decode", CDecode}, {"c_encode_rgb", CEncodeRgb},
        {"picture_decoding", PictureDecoding}, {"best_method", BestMethod},
    };
    return targets;
}

// Compares characters, not pointers, as `name` is a string_view; an unlisted name gives null,
// which the folder test relies on.
const Target* FindTarget(std::string_view name) {
    for (const Target& target : AllTargets()) {
        if (name == target.name) {
            return &target;
        }
    }
    return nullptr;
}

}  // namespace fuzz_targets
