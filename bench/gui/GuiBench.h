#pragma once
// What the editor's benchmarks share: the application with the editor's document template, and
// a main that runs the benchmarks offscreen under a QApplication.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/VarnexDoc.h"
#include "archive/ArchiveEdits.h"
#include "archive/HeapPolicy.h"
#include "archive/RecordAccess.h"
#include "framework/DocTemplate.h"
#include "framework/Resource.h"
#include "framework/WinApp.h"
#include "ui/LeftView.h"
#include "ui/MainFrame.h"
#include "ui/VarnexView.h"

/// The editor's application object without its start-up: documents open as the editor's do.
class BenchApp : public CWinApp {
  public:
    BenchApp() {
        AddDocTemplate(CSingleDocTemplate::Make<CVarnexDoc, CMainFrame, CLeftView>(IDR_MAINFRAME));
    }
};

/// Runs the registered benchmarks offscreen, or on the platform QT_QPA_PLATFORM names (xcb under
/// Xvfb measures painting as a desktop does); the body of each program's main.
inline int RunGuiBenchmarks(int argc, char** argv) {
    varnex::KeepFreedMemoryForReuse();  // as the editor and varnex-cli run
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Sizes for a record without data, so that the views show and sort varied figures without the
// cost of storing that much; the benchmarks never read these files' contents.
inline void ForgeSizes(varnex::Archive& archive, varnex::FileEntry* file, uint32_t storedSize,
                       uint32_t originalSize) {
    varnex::DataRef data = file->Data();
    data.storedSize = storedSize;
    data.originalSize = originalSize;
    varnex::RecordAccess::SetData(archive, *file, data);
}

/// A document with both panes, which it deletes before the document goes.
struct BenchPanes {
    std::unique_ptr<CVarnexDoc> doc = std::make_unique<CVarnexDoc>();
    CLeftView* tree = new CLeftView;
    CVarnexView* list = new CVarnexView;

    BenchPanes() = default;
    BenchPanes(const BenchPanes&) = delete;
    BenchPanes& operator=(const BenchPanes&) = delete;
    ~BenchPanes() {
        delete tree;
        delete list;
    }
};

/// One `Editor` per `key`, made at its first use and kept for the later benchmarks. Never
/// freed: its widgets would outlive the QApplication that RunGuiBenchmarks ends with.
template <typename Editor>
Editor& SharedEditor(int key) {
    static auto* editors = new std::map<int, std::unique_ptr<Editor>>;
    auto& editor = (*editors)[key];
    if (!editor) editor = std::make_unique<Editor>(key);
    return *editor;
}

/// Puts both panes on the document at a usual size and shows the archive in them.
inline void ShowPanes(CVarnexDoc& doc, CLeftView* tree, CVarnexView* list) {
    doc.AddView(tree);
    doc.AddView(list);
    for (QWidget* pane : {static_cast<QWidget*>(tree), static_cast<QWidget*>(list)}) {
        pane->resize(600, 500);
        pane->show();
    }
    tree->OnInitialUpdate();
    list->OnInitialUpdate();
    QCoreApplication::processEvents();
}

/// Times Undo (`undo`) or Redo of the document's last step until the views show it again; the
/// other of the two runs untimed between. Leaves the step done.
inline void TimeHistoryStep(benchmark::State& state, CVarnexDoc& doc, bool undo) {
    for (auto _ : state) {
        state.PauseTiming();
        if (!undo) doc.StepHistory(true);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        doc.StepHistory(undo);
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (undo) doc.StepHistory(false);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

/// With the folder at `path` selected and then deleted with everything below it, times the
/// Undo (range(0) 1) or the Redo (0) of that deletion; the folder is back at the end.
inline void TimeFolderDeleteHistory(benchmark::State& state, CVarnexDoc& doc, CLeftView* tree,
                                    const char* path) {
    tree->SelectFolderPath(path);
    QCoreApplication::processEvents();
    varnex::RemoveFolderTree(doc.archive, path);
    doc.UpdateAllViews(nullptr);
    QCoreApplication::processEvents();
    TimeHistoryStep(state, doc, state.range(0) != 0);
    doc.StepHistory(true);
    QCoreApplication::processEvents();
    state.counters["files"] = doc.archive.FileCount();
}

/// Text-like bytes that compress about as well as game data files of text and tables.
/// `count` folders "data\groupNNN\dirNNNNNN" spread over 100 groups, as the large-archive
/// benches lay out their 100,000 files.
inline std::vector<varnex::FolderEntry*> SpreadFolders(varnex::Archive& archive, int count) {
    char name[64];
    std::vector<varnex::FolderEntry*> folders;
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "data\\group%03d\\dir%06d", i % 100, i);
        folders.push_back(archive.InsertFolder(name));
    }
    return folders;
}

inline std::string SampleText(std::mt19937& random, size_t size) {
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
