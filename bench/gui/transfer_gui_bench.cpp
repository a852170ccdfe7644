// Import and export through the editor against the command-line tool doing the same work.
// Import: the main window's import of a directory tree (progress window, questions, views
// updated) followed by the document's save, against `varnex-cli add --recursive` into a new
// archive. Export: the main window's "entire archive" export with folder names, against
// `varnex-cli extract`, on the corpus and on 100,000 small files. The editor should take at most
// 1.05 times the tool's real_time. A run that did not write or import everything is an error.
// The corpus is VARNEX_BENCH_CORPUS when set (a directory), else about 200 MB of generated
// text-like files. Runs offscreen; varnex-cli is looked for beside this program's build dir.
#include "GuiBench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/VarnexDoc.h"
#include "framework/DocTemplate.h"
#include "framework/FrameWnd.h"
#include "framework/Resource.h"
#include "framework/ScriptedPrompts.h"
#include "framework/WinApp.h"
#include "transfer/ImportEngine.h"
#include "ui/LeftView.h"
#include "ui/MainFrame.h"

namespace {

constexpr int kSmallFiles = 100000;

QTemporaryDir& Scratch() {
    static QTemporaryDir dir;
    return dir;
}

// The directory imported by both sides.
QString Corpus() {
    static QString corpus;
    if (!corpus.isEmpty()) return corpus;
    if (const char* given = std::getenv("VARNEX_BENCH_CORPUS")) return corpus = given;
    corpus = Scratch().filePath(QStringLiteral("corpus"));
    std::mt19937 random(7);
    for (int i = 0; i < 4000; ++i) {
        const QString dir = corpus + QStringLiteral("/group%1/dir%2").arg(i % 10).arg(i % 100);
        QDir().mkpath(dir);
        // Mostly small files, one in forty large.
        const size_t size = i % 40 == 0 ? (1 << 20) + random() % (1 << 20) : random() % 24000;
        QFile file(dir + QStringLiteral("/file%1.txt").arg(i));
        if (!file.open(QIODevice::WriteOnly)) std::abort();
        const std::string text = SampleText(random, size);
        file.write(text.data(), static_cast<qint64>(text.size()));
    }
    return corpus;
}

QString Cli() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../cli/varnex-cli");
}

bool RunCli(const QStringList& args) {
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(Cli(), args);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// The archive both exports read: the corpus as the tool imports it.
QString CorpusArchive() {
    static QString path;
    if (!path.isEmpty()) return path;
    path = Scratch().filePath(QStringLiteral("corpus.pak"));
    if (!RunCli({QStringLiteral("add"), QStringLiteral("--recursive"), path, Corpus()})) {
        std::abort();
    }
    return path;
}

// The archive of the small-files case: 100,000 files of 200 to 2,000 bytes in 100 folders, most
// compressed, made straight through the engine (a disk tree of that size takes long to make).
QString SmallFilesArchive() {
    static QString path;
    if (!path.isEmpty()) return path;
    path = Scratch().filePath(QStringLiteral("small.pak"));
    std::mt19937 random(11);
    varnex::Archive archive;
    std::vector<varnex::FolderEntry*> folders;
    for (int i = 0; i < 100; ++i) {
        const std::string name = "group" + std::to_string(i % 10) + "\\dir" + std::to_string(i);
        folders.push_back(archive.InsertFolder(name.c_str()));
    }
    for (int i = 0; i < kSmallFiles; ++i) {
        const std::string name = "file" + std::to_string(i) + ".txt";
        varnex::FileEntry* file = archive.InsertFile(name.c_str(), folders[i % folders.size()]);
        const std::string text = SampleText(random, 200 + random() % 1800);
        varnex::DataBuffer buffer;
        if (file == nullptr || !buffer.Allocate(uint32_t(text.size()), true)) std::abort();
        std::copy(text.begin(), text.end(), buffer.GetData());
        if (i % 5 != 0) (void)buffer.Compress(6);
        if (!archive.StoreEntry(file, &buffer)) std::abort();
    }
    if (!archive.Save(QFile::encodeName(path).constData(), nullptr, nullptr)) std::abort();
    return path;
}

// Counts the regular files below `dir`, so that a run that wrote less counts as failed.
int FilesBelow(const QString& dir) {
    int count = 0;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

void BM_ImportInEditor(benchmark::State& state) {
    const QString corpus = Corpus();
    const QString target = Scratch().filePath(QStringLiteral("editor.pak"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(target);
        auto app = std::make_unique<BenchApp>();
        app->OnFileNew();
        auto* frame = static_cast<CMainFrame*>(AfxGetMainWnd());
        frame->show();
        QCoreApplication::processEvents();
        CScriptedPrompts summary;  // answers the closing summary box
        state.ResumeTiming();
        varnex::ImportRequest request;
        request.sources = {QFile::encodeName(corpus).toStdString()};
        request.includeSubfolders = true;
        frame->ImportFiles(request);
        auto* doc = static_cast<CVarnexDoc*>(frame->GetActiveDocument());
        if (!doc->OnSaveDocument(target)) state.SkipWithError("save");
        state.PauseTiming();
        if (summary.Messages().size() != 1 || !summary.Messages()[0].contains(", 0 failed.")) {
            state.SkipWithError("import");
        }
        doc->SetModifiedFlag(false);
        app.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportInEditor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CliAdd(benchmark::State& state) {
    const QString corpus = Corpus();
    const QString target = Scratch().filePath(QStringLiteral("cli.pak"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
        if (!RunCli({QStringLiteral("add"), QStringLiteral("--recursive"), target, corpus})) {
            state.SkipWithError("add");
        }
    }
}
BENCHMARK(BM_CliAdd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Exports `archive` through the main window's "entire archive" with folder names into `out`,
// timing only the export; a run that did not write `files` files is an error.
void ExportInEditor(benchmark::State& state, const QString& archive, const QString& out,
                    int files) {
    for (auto _ : state) {
        state.PauseTiming();
        QDir(out).removeRecursively();
        auto app = std::make_unique<BenchApp>();
        if (app->OpenDocumentFile(archive) == nullptr) state.SkipWithError("open");
        auto* frame = static_cast<CMainFrame*>(AfxGetMainWnd());
        frame->show();
        QCoreApplication::processEvents();
        CScriptedPrompts summary;  // answers the closing summary box
        state.ResumeTiming();
        const bool done = frame->ExportArchive(out + QLatin1Char('/'), true, false, QString());
        state.PauseTiming();
        if (!done || FilesBelow(out) != files) state.SkipWithError("export");
        app.reset();
        state.ResumeTiming();
    }
}

// `varnex-cli extract` of `archive` into `out`, checked as ExportInEditor is.
void ExtractWithCli(benchmark::State& state, const QString& archive, const QString& out,
                    int files) {
    for (auto _ : state) {
        state.PauseTiming();
        QDir(out).removeRecursively();
        state.ResumeTiming();
        const bool done = RunCli({QStringLiteral("extract"), QStringLiteral("-C"), out, archive});
        state.PauseTiming();
        if (!done || FilesBelow(out) != files) state.SkipWithError("extract");
        state.ResumeTiming();
    }
}

void BM_ExportInEditor(benchmark::State& state) {
    ExportInEditor(state, CorpusArchive(), Scratch().filePath(QStringLiteral("editor-out")),
                   FilesBelow(Corpus()));
}
BENCHMARK(BM_ExportInEditor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CliExtract(benchmark::State& state) {
    ExtractWithCli(state, CorpusArchive(), Scratch().filePath(QStringLiteral("cli-out")),
                   FilesBelow(Corpus()));
}
BENCHMARK(BM_CliExtract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// On a shared machine let the two small-files cases take turns, so that other load hits both
// alike, and compare their fastest runs: --benchmark_filter=SmallFiles
// --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true, then the "min" rows.
double Fastest(const std::vector<double>& times) {
    return *std::min_element(times.begin(), times.end());
}

void BM_ExportSmallFilesInEditor(benchmark::State& state) {
    ExportInEditor(state, SmallFilesArchive(), Scratch().filePath(QStringLiteral("editor-small")),
                   kSmallFiles);
}
BENCHMARK(BM_ExportSmallFilesInEditor)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->ComputeStatistics("min", Fastest);

void BM_CliExtractSmallFiles(benchmark::State& state) {
    ExtractWithCli(state, SmallFilesArchive(), Scratch().filePath(QStringLiteral("cli-small")),
                   kSmallFiles);
}
BENCHMARK(BM_CliExtractSmallFiles)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->ComputeStatistics("min", Fastest);

}  // namespace

int main(int argc, char** argv) {
    return RunGuiBenchmarks(argc, argv);
}
