/*
 * Builds the facts as text, appending one "name: value" line at a time to a single string, so the
 * order of the calls is the order of the output.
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

std::string FormatPictureInfo(const pcp::PictureFacts& facts) {
    std::string out;
    AppendFact(out, "file size", facts.fileSize);
    AppendFact(out, "k", facts.k);
    AppendFact(out, "flag bytes", facts.flagBytes);
    AppendFact(out, "single codes", facts.singles);
    AppendFact(out, "run-of-two codes", facts.runsOfTwo);
    AppendFact(out, "pair reference codes", facts.pairReferences);
    AppendFact(out, "long-run codes", facts.longRuns);
    // The count in table order is what remains after the reversed ones: 40 references with 15
    // reversed give 25. The reversed count must not exceed the total, or the unsigned value
    // printed would be huge.
    AppendFact(out, "pair references in table order", facts.pairReferences - facts.reversedReferences);
    AppendFact(out, "pair references reversed", facts.reversedReferences);
    AppendFact(out, "dictionary entries used", facts.dictionaryEntriesUsed);
    AppendFact(out, "distinct colour words", facts.distinctColours);
    return out;
}

}  // namespace pcpview
