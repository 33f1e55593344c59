#include "patch/RunFailure.h"

#include "patch/UpdateMessages.h"

#include <string_view>

namespace {

namespace msg = update_messages;

struct CMessageOutcome {
    const char* text;
    RunOutcome outcome;
};

// A read or write failure of a named file is the system's; the package's own faults are
// the ones that getting it again mends.
constexpr CMessageOutcome kOutcomes[] = {
    {msg::kNoUninstallList, RunOutcome::systemInfo},
    {msg::kNoUpdateData, RunOutcome::package},
    {msg::kReadFailed, RunOutcome::readWrite},
    {msg::kCreateFailed, RunOutcome::readWrite},
    {msg::kWriteFailed, RunOutcome::readWrite},
    {msg::kNoSpace, RunOutcome::noSpace},
    {msg::kInUse, RunOutcome::fileInUse},
    {msg::kDamaged, RunOutcome::package},
    {msg::kSignatureNotVerified, RunOutcome::package},
};

} // namespace

RunOutcome OutcomeOfUpdateMessage(const char* text) {
    const std::string_view given = text ? text : "";
    for (const CMessageOutcome& known : kOutcomes) {
        if (given == known.text) {
            return known.outcome;
        }
    }
    return RunOutcome::unexpected;
}
