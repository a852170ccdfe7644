#pragma once
// What the editor's benchmarks share: the application with the editor's document template, and
// a main that runs the benchmarks offscreen under a QApplication.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "app/VarnexDoc.h"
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
