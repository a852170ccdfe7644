// Opening an archive in the editor (the main frame with its toolbar and status bar, the folder
// tree and the root's file list shown, the status counts in) against `varnex-cli list` of the
// same file, as a separate process writing to /dev/null. Scale 1 is 100,000 files in 10,000
// folders; scale 10 is ten times both. Compare the real_time of BM_OpenInEditor/1 with
// BM_CliList/1 (at most 5 times) and BM_OpenInEditor/10 with BM_OpenInEditor/1 (at most 12
// times). Runs offscreen; varnex-cli is looked for beside this program's build directory.
#include "GuiBench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "app/VarnexDoc.h"
#include "framework/DocTemplate.h"
#include "framework/FrameWnd.h"
#include "framework/Resource.h"
#include "framework/WinApp.h"
#include "ui/LeftView.h"
#include "ui/MainFrame.h"

namespace {

constexpr int kFolders = 10000;
constexpr int kFiles = 100000;

QTemporaryDir& Scratch() {
    static QTemporaryDir dir;
    return dir;
}

// The archive file of a scale, written once.
QString ArchivePath(int scale) {
    static std::map<int, QString> paths;
    QString& path = paths[scale];
    if (!path.isEmpty()) return path;
    path = Scratch().filePath(QStringLiteral("open%1.pak").arg(scale));
    varnex::Archive archive;
    std::vector<varnex::FolderEntry*> folders;
    char name[64];
    for (int i = 0; i < kFolders * scale; ++i) {
        std::snprintf(name, sizeof name, "data\\group%03d\\dir%06d", i % (100 * scale), i);
        folders.push_back(archive.InsertFolder(name));
    }
    varnex::DataBuffer* buffer = archive.NewBuffer();
    for (int i = 0; i < kFiles * scale; ++i) {
        std::snprintf(name, sizeof name, "file%07d.%s", i, (i % 3) ? "txt" : "bzn");
        // One in a hundred in the root, so the root's list is not empty.
        varnex::FileEntry* file =
            archive.InsertFile(name, i % 100 == 0 ? nullptr : folders[i % folders.size()]);
        if (!buffer->Allocate(16, true) || !archive.StoreEntry(file, buffer)) std::abort();
    }
    buffer->Release();
    if (!archive.Save(QFile::encodeName(path).constData(), nullptr, nullptr)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path),
                     archive.LastError().c_str());
        std::abort();
    }
    return path;
}

void BM_OpenInEditor(benchmark::State& state) {
    const QString path = ArchivePath(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto app = std::make_unique<BenchApp>();
        if (app->OpenDocumentFile(path) == nullptr) state.SkipWithError("open");
        CFrameWnd* frame = AfxGetMainWnd();
        frame->show();
        QCoreApplication::processEvents();  // layout, paint, the posted status counts
        state.PauseTiming();
        if (frame->GetPaneText(1).isEmpty()) state.SkipWithError("no counts");
        app.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenInEditor)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CliList(benchmark::State& state) {
    const QString path = ArchivePath(static_cast<int>(state.range(0)));
    const QString cli =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../cli/varnex-cli");
    for (auto _ : state) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(cli, {QStringLiteral("list"), path});
        if (!process.waitForFinished(-1) || process.exitCode() != 0) state.SkipWithError("list");
    }
}
BENCHMARK(BM_CliList)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return RunGuiBenchmarks(argc, argv);
}
