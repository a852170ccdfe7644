// The editor's save against the engine's save as the command-line tool runs it (no progress):
// 100,000 small files in 1,000 folders. The editor's path saves on a worker behind the progress
// window and hands an action text per file to it; it should take at most 1.05 times
// BM_SaveCli, the engine's save with the archive's lock around it as `varnex-cli` takes it.
// BM_SaveEngine is the bare save, without the lock.
// Runs offscreen; compare the "real_time" figures.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/VarnexDoc.h"
#include "archive/ArchiveLock.h"
#include "archive/DataBuffer.h"
#include "archive/HeapPolicy.h"
#include "framework/ProgressDlg.h"
#include "framework/WorkerJob.h"

namespace {

constexpr int kFolders = 1000;
constexpr int kFiles = 100000;

// Each side saves an archive it opened itself, as it would: varnex-cli on its own thread, the
// editor through its document, whose open and save run on its job thread. An archive built on
// one thread and saved on another pays for moving its 100,000 records between the processors'
// caches, which neither program does.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<CVarnexDoc> doc = std::make_unique<CVarnexDoc>();
    varnex::Archive cli;
    QByteArray target;
    QByteArray editorTarget;

    Fixture()
        : target(QFile::encodeName(dir.filePath("out.pak"))),
          editorTarget(QFile::encodeName(dir.filePath("editor.pak"))) {
        Build();
        if (!cli.Open(target.constData())) std::abort();
        if (!QFile::copy(QFile::decodeName(target), QFile::decodeName(editorTarget)) ||
            !doc->OnOpenDocument(QFile::decodeName(editorTarget))) {
            std::abort();
        }
    }

    // The archive both sides open: 100,000 files of 16 bytes in 1,000 folders.
    void Build() {
        varnex::Archive archive;
        std::vector<varnex::FolderEntry*> folders;
        char name[64];
        for (int i = 0; i < kFolders; ++i) {
            std::snprintf(name, sizeof name, "data\\dir%04d", i);
            folders.push_back(archive.InsertFolder(name));
        }
        varnex::DataBuffer* buffer = archive.NewBuffer();
        for (int i = 0; i < kFiles; ++i) {
            std::snprintf(name, sizeof name, "file%06d.txt", i);
            varnex::FileEntry* file = archive.InsertFile(name, folders[i % kFolders]);
            if (!buffer->Allocate(16, false)) std::abort();
            std::memcpy(buffer->GetData(), "0123456789abcdef", 16);
            if (file == nullptr || !archive.StoreEntry(file, buffer)) std::abort();
        }
        buffer->Release();
        if (!archive.Save(target.constData(), nullptr, nullptr)) std::abort();
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_SaveEngine(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        if (!f.cli.Save(f.target.constData(), nullptr, nullptr)) state.SkipWithError("save");
    }
}

// As `varnex-cli` saves: under the archive's lock, whose release closes the last descriptor of
// the file the save replaced (the editor's save pays the same).
void BM_SaveCli(benchmark::State& state) {
    Fixture& f = Shared();
    const std::string path = f.target.toStdString();
    for (auto _ : state) {
        varnex::ArchiveLock lock;
        if (!lock.Acquire(path, false) || !f.cli.Save(path.c_str(), nullptr, nullptr)) {
            state.SkipWithError("save");
        }
    }
}

// The engine's own cost of reporting progress, with a callback that does nothing.
void BM_SaveEngineCallback(benchmark::State& state) {
    Fixture& f = Shared();
    const auto nothing = [](unsigned, const char*, void*) {};
    for (auto _ : state) {
        if (!f.cli.Save(f.target.constData(), nothing, nullptr)) state.SkipWithError("save");
    }
}
BENCHMARK(BM_SaveEngineCallback)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3)
    ->UseRealTime();

void BM_SaveEditor(benchmark::State& state) {
    Fixture& f = Shared();
    const QString path = QFile::decodeName(f.editorTarget);
    for (auto _ : state) {
        if (!f.doc->OnSaveDocument(path)) state.SkipWithError("save");
    }
}

// The progress window's own share: its life as a save shows it (made, one stage, removed).
void BM_ProgressWindowLife(benchmark::State& state) {
    for (auto _ : state) {
        CProgressDlg dialog;
        if (!dialog.Create()) state.SkipWithError("no progress window");
        dialog.SetStage(QStringLiteral("Saving archive"), kFiles + 4);
        dialog.Refresh();
        dialog.DestroyWindow();
    }
}

// The editor's own per-file step of a save, as Archive::Save calls it on the save's worker: the
// action text set by CVarnexDoc::OnSaveProgress and the step handed to the job, for 100,000
// names (here on one thread; the window shows them from its timer).
void BM_SaveProgressPerFile(benchmark::State& state) {
    std::vector<std::string> names;
    char name[64];
    for (int i = 0; i < kFiles; ++i) {
        std::snprintf(name, sizeof name, "file%06d.txt", i);
        names.emplace_back(name);
    }
    CProgressDlg dialog;
    if (!dialog.Create()) {
        state.SkipWithError("no progress window");
        return;
    }
    CWorkerJob job(dialog);
    for (auto _ : state) {
        job.SetStage(QStringLiteral("Saving archive"), kFiles + 4);
        for (const std::string& file : names) {
            CVarnexDoc::OnSaveProgress(varnex::SAVE_STAGE_ENTRY, file.c_str(), &job);
        }
    }
    dialog.DestroyWindow();
}
BENCHMARK(BM_SaveProgressPerFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

BENCHMARK(BM_ProgressWindowLife)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveEngine)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3)
    ->UseRealTime();
BENCHMARK(BM_SaveCli)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_SaveEditor)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    varnex::KeepFreedMemoryForReuse();  // as the editor and varnex-cli run
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Shared();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
