// The editor as session_end_test drives it: the real application object and signal handling,
// with one long piece of work started once it runs, and a marker file written as soon as that
// work (or the question it shows) is under way, so that the test knows when to send its signal.
//   session_end_child save ARCHIVE MARKER        saves the open archive again
//   session_end_child import ARCHIVE MARKER DIR  imports the files of DIR
//   session_end_child ask ARCHIVE MARKER DIR     imports DIR, whose file makes the import ask
//   session_end_child open ARCHIVE MARKER        opens a damaged archive: a message box shows
// Each report of the work waits a little, so that the work surely outlasts the signal.
#include <QApplication>
#include <QFile>
#include <QTimer>

#include <QMessageBox>

#include <chrono>
#include <string>
#include <thread>

#include "app/SignalQuit.h"
#include "app/VarnexApp.h"
#include "app/VarnexDoc.h"
#include "framework/ProgressDlg.h"
#include "framework/Resource.h"
#include "framework/WorkerJob.h"
#include "transfer/ImportEngine.h"
#include "ui/MainFrame.h"

namespace {

void WriteMarker(const QString& path) {
    QFile marker(path);
    (void)marker.open(QIODevice::WriteOnly);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 64;
    const std::string mode = argv[1];
    QApplication qt(argc, argv);
    varnex::QuitOnTerminationSignals();
    const QString marker = QString::fromLocal8Bit(argv[3]);
    // Polled on the window's thread, which runs its event loop all through the work: starts the
    // work once the editor is up and idle, then writes the marker once the work is under way.
    QTimer watch;
    watch.setInterval(5);
    const bool opening = mode == "open";
    const bool asking = opening || mode == "ask";
    bool started = opening;  // the damaged archive is opened by the start-up itself
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* frame = qobject_cast<CMainFrame*>(AfxGetMainWnd());
        if (!started) {
            if (frame == nullptr || !frame->isVisible() || CWorkerJob::Running()) return;
            started = true;
            // Queued: a timer's handler runs no nested loop that this timer could see through.
            QMetaObject::invokeMethod(
                frame,
                [&, frame] {
                    if (mode == "save") {
                        frame->GetActiveDocument()->SetModifiedFlag(true);
                        frame->PostCommand(ID_FILE_SAVE);
                    } else if (argc > 4) {
                        varnex::ImportRequest request;
                        request.sources = {argv[4]};
                        request.includeSubfolders = true;
                        frame->ImportFiles(request);
                    }
                },
                Qt::QueuedConnection);
            return;
        }
        const bool due =
            asking ? qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr
                   : CWorkerJob::Running();
        if (due) {
            WriteMarker(marker);
            watch.stop();
        }
    });
    watch.start();
    CProgressDlg::SetPumpObserver(
        [](const CProgressDlg&) { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
    CVarnexApp app;
    return app.Run({QString::fromLocal8Bit(argv[0]), QString::fromLocal8Bit(argv[2])});
}
