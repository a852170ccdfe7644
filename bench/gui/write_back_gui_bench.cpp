// Taking an edited 64 MiB file back into the archive in the editor (the copy's change noticed,
// the question answered Yes, the bytes compressed and stored, the row updated) against
// `varnex-cli add --replace` of the same file into the same archive (open, import, save). The
// editor should take at most 1.2 times the tool's real_time. Runs offscreen; varnex-cli is
// looked for beside this program's build dir.
#include "GuiBench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "app/VarnexDoc.h"
#include "archive/ArchivePath.h"
#include "framework/ScriptedPrompts.h"
#include "ui/MainFrame.h"
#include "ui/OpenedCopies.h"
#include "ui/WriteBack.h"

namespace {

constexpr size_t kFileSize = size_t(64) << 20;

QTemporaryDir& Scratch() {
    static QTemporaryDir dir;
    return dir;
}

// Sample text of the benchmark's size from the sequence `seed` starts.
std::string SampleText(unsigned seed) {
    std::mt19937 random(seed);
    return ::SampleText(random, kFileSize);
}

void WriteFile(const QString& path, const std::string& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
        std::abort();
}

// The archive both sides start from ("maps\big.ter", compressed) and the edited file.
struct Inputs {
    QString archive = Scratch().filePath(QStringLiteral("base.pak"));
    QString edited = Scratch().filePath(QStringLiteral("edited/big.ter"));

    Inputs() {
        QDir(Scratch().path()).mkpath(QStringLiteral("edited"));
        WriteFile(edited, SampleText(2));
        varnex::Archive base;
        varnex::FileEntry* file = base.InsertFile("big.ter", base.InsertFolder("maps"));
        const std::string text = SampleText(1);
        varnex::DataBuffer buffer;
        if (file == nullptr || !buffer.Allocate(uint32_t(text.size()), false)) std::abort();
        std::copy(text.begin(), text.end(), buffer.GetData());
        if (!buffer.Compress(-1) || !base.StoreEntry(file, &buffer) ||
            !base.Save(QFile::encodeName(archive).constData(), nullptr, nullptr))
            std::abort();
    }
};

const Inputs& Shared() {
    static Inputs inputs;
    return inputs;
}

QString FreshCopy(const QString& name) {
    const QString path = Scratch().filePath(name);
    QFile::remove(path);
    if (!QFile::copy(Shared().archive, path)) std::abort();
    return path;
}

void BM_WriteBackInEditor(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto app = std::make_unique<BenchApp>();
        app->OpenDocumentFile(FreshCopy(QStringLiteral("editor.pak")));
        auto* frame = static_cast<CMainFrame*>(AfxGetMainWnd());
        frame->show();
        QCoreApplication::processEvents();
        auto* doc = static_cast<CVarnexDoc*>(frame->GetActiveDocument());
        varnex::FileEntry* file = varnex::FindFileByPath(doc->archive, "maps\\big.ter");
        QString error;
        // "true" stands for the program: it leaves the copy alone, the benchmark edits it.
        if (file == nullptr ||
            !frame->GetWriteBack()->OpenFile(*file, QStringLiteral("true"), &error))
            std::abort();
        const std::string copy = frame->GetWriteBack()->Copies().Copies().back()->path;
        QFile::remove(QFile::decodeName(copy.c_str()));
        if (!QFile::copy(Shared().edited, QFile::decodeName(copy.c_str()))) std::abort();
        CScriptedPrompts prompts;
        prompts.answers.push_back(IDYES);
        // The editor waits until a copy written this moment has settled; that wait is not the
        // write-back's own time.
        QThread::msleep(400);
        ::sync();  // the copies just written go to disk before, not during, the timed part
        state.ResumeTiming();
        frame->GetWriteBack()->CheckCopies();
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (prompts.Messages().size() != 1 || file->OriginalSize() != kFileSize ||
            !file->IsCompressed())
            state.SkipWithError("write-back");
        doc->SetModifiedFlag(false);
        app.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WriteBackInEditor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CliAddReplace(benchmark::State& state) {
    const QString cli =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../cli/varnex-cli");
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = FreshCopy(QStringLiteral("cli.pak"));
        ::sync();
        state.ResumeTiming();
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(cli,
                      {QStringLiteral("add"), QStringLiteral("--replace"), QStringLiteral("--into"),
                       QStringLiteral("maps"), target, Shared().edited});
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0)
            state.SkipWithError("add --replace");
    }
}
BENCHMARK(BM_CliAddReplace)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // Copies go into the temporary directory only while it is this user's alone, as the
    // editor's private directory is.
    qputenv("TMPDIR", QFile::encodeName(Scratch().path()));
    return RunGuiBenchmarks(argc, argv);
}
