// The editor's import of one directory tree under a real window system, for an accessibility
// client to reach the progress window meanwhile (run-atspi-bench.sh starts both). Imports
// argv[1] with its subfolders into a new archive after argv[2] milliseconds (default 3000, time
// for the client to find the program), then prints the import's summary and the time it took.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <cstdio>

#include "GuiBench.h"
#include "framework/ScriptedPrompts.h"
#include "transfer/ImportEngine.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY [DELAY_MS]\n", argv[0]);
        return 2;
    }
    QApplication qtApp(argc, argv);
    const QString source = QString::fromLocal8Bit(argv[1]);
    const int delay = argc > 2 ? std::atoi(argv[2]) : 3000;
    BenchApp app;
    app.OnFileNew();
    auto* frame = static_cast<CMainFrame*>(AfxGetMainWnd());
    frame->show();
    CScriptedPrompts prompts;  // answers the closing summary box
    QTimer::singleShot(delay, frame, [&] {
        varnex::ImportRequest request;
        request.sources = {QFile::encodeName(source).toStdString()};
        request.includeSubfolders = true;
        QElapsedTimer timer;
        timer.start();
        std::printf("import started\n");
        std::fflush(stdout);
        frame->ImportFiles(request);
        std::printf("import ended after %lld ms\n", static_cast<long long>(timer.elapsed()));
        for (const QString& message : prompts.Messages()) {
            std::printf("summary: %s\n", qPrintable(message.simplified()));
        }
        std::fflush(stdout);
        auto* doc = static_cast<CVarnexDoc*>(frame->GetActiveDocument());
        doc->SetModifiedFlag(false);
        QTimer::singleShot(500, qApp, &QCoreApplication::quit);
    });
    return qtApp.exec();
}
