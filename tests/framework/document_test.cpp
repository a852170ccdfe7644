// New, Open, Save, Save As, Close and the questions they ask.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Fixtures.h"
#include "framework/DocTemplate.h"
#include "framework/Resource.h"

class DocCycleTest : public FrameworkTest {};

TEST_F(DocCycleTest, NewDocumentIsUntitledInTheCaption) {
    EXPECT_EQ(Doc()->GetTitle(), "Untitled");
    EXPECT_TRUE(Doc()->GetPathName().isEmpty());
    EXPECT_EQ(Frame()->windowTitle(), "Varnex - Untitled[*]");
    // The single initial update comes from the OnFileNew call in SetUp.
    EXPECT_EQ(Frame()->Pane(0)->initialUpdates, 1);
    EXPECT_EQ(Frame()->Pane(1)->initialUpdates, 1);
}

// The title carries Qt's unsaved-changes mark and Save is offered only while there are changes;
// Save As always is.
TEST_F(DocCycleTest, ChangesMarkTheTitleAndEnableSave) {
    // The third round sets the flag again after it was cleared, so both directions of the change
    // are covered.
    for (const bool modified : {true, false, true}) {
        Doc()->SetModifiedFlag(modified);
        EXPECT_EQ(Frame()->isWindowModified(), modified);
        EXPECT_EQ(Frame()->IsCommandEnabled(ID_FILE_SAVE), modified);
        EXPECT_TRUE(Frame()->IsCommandEnabled(ID_FILE_SAVE_AS));
    }
    EXPECT_TRUE(Frame()->windowTitle().endsWith(QStringLiteral("[*]")));
}

// Walks through the three answers to the save question, with Yes once succeeding and once failing.
// The result says whether the caller may go on and drop the document: true after a good save or a
// No, false after a failed save or a Cancel.
TEST_F(DocCycleTest, SaveModifiedAnswers) {
    struct Case {
        int answer;
        bool failSave;
        bool expectedResult;
        int expectedSaves;
    };
    const std::vector<Case> cases = {
        {IDYES, false, true, 1},
        {IDYES, true, false, 1},  // a failed save keeps the document open
        {IDNO, false, true, 0},
        {IDCANCEL, false, false, 0},
    };
    const QString path = MakeDocFile("story.pak");
    // Opening a file gives the document a path, so the Yes rounds save there without a file
    // chooser, and the save question stays the one prompt recorded.
    ASSERT_NE(app->OpenDocumentFile(path), nullptr);
    for (const Case& c : cases) {
        Doc()->SetModifiedFlag(true);
        Doc()->failSave = c.failSave;
        // Reset in each round because the counter also includes failed attempts.
        Doc()->saves = 0;
        prompts.asked.clear();
        prompts.answers = {c.answer};
        EXPECT_EQ(Doc()->SaveModified(), c.expectedResult) << c.answer;
        EXPECT_EQ(Doc()->saves, c.expectedSaves);
        ASSERT_EQ(prompts.asked.size(), 1U);
        EXPECT_EQ(prompts.asked[0].text, "Save changes to story.pak?");
        EXPECT_EQ(prompts.asked[0].caption, "Varnex");
        EXPECT_EQ(prompts.asked[0].type, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    }
    Doc()->SetModifiedFlag(false);
    prompts.asked.clear();
    EXPECT_TRUE(Doc()->SaveModified());  // nothing to save: no question
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(DocCycleTest, OpenMakesThePathAbsoluteAndHeadsTheRecentList) {
    const QString path = MakeDocFile("a.pak");
    const QString relative = QDir::current().relativeFilePath(path);
    ASSERT_NE(app->OpenDocumentFile(relative), nullptr);
    EXPECT_EQ(Doc()->GetPathName(), path);
    EXPECT_EQ(Doc()->GetTitle(), "a.pak");
    EXPECT_EQ(Frame()->windowTitle(), "Varnex - a.pak[*]");
    EXPECT_EQ(Doc()->contents, "DOC data");
    EXPECT_EQ(app->GetRecentFileList()->Files(), QStringList{path});
    // One update came from the new document in SetUp, the second from this open.
    EXPECT_EQ(Frame()->Pane(1)->initialUpdates, 2);

    // The same path again only activates the window.
    CallLog().clear();
    // An empty log shows that OnOpenDocument was not called a second time.
    EXPECT_EQ(app->OpenDocumentFile(path), Doc());
    EXPECT_TRUE(CallLog().isEmpty());
}

TEST_F(DocCycleTest, FailedOpenKeepsTheDocumentAsItWas) {
    const QString good = MakeDocFile("good.pak", "DOC kept");
    const QString bad = MakeDocFile("bad.pak", "not a document");
    ASSERT_NE(app->OpenDocumentFile(good), nullptr);
    for (bool modifiedBefore : {false, true}) {
        Doc()->SetModifiedFlag(modifiedBefore);
        // Used in the modified round, where No lets the open go ahead to the bad file. The list is
        // replaced in each round, so an unused answer does not pile up.
        prompts.answers = {IDNO};
        const int updates = Frame()->Pane(0)->initialUpdates;
        EXPECT_EQ(app->OpenDocumentFile(bad), nullptr);
        EXPECT_EQ(Doc()->GetTitle(), "good.pak");
        EXPECT_EQ(Doc()->GetPathName(), good);
        EXPECT_EQ(Frame()->windowTitle(), "Varnex - good.pak[*]");
        EXPECT_EQ(Frame()->isWindowModified(), modifiedBefore);
        EXPECT_EQ(Doc()->IsModified(), modifiedBefore);
        EXPECT_EQ(Doc()->contents, "DOC kept");
        EXPECT_EQ(Frame()->Pane(0)->initialUpdates, updates);  // the views keep showing it
    }
    // The bad path was tried twice but never entered the recent list.
    EXPECT_EQ(app->GetRecentFileList()->Files(), QStringList{good});
}

TEST_F(DocCycleTest, ReloadReadsTheFileAgainWithoutAskingAndKeepsTheDocumentWhenItFails) {
    const QString path = MakeDocFile("reread.pak", "DOC first");
    ASSERT_NE(app->OpenDocumentFile(path), nullptr);
    Doc()->SetModifiedFlag(true);
    // Rewrites the file on disk while the document still holds "DOC first", so the reload has
    // something different to read.
    MakeDocFile("reread.pak", "DOC second");
    const int updates = Frame()->Pane(0)->initialUpdates;
    prompts.asked.clear();

    EXPECT_TRUE(Doc()->GetDocTemplate()->ReloadDocument(Doc()));
    EXPECT_TRUE(prompts.asked.empty());  // no "Save changes?": the changes are dropped
    EXPECT_EQ(Doc()->contents, "DOC second");
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_EQ(Doc()->GetPathName(), path);
    EXPECT_EQ(Frame()->Pane(0)->initialUpdates, updates + 1);

    MakeDocFile("reread.pak", "no longer a document");
    // The successful reload cleared the flag, so it is set again to show that a failed one keeps
    // it. TestDoc refuses the file before it touches its contents or the flag.
    Doc()->SetModifiedFlag(true);
    EXPECT_FALSE(Doc()->GetDocTemplate()->ReloadDocument(Doc()));
    EXPECT_EQ(Doc()->contents, "DOC second");
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_EQ(Frame()->Pane(0)->initialUpdates, updates + 1);
}

TEST_F(DocCycleTest, RecentEntryGoesOnlyWhenItsFileCannotBeOpened) {
    const QString kept = MakeDocFile("kept.pak");
    const QString gone = dir.filePath("gone.pak");
    // The latest addition goes to the front, so adding gone and then kept gives the order kept,
    // gone. ID_FILE_MRU_FILE1 therefore stands for kept, and the next id for gone.
    app->GetRecentFileList()->Add(gone);
    app->GetRecentFileList()->Add(kept);
    // The unsaved change brings up the save question, and Cancel stops the command before kept.pak
    // is opened. That says nothing about the file, so its entry has to stay.
    Doc()->SetModifiedFlag(true);
    prompts.answers = {IDCANCEL};
    Frame()->SendCommand(ID_FILE_MRU_FILE1);
    EXPECT_TRUE(Doc()->GetPathName().isEmpty());
    EXPECT_EQ(app->GetRecentFileList()->Files(), (QStringList{kept, gone}));  // cancelled

    Doc()->SetModifiedFlag(false);
    // gone.pak was never created, so this open fails and its entry is dropped, while the untitled
    // document stays in place.
    Frame()->SendCommand(ID_FILE_MRU_FILE1 + 1);
    EXPECT_EQ(app->GetRecentFileList()->Files(), QStringList{kept});
    EXPECT_EQ(Doc()->GetTitle(), "Untitled");
}

// Covers three reasons why Save cannot write straight away: no path yet, a read-only file, and a
// file that has vanished. In each case Save turns to the file chooser, proposing the document's
// own path or, without one, the title with the archive extension.
TEST_F(DocCycleTest, SaveAsksForAPathWhenTheFileCannotBeWritten) {
    const QString readOnly = MakeDocFile("locked.pak");
    QFile::setPermissions(readOnly, QFile::ReadOwner);
    const QString missing = MakeDocFile("missing.pak");
    struct Case {
        QString openPath;  // empty: untitled
        QString proposed;
    };
    const std::vector<Case> cases = {
        {QString(), "Untitled.pak"},
        {readOnly, readOnly},
        {missing, missing},
    };
    for (const Case& c : cases) {
        if (c.openPath.isEmpty()) {
            app->OnFileNew();
        } else {
            ASSERT_NE(app->OpenDocumentFile(c.openPath), nullptr);
        }
        // Removed only after the open, which needs the file to be there.
        if (c.openPath == missing) QFile::remove(missing);
        Doc()->SetModifiedFlag(true);  // Save is offered only with changes
        const QString target = dir.filePath("saved.pak");
        prompts.asked.clear();
        prompts.files = {target};
        EXPECT_TRUE(Frame()->SendCommand(ID_FILE_SAVE));
        ASSERT_EQ(prompts.asked.size(), 1U);
        EXPECT_EQ(prompts.asked[0].kind, "save");
        // For a save prompt the recorded caption holds the proposed file name.
        EXPECT_EQ(prompts.asked[0].caption, c.proposed);
        EXPECT_EQ(prompts.asked[0].filters,
                  (QStringList{"PAK Archives (*.pak)", "All Files (*.*)"}));
        EXPECT_EQ(Doc()->GetPathName(), target);
        // Each round starts without a file at the target.
        QFile::remove(target);
    }
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner);
}

// The failing test save leaves a file at the target, as another program that made one there
// meanwhile would: a failed save removes nothing, whether the file existed before or not.
TEST_F(DocCycleTest, FailedSaveAsRemovesNothing) {
    const QString existing = MakeDocFile("existing.pak", "DOC precious");
    const QString fresh = dir.filePath("fresh.pak");
    Doc()->SetModifiedFlag(true);
    Doc()->failSave = true;
    // Two choices for the two Save As commands below, taken in this order; after them the list is
    // empty.
    prompts.files = {fresh, existing};
    Frame()->SendCommand(ID_FILE_SAVE_AS);
    EXPECT_TRUE(QFileInfo::exists(fresh)) << "made by another program: not removed";
    Frame()->SendCommand(ID_FILE_SAVE_AS);
    // Only existence is checked, because the failing save has already truncated this file and left
    // "DO" in it.
    EXPECT_TRUE(QFileInfo::exists(existing));  // was there before: not deleted
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_EQ(Doc()->GetTitle(), "Untitled");

    // Cancelling the file chooser saves nothing.
    Doc()->failSave = false;
    // Both failed attempts above were counted, so the counter starts again from zero.
    Doc()->saves = 0;
    // The document is still untitled, so Save needs a path, and with no scripted file left the
    // chooser counts as cancelled.
    Frame()->SendCommand(ID_FILE_SAVE);
    EXPECT_EQ(Doc()->saves, 0);
}

TEST_F(DocCycleTest, ClosingAsksFirstAndCancelKeepsTheWindow) {
    Doc()->SetModifiedFlag(true);
    prompts.answers = {IDCANCEL};
    EXPECT_FALSE(Frame()->close());
    EXPECT_NE(AfxGetMainWnd(), nullptr);
    ASSERT_NE(Doc(), nullptr);

    prompts.answers = {IDNO};
    Frame()->SendCommand(ID_APP_EXIT);
    // The main window is unset as soon as the command returns, before any further events are
    // processed.
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_EQ(Doc(), nullptr);
    // Carries out deferred deletions while the application object still exists.
    Drain();
}

TEST_F(DocCycleTest, SessionEndAsksToSave) {
    Doc()->SetModifiedFlag(true);
    prompts.answers = {IDCANCEL};
    EXPECT_FALSE(app->OnQueryEndSession());
    // The refused first query left the document modified, so the second one asks again and needs
    // its own answer.
    prompts.answers = {IDNO};
    EXPECT_TRUE(app->OnQueryEndSession());
    EXPECT_NE(AfxGetMainWnd(), nullptr);  // the window stays until the session really ends
}

TEST_F(DocCycleTest, FileOpenCommandUsesTheArchiveFilters) {
    const QString path = MakeDocFile("picked.pak");
    prompts.files = {path};
    EXPECT_TRUE(Frame()->SendCommand(ID_FILE_OPEN));
    // The document from SetUp is unmodified, so the file chooser is the only prompt.
    ASSERT_EQ(prompts.asked.size(), 1U);
    EXPECT_EQ(prompts.asked[0].kind, "open");
    EXPECT_EQ(prompts.asked[0].filters, (QStringList{"PAK Archives (*.pak)", "All Files (*.*)"}));
    EXPECT_EQ(Doc()->GetPathName(), path);
}

// Does not use the fixture, whose SetUp would already have made a window and a document. The first
// application is given a file that does not exist; the inner scope destroys it before a second one
// starts without arguments and has to get its window as usual.
TEST(FirstOpenTest, FailedFirstOpenLeavesNoWindowAndNoDocument) {
    CScriptedPrompts prompts;
    QTemporaryDir dir;
    {
        TestApp app(QStringLiteral("startup-test"));
        CCommandLineInfo info;
        CWinApp::ParseCommandLine(info, {"varnex", dir.filePath("none.pak")});
        EXPECT_FALSE(app.ProcessShellCommand(info));
        EXPECT_EQ(AfxGetMainWnd(), nullptr);
        EXPECT_EQ(app.GetDocTemplate()->GetDocument(), nullptr);
    }
    TestApp app(QStringLiteral("startup-test"));
    CCommandLineInfo info;
    CWinApp::ParseCommandLine(info, {"varnex"});
    EXPECT_EQ(info.m_nShellCommand, CCommandLineInfo::FileNew);
    EXPECT_TRUE(app.ProcessShellCommand(info));
    EXPECT_NE(AfxGetMainWnd(), nullptr);
}

// The first list entry is the program name and is skipped, as are arguments starting with a dash.
// With "varnex -x b.pak c.pak" the file is b.pak and c.pak is ignored. A leading slash does not
// mark an option, so absolute paths work. The shell command follows from the result: FileOpen with
// a file name, FileNew without.
TEST(ParseCommandLineTest, FirstArgumentWithoutDashNamesTheFile) {
    const std::vector<std::pair<QStringList, QString>> cases = {
        {{"varnex"}, ""},
        {{"varnex", "a.pak"}, "a.pak"},
        {{"varnex", "-x", "b.pak", "c.pak"}, "b.pak"},
        {{"varnex", "/abs/d.pak"}, "/abs/d.pak"},
    };
    for (const auto& [arguments, file] : cases) {
        CCommandLineInfo info;
        CWinApp::ParseCommandLine(info, arguments);
        EXPECT_EQ(info.m_strFileName, file);
        EXPECT_EQ(info.m_nShellCommand,
                  file.isEmpty() ? CCommandLineInfo::FileNew : CCommandLineInfo::FileOpen);
    }
}

TEST_F(DocCycleTest, NewAsksFirstAndCancelKeepsTheDocument) {
    const QString path = MakeDocFile("kept.pak");
    ASSERT_NE(app->OpenDocumentFile(path), nullptr);
    Doc()->SetModifiedFlag(true);
    // One answer for each of the two New commands: the first is cancelled, the second drops the
    // changes.
    prompts.answers = {IDCANCEL, IDNO};
    Frame()->SendCommand(ID_FILE_NEW);
    EXPECT_EQ(Doc()->GetPathName(), path);
    EXPECT_TRUE(Doc()->IsModified());

    const int updates = Frame()->Pane(1)->initialUpdates;
    Frame()->SendCommand(ID_FILE_NEW);
    EXPECT_EQ(Frame()->windowTitle(), "Varnex - Untitled[*]");
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_TRUE(Doc()->contents.isEmpty());
    // Counted from just before the second New, so exactly one initial update belongs to it.
    EXPECT_EQ(Frame()->Pane(1)->initialUpdates, updates + 1);
}

namespace {
class HintView : public TestView {
  public:
    // Logs receiver, sender and hint in one entry, adding 100 to the hint when an object came
    // along. Hint 7 with an object gives 107, and a call without sender, hint or object gives
    // "none:0".
    void OnUpdate(CView* sender, std::intptr_t hint, void* object) override {
        CallLog() << QStringLiteral("%1:%2:%3")
                         .arg(objectName())
                         .arg(sender != nullptr ? sender->objectName() : QStringLiteral("none"))
                         .arg(hint + (object != nullptr ? 100 : 0));
    }
};
}  // namespace

// The view passed as sender is left out, so the first call reaches a and c but not b. A null
// sender leaves nobody out, and the defaults for hint and object are zero and null. The entries
// follow the order in which the views were added.
TEST(UpdateAllViewsTest, EveryOtherViewGetsTheHint) {
    // Declared before the views, so it is destroyed after them.
    TestDoc doc;
    HintView a;
    HintView b;
    HintView c;
    a.setObjectName("a");
    b.setObjectName("b");
    c.setObjectName("c");
    for (CView* view :
         {static_cast<CView*>(&a), static_cast<CView*>(&b), static_cast<CView*>(&c)}) {
        doc.AddView(view);
    }
    int object = 0;
    // This test has no fixture to clear the log, which lasts for the whole process and may hold
    // entries from earlier tests.
    CallLog().clear();
    doc.UpdateAllViews(&b, 7, &object);
    doc.UpdateAllViews(nullptr);
    EXPECT_EQ(CallLog(), (QStringList{"a:b:107", "c:b:107", "a:none:0", "b:none:0", "c:none:0"}));
    EXPECT_EQ(a.GetDocument(), &doc);
}
