// How the editor's folder click and undo grow with the archive, offscreen: a click on a folder of
// 50 files in an archive of 10,000 files (200 folders) and of 1,000,000 files (20,000 folders),
// names of 8 to 30 bytes; a click on the large archive should take at most twice the small one's.
// Then, on the large archive, the undo and the redo of deleting a folder of 20,000 files, with
// the tree and the list shown again.
#include "GuiBench.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <map>
#include <memory>
#include <random>
#include <string>

#include "app/VarnexDoc.h"
#include "archive/ArchiveEdits.h"
#include "ui/FileListModel.h"
#include "ui/LeftView.h"
#include "ui/VarnexView.h"

namespace {

constexpr int kFilesPerFolder = 50;
constexpr int kBigFolderFiles = 20000;
constexpr const char* kBigFolder = "data\\big";

// A name of 8 to 30 bytes, unique through its number.
std::string NameOf(std::mt19937& random, int number) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz_0123456789";
    std::string name = std::to_string(number) + "_";
    const size_t length = 8 + random() % 23;
    while (name.size() + 4 < length) name.push_back(kLetters[random() % (sizeof kLetters - 1)]);
    return name + (number % 3 ? ".txt" : ".dds");
}

std::string FolderPath(int folder) {
    return "data\\g" + std::to_string(folder % 100) + "\\d" + std::to_string(folder);
}

// The archive of `files` files in both panes.
struct Editor : BenchPanes {
    explicit Editor(int files) {
        varnex::Archive& archive = doc->archive;
        archive.History().SetLimit(0);  // made, not edited: nothing to undo
        std::mt19937 random(7);
        int number = 0;
        for (int folder = 0; folder < files / kFilesPerFolder; ++folder) {
            varnex::FolderEntry* record = archive.InsertFolder(FolderPath(folder).c_str());
            for (int i = 0; i < kFilesPerFolder; ++i, ++number)
                ForgeSizes(archive, archive.InsertFile(NameOf(random, number).c_str(), record),
                           500 + i, 1000 + i);
        }
        varnex::FolderEntry* big = archive.InsertFolder(kBigFolder);
        for (int i = 0; i < kBigFolderFiles; ++i, ++number)
            archive.InsertFile(NameOf(random, number).c_str(), big);
        archive.History().SetLimit(varnex::EditHistory::DEFAULT_LIMIT);
        ShowPanes(*doc, tree, list);
    }
};

Editor& Shared(int files) {
    return SharedEditor<Editor>(files);
}

// A click on one folder of 50 files, then on another, each until the list is painted.
void BM_FolderClick(benchmark::State& state) {
    const int files = static_cast<int>(state.range(0));
    Editor& editor = Shared(files);
    const int folders = files / kFilesPerFolder;
    int click = 0;
    for (auto _ : state) {
        editor.tree->SelectFolderPath(FolderPath((click++ * 7919) % folders));
        editor.list->repaint();
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = editor.list->Model()->rowCount();
}
BENCHMARK(BM_FolderClick)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Undo (range(0) 1) or Redo (0) of deleting the folder of 20,000 files in the 1,000,000-file
// archive, with the folder selected; the other of the two runs untimed between.
void BM_UndoDeleteFolder20000(benchmark::State& state) {
    Editor& editor = Shared(1000000);
    TimeFolderDeleteHistory(state, *editor.doc, editor.tree, kBigFolder);
}
BENCHMARK(BM_UndoDeleteFolder20000)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("undo")
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return RunGuiBenchmarks(argc, argv);
}
