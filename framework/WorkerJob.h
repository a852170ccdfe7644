// Long work on a worker thread behind the modal progress window. The window's thread keeps
// running its event loop (painting, the accessibility bus, the Cancel button) while the work
// runs; the work reports stages, actions and steps and asks its questions through the job.
//   CProgressDlg progress;
//   if (!progress.Create(this)) ...;
//   progress.EnableCancel();
//   CWorkerJob job(progress);
//   job.Run([&] {                                   // on the worker
//       job.SetStage("Testing archive", n);
//       for (...) { if (job.IsCancelled()) break; job.SetAction(name); work(); job.StepIt(); }
//       if (job.Ask([] { return AfxMessageBox(...); }) == IDCANCEL) return;
//   });                                             // back on the window's thread
//   progress.DestroyWindow();
// While a job runs, Running() is true: the work owns the document. Posted commands wait, sent
// commands are refused, and windows that read the document show what they showed last and catch
// up through AfterJobs. Jobs do not nest. CancelAll (the program is ending) stops the running
// job and every later one at its next step and answers their questions Cancel.
#pragma once

#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

class CProgressDlg;

class CWorkerJob : public QObject {
    Q_OBJECT
  public:
    /// Reports to `dialog`, which must be created and outlive the job.
    explicit CWorkerJob(CProgressDlg& dialog);
    ~CWorkerJob() override;
    CWorkerJob(const CWorkerJob&) = delete;
    CWorkerJob& operator=(const CWorkerJob&) = delete;

    /// Runs `work` on the program's job thread while this (the window's) thread runs its event
    /// loop; returns once it ended. An exception thrown by `work` is thrown again here.
    void Run(const std::function<void()>& work);

    /// Starts a stage: its text and its number of steps; the bar starts again at 0.
    void SetStage(const QString& text, std::uint32_t steps);
    /// Names the entry being worked on.
    void SetAction(const QString& text);
    /// One step of the stage is done.
    void StepIt();
    /// Names the entry just done and counts its step, as one report.
    void StepIt(const QString& action);
    /// Whether a new action text would be seen now (from the work's thread only): always while
    /// each report is watched, else about 30 times a second. Lets the work skip making texts.
    [[nodiscard]] bool ActionDue();
    /// True once Cancel was pressed in the progress window, or CancelAll was called.
    [[nodiscard]] bool IsCancelled() const;
    /// Runs `question` on the window's thread and waits for its answer.
    int Ask(const std::function<int()>& question);

    /// True while some job's work runs (window thread only).
    [[nodiscard]] static bool Running();
    /// Runs `then` on the window's thread when no job runs: now when none does, else once the
    /// running job ended (queued; dropped when `context` goes first). For windows that must not
    /// read the document meanwhile.
    static void AfterJobs(QObject* context, std::function<void()> then);
    /// The program is ending: the running job and all later ones count as cancelled and their
    /// questions are answered IDCANCEL without being shown (window thread).
    static void CancelAll();
    /// Whether CancelAll was called (any thread).
    [[nodiscard]] static bool AllCancelled();
    /// Runs `hook` on the window's thread once no job has started for a few seconds after one
    /// ended: the program tidies up after long work (gives back the memory it kept) when idle.
    static void WhenIdleAfterWork(std::function<void()> hook);

  private slots:
    void Publish();
    void AnswerQuestion();
    void WorkEnded();

  private:
    /// One step, naming its entry when `action` is given.
    void Step(const QString* action);
    /// Called after each report: in a test run that watches every report, waits until the window
    /// has shown it.
    void Reported();

    CProgressDlg& m_dialog;
    QTimer m_refresh;
    QPointer<QEventLoop> m_loop;  // the loop Run waits in
    bool m_workEnded = false;     // WorkEnded has come (window thread)
    const bool m_everyReport;     // the progress window's observer wants to see each report

    // A plain step, the one report made per entry, takes no lock: the work's thread alone moves
    // the position, and the window reads it with the texts under the lock below.
    std::atomic<std::uint32_t> m_pos{0};
    std::atomic<bool> m_changed{false};
    std::atomic<bool> m_actionWanted{true};  // raised each time the window shows the texts

    std::mutex m_mutex;  // guards everything below; m_range is written under it by the work
    std::condition_variable m_answered;
    QString m_stage;
    QString m_action;
    std::uint32_t m_range = 0;
    bool m_newStage = false;
    std::uint64_t m_published = 0;  // reports the window has shown, counted by m_reports
    std::uint64_t m_reports = 0;
    const std::function<int()>* m_question = nullptr;
    int m_answer = 0;
    bool m_hasAnswer = false;
};
