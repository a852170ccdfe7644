// The editor's entry point: answers --help and --version without a display, then runs the
// application object.
#include <QApplication>
#include <QFile>

#include <cstdio>
#include <string>
#include <vector>

#include "app/AppIcon.h"
#include "app/CommandLine.h"
#include "app/SignalQuit.h"
#include "app/VarnexApp.h"
#include "archive/HeapPolicy.h"
#include "framework/WorkerJob.h"
#include "varnex/Version.h"

int main(int argc, char** argv) {
    const varnex::CommandLine line =
        varnex::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (line.action == varnex::CommandLine::Action::Help) {
        const QByteArray settings = QFile::encodeName(CVarnexApp::ProfileFileName());
        std::fputs(varnex::UsageText(settings.toStdString()).c_str(), stdout);
        return 0;
    }
    if (line.action == varnex::CommandLine::Action::Version) {
        std::fputs(varnex::VersionText().c_str(), stdout);
        return 0;
    }
    varnex::KeepFreedMemoryForReuse();
    // Other mistakes are reported by the application once Qt has taken its own options.
    QApplication qt(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnex"));
    QApplication::setApplicationVersion(QLatin1String(varnex::VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("varnex"));
    QApplication::setWindowIcon(varnex::AppIcon());
    varnex::QuitOnTerminationSignals();
    // What long work kept for reuse goes back to the system once the editor is idle again.
    CWorkerJob::WhenIdleAfterWork(varnex::GiveBackFreedMemory);
    CVarnexApp app;
    return app.Run(QApplication::arguments());
}
