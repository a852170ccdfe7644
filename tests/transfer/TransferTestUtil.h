#pragma once
// Fixtures for the transfer tests: an observer that records what a run reports and answers its
// questions from a script, and helpers for small trees on disk.
#include <cstdint>
#include <string>
#include <vector>

#include "transfer/TransferObserver.h"

namespace varnex::test {

class RecordingObserver : public TransferObserver {
  public:
    void SetStage(const std::string& stage, uint32_t steps) override;
    void SetAction(const std::string& action) override;
    void StepIt() override;
    [[nodiscard]] TransferAnswer Ask(const TransferQuestion& question) override;
    [[nodiscard]] bool IsCancelled() override;

    /// Answers Cancel to question number `n` (1-based); 0 always answers OK.
    int cancelAtQuestion = 0;
    /// Reports cancelled from the n-th time it is asked on (1-based); 0 never.
    int cancelAtPoll = 0;
    /// Reports cancelled once this many steps are done (as a Cancel button pressed then); 0 never.
    uint32_t cancelAfterSteps = 0;

    std::vector<std::string> stages;           // "text/steps"
    std::vector<std::string> questions;        // "message path"
    std::vector<std::string> reasons;          // the reason each question gave
    std::vector<std::string> questionActions;  // the action named when each question came
    std::string lastAction;
    int actions = 0;
    int polls = 0;
    uint32_t steps = 0;
};

/// Settings that run every step on the caller's thread.
[[nodiscard]] TransferSettings Sequential();
/// Settings with two workers and a budget small enough to make them wait.
[[nodiscard]] TransferSettings Parallel();

/// Makes a directory with its parents.
void MakeDirs(const std::string& path);
/// Every regular file below `dir` as "relative/path=contents", sorted.
[[nodiscard]] std::vector<std::string> TreeContents(const std::string& dir);

#ifdef _WIN32
/// A file or directory kept open with no sharing for the object's life, so that no one else may
/// open it: Windows' counterpart of a file whose mode forbids reading.
class HeldExclusively {
  public:
    explicit HeldExclusively(const std::string& path);
    ~HeldExclusively();
    HeldExclusively(const HeldExclusively&) = delete;
    HeldExclusively& operator=(const HeldExclusively&) = delete;
    [[nodiscard]] bool held() const;

  private:
    void* handle_;
};
#endif

}  // namespace varnex::test
