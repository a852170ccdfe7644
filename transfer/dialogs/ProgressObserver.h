#pragma once
// Runs an import or an export on a worker under the progress window: stages, actions and steps go
// to the window, error questions become message boxes on the window's thread (OK goes on, Cancel
// stops; "Don't ask again for this run" answers OK to the rest), and the window's Cancel button
// stops the run between entries.
#include <QString>

#include "transfer/TransferObserver.h"
#include "transfer/TransferSummary.h"

class CWorkerJob;

class CProgressObserver : public varnex::TransferObserver {
  public:
    /// Reports through `job`, whose work runs the engine; the job must outlive the observer.
    explicit CProgressObserver(CWorkerJob& job);

    void SetStage(const std::string& stage, uint32_t steps) override;
    void SetAction(const std::string& action) override;
    void StepIt() override;
    [[nodiscard]] varnex::TransferAnswer Ask(const varnex::TransferQuestion& question) override;
    [[nodiscard]] bool IsCancelled() override;

  private:
    CWorkerJob& m_job;
    bool m_dontAsk = false;  // the user chose to go on without questions for this run
};

/// The check box of an error question that answers OK to the rest of the run.
inline constexpr const char* DONT_ASK_AGAIN = "Don't ask again for this run";

/// The text of an error question's message box: the message, then the path and the reason.
[[nodiscard]] QString QuestionText(const varnex::TransferQuestion& question);

/// Shows the closing account of a run, "Export finished" or "Import cancelled" and so on: the
/// counts, what was passed over by reason and the failures by name; an exclamation icon when
/// something failed or the run was cancelled.
void ShowTransferSummary(const QString& title, const varnex::TransferSummary& summary,
                         bool cancelled);
