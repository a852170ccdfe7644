// The document: save with its progress texts, the open and save failures, and the question
// before changes are dropped.
#include <QApplication>
#include <QTreeView>

#include <tuple>

#include "AppFixture.h"
#include "framework/ProgressDlg.h"
#include "framework/Resource.h"
#include "ui/LeftView.h"
#include "ui/VarnexView.h"

using varnex::test::AddFile;
using varnex::test::FilePaths;
using varnex::test::ReadAll;
using varnex::test::WriteAll;

namespace {

// One look at the progress window, taken at every PumpMessages.
struct Pump {
    QString stage;
    QString action;
    std::uint32_t range;
    std::uint32_t pos;
};

class DocumentTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(Start());
        Drain();
        // Set after Start, so nothing pumped during start-up is recorded. The lambda holds this;
        // AppTest::TearDown takes it away while the test object still lives.
        CProgressDlg::SetPumpObserver([this](const CProgressDlg& dialog) {
            pumps.push_back({dialog.m_stage, dialog.m_action, dialog.GetRange(), dialog.GetPos()});
        });
    }

    /// Saves the document to `path` as Save As would.
    bool SaveAs(const std::string& path) { return Doc()->DoSave(Q(path)); }

    // Grows through the whole test; it is not emptied between saves.
    std::vector<Pump> pumps;
};

// The 14 steps are one for sorting, ten for the files and three for writing the directory, copying
// and deleting.
TEST_F(DocumentTest, SavingTenFilesShowsEveryStageOnABarOfFourteenSteps) {
    varnex::Archive& archive = Doc()->archive;
    varnex::FolderEntry* folder = archive.InsertFolder("maps");
    // Inserted out of order: the save sorts root files first, then by folder, then by name.
    for (const char* name : {"zeta", "alpha", "Mid", "beta"}) AddFile(archive, nullptr, name, name);
    // Capitals are mixed in to show that case does not count in the sort: E1M2 comes between e1m1
    // and e1m3, and Mid after beta, where a plain byte comparison would put both first.
    for (const char* name : {"e1m3", "e1m1", "E1M2", "e2m1", "boss", "arena"}) {
        AddFile(archive, folder, name, std::string(name) + " level data", 6);
    }
    Doc()->SetModifiedFlag(true);
    const std::string path = DataPath("ten.pak");
    ASSERT_TRUE(SaveAs(path));

    ASSERT_FALSE(pumps.empty());
    EXPECT_EQ(pumps.front().stage, "Saving archive");
    EXPECT_EQ(pumps.front().range, 14u);
    EXPECT_EQ(pumps.front().pos, 0u);
    QStringList actions;
    for (const Pump& pump : pumps) {
        // Looks taken at position 0 come before the first finished step and are left out, so the
        // list must have exactly 14 entries.
        if (pump.pos > 0) actions.push_back(pump.action);  // one pump after each step
    }
    const QStringList expected = {"sorting archive data",      "processing alpha",
                                  "processing beta",           "processing Mid",
                                  "processing zeta",           "processing arena",
                                  "processing boss",           "processing e1m1",
                                  "processing E1M2",           "processing e1m3",
                                  "processing e2m1",           "writing directory structure",
                                  "copying temporary archive", "deleting temporary file(s)"};
    EXPECT_EQ(actions, expected);
    EXPECT_EQ(pumps.back().pos, 14u);  // the bar ends with the last stage
    EXPECT_EQ(pumps.back().range, 14u);

    // The window is gone and the main window takes input again.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_EQ(Doc()->GetPathName(), Q(path));
    // A second archive object reads the file from disk, so the count does not come from the
    // document's own state.
    varnex::Archive reread;
    ASSERT_TRUE(reread.Open(path.c_str()));
    EXPECT_EQ(reread.FileCount(), 10u);
}

TEST_F(DocumentTest, AnArchiveWithFoldersButNoFilesIsSavedWithoutAProgressWindow) {
    Doc()->archive.InsertFolder("empty");
    // The backslash makes "below" a folder inside "empty", and each level counts, which gives the
    // 2 folders below.
    Doc()->archive.InsertFolder("empty\\below");
    const std::string path = DataPath("folders.pak");
    ASSERT_TRUE(SaveAs(path));
    EXPECT_TRUE(pumps.empty());
    varnex::Archive reread;
    ASSERT_TRUE(reread.Open(path.c_str()));
    EXPECT_EQ(reread.FolderCount(), 2u);
}

TEST_F(DocumentTest, AFailedSaveIsReportedAndTheDocumentStaysModified) {
    AddFile(Doc()->archive, nullptr, "keep", "unsaved work");
    Doc()->SetModifiedFlag(true);
    // The parent directory does not exist, so the file cannot be created there.
    EXPECT_FALSE(Doc()->OnSaveDocument(Q(DataPath("no-such-dir/out.pak"))));
    // The framework's text, then the reason.
    const QStringList messages = prompts.Messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Failed to save document.\n\n"))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("no-such-dir")) << messages[0].toStdString();
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(Doc()->archive.FileCount(), 1u);
}

// SaveModified's three answers, asked with the file's name.
TEST_F(DocumentTest, SaveModifiedSavesOnYesDropsOnNoAndStopsOnCancel) {
    const std::string path = MakeArchive("edited.pak", 1);
    const std::string before = ReadAll(path);
    const std::tuple<int, bool, bool> cases[] = {
        // answer, SaveModified's result, file rewritten
        {IDYES, true, true},
        {IDNO, true, false},
        {IDCANCEL, false, false},
    };
    for (const auto& [answer, result, rewritten] : cases) {
        SCOPED_TRACE(answer);
        // The Yes round rewrites the file, so each round starts from the same bytes. They are put
        // back before the open, so that the document reads them.
        WriteAll(path, before);
        ASSERT_NE(app->OpenDocumentFile(Q(path)), nullptr);
        AddFile(Doc()->archive, nullptr, "added", "new data");
        Doc()->SetModifiedFlag(true);
        prompts.asked.clear();
        // Queued only after the open, so that the answer is there for the question SaveModified
        // asks.
        prompts.answers.push_back(answer);

        EXPECT_EQ(Doc()->SaveModified(), result);
        EXPECT_EQ(prompts.Messages(), QStringList{"Save changes to edited.pak?"});
        EXPECT_EQ(prompts.asked.at(0).type & MB_TYPEMASK, MB_YESNOCANCEL);
        EXPECT_EQ(ReadAll(path) != before, rewritten);
        // No lets the caller go on but does not itself clear the flag; only a real save does.
        EXPECT_EQ(Doc()->IsModified(), !rewritten);
        if (rewritten) {
            varnex::Archive reread;
            ASSERT_TRUE(reread.Open(path.c_str()));
            EXPECT_EQ(reread.FileCount(), 2u);
        }
        // Clears the flag left by No and Cancel, so that the next open has no changes to ask
        // about.
        Doc()->SetModifiedFlag(false);
    }
}

// A failed open keeps the archive that was open, with its path, title, changes and views, and
// says why the other could not be opened.
TEST_F(DocumentTest, AFailedOpenKeepsTheOpenArchiveAndSaysWhy) {
    const std::string good = MakeArchive("good.pak", 4, 2);
    const std::string before = ReadAll(good);
    varnex::test::RawArchive cut;
    cut.Header(0, 56, 3, 56);
    // The literals are split because a hex escape takes in every hex digit after it, so "\x05ab"
    // would be one escape. The bytes after the 56-byte header are 4 + 1 + 2, which makes the 63 in
    // the expected message, too few for 3 records.
    cut.Put(56, varnex::test::U32(0) + "\x05" + "ab");
    WriteAll(DataPath("cut.pak"), cut.bytes());
    // At 57 bytes the text is just longer than the 56-byte header, so it is refused for its first
    // four letters and not for its length.
    WriteAll(DataPath("text.pak"), "NORK but not really, only some text of sixty or so bytes.");
    // The signature is a good one, but the file ends after it, so the reason must be the length.
    WriteAll(DataPath("short.pak"), "DOCP");
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {DataPath("missing.pak"), "No such file or directory"},
        {DataPath("short.pak"), "not an archive: 4 bytes, shorter than its 56-byte header"},
        {DataPath("text.pak"), "not an archive: \"NORK\" version"},
        {DataPath("cut.pak"),
         "damaged archive: the file table of 3 records (offset 56) does not fit in the file of 63 "
         "bytes"},
    };
    ASSERT_NE(app->OpenDocumentFile(Q(good)), nullptr);
    Drain();
    auto* folders = dynamic_cast<CLeftView*>(Frame()->GetLeftPane());
    // Both pointers are taken once, before the failed opens; the checks in the loop go through the
    // same view, so it has to survive them.
    auto* files = dynamic_cast<CVarnexView*>(Frame()->GetRightPane());
    ASSERT_TRUE(folders && files);
    AddFile(Doc()->archive, nullptr, "unsaved", "unsaved work");
    Doc()->UpdateAllViews(nullptr);
    Doc()->SetModifiedFlag(true);
    Drain();
    // Four files from the archive and the one just added.
    ASSERT_EQ(files->GetAllFiles().size(), 5u);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        prompts.asked.clear();
        // No agrees to drop the changes, yet they must still be there afterwards, because the open
        // that would have dropped them fails.
        prompts.answers.push_back(IDNO);  // do not save the changes first
        EXPECT_EQ(app->OpenDocumentFile(Q(c.path)), nullptr);
        Drain();
        const QStringList messages = prompts.Messages();
        // The question about the changes comes first, then the report of the failure.
        ASSERT_EQ(messages.size(), 2) << messages.join("|").toStdString();
        EXPECT_EQ(messages[0], "Save changes to good.pak?");
        const QString expected = "Failed to open document.\n\n" + Q(c.path) + ": " + c.reason;
        EXPECT_TRUE(messages[1].startsWith(expected)) << messages[1].toStdString();

        EXPECT_EQ(Doc()->GetPathName(), Q(good));
        EXPECT_EQ(Frame()->windowTitle(), "Varnex - good.pak[*]");
        EXPECT_TRUE(Doc()->IsModified());
        EXPECT_EQ(Doc()->archive.FileCount(), 5u);
        EXPECT_EQ(files->GetAllFiles().size(), 5u);
        // One file added in this window and one that came with good.pak: both must still be
        // readable, not merely listed.
        EXPECT_EQ(
            varnex::test::Contents(Doc()->archive, Doc()->archive.FindFile("unsaved", nullptr)),
            "unsaved work");
        EXPECT_EQ(varnex::test::Contents(Doc()->archive, Doc()->archive.FindFile("f3", nullptr)),
                  "data of f3");
    }
    // A path that could not be opened must not enter the recent files, nor push the open archive
    // from the top.
    EXPECT_EQ(RecentFiles().value(0), Q(good));
    EXPECT_FALSE(RecentFiles().contains(Q(DataPath("cut.pak"))));

    // The changes are still there to save, over the file they came from.
    prompts.asked.clear();
    ASSERT_TRUE(Doc()->DoFileSave());
    EXPECT_TRUE(prompts.asked.empty()) << prompts.Messages().join("|").toStdString();
    varnex::Archive reread;
    ASSERT_TRUE(reread.Open(good.c_str()));
    EXPECT_EQ(reread.FileCount(), 5u);
    // The added file changes the bytes, so equal contents would mean that nothing was written.
    EXPECT_NE(ReadAll(good), before);
}

TEST_F(DocumentTest, NewAndOpenRefreshTheStatusBarCounts) {
    const std::string path = MakeArchive("counted.pak", 3, 1);
    ASSERT_NE(app->OpenDocumentFile(Q(path)), nullptr);
    Drain();
    EXPECT_EQ(Frame()->GetPaneText(1), "3 Files");
    EXPECT_EQ(Frame()->GetPaneText(2), "1 Folders");
    // Three files of 10 bytes each, such as "data of f0".
    EXPECT_EQ(Frame()->GetPaneText(3), "30 bytes");
    // The document has no changes, so the command needs no scripted answer.
    ASSERT_TRUE(Frame()->SendCommand(ID_FILE_NEW));
    Drain();
    EXPECT_EQ(Frame()->GetPaneText(1), "0 Files");
    EXPECT_EQ(Frame()->GetPaneText(2), "0 Folders");
    EXPECT_EQ(Frame()->GetPaneText(3), "0 bytes");
    EXPECT_TRUE(Doc()->GetPathName().isEmpty());
    // A new document must also start with the DOCP signature, not just with no path and no
    // entries.
    EXPECT_EQ(Doc()->archive.Signature(), varnex::SIGNATURE_DOCP);
}

}  // namespace
