#pragma once
// How a transfer run talks to whoever started it. The engines call these only from the thread
// that runs them, between entries; a window or a terminal decides how to show them. A caller that
// runs an engine on a worker thread marshals these calls to its own thread and can stop the run
// through IsCancelled.
#include <cstdint>
#include <string>

namespace varnex {

/// Stage texts the engines report.
inline constexpr const char* STAGE_EXPORTING = "Exporting";
inline constexpr const char* STAGE_IMPORTING = "Importing";
inline constexpr const char* STAGE_CREATING_DIRECTORIES = "Creating directory structure";

/// Why a run could not start: Archive::NewBuffer yielded no buffer.
inline constexpr const char* ERROR_NO_BUFFER = "ERROR: Not enough memory to transfer file data!";

/// The two answers to an error question: OK goes on with the next entry, Cancel stops the run.
enum class TransferAnswer { Ok, Cancel };

/// An error question: the program's own message and what it is about.
struct TransferQuestion {
    std::string message;  // e.g. "ERROR: Failed to load file!", shown unchanged
    std::string path;     // the disk path concerned (UTF-8)
    std::string reason;   // why, when known (a system error text); may be empty
};

class TransferObserver {
  public:
    virtual ~TransferObserver() = default;
    /// Starts a stage: its text and its number of steps; the bar starts again at 0.
    virtual void SetStage(const std::string& stage, uint32_t steps) = 0;
    /// Names the entry being worked on (UTF-8).
    virtual void SetAction(const std::string& action) = 0;
    /// One step of the stage is done.
    virtual void StepIt() = 0;
    /// Asks an error question and waits for the answer.
    [[nodiscard]] virtual TransferAnswer Ask(const TransferQuestion& question) = 0;
    /// Names a disk path the run passed over on purpose, and why (e.g. "link to a directory").
    virtual void PassedOver(const std::string& path, const std::string& reason) {
        (void)path;
        (void)reason;
    }
    /// Polled between entries; true stops the run as Cancel does.
    [[nodiscard]] virtual bool IsCancelled() { return false; }
    /// Called on the run's thread at least every 50 ms while it waits for a worker's step.
    virtual void KeepAlive() {}
};

/// How much a run may work in parallel.
struct TransferSettings {
    /// Worker threads besides the caller's; 0 does every step on the caller's thread.
    unsigned workers = 0;
    /// Bytes of file data that may be in flight at once; two steps are always let through.
    uint64_t memoryBudget = uint64_t(48) << 20;
};

/// Settings that use the machine's cores: one worker per core.
[[nodiscard]] TransferSettings ParallelTransferSettings();

}  // namespace varnex
