#pragma once

#include <paircoded/paircoded.hpp>

#include "util/message_template.h"

namespace pcp {

// Why an output file was not written, one message for each step that can
// fail (ErrorDetail::kOutput...): {folder} is the folder in which the file
// was to be made, {system-reason} the system's words for its error. A
// message ends before ": {system-reason}" when the system gave no reason.
inline constexpr MessageTemplate<ErrorDetail> kOutputFileMessages[] = {
    {ErrorDetail::kOutputIsFolder, "it is a directory"},
    {ErrorDetail::kOutputNoFolder, "the folder '{folder}' does not exist"},
    {ErrorDetail::kOutputNotAFolder, "'{folder}' is not a folder"},
    {ErrorDetail::kOutputFolderNotSearchable, "the folder '{folder}' cannot be searched: {system-reason}"},
    {ErrorDetail::kOutputFolderNotWritable, "no new file can be made in the folder '{folder}': {system-reason}"},
    {ErrorDetail::kOutputFileNotWritable, "the file may not be written: {system-reason}"},
    {ErrorDetail::kOutputNotCreated, "cannot create the file: {system-reason}"},
    {ErrorDetail::kOutputWriteFailed, "cannot write the file: {system-reason}"},
    {ErrorDetail::kOutputNotReplaced, "cannot replace the file: {system-reason}"},
    {ErrorDetail::kOutputAttributesNotKept,
     "cannot give the new file the old one's access list and attributes: {system-reason}"},
    {ErrorDetail::kOutputNameKeptChanging, "another program kept changing the name; nothing was written"},
};

// The name itself is at fault: a message that a program shows without the
// name before it.
inline constexpr MessageTemplate<ErrorDetail> kOutputNameMessages[] = {
    {ErrorDetail::kOutputEmptyName, "the file name is empty"},
};

}  // namespace pcp
