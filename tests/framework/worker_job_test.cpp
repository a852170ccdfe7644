// Work on a worker thread behind the progress window: reports and questions reach the window's
// thread, Cancel is seen at once, and commands wait for the work or are refused.
#include <QCoreApplication>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "Fixtures.h"
#include "framework/ProgressDlg.h"
#include "framework/Resource.h"
#include "framework/WorkerJob.h"

namespace {

using namespace std::chrono_literals;

// Waits on the worker until `done` holds; false after a generous time, so a fault cannot hang.
template <class Condition>
bool WaitOnWorker(Condition done) {
    const auto giveUp = std::chrono::steady_clock::now() + 60s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class WorkerJobTest : public FrameworkTest {
  protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        ASSERT_TRUE(progress.Create());
    }
    void TearDown() override {
        progress.DestroyWindow();
        FrameworkTest::TearDown();
    }
    CProgressDlg progress;
};

TEST_F(WorkerJobTest, ReportsAndQuestionsCrossToTheWindowThread) {
    QThread* window = QThread::currentThread();
    bool workedElsewhere = false;
    bool askedOnWindow = false;
    int answer = 0;
    CWorkerJob job(progress);
    EXPECT_FALSE(CWorkerJob::Running());
    job.Run([&] {
        workedElsewhere = QThread::currentThread() != window;
        job.SetStage(QStringLiteral("Importing"), 3);
        job.StepIt(QStringLiteral("a.txt"));
        answer = job.Ask([&] {
            askedOnWindow = QThread::currentThread() == window && CWorkerJob::Running();
            return prompts.MessageBox(nullptr, QStringLiteral("go on?"), {}, MB_YESNO);
        });
        job.SetAction(QStringLiteral("b.txt"));
        job.StepIt();
    });
    EXPECT_FALSE(CWorkerJob::Running());
    EXPECT_TRUE(workedElsewhere);
    EXPECT_TRUE(askedOnWindow);
    EXPECT_EQ(answer, IDCANCEL);  // no scripted answer
    EXPECT_EQ(prompts.Messages(), QStringList{"go on?"});
    // The window ends showing where the work ended.
    EXPECT_EQ(progress.ShownStage(), "Importing");
    EXPECT_EQ(progress.ShownAction(), "b.txt");
    EXPECT_EQ(progress.GetRange(), 3U);
    EXPECT_EQ(progress.GetPos(), 2U);
}

TEST_F(WorkerJobTest, CancelIsSeenFromTheFirstMomentAndWhileTheWorkRuns) {
    progress.EnableCancel();
    auto* cancel = progress.findChild<QPushButton*>("cancelButton");
    ASSERT_NE(cancel, nullptr);
    {
        // Pressed while the window's event loop runs behind the work: the work must see it.
        CWorkerJob job(progress);
        bool seen = false;
        QTimer::singleShot(0, cancel, [cancel] { cancel->click(); });
        job.Run([&] { seen = WaitOnWorker([&] { return job.IsCancelled(); }); });
        EXPECT_TRUE(seen);
    }
    {
        // Pressed before the work began: its first look already says so.
        CProgressDlg other;
        ASSERT_TRUE(other.Create());
        other.EnableCancel();
        other.findChild<QPushButton*>("cancelButton")->click();
        CWorkerJob job(other);
        bool first = false;
        job.Run([&] { first = job.IsCancelled(); });
        EXPECT_TRUE(first);
    }
}

TEST_F(WorkerJobTest, CommandsWaitForTheWorkOrAreRefused) {
    int runs = 0;
    Frame()->OnCommand(ID_UPDATE_STATUS, [&runs] { ++runs; });
    std::atomic<bool> posted{false};
    bool sent = true;
    int runsDuringWork = -1;
    CWorkerJob job(progress);
    // Posted and sent from the window's thread while the work holds the document, as a timer,
    // an activation or a view would.
    QTimer::singleShot(0, Frame(), [&] {
        Frame()->PostCommand(ID_UPDATE_STATUS);
        sent = Frame()->SendCommand(ID_UPDATE_STATUS);
        posted = true;
    });
    job.Run([&] {
        ASSERT_TRUE(WaitOnWorker([&] { return posted.load(); }));
        // Queued after the posted command: had it not waited, it would have run by now.
        runsDuringWork = job.Ask([&] { return runs; });
    });
    EXPECT_FALSE(sent);
    EXPECT_EQ(runsDuringWork, 0);
    progress.DestroyWindow();
    Drain();
    EXPECT_EQ(runs, 1);  // the posted command ran once the work was over
}

// A work that names each entry only when the window would show the name asks ActionDue per
// entry: it must say yes once per showing of the window, not once per asking.
TEST_F(WorkerJobTest, AnActionTextIsDueOncePerShowingOfTheWindow) {
    ASSERT_FALSE(CProgressDlg::HasPumpObserver());
    int dueWhileNothingChanged = 0;
    bool dueAfterAStepWasShown = false;
    CWorkerJob job(progress);
    job.Run([&] {
        job.SetStage(QStringLiteral("Saving archive"), 10);
        // Due at the start and, at most, once more when the window shows the new stage.
        for (int i = 0; i < 1000; ++i) dueWhileNothingChanged += job.ActionDue() ? 1 : 0;
        job.StepIt();
        dueAfterAStepWasShown = WaitOnWorker([&] { return job.ActionDue(); });
    });
    EXPECT_GE(dueWhileNothingChanged, 1);
    EXPECT_LE(dueWhileNothingChanged, 2);
    EXPECT_TRUE(dueAfterAStepWasShown);
}

// The editor gives back the memory long work kept once it is idle again: the hook runs once,
// on the window's thread, after the last of a run of jobs, and never at once or during one.
TEST_F(WorkerJobTest, TheIdleHookRunsOnceAfterTheLastJobOfARun) {
    int runs = 0;
    bool duringWork = false;
    CWorkerJob::WhenIdleAfterWork([&] {
        ++runs;
        duringWork = duringWork || CWorkerJob::Running();
    });
    for (int i = 0; i < 2; ++i) {
        CWorkerJob job(progress);
        job.Run([] {});
        Drain();
    }
    EXPECT_EQ(runs, 0);
    const auto giveUp = std::chrono::steady_clock::now() + 30s;
    while (runs == 0 && std::chrono::steady_clock::now() < giveUp) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        std::this_thread::sleep_for(10ms);
    }
    CWorkerJob::WhenIdleAfterWork({});
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(duringWork);
}

TEST_F(WorkerJobTest, AnExceptionOfTheWorkIsThrownOnTheWindowThread) {
    CWorkerJob job(progress);
    EXPECT_THROW(job.Run([] { throw std::runtime_error("disk gone"); }), std::runtime_error);
    EXPECT_FALSE(CWorkerJob::Running());
}

}  // namespace
