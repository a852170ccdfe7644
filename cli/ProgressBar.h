#pragma once
// The terminal face of a transfer run: a one-line bar on stderr while it is a terminal (nothing
// otherwise), and the answers to the engines' error questions, which are printed, not asked.
#include <chrono>
#include <cstdint>
#include <string>

#include "transfer/TransferObserver.h"

namespace varnex::cli {

class ProgressBar : public TransferObserver {
  public:
    /// A bar on stderr when it is a terminal; `stopOnError` answers every question with Cancel.
    explicit ProgressBar(bool stopOnError = false);
    /// Clears the bar's line.
    ~ProgressBar() override;

    /// Starts a stage and draws it.
    void SetStage(const std::string& stage, uint32_t steps) override;
    /// Remembers the entry to show with the next drawing.
    void SetAction(const std::string& action) override;
    /// Advances the bar, drawing at most a few times a second.
    void StepIt() override;
    /// Prints the question as an error and answers OK, or Cancel when stopping on errors.
    [[nodiscard]] TransferAnswer Ask(const TransferQuestion& question) override;
    /// Removes the bar from the terminal.
    void Clear();

  private:
    void Draw(bool force);

    bool tty_;
    bool stopOnError_;
    bool shown_ = false;
    std::string stage_;
    std::string action_;
    uint32_t steps_ = 0;
    uint32_t done_ = 0;
    std::chrono::steady_clock::time_point lastDraw_{};
};

/// Width of the terminal on stderr, 80 when unknown.
[[nodiscard]] unsigned TerminalWidth();

}  // namespace varnex::cli
