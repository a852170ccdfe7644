/*
 * Saves a built archive to disk, starts the editor on it and sends keys to its main window.
 * StartOn has to come first, because Tree, List and Press all go through the frame it starts.
 */
#include "FrameFixture.h"

#include <QEventLoop>
#include <QTimer>
#include <QtTest/QTest>

#include "ui/LeftView.h"
#include "ui/MainFrame.h"
#include "ui/VarnexView.h"

void FrameTest::StartOn(const std::function<void(varnex::Archive&)>& build,
                        const std::string& name) {
    const std::string path = DataPath(name);
    {
        // The block ends this archive's life before the editor opens the same path.
        varnex::Archive archive;
        build(archive);
        ASSERT_TRUE(archive.Save(path.c_str(), nullptr, nullptr)) << archive.LastError();
    }
    ASSERT_TRUE(Start({Q(path)}));
    Drain();
    ASSERT_NE(Frame(), nullptr);
    Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    RunIdle();
}

CLeftView* FrameTest::Tree() const {
    return Frame()->GetLeftPane();
}

CVarnexView* FrameTest::List() const {
    return Frame()->GetRightPane();
}

void FrameTest::Press(int key, Qt::KeyboardModifiers modifiers) const {
    QTest::keyClick(Frame()->windowHandle(), static_cast<Qt::Key>(key), modifiers);
    RunIdle();
}

void FrameTest::RunIdle() {
    QEventLoop loop;
    // The loop has no other exit, so this timer bounds the wait at 30 ms.
    QTimer::singleShot(30, &loop, &QEventLoop::quit);
    loop.exec();
}
