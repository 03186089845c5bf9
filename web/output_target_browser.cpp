// The output writer's platform part in a browser page: a page has no files
// to write (it hands the user bytes to download), so every file is refused.
#include <cerrno>
#include <cstring>

#include "util/output_target.h"

namespace pcp::output_detail {

Error OpenTarget(const std::string&, std::unique_ptr<Target>& target) {
    target.reset();
    return OutputError(ErrorDetail::kOutputNotCreated, ENOSYS);
}

void AllowAnonymousTemporaryFiles(bool) {}

std::string SystemErrorText(int error) { return std::strerror(error); }

void InstallCleanupHandler() {}

void RemoveName(int, const NativeChar*) {}

}  // namespace pcp::output_detail
