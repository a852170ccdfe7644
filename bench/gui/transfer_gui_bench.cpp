// Import and export through the editor against the command-line tool doing the same work.
// Import: the main window's import of a directory tree (progress window, questions, views
// updated) followed by the document's save, against `varnex-cli add --recursive` into a new
// archive. Export: the main window's "entire archive" export with folder names, against
// `varnex-cli extract`. The editor should take at most 1.15 times the tool's real_time.
// The corpus is VARNEX_BENCH_CORPUS when set (a directory), else about 200 MB of generated
// text-like files. Runs offscreen; varnex-cli is looked for beside this program's build dir.
#include "GuiBench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "app/VarnexDoc.h"
#include "framework/DocTemplate.h"
#include "framework/FrameWnd.h"
#include "framework/Resource.h"
#include "framework/WinApp.h"
#include "transfer/ImportEngine.h"
#include "ui/LeftView.h"
#include "ui/MainFrame.h"

namespace {

QTemporaryDir& Scratch() {
    static QTemporaryDir dir;
    return dir;
}

// Text-like bytes that compress about as well as game data files of text and tables.
std::string SampleText(std::mt19937& random, size_t size) {
    static const char* const words[] = {"texture", "model",  "0.250", "1024", "sound", "level",
                                        "=",       "vertex", "\n",    "map",  "-17",   "light"};
    std::string text;
    text.reserve(size + 16);
    while (text.size() < size) {
        text += words[random() % std::size(words)];
        text += random() % 7 == 0 ? "\n" : " ";
        if (random() % 50 == 0) text += std::to_string(random());
    }
    text.resize(size);
    return text;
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
        state.ResumeTiming();
        varnex::ImportRequest request;
        request.sources = {QFile::encodeName(corpus).toStdString()};
        request.includeSubfolders = true;
        frame->ImportFiles(request);
        auto* doc = static_cast<CVarnexDoc*>(frame->GetActiveDocument());
        if (!doc->OnSaveDocument(target)) state.SkipWithError("save");
        state.PauseTiming();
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

void BM_ExportInEditor(benchmark::State& state) {
    const QString archive = CorpusArchive();
    const QString out = Scratch().filePath(QStringLiteral("editor-out"));
    for (auto _ : state) {
        state.PauseTiming();
        QDir(out).removeRecursively();
        auto app = std::make_unique<BenchApp>();
        if (app->OpenDocumentFile(archive) == nullptr) state.SkipWithError("open");
        auto* frame = static_cast<CMainFrame*>(AfxGetMainWnd());
        frame->show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        if (!frame->ExportArchive(out + QLatin1Char('/'), true, false, QString())) {
            state.SkipWithError("export");
        }
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ExportInEditor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CliExtract(benchmark::State& state) {
    const QString archive = CorpusArchive();
    const QString out = Scratch().filePath(QStringLiteral("cli-out"));
    for (auto _ : state) {
        state.PauseTiming();
        QDir(out).removeRecursively();
        state.ResumeTiming();
        if (!RunCli({QStringLiteral("extract"), QStringLiteral("-C"), out, archive})) {
            state.SkipWithError("extract");
        }
    }
}
BENCHMARK(BM_CliExtract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return RunGuiBenchmarks(argc, argv);
}
