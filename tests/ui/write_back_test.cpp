// Files opened in other programs and their changes taken back: a fake program on PATH edits
// the copy (in place, or by writing a new file and renaming it), the editor notices and asks,
// and the answer decides what the archive holds.
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLineEdit>

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "FrameFixture.h"
#include "archive/Archive.h"
#include "archive/ArchiveEdits.h"
#include "archive/ArchivePath.h"
#include "archive/Verify.h"
#include "framework/Dialog.h"
#include "framework/ProgressDlg.h"
#include "framework/Resource.h"
#include "ui/FileListModel.h"
#include "ui/LeftView.h"
#include "ui/MainFrame.h"
#include "ui/OpenedCopies.h"
#include "ui/ProgramLauncher.h"
#include "ui/VarnexView.h"
#include "ui/WriteBack.h"

namespace fs = std::filesystem;
using varnex::test::AddFile;
using varnex::test::Contents;
using varnex::test::ReadAll;
using varnex::test::RewriteInPlace;
using varnex::test::TempDir;
using varnex::test::WriteAll;

namespace {

// Tests put the quoted archive path in front of this and compare the whole text, so a change to
// the wording of the question shows up here.
const QString kQuestionEnd =
    QStringLiteral(" was changed by another program. Update it in the archive?");

// The path goes in as one list element and no shell reads it, so the space, the semicolon and the
// $(...) in it must come out unchanged.
TEST(ProgramArgumentsTest, ThePathIsAlwaysOneArgument) {
    const QString path = QStringLiteral("/tmp/Pak1/open2/a b;$(rm -rf x).ter");
    struct Case {
        const char* command;
        QStringList expected;
    };
    // With %f in an argument the path takes its place there, even inside a longer word: --file=%f
    // becomes one argument. Without %f the path is added at the end, so "gimp" gives two elements.
    // Double quotes keep a program path with a space together, and a blank command gives an empty
    // list.
    const Case cases[] = {
        {"gimp", {"gimp", path}},
        {"gimp --new-instance", {"gimp", "--new-instance", path}},
        {"editor --file=%f --wait", {"editor", "--file=" + path, "--wait"}},
        {"\"/opt/My Tools/edit\" %f", {"/opt/My Tools/edit", path}},
        {"diff %f %f", {"diff", path, path}},
        {"%f-viewer", {"%f-viewer", path}},  // the program's own name is never the path
        {"   ", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProgramArguments(QString::fromUtf8(c.command), path), c.expected) << c.command;
    }
}

// Fixture for the round trip of an opened copy: view a file, change its copy on disk, wait for the
// question, then look at the archive. Answers are queued in `prompts` before the step that raises
// the question, because the box is answered as soon as it is shown.
class WriteBackTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        // The fake programs take the new contents from a file beside them.
        WriteScript("edit-in-place", "cat \"$(dirname \"$0\")/new-text\" > \"$1\"\n");
        // The rename puts a different file under the copy's name, so the change must be noticed by
        // name and not only on the file first opened. The && keeps the old copy when writing the
        // .part file fails.
        WriteScript(
            "save-by-rename",
            "cat \"$(dirname \"$0\")/new-text\" > \"$1.part\" && mv -f \"$1.part\" \"$1\"\n");
        // The scripts' directory goes in front, so their names are found, while the old entries
        // stay for cat, dirname, mv and true. path_ is declared after bin_ and so is destroyed
        // before it.
        const char* old = std::getenv("PATH");
        path_.emplace("PATH", bin_.path() + ":" + (old != nullptr ? old : "/usr/bin:/bin"));
    }

    // The body sees the path of the opened copy as $1 and its own location as $0. The execute bits
    // are needed because the script is started as a program by its name.
    void WriteScript(const std::string& name, const std::string& body) {
        WriteAll(bin_ / name, "#!/bin/sh\n" + body);
        ::chmod((bin_ / name).c_str(), 0755);
    }

    /// The text the fake programs write.
    void SetNewText(const std::string& text) { WriteAll(bin_ / "new-text", text); }

    /// The editor on an archive with "maps\a.ter" (compressed) and "maps\b.ter", "maps" shown;
    /// when the editor runs already, it opens a fresh such archive in place of its own.
    void StartOnMaps() {
        const auto build = [](varnex::Archive& archive) {
            varnex::FolderEntry* maps = archive.InsertFolder("maps");
            AddFile(archive, maps, "a.ter", varnex::test::Lines(3000), 6);
            AddFile(archive, maps, "b.ter", "bee");
        };
        if (!app) {
            StartOn(build);
        } else {
            // A document is open already, so the archive is built apart, saved under a new name
            // each time (next1.pak, next2.pak) and opened through the application like any other
            // file.
            varnex::Archive archive;
            build(archive);
            const std::string path = DataPath("next" + std::to_string(++opened_) + ".pak");
            ASSERT_TRUE(archive.Save(path.c_str(), nullptr, nullptr));
            // The round before may have left the document modified. With the flag cleared, opening
            // the next archive has no reason to ask about saving, which would use up a queued
            // answer and upset the message counts.
            Doc()->SetModifiedFlag(false);
            ASSERT_NE(app->OpenDocumentFile(Q(path)), nullptr);
            Drain();
        }
        ShowFolder("maps");
    }

    void ShowFolder(const char* path) {
        Tree()->SelectFolderPath(path);
        Drain();
    }

    /// Selects and focuses the list's row of `name`.
    void Focus(const char* name) {
        // The folder is taken from the file in row 0, so the list must already show at least one
        // file of the folder that holds `name`.
        const varnex::FileEntry* file =
            Doc()->archive.FindFile(name, List()->Model()->FileAt(0)->Folder());
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_NE(file, nullptr) << name;
        ASSERT_TRUE(List()->ShowFile(file));
        RunIdle();
    }

    // The setting lasts until it is written again, so a test that views several files sets it
    // once. An empty command leaves the choice to the program kept for the file's extension.
    void SetViewCommand(const QString& command) {
        AfxGetApp()->WriteProfileString(QStringLiteral("Settings"), QStringLiteral("ViewCommand"),
                                        command);
    }

    /// Views the focused file with `command` as the View program.
    void ViewWith(const QString& command) {
        SetViewCommand(command);
        ASSERT_TRUE(Frame()->SendCommand(ID_VIEW_SELECTED_FILE));
    }

    // This is the live list, not a snapshot. Tests index it in the order the files were opened,
    // with the newest copy at the back.
    [[nodiscard]] const std::vector<std::unique_ptr<OpenedCopy>>& Copies() const {
        return Frame()->GetWriteBack()->Copies().Copies();
    }

    /// Waits until `count` message boxes were shown in all; false when none came in time.
    bool WaitForMessages(int count) {
        // The limit is 30 seconds, ended early once the count is reached. `count` is the total
        // since prompts.asked was last cleared, so a second question is awaited with 2, not 1.
        const QDeadlineTimer deadline(30000);
        while (prompts.Messages().size() < count && !deadline.hasExpired()) RunIdle();
        // The count decides, not the deadline, so a message that arrives in the last pass still
        // counts.
        return prompts.Messages().size() >= count;
    }

    // The path is looked up anew on each call, so after a rename or a move the old path gives
    // null.
    varnex::FileEntry* Entry(const char* path) const {
        return varnex::FindFileByPath(Doc()->archive, path);
    }

    // Reads the text through the model, as the list shows it. The file must be in the folder
    // shown, or it has no row.
    QString SizeText(const varnex::FileEntry* file) const {
        const int row = List()->Model()->RowOf(file);
        return List()
            ->Model()
            ->data(List()->Model()->index(row, CFileListModel::SizeColumn), Qt::DisplayRole)
            .toString();
    }

  private:
    int opened_ = 0;
    TempDir bin_;
    std::optional<varnex::test::ScopedEnv> path_;
};

// Runs the whole round trip once for each way of saving. The second round opens a fresh archive in
// the running editor, so the rounds share the frame but not the entries.
TEST_F(WriteBackTest, AChangeIsAskedAboutOnceAndYesStoresIt) {
    for (const char* program : {"edit-in-place", "save-by-rename"}) {
        SCOPED_TRACE(program);
        prompts.asked.clear();
        StartOnMaps();
        // 4000 lines against the 3000 stored make the size in the row change, and the program's
        // name makes the text differ between the rounds.
        const std::string edited = varnex::test::Lines(4000) + "edited by " + program;
        SetNewText(edited);
        Focus("a.ter");
        // The pointer is used again after the update: the entry gets new contents in place and is
        // not replaced by another one.
        const varnex::FileEntry* file = Entry("maps\\a.ter");
        const QString sizeBefore = SizeText(file);
        prompts.answers.push_back(IDYES);
        QStringList stages;
        // Records the stage texts shown while a job runs; they are the evidence that the update
        // went through the progress dialog.
        CProgressDlg::SetPumpObserver([&](const CProgressDlg& shown) { stages << shown.m_stage; });
        ViewWith(QString::fromUtf8(program));

        ASSERT_TRUE(WaitForMessages(1));
        // The observer holds a reference to `stages`, which ends with this round, so it is taken
        // out once the update is done.
        CProgressDlg::SetPumpObserver(nullptr);
        // The copy was read and compressed by a job, not on the window's thread.
        EXPECT_TRUE(stages.contains("Updating the archive")) << stages.join(", ").toStdString();
        ASSERT_EQ(prompts.asked.size(), 1U);
        EXPECT_EQ(prompts.asked[0].text, "'maps\\a.ter'" + kQuestionEnd);
        EXPECT_EQ(prompts.asked[0].type, MB_YESNO | MB_ICONQUESTION);
        EXPECT_EQ(Contents(Doc()->archive, file), edited);
        EXPECT_TRUE(file->IsCompressed());
        EXPECT_TRUE(Doc()->IsModified());
        EXPECT_EQ(Doc()->archive.History().UndoName(), "Update 'a.ter'");
        // The row shows the new size, as a fresh fill of the list would.
        const QString sizeAfter = SizeText(file);
        EXPECT_NE(sizeAfter, sizeBefore);
        Doc()->UpdateAllViews(nullptr);
        Drain();
        EXPECT_EQ(SizeText(file), sizeAfter);

        // Once per change: activation and the watcher do not ask again.
        Frame()->SendCommand(ID_CHECK_ARCHIVE_FILE);
        RunIdle();
        EXPECT_EQ(prompts.Messages().size(), 1);

        // The saved archive holds the new bytes, and every file of it is sound.
        const std::string path = Doc()->GetPathName().toStdString();
        // The file is read back through a second Archive, so the checks below see what reached the
        // disk and not what the document holds in memory.
        ASSERT_TRUE(Doc()->OnSaveDocument(Q(path)));
        varnex::Archive saved;
        ASSERT_TRUE(saved.Open(path.c_str()));
        EXPECT_EQ(Contents(saved, varnex::FindFileByPath(saved, "maps\\a.ter")), edited);
        int faults = 0;
        varnex::VerifyArchive(
            saved, 1, [&](const varnex::FileEntry&, varnex::EntryFault fault, const std::string&) {
                // The comparison adds 0 for a sound file and 1 for a faulty one, so the callback
                // may report both.
                faults += fault != varnex::EntryFault::NONE;
            });
        EXPECT_EQ(faults, 0);
    }
}

// Answers are used in order: No for the first edit, Yes for the second. Turning a change down must
// not stop the copy from being watched.
TEST_F(WriteBackTest, NoLeavesTheEntryAndALaterChangeAsksAgain) {
    StartOnMaps();
    SetNewText("first edit");
    Focus("b.ter");
    prompts.answers = {IDNO, IDYES};
    ViewWith(QStringLiteral("edit-in-place"));
    ASSERT_TRUE(WaitForMessages(1));
    const varnex::FileEntry* file = Entry("maps\\b.ter");
    EXPECT_EQ(Contents(Doc()->archive, file), "bee");
    EXPECT_FALSE(Doc()->IsModified());

    ASSERT_EQ(Copies().size(), 1U);
    // The copy is the one opened at the start; the file is not viewed again, so the second
    // question comes from the change alone.
    RewriteInPlace(Copies()[0]->path, "second edit", false);
    ASSERT_TRUE(WaitForMessages(2));
    EXPECT_EQ(prompts.Messages()[1], "'maps\\b.ter'" + kQuestionEnd);
    EXPECT_EQ(Contents(Doc()->archive, file), "second edit");
    EXPECT_FALSE(file->IsCompressed());  // a plain entry stays plain
}

// The copy must find its entry after the archive has changed under it. A renamed or moved entry is
// followed and the question names both paths; a deleted one is offered back into its old folder.
TEST_F(WriteBackTest, AnEntryRenamedMovedOrDeletedMeanwhile) {
    struct Case {
        const char* what;
        std::function<void(varnex::Archive&, varnex::FileEntry*)> change;
        QString question;
        const char* storedAt;
    };
    const Case cases[] = {
        {"renamed",
         [](varnex::Archive& archive, varnex::FileEntry* file) {
             ASSERT_TRUE(archive.RenameFile(file, "c.ter"));
         },
         "'maps\\c.ter'" + kQuestionEnd + "\n\nIt was 'maps\\a.ter' when it was opened.",
         "maps\\c.ter"},
        {"moved",
         [](varnex::Archive& archive, varnex::FileEntry* file) {
             ASSERT_NE(archive.InsertFolder("other\\deep"), nullptr);
             ASSERT_TRUE(varnex::MoveFiles(archive, {file}, "other\\deep"));
         },
         "'other\\deep\\a.ter'" + kQuestionEnd + "\n\nIt was 'maps\\a.ter' when it was opened.",
         "other\\deep\\a.ter"},
        {"deleted",
         [](varnex::Archive& archive, varnex::FileEntry* file) {
             ASSERT_EQ(varnex::RemoveFiles(archive, {file}), 1U);
         },
         "'maps\\a.ter' was changed by another program, but it is no longer in the archive. "
         "Add it back into 'maps'?",
         "maps\\a.ter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.asked.clear();
        StartOnMaps();
        Focus("a.ter");
        // The program `true` exits at once and leaves the copy alone, so the edit can be made
        // later, after the entry has been changed.
        ViewWith(QStringLiteral("true"));
        // The list may still hold copies from earlier rounds, so the newest is taken from the
        // back.
        const std::string copy = Copies().back()->path;
        c.change(Doc()->archive, Entry("maps\\a.ter"));
        // The change was made directly on the archive, so the views have to be told before the
        // question is raised.
        Doc()->UpdateAllViews(nullptr);
        Drain();

        prompts.answers.push_back(IDYES);
        const std::string edited = varnex::test::Lines(2000);
        RewriteInPlace(copy, edited, false);
        ASSERT_TRUE(WaitForMessages(1));
        EXPECT_EQ(prompts.Messages()[0], c.question);
        const varnex::FileEntry* stored = Entry(c.storedAt);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(Contents(Doc()->archive, stored), edited);
        EXPECT_TRUE(stored->IsCompressed());  // as the entry was
        // Renaming and moving keep both files. Deleting leaves one, and adding the copy back makes
        // two again, so a duplicate would show as three.
        EXPECT_EQ(Doc()->archive.FileCount(), 2U);
        EXPECT_TRUE(Doc()->IsModified());
    }
}

TEST_F(WriteBackTest, NothingIsWrittenOnceAnotherArchiveIsOpen) {
    StartOnMaps();
    Focus("a.ter");
    ViewWith(QStringLiteral("true"));
    ASSERT_EQ(Copies().size(), 1U);
    const std::string copy = Copies()[0]->path;
    // Nothing has been modified yet, so the new document replaces the old one without a question
    // about saving.
    ASSERT_TRUE(Frame()->SendCommand(ID_FILE_NEW));
    Drain();

    RewriteInPlace(copy, "edited", false);
    ASSERT_TRUE(WaitForMessages(1));
    EXPECT_TRUE(prompts.Messages()[0].contains("no longer open"))
        << prompts.Messages()[0].toStdString();
    // A box with only an OK button: there is no archive left to update, so there is nothing to
    // choose.
    EXPECT_EQ(prompts.asked[0].type, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(Doc()->archive.FileCount(), 0U);
    EXPECT_FALSE(Doc()->IsModified());
    // The user's edit stays on disk in the copy, although no archive takes it.
    EXPECT_EQ(ReadAll(copy), "edited");
}

TEST_F(WriteBackTest, SameNamesOpenSideBySideAndAnEditedCopyIsNeverWrittenOver) {
    StartOn([](varnex::Archive& archive) {
        AddFile(archive, archive.InsertFolder("a"), "x.txt", "from a");
        AddFile(archive, archive.InsertFolder("b"), "x.txt", "from b");
    });
    SetViewCommand(QStringLiteral("true"));
    for (const char* folder : {"a", "b"}) {
        ShowFolder(folder);
        Focus("x.txt");
        ASSERT_TRUE(Frame()->SendCommand(ID_VIEW_SELECTED_FILE));
    }
    ASSERT_EQ(Copies().size(), 2U);
    // Both copies are called x.txt, so each needs a directory of its own, directly inside the
    // private one.
    EXPECT_NE(Copies()[0]->directory, Copies()[1]->directory);
    EXPECT_EQ(fs::path(Copies()[0]->directory).parent_path(),
              fs::path(app->PrivateTempDirectory().Path()));
    EXPECT_EQ(ReadAll(Copies()[0]->path), "from a");
    EXPECT_EQ(ReadAll(Copies()[1]->path), "from b");

    // Viewed again unchanged: the same copy. Edited (and the change turned down): a new copy,
    // the edited one left as it is.
    ASSERT_TRUE(Frame()->SendCommand(ID_VIEW_SELECTED_FILE));
    EXPECT_EQ(Copies().size(), 2U);
    prompts.answers.push_back(IDNO);
    RewriteInPlace(Copies()[1]->path, "edited", false);
    ASSERT_TRUE(WaitForMessages(1));
    // The archive still holds "from b" because the change was turned down, so the new copy gets
    // that text while Copies()[1] keeps the edit.
    ASSERT_TRUE(Frame()->SendCommand(ID_VIEW_SELECTED_FILE));
    ASSERT_EQ(Copies().size(), 3U);
    EXPECT_EQ(ReadAll(Copies()[1]->path), "edited");
    EXPECT_EQ(ReadAll(Copies()[2]->path), "from b");
}

TEST_F(WriteBackTest, EnterOpensEverySelectedFileAskingAboveTen) {
    StartOn([](varnex::Archive& archive) {
        for (int i = 0; i < 12; ++i) {
            AddFile(archive, nullptr, ("f" + std::to_string(i) + ".txt").c_str(), "x");
        }
    });
    SetViewCommand(QStringLiteral("true"));
    // The key press goes to the widget with the focus, so the list must have it for Enter to open
    // files.
    List()->FocusTarget()->setFocus();
    Focus("f0.txt");
    List()->SelectAllFiles();
    RunIdle();

    prompts.answers.push_back(IDNO);
    Press(Qt::Key_Return);
    // One question covers the whole selection, and No opens none of the files, not just the first.
    ASSERT_EQ(prompts.Messages(), QStringList{"Open 12 files, each in its own program?"});
    EXPECT_TRUE(Copies().empty());
    prompts.answers.push_back(IDYES);
    Press(Qt::Key_Return);
    EXPECT_EQ(Copies().size(), 12U);

    // Ten or fewer open without a question.
    prompts.asked.clear();
    Focus("f0.txt");
    // Rows 0 to 9 are exactly ten files, so a limit that already asked at ten would fail here.
    List()->Selection()->select(
        QItemSelection(List()->Model()->index(0, 0), List()->Model()->index(9, 0)),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    RunIdle();
    Press(Qt::Key_Return);
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(WriteBackTest, OpenWithRunsTheChosenProgramAndKeepsItOnlyWhenAsked) {
    StartOnMaps();
    Focus("b.ter");
    // The dialog is modal, so the handler that fills it in is queued before the command is sent;
    // it runs while SendCommand waits.
    const auto choose = [this](const QString& command, bool always) {
        prompts.dialogs.push_back([command, always](CDialog& dialog) {
            dialog.findChild<QLineEdit*>(QStringLiteral("openWithCommand"))->setText(command);
            dialog.findChild<QCheckBox*>(QStringLiteral("openWithAlways"))->setChecked(always);
            return IDOK;
        });
        ASSERT_TRUE(Frame()->SendCommand(ID_EDIT_OPEN_WITH));
    };

    // A program that cannot be found: said so, nothing opened or kept.
    choose(QStringLiteral("no-such-program-here %f"), true);
    EXPECT_EQ(prompts.Messages(),
              QStringList{"ERROR: No program \"no-such-program-here\" was found."});
    EXPECT_TRUE(Copies().empty());
    // "Always" was ticked, yet nothing is kept, because the program has to be found first.
    EXPECT_TRUE(OpenWithSetting(QStringLiteral("ter")).isEmpty());

    // Not kept unless ticked.
    choose(QStringLiteral("true"), false);
    EXPECT_EQ(Copies().size(), 1U);
    EXPECT_TRUE(OpenWithSetting(QStringLiteral("TER")).isEmpty());

    // Kept: View then uses it for every .ter file.
    SetNewText("edited");
    prompts.answers.push_back(IDNO);
    choose(QStringLiteral("edit-in-place"), true);
    EXPECT_EQ(OpenWithSetting(QStringLiteral("ter")), "edit-in-place");
    // The total is 2 because the message about the missing program is still counted as the first.
    ASSERT_TRUE(WaitForMessages(2));
    Focus("a.ter");
    prompts.answers.push_back(IDNO);
    // With the View command empty, the program kept for "ter" runs. It was chosen on b.ter and is
    // used here for a.ter, so it goes by extension and not by file.
    ViewWith(QString());
    ASSERT_TRUE(WaitForMessages(3));
    EXPECT_EQ(prompts.Messages()[2], "'maps\\a.ter'" + kQuestionEnd);
}

// Open With offers the command lines run before, newest first, even when none was kept.
TEST_F(WriteBackTest, OpenWithOffersTheRecentCommands) {
    StartOnMaps();
    Focus("b.ter");
    struct Seen {
        QString command;
        QStringList offered;
    };
    // Returns what the dialog showed before anything was typed. An empty `command` cancels, which
    // looks at the dialog without running a program. The handler may hold `seen` by reference
    // because it runs inside SendCommand.
    const auto run = [this](const QString& command) {
        Seen seen;
        prompts.dialogs.push_back([&seen, command](CDialog& dialog) {
            auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("openWithRecent"));
            for (int i = 0; i < combo->count(); ++i) seen.offered << combo->itemText(i);
            auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("openWithCommand"));
            seen.command = edit->text();
            if (!command.isEmpty()) edit->setText(command);
            return command.isEmpty() ? IDCANCEL : IDOK;
        });
        EXPECT_TRUE(Frame()->SendCommand(ID_EDIT_OPEN_WITH));
        return seen;
    };
    // Nothing has run yet, so the list is empty. The second call finds "true" filled in, and the
    // third, on another file, finds both with "echo %f" first.
    EXPECT_EQ(run(QStringLiteral("true")).offered, QStringList());
    EXPECT_EQ(run(QStringLiteral("echo %f")).command, "true");
    Focus("a.ter");
    const Seen third = run(QString());
    EXPECT_EQ(third.command, "echo %f");
    EXPECT_EQ(third.offered, (QStringList{"echo %f", "true"}));
    EXPECT_TRUE(OpenWithSetting(QStringLiteral("ter")).isEmpty()) << "offered, not kept";
}

// A change answered with No still counts as not taken back, so closing asks about it once more.
TEST_F(WriteBackTest, ClosingNamesTheChangesNotTakenBack) {
    StartOnMaps();
    Focus("b.ter");
    ViewWith(QStringLiteral("true"));
    prompts.answers.push_back(IDNO);
    RewriteInPlace(Copies()[0]->path, "edited", false);
    ASSERT_TRUE(WaitForMessages(1));

    prompts.answers.push_back(IDCANCEL);
    // Cancel keeps the editor open and leaves the archive as it was.
    EXPECT_FALSE(Frame()->GetWriteBack()->ConfirmClose());
    ASSERT_EQ(prompts.Messages().size(), 2);
    // The line breaks on both sides check that the path stands on a line of its own.
    EXPECT_TRUE(prompts.Messages()[1].contains("\n'maps\\b.ter'\n"))
        << prompts.Messages()[1].toStdString();
    EXPECT_EQ(Contents(Doc()->archive, Entry("maps\\b.ter")), "bee");

    prompts.answers.push_back(IDYES);
    // Yes stores the change before the close goes on, and the list of changes not taken back is
    // then empty.
    EXPECT_TRUE(Frame()->GetWriteBack()->ConfirmClose());
    EXPECT_EQ(Contents(Doc()->archive, Entry("maps\\b.ter")), "edited");
    EXPECT_TRUE(Frame()->GetWriteBack()->Copies().NotTakenBack().empty());
}

}  // namespace
