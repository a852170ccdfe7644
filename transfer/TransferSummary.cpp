/*
 * Turns the figures of a run into plain text. The three functions only read the summary and keep
 * no state, so they can be called in any order.
 */
#include "transfer/TransferSummary.h"

namespace varnex {

std::string CountsLine(const TransferSummary& summary) {
    std::string line = std::to_string(summary.done) + " " + summary.doneWord;
    if (summary.replaced != 0) line += " (" + std::to_string(summary.replaced) + " replaced)";
    // Failures with and without a name add up here, so this figure can exceed the number
    // FailureLines can list.
    uint64_t failed = summary.failures.size() + summary.failedUnnamed;
    return line + ", " + std::to_string(summary.passedOver) + " passed over, " +
           std::to_string(failed) + " failed";
}

std::string PassedOverLine(const TransferSummary& summary) {
    std::string line;
    for (const ReasonCount& reason : summary.passedOverBy) {
        // Skipped before the separator is chosen, so counts 0, 2, 1 still begin with "passed over:
        // 2" and continue with ", 1".
        if (reason.count == 0) continue;
        line += line.empty() ? "passed over: " : ", ";
        line += std::to_string(reason.count) + " " + (reason.count == 1 ? reason.one : reason.many);
    }
    return line;
}

std::string FailureLines(const TransferSummary& summary, size_t limit) {
    std::string lines;
    const std::vector<NamedFailure>& failures = summary.failures;
    for (size_t i = 0; i < failures.size() && i < limit; ++i) {
        if (!lines.empty()) lines += '\n';
        lines += failures[i].name + ": " + failures[i].reason;
    }
    if (failures.size() > limit) {
        lines += "\n(and " + std::to_string(failures.size() - limit) + " more)";
    }
    return lines;
}

}  // namespace varnex
