#pragma once

#include <string>

#include "pcpconvert/file_identity.h"

namespace pcpconvert {

// What an output's name holds before the picture is written there, judged
// by content: only a pair-coded picture (or nothing worth keeping) may be
// replaced without asking.
struct ExistingOutput {
    enum class Kind {
        kAbsent,      // nothing by that name (a dangling link counts)
        kNotAFile,    // a device, pipe or socket: written as a shell's > writes
        kFolder,      // the writer refuses it with its own message
        kEmpty,       // an empty file: nothing in it to lose
        kPairCoded,   // a whole pair-coded picture, as the library decodes it
        kOther,       // anything else: `format` names it, where it is a picture
        kUnreadable,  // cannot be read to tell: `reason` says why
    };
    Kind kind = Kind::kAbsent;
    std::string format;  // "PNG"; empty for anything else
    std::string reason;  // the library's words for why the file cannot be read
    bool identified = false;
    FileIdentity identity;
};

// Looks at the file a UTF-8 name leads to, through links. Reads at most one
// byte more than the largest pair-coded picture.
ExistingOutput ExamineOutput(const std::string& name);

}  // namespace pcpconvert
