#include "framework/WorkerJob.h"

#include <QCoreApplication>
#include <QThread>

#include <exception>
#include <thread>
#include <vector>

#include "framework/ProgressDlg.h"
#include "framework/Prompts.h"

namespace {

// Jobs running now; only the window's thread reads or changes it.
int g_running = 0;

// As often as the progress window used to repaint: more shows nothing new.
constexpr int kRefreshIntervalMs = 33;

// Long enough that a run of jobs (open, then export) keeps what the first left for the next.
constexpr int kIdleAfterWorkMs = 3000;

std::function<void()> g_idleHook;

// Set once, when the program is ending; read by the work's thread.
std::atomic<bool> g_allCancelled{false};

// What waits for the running job to end; window thread only.
struct AfterJob {
    QPointer<QObject> context;
    std::function<void()> then;
};
std::vector<AfterJob> g_afterJobs;

void RunAfterJobs() {
    std::vector<AfterJob> due;
    due.swap(g_afterJobs);
    for (AfterJob& job : due) {
        if (!job.context) continue;
        QObject* context = job.context;
        // Queued: a job may start before it runs, and then it waits for that one too.
        QMetaObject::invokeMethod(
            context,
            [context, then = std::move(job.then)]() mutable {
                CWorkerJob::AfterJobs(context, std::move(then));
            },
            Qt::QueuedConnection);
    }
}

// Single-shot, on the window's thread; made again should the application be made again.
QTimer& IdleTimer() {
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setInterval(kIdleAfterWorkMs);
        QObject::connect(timer, &QTimer::timeout, [] {
            if (g_idleHook) g_idleHook();
        });
    }
    return *timer;
}

// One long-lived thread runs every job in turn. A thread made per job would start each one with
// a cold heap of its own (the C library gives each thread its own arena), which costs a save of
// 100,000 entries about as much again in page faults.
class JobThread {
  public:
    JobThread() : m_thread([this] { Loop(); }) {}
    ~JobThread() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;

    /// Runs `task` on the thread; the caller waits for its end by its own means.
    void Start(std::function<void()> task) {
        {
            std::lock_guard lock(m_mutex);
            m_task = std::move(task);
        }
        m_wake.notify_one();
    }

  private:
    void Loop() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || m_task; });
            if (!m_task) return;
            std::function<void()> task = std::move(m_task);
            m_task = nullptr;
            lock.unlock();
            task();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::function<void()> m_task;
    bool m_stopping = false;
    std::thread m_thread;  // last: started once the rest is made
};

JobThread& TheJobThread() {
    static JobThread thread;
    return thread;
}

}  // namespace

CWorkerJob::CWorkerJob(CProgressDlg& dialog)
    : m_dialog(dialog), m_everyReport(CProgressDlg::HasPumpObserver()) {
    m_refresh.setInterval(kRefreshIntervalMs);
    connect(&m_refresh, &QTimer::timeout, this, &CWorkerJob::Publish);
}

CWorkerJob::~CWorkerJob() = default;

bool CWorkerJob::Running() {
    return g_running > 0;
}

void CWorkerJob::AfterJobs(QObject* context, std::function<void()> then) {
    if (g_running == 0) {
        then();
        return;
    }
    g_afterJobs.push_back({context, std::move(then)});
}

void CWorkerJob::CancelAll() {
    g_allCancelled = true;
}

bool CWorkerJob::AllCancelled() {
    return g_allCancelled.load();
}

void CWorkerJob::WhenIdleAfterWork(std::function<void()> hook) {
    g_idleHook = std::move(hook);
}

void CWorkerJob::Run(const std::function<void()>& work) {
    std::exception_ptr failure;
    QEventLoop loop;
    m_loop = &loop;
    m_workEnded = false;
    ++g_running;
    if (g_idleHook) IdleTimer().stop();
    // Jobs do not nest: a second one would wait behind the first on the one thread.
    Q_ASSERT(g_running == 1);
    std::mutex endMutex;
    std::condition_variable endSignal;
    bool ended = false;
    TheJobThread().Start([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued by name: nothing of ours travels through Qt's own (uninstrumented) locking.
        QMetaObject::invokeMethod(this, "WorkEnded", Qt::QueuedConnection);
        std::lock_guard lock(endMutex);
        ended = true;
        endSignal.notify_one();
    });
    m_refresh.start();
    loop.exec();
    // A program that is ending leaves every event loop at once and enters none: the work still
    // ends first (it is cancelled), its reports and questions served meanwhile.
    while (!m_workEnded) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    {
        // The task's last steps after its message; `failure` is read only after them.
        std::unique_lock lock(endMutex);
        endSignal.wait(lock, [&] { return ended; });
    }
    m_refresh.stop();
    m_loop = nullptr;
    Publish();  // the window ends showing where the work ended
    --g_running;
    if (g_idleHook) IdleTimer().start();
    RunAfterJobs();
    if (failure) std::rethrow_exception(failure);
}

void CWorkerJob::WorkEnded() {
    m_workEnded = true;
    if (m_loop) m_loop->quit();
}

void CWorkerJob::SetStage(const QString& text, std::uint32_t steps) {
    {
        std::lock_guard lock(m_mutex);
        m_stage = text;
        m_range = steps;
        // Under the lock: the window never sees the new stage with the old stage's position.
        m_pos.store(0, std::memory_order_relaxed);
        m_newStage = true;
        m_changed.store(true, std::memory_order_relaxed);
    }
    // A new stage shows at once, however soon the timer would come.
    if (!m_everyReport) QMetaObject::invokeMethod(this, "Publish", Qt::QueuedConnection);
    Reported();
}

void CWorkerJob::SetAction(const QString& text) {
    {
        std::lock_guard lock(m_mutex);
        m_action = text;
        m_changed.store(true, std::memory_order_relaxed);
    }
    Reported();
}

void CWorkerJob::StepIt() {
    Step(nullptr);
}

void CWorkerJob::StepIt(const QString& action) {
    Step(&action);
}

void CWorkerJob::Step(const QString* action) {
    if (action != nullptr) {
        std::lock_guard lock(m_mutex);
        m_action = *action;
    }
    // Only the work's thread writes m_pos and m_range, so it reads them without the lock.
    const std::uint32_t pos = m_pos.load(std::memory_order_relaxed);
    m_pos.store(pos >= m_range ? 0 : pos + 1, std::memory_order_relaxed);
    m_changed.store(true, std::memory_order_release);
    Reported();
}

bool CWorkerJob::ActionDue() {
    if (m_everyReport) return true;
    // Asked once per entry: a load of a flag the window raises when it shows the texts, which
    // costs the work far less than reading a clock each time.
    if (!m_actionWanted.load(std::memory_order_relaxed)) return false;
    m_actionWanted.store(false, std::memory_order_relaxed);
    return true;
}

bool CWorkerJob::IsCancelled() const {
    return m_dialog.IsCancelled() || g_allCancelled.load(std::memory_order_relaxed);
}

void CWorkerJob::Reported() {
    if (!m_everyReport) return;
    std::unique_lock lock(m_mutex);
    const std::uint64_t report = ++m_reports;
    if (QThread::currentThread() == thread()) {
        lock.unlock();
        Publish();
        return;
    }
    QMetaObject::invokeMethod(this, "Publish", Qt::QueuedConnection);
    m_answered.wait(lock, [&] { return m_published >= report; });
}

void CWorkerJob::Publish() {
    std::uint64_t reports = 0;
    {
        std::lock_guard lock(m_mutex);
        reports = m_reports;
        const bool changed = m_changed.exchange(false, std::memory_order_acquire);
        if (!changed && m_published >= reports) return;
        if (m_newStage) m_dialog.SetStage(m_stage, m_range);
        m_dialog.m_action = m_action;
        m_dialog.SetPos(m_pos.load(std::memory_order_relaxed));
        m_newStage = false;
    }
    m_actionWanted.store(true, std::memory_order_relaxed);
    m_dialog.Refresh();
    std::lock_guard lock(m_mutex);
    m_published = std::max(m_published, reports);
    m_answered.notify_all();
}

int CWorkerJob::Ask(const std::function<int()>& question) {
    if (g_allCancelled) return IDCANCEL;
    if (QThread::currentThread() == thread()) return question();
    std::unique_lock lock(m_mutex);
    m_question = &question;
    m_hasAnswer = false;
    QMetaObject::invokeMethod(this, "AnswerQuestion", Qt::QueuedConnection);
    m_answered.wait(lock, [this] { return m_hasAnswer; });
    m_question = nullptr;
    return m_answer;
}

void CWorkerJob::AnswerQuestion() {
    const std::function<int()>* question = nullptr;
    {
        std::lock_guard lock(m_mutex);
        question = m_question;
    }
    if (question == nullptr) return;
    int answer = IDCANCEL;  // asked while the program ends: nobody is there to answer
    if (!g_allCancelled) {
        m_dialog.ShowNow();  // a window still held back comes up with the question
        Publish();           // the window shows what the question is about
        answer = (*question)();
    }
    std::lock_guard lock(m_mutex);
    m_answer = answer;
    m_hasAnswer = true;
    m_answered.notify_all();
}
