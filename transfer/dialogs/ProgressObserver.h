#pragma once
// Runs an import or an export under the progress window: stages, actions and steps go to the
// window, error questions become message boxes (OK goes on, Cancel stops), and the window's
// Cancel button stops the run between entries.
#include <QString>

#include "transfer/TransferObserver.h"

class CProgressDlg;

class CProgressObserver : public varnex::TransferObserver {
  public:
    /// Reports to `dialog`, which must be created and outlive the observer.
    explicit CProgressObserver(CProgressDlg& dialog);

    void SetStage(const std::string& stage, uint32_t steps) override;
    void SetAction(const std::string& action) override;
    void StepIt() override;
    [[nodiscard]] varnex::TransferAnswer Ask(const varnex::TransferQuestion& question) override;
    void KeepAlive() override;
    [[nodiscard]] bool IsCancelled() override;

  private:
    CProgressDlg& m_dialog;
};

/// The text of an error question's message box: the message, then the path and the reason.
[[nodiscard]] QString QuestionText(const varnex::TransferQuestion& question);
