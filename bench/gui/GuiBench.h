#pragma once
// What the editor's benchmarks share: the application with the editor's document template, and
// a main that runs the benchmarks offscreen under a QApplication.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "app/VarnexDoc.h"
#include "archive/HeapPolicy.h"
#include "archive/RecordAccess.h"
#include "framework/DocTemplate.h"
#include "framework/Resource.h"
#include "framework/WinApp.h"
#include "ui/LeftView.h"
#include "ui/MainFrame.h"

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
inline void ForgeSizes(varnex::FileEntry* file, uint32_t storedSize, uint32_t originalSize) {
    varnex::DataRef data = file->Data();
    data.storedSize = storedSize;
    data.originalSize = originalSize;
    varnex::RecordAccess::SetData(*file, data);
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
