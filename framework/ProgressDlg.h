// The progress window of long operations (save, import, export, test): a stage line, an action
// line and a continuous bar with a 32-bit range. While it exists the other windows take no input
// and no command can start. The work runs on a worker in a CWorkerJob (see WorkerJob.h), which
// reports stages, actions and steps; the window's thread shows them with Refresh from its own
// running event loop:
//   CProgressDlg dlg;
//   if (!dlg.Create(parent)) ...;
//   CWorkerJob job(dlg);
//   job.Run([&] { job.SetStage("Saving archive", n); for (...) { job.SetAction(...); ... } });
//   dlg.DestroyWindow();                 // also on failure paths
// An operation that can stop between items calls EnableCancel and polls IsCancelled.
// PumpMessages (throttled, about 30 times a second at most) remains for a short piece of work
// that must stay on the window's thread; no long operation runs that way.
#pragma once

#include <QPointer>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

#include "framework/Dialog.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class CProgressDlg : public CDialog {
    Q_OBJECT
  public:
    /// Makes the object without a window; both texts empty.
    explicit CProgressDlg(QWidget* parent = nullptr);
    ~CProgressDlg() override;

    /// Shows the window over `parent` (none: the main window), blocks input to the other
    /// windows and begins a wait cursor. False when it is shown already. With `showAfterMs`
    /// the window appears only once the event loop has run that long and it still exists (its
    /// texts as they are by then); input is blocked from the start. For work in a CWorkerJob,
    /// which also holds commands back meanwhile.
    [[nodiscard]] virtual bool Create(QWidget* parent = nullptr, int showAfterMs = 0);
    /// Shows a window that Create is still holding back (at once; nothing when shown or gone).
    void ShowNow();
    /// Whether the window is on the screen (false while Create holds it back).
    [[nodiscard]] bool IsShown() const { return m_created && isVisible(); }
    /// Starts a stage: `text` shows from the next PumpMessages on, the bar restarts at 0 of
    /// `count`.
    void SetStage(const QString& text, std::uint32_t count);
    /// Moves the bar one step; past the end it starts again from 0.
    void StepIt();
    /// Sets the bar's position within the current stage.
    void SetPos(std::uint32_t pos) { m_pos = pos; }
    /// Shows the texts and bar; the running event loop paints them.
    void Refresh();
    /// Shows the texts and bar, repaints and handles waiting events (at most ~30 times a second).
    void PumpMessages();
    /// Removes the window, gives the other windows their input back and ends the wait-cursor
    /// level Create began; false when there was no window.
    bool DestroyWindow();

    /// Shows a Cancel button (Escape presses it): a run that polls IsCancelled can then be
    /// stopped. Without it, Escape and the close box do nothing.
    void EnableCancel();
    /// True once Cancel was pressed since Create; may be asked from any thread.
    [[nodiscard]] bool IsCancelled() const { return m_cancelled.load(); }
    /// Cancel and Escape: noted for the run when cancelling is enabled; the window stays.
    void OnCancel() override;

    /// Whether the window exists.
    [[nodiscard]] bool IsWindowCreated() const { return m_created; }
    /// The bar's range (the count of the current stage).
    [[nodiscard]] std::uint32_t GetRange() const { return m_range; }
    /// The bar's position.
    [[nodiscard]] std::uint32_t GetPos() const { return m_pos; }
    /// The stage line as shown on the screen.
    [[nodiscard]] QString ShownStage() const;
    /// The action line as shown on the screen.
    [[nodiscard]] QString ShownAction() const;

    /// Called on every PumpMessages and Refresh, before throttling (for tests; none to remove).
    /// While one is set, work on a worker waits after each report until it was shown.
    static void SetPumpObserver(std::function<void(const CProgressDlg&)> observer);
    /// Whether an observer is set.
    [[nodiscard]] static bool HasPumpObserver();

    QString m_action;  ///< the action line (middle)
    QString m_stage;   ///< the stage line (top)

  protected:
    /// Shows m_action and m_stage (they only travel towards the screen).
    void DoDataExchange(CDataExchange* dx) override;
    /// While the window is held back: drops the window system's input to the other windows.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ShowBar();

    QLabel* m_stageLabel;
    QLabel* m_actionLabel;
    QProgressBar* m_progress;
    QPushButton* m_cancelButton;
    QPointer<QWidget> m_parentWindow;
    QTimer* m_showTimer;  // single shot: shows a window Create held back
    qint64 m_lastPump = 0;
    std::uint32_t m_range = 0;
    std::uint32_t m_pos = 0;
    bool m_created = false;
    bool m_waitBegun = false;
    bool m_pumpDue = true;
    std::atomic<bool> m_cancelled{false};  // set by the window, polled by a worker
};
