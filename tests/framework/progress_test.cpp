// The progress window: texts, the bar's range and steps, input blocking, the wait cursor.
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include "Fixtures.h"
#include "framework/ProgressDlg.h"
#include "framework/Resource.h"
#include "framework/WaitCursor.h"
#include "framework/WorkerJob.h"

// Drives a progress window through Create, SetStage, StepIt, PumpMessages and DestroyWindow and
// compares what it shows with what it was told. Setters change the window's state at once, while
// its labels and bar follow at a pump, so the tests pump before they look at the screen. From
// Create to DestroyWindow the window also holds one wait-cursor level and keeps input from the
// main window, which the tests probe with a button and with logged commands. The cursor count and
// the pump observer are shared by the whole process, so a test has to leave both as it found them.
class ProgressTest : public FrameworkTest {
  protected:
    static QProgressBar* Bar(const CProgressDlg& dlg) {
        return dlg.findChild<QProgressBar*>("progressBar");
    }
    /// A button on the main window that counts its clicks into `clicks`.
    QPushButton* AddProbe(int& clicks) {
        auto* button = new QPushButton(QStringLiteral("probe"), Frame());
        button->setObjectName(QStringLiteral("probe"));
        button->show();
        // The counter is held by reference, so it must outlive the last click; the frame owns the
        // button.
        QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
        return button;
    }
    /// Clicks `button` as the window system delivers clicks, so that the modal state applies.
    void Click(const QPushButton* button) const {
        // The event goes to the frame's native window, so the point has to be in the frame's
        // coordinates. A click sent straight to the button widget would skip the check for a modal
        // window.
        const QPoint at = button->mapTo(Frame(), button->rect().center());
        QTest::mouseClick(Frame()->windowHandle(), Qt::LeftButton, {}, at);
    }
};

TEST_F(ProgressTest, StageShowsFromTheNextPumpOn) {
    CProgressDlg dlg;
    ASSERT_TRUE(dlg.Create());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.ShownStage(), "");  // the resource texts never show
    EXPECT_EQ(dlg.ShownAction(), "");
    EXPECT_EQ(Bar(dlg)->value(), 0);

    dlg.SetStage(QStringLiteral("Saving archive"), 14);
    // The range is already 14 here although the stage text is still the old one: only the display
    // waits for the pump.
    EXPECT_EQ(dlg.GetRange(), 14U);
    EXPECT_EQ(dlg.ShownStage(), "");
    dlg.PumpMessages();
    EXPECT_EQ(dlg.ShownStage(), "Saving archive");

    dlg.m_action = QStringLiteral("sorting archive data");
    dlg.SetStage(QStringLiteral("Exporting"), 3);  // a new stage always shows at once
    dlg.PumpMessages();
    EXPECT_EQ(dlg.ShownAction(), "sorting archive data");
    EXPECT_EQ(dlg.ShownStage(), "Exporting");
    EXPECT_TRUE(dlg.DestroyWindow());
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(ProgressTest, BarFillsWithItsRangeAndStartsAgainPastTheEnd) {
    struct Case {
        std::uint32_t count;
        int steps;
        std::uint32_t pos;
        bool full;
    };
    // With a range of 10, step 10 fills the bar and step 11 wraps to 0. A range of 0 ignores steps
    // and must not look full. 4000000000 is beyond the int that QProgressBar counts in, so the bar
    // needs a scaled value, while GetPos still gives the plain 2.
    const std::vector<Case> cases = {
        {0, 0, 0, false},   {0, 3, 0, false},   {10, 9, 9, false},
        {10, 10, 10, true}, {10, 11, 0, false}, {4000000000U, 2, 2, false},
    };
    for (const Case& c : cases) {
        CProgressDlg dlg;
        ASSERT_TRUE(dlg.Create());
        dlg.SetStage(QStringLiteral("Importing"), c.count);
        for (int i = 0; i < c.steps; ++i) dlg.StepIt();
        // The observer is static, so this clears it for every progress window, not just this one.
        dlg.SetPumpObserver(nullptr);
        dlg.PumpMessages();
        EXPECT_EQ(dlg.GetPos(), c.pos) << c.count << " " << c.steps;
        const QProgressBar* bar = Bar(dlg);
        EXPECT_EQ(bar->value() == bar->maximum(), c.full) << c.count << " " << c.steps;
        EXPECT_LE(bar->value(), bar->maximum());
        EXPECT_GE(bar->minimum(), 0);
        EXPECT_LT(bar->minimum(), bar->maximum());  // never Qt's busy animation
        dlg.DestroyWindow();
    }
}

TEST_F(ProgressTest, WithoutAWindowNothingHappens) {
    CProgressDlg dlg;
    dlg.SetStage(QStringLiteral("Saving archive"), 5);
    dlg.StepIt();
    dlg.PumpMessages();
    EXPECT_EQ(dlg.GetPos(), 0U);
    EXPECT_FALSE(dlg.isVisible());
    {
        // Stands for a caller that is already waiting. Since Create was never called,
        // DestroyWindow has no level of its own to give back; if it ended one anyway, the count
        // would fall from 1 to 0 here.
        CWaitCursor callersWait;
        EXPECT_FALSE(dlg.DestroyWindow());
        EXPECT_EQ(AfxWaitCursorCount(), 1);  // the caller's level is left alone
    }
    EXPECT_EQ(AfxWaitCursorCount(), 0);
    EXPECT_TRUE(Frame()->isEnabled());
}

TEST_F(ProgressTest, OtherWindowsTakeNoInputWhileItExists) {
    int clicks = 0;
    QPushButton* button = AddProbe(clicks);
    Frame()->OnCommand(ID_EXPORT, [] { CallLog() << QStringLiteral("export"); });
    Frame()->OnCommand(ID_UPDATE_STATUS, [] { CallLog() << QStringLiteral("status"); });
    QAction* exportAction = Frame()->GetAction(ID_EXPORT);
    exportAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    const auto click = [this, button] { Click(button); };
    {
        CProgressDlg dlg;
        ASSERT_TRUE(dlg.Create());
        EXPECT_EQ(AfxWaitCursorCount(), 1);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        click();
        // trigger() calls the action directly and passes no window, so modality alone cannot stop
        // it; the command itself has to be refused.
        exportAction->trigger();
        QTest::keyClick(Frame()->windowHandle(), Qt::Key_K, Qt::ControlModifier);
        Frame()->PostCommand(ID_UPDATE_STATUS);  // posted work waits for the window to go
        dlg.PumpMessages();
        dlg.PumpMessages();
        EXPECT_EQ(clicks, 0);
        EXPECT_TRUE(CallLog().isEmpty()) << CallLog().join(",").toStdString();
        dlg.DestroyWindow();
        EXPECT_EQ(AfxWaitCursorCount(), 0);
    }
    QCoreApplication::processEvents();
    // Only the posted command comes through after the window has gone. The triggered export was
    // dropped, not queued, or it would be in the log too.
    EXPECT_EQ(CallLog(), QStringList{"status"});
    click();
    QTest::keyClick(Frame()->windowHandle(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(CallLog(), (QStringList{"status", "export"}));
}

// A window that Create holds back, as a save's: the other windows take no input from the start,
// it comes up by itself with the texts the work has set by then, and one gone before its time
// never shows. Input flows again once it is gone.
TEST_F(ProgressTest, AWindowHeldBackBlocksInputFromTheStartAndShowsWithItsTexts) {
    int clicks = 0;
    QPushButton* button = AddProbe(clicks);
    Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    const auto click = [this, button] { Click(button); };
    // The space key presses whichever button has the focus, so a key that got through would count
    // as a click, just as the mouse does.
    const auto typeInto = [button] { QTest::keyClick(button->windowHandle(), Qt::Key_Space); };
    button->setFocus();
    // 150 ms lets the window come up during the work. 600000 ms is ten minutes, far past the
    // worker's 60 second limit, so in that pass the window is gone before it is due.
    for (const int showAfterMs : {150, 600000}) {
        const bool expectShown = showAfterMs < 1000;
        CProgressDlg dlg;
        ASSERT_TRUE(dlg.Create(nullptr, showAfterMs));
        EXPECT_FALSE(dlg.IsShown());
        EXPECT_EQ(AfxWaitCursorCount(), 1);
        // Both flags are set on the window's thread and polled by the worker, hence atomic. The
        // plain variables below are written on the window's thread and read there after Run has
        // returned.
        std::atomic<bool> inputDone{false};
        std::atomic<bool> shown{false};
        bool heldBackDuringInput = false;
        QString shownStage, shownAction;
        bool shownModal = false;
        // Queued now, but it runs only once Run lets the window's thread handle events, so the
        // input arrives while the work is under way.
        QTimer::singleShot(0, Frame(), [&] {
            click();
            typeInto();
            // Taken right after the input: had the window been up already, the blocked click would
            // say nothing about the held-back time.
            heldBackDuringInput = !dlg.IsShown();
            inputDone = true;
        });
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            // Records only the first sight of the window, so the texts are those it came up with
            // and not later ones.
            if (shown || !dlg.IsShown()) return;
            shownStage = dlg.ShownStage();
            shownAction = dlg.ShownAction();
            shownModal = QApplication::activeModalWidget() == &dlg;
            // Set last, because the worker may finish as soon as it sees this flag.
            shown = true;
        });
        watch.start(5);
        CWorkerJob job(dlg);
        bool waited = false;
        job.Run([&] {
            job.SetStage(QStringLiteral("Saving archive"), 5);
            job.StepIt(QStringLiteral("processing a.txt"));
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            // Both passes wait for the input; only the 150 ms pass also waits for the window to
            // show. On a timeout the work returns with `waited` still false, so the test fails
            // instead of hanging.
            while (!inputDone || (expectShown && !shown)) {
                if (std::chrono::steady_clock::now() > giveUp) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            waited = true;
        });
        watch.stop();
        ASSERT_TRUE(waited) << showAfterMs;
        EXPECT_TRUE(heldBackDuringInput) << showAfterMs;
        EXPECT_EQ(clicks, 0) << showAfterMs;
        EXPECT_EQ(shown.load(), expectShown) << showAfterMs;
        if (expectShown) {
            EXPECT_EQ(shownStage, "Saving archive");
            EXPECT_EQ(shownAction, "processing a.txt");
            EXPECT_TRUE(shownModal);
        }
        // True in the ten-minute pass as well: what counts is that the window was created, not
        // that it was ever visible.
        EXPECT_TRUE(dlg.DestroyWindow());
        EXPECT_FALSE(dlg.IsShown());
        EXPECT_EQ(AfxWaitCursorCount(), 0);
        click();
        EXPECT_EQ(clicks, 1) << showAfterMs;
        clicks = 0;
    }
}

TEST_F(ProgressTest, ObserverSeesEveryPumpEvenWhenTheScreenIsNotRedrawn) {
    QStringList seen;
    CProgressDlg::SetPumpObserver([&seen](const CProgressDlg& dlg) {
        seen << dlg.m_action + "@" + QString::number(dlg.GetPos());
    });
    CProgressDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.SetStage(QStringLiteral("Saving archive"), 3);
    for (const char* action : {"a", "b", "c"}) {
        dlg.m_action = QString::fromLatin1(action);
        dlg.PumpMessages();
        // The step follows the pump, so each pump reports the position before it: "a" at 0, "b" at
        // 1, "c" at 2.
        dlg.StepIt();
    }
    dlg.DestroyWindow();
    // The observer refers to the local list `seen` and would otherwise outlive it.
    CProgressDlg::SetPumpObserver(nullptr);
    EXPECT_EQ(seen, (QStringList{"a@0", "b@1", "c@2"}));
}

TEST(WaitCursorTest, NestsByCountAndIgnoresExtraEnds) {
    // 1 begins a wait, -1 ends one and 0 leaves the count alone. In {-1, 1} the early end must not
    // take the count below zero, or the begin after it would reach 0 instead of 1.
    const std::vector<std::pair<std::vector<int>, int>> cases = {
        {{1, 1, -1}, 1}, {{1, -1, -1, -1}, 0}, {{-1, 1}, 1}, {{1, 0, 0, -1}, 0}, {{0}, 0},
    };
    for (const auto& [codes, count] : cases) {
        for (int code : codes) AfxDoWaitCursor(code);
        EXPECT_EQ(AfxWaitCursorCount(), count);
        EXPECT_EQ(QGuiApplication::overrideCursor() != nullptr, count > 0);
        while (AfxWaitCursorCount() > 0) AfxDoWaitCursor(-1);
        // Qt keeps override cursors on a stack, so one pushed too often would still be there when
        // the count is back at 0.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

TEST(WaitCursorTest, RestoreShowsItAgainAfterSomeoneChangedIt) {
    CWaitCursor wait;
    // Replaces the top cursor of Qt's stack without pushing another, so the wait level stays open
    // while the arrow shows.
    QGuiApplication::changeOverrideCursor(QCursor(Qt::ArrowCursor));
    wait.Restore();
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
}

TEST_F(ProgressTest, EscapeCancelsOnlyWhenCancellingIsOffered) {
    for (bool offered : {false, true}) {
        CProgressDlg dlg;
        ASSERT_TRUE(dlg.Create());
        if (offered) dlg.EnableCancel();
        auto* button = dlg.findChild<QPushButton*>("cancelButton");
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->isVisible(), offered);
        // A QDialog closes on Escape by default; here the key may at most ask for a cancel, and
        // the window stays visible either way.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        dlg.PumpMessages();
        EXPECT_EQ(dlg.IsCancelled(), offered);
        EXPECT_TRUE(dlg.isVisible()) << "the window stays until the run ends";
        // The button goes disabled once the cancel is taken; without the offer it is hidden but
        // still enabled.
        EXPECT_EQ(button->isEnabled(), !offered);
        dlg.DestroyWindow();
        // The same object is used again, so Create has to clear the cancel left from the run
        // before.
        ASSERT_TRUE(dlg.Create());
        EXPECT_FALSE(dlg.IsCancelled()) << "a new run starts uncancelled";
    }
}
