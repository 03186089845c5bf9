/*
 * Turns the counts gathered while decoding into lines of text, one AppendFact call per line, so
 * the order of the calls is the order of the output.
 */
#include "pcpview/picture_info.h"

#include <cstdint>

namespace pcpview {
namespace {

void AppendFact(std::string& out, const char* name, std::uint64_t value) {
    out += name;
    out += ": ";
    out += std::to_string(value);
    out += '\n';
}

}  // namespace

std::string FormatPictureInfo(const pcp::DecodedPicture& picture) {
    const pcp::StreamCounts& counts = picture.counts;
    std::string out;
    AppendFact(out, "file size", picture.fileSize);
    AppendFact(out, "k", picture.k);
    AppendFact(out, "flag bytes", picture.flagBytes);
    AppendFact(out, "single codes", counts.singles);
    AppendFact(out, "run-of-two codes", counts.runsOfTwo);
    AppendFact(out, "pair reference codes", counts.pairReferences);
    AppendFact(out, "long-run codes", counts.longRuns);
    // Derived, not counted: 40 pair references with 15 reversed print 25. The reversed ones must
    // be among the pair references, or the unsigned value would print as a huge number.
    AppendFact(out, "pair references in table order", counts.pairReferences - counts.reversedReferences);
    AppendFact(out, "pair references reversed", counts.reversedReferences);
    AppendFact(out, "dictionary entries used", counts.dictionaryEntriesUsed);
    AppendFact(out, "distinct colour words", pcp::CountDistinctColors(picture));
    return out;
}

}  // namespace pcpview
