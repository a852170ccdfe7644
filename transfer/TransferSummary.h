#pragma once
// The closing account of an import or export, worded once for the editor's summary box and the
// command-line tool's last lines: what was done, replaced, passed over by reason, and failed.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace varnex {

/// How many were passed over for one reason, with the reason's noun in both numbers.
struct ReasonCount {
    uint32_t count = 0;
    const char* one = "";   // e.g. "existing entry"
    const char* many = "";  // e.g. "existing entries"
};

/// One entry that should have been transferred and was not: what it is and why.
struct NamedFailure {
    std::string name;  // UTF-8: an archive path or a disk path
    std::string reason;
};

/// The figures of one finished, stopped or cancelled run.
struct TransferSummary {
    uint64_t done = 0;
    const char* doneWord = "";  // "written" or "imported"
    uint64_t replaced = 0;      // of done: over something that was there before
    uint64_t passedOver = 0;
    std::vector<ReasonCount> passedOverBy;
    std::vector<NamedFailure> failures;
    uint64_t failedUnnamed = 0;  // failures counted elsewhere without a name (e.g. missing paths)
};

/// Fills the counts passed over by reason: `counts[i]` with reason i's noun `names[i]` (one,
/// many); the names are static texts.
template <size_t N>
void SetPassedOverBy(TransferSummary& summary, const std::array<uint32_t, N>& counts,
                     const char* const (&names)[N][2]) {
    summary.passedOverBy.clear();
    for (size_t i = 0; i < N; ++i)
        summary.passedOverBy.push_back({counts[i], names[i][0], names[i][1]});
}

/// "3 written (1 replaced), 2 passed over, 1 failed": the counts of a run on one line.
[[nodiscard]] std::string CountsLine(const TransferSummary& summary);
/// "passed over: 2 existing entries, 1 dot-file"; empty when nothing was passed over.
[[nodiscard]] std::string PassedOverLine(const TransferSummary& summary);
/// The failures one to a line, "name: reason", at most `limit` of them and then "(and N more)".
[[nodiscard]] std::string FailureLines(const TransferSummary& summary, size_t limit);

}  // namespace varnex
