// A small program on the framework for its tests: a document that reads and writes files
// starting with "DOC", a frame with two views in a splitter, and an application object.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <ostream>

#include "framework/Document.h"
#include "framework/FrameWnd.h"
#include "framework/ScriptedPrompts.h"
#include "framework/View.h"
#include "framework/WinApp.h"

class QLineEdit;

/// Shows texts readably in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

/// Every call the test program's targets see, in order ("view1:32771", "doc:open").
QStringList& CallLog();

class TestDoc : public CDocument {
  public:
    using CCmdTarget::OnCommand;
    using CCmdTarget::OnUpdateCommand;

    void DeleteContents() override;
    bool OnNewDocument() override;
    bool OnOpenDocument(const QString& path) override;
    bool OnSaveDocument(const QString& path) override;

    QByteArray contents;
    bool failSave = false;  ///< the next saves write part of the file, then fail
    int saves = 0;
};

class TestView : public CView {
  public:
    TestView();
    using CCmdTarget::OnCommand;
    using CCmdTarget::OnUpdateCommand;

    void OnInitialUpdate() override;

    QLineEdit* edit;
    int initialUpdates = 0;
};

class TestFrame : public CFrameWnd {
  public:
    using CCmdTarget::OnCommand;
    using CCmdTarget::OnUpdateCommand;

    [[nodiscard]] TestView* Pane(int index) const;

  protected:
    bool OnCreateClient(CCreateContext& context) override;
};

class TestApp : public CWinApp {
  public:
    explicit TestApp(const QString& registryKey);
    using CCmdTarget::OnCommand;
    using CCmdTarget::OnUpdateCommand;
};

/// One started test program with scripted prompts and a scratch directory.
class FrameworkTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    /// The document (none after it was closed).
    [[nodiscard]] TestDoc* Doc() const;
    /// The main frame.
    [[nodiscard]] TestFrame* Frame() const;
    /// Writes a file the test document can open; returns its path.
    QString MakeDocFile(const QString& name, const QByteArray& body = "DOC data");
    /// Processes waiting events, including deferred deletions.
    static void Drain();

    CScriptedPrompts prompts;
    QTemporaryDir dir;
    std::unique_ptr<TestApp> app;
};
