// Start-up and exit of the editor: the command line, the recent-file reopen, the private
// temporary directory and the About box.
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <cstdlib>
#include <filesystem>

#include "AppFixture.h"
#include "app/AboutDlg.h"
#include "framework/Resource.h"
#include "ui/VarnexView.h"
#include "varnex/Version.h"

namespace fs = std::filesystem;
using varnex::test::Exists;
using varnex::test::WriteAll;

namespace {

// First part of each open-failure message. The tests append a blank line, the path, a colon and
// the reason to it.
const QString kFailedToOpen = QStringLiteral("Failed to open document.");

TEST_F(AppTest, StartsWithAnEmptyUntitledArchiveWhenNothingIsNamedAndNothingIsRecent) {
    ASSERT_TRUE(Start());
    Drain();  // the posted reopen of the first recent entry: disabled, so nothing happens
    ASSERT_NE(Frame(), nullptr);
    EXPECT_TRUE(Frame()->isVisible());
    // windowTitle() returns the text as it was set, so Qt's [*] placeholder for the modified mark
    // is part of the expected title.
    EXPECT_EQ(Frame()->windowTitle(), "Varnex - Untitled[*]");
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_FILE_MRU_FILE1));
    ASSERT_NE(Doc(), nullptr);
    EXPECT_TRUE(Doc()->GetPathName().isEmpty());
    EXPECT_EQ(Doc()->archive.FileCount(), 0u);
    EXPECT_EQ(Doc()->archive.FolderCount(), 0u);
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_TRUE(RecentFiles().isEmpty());
}

TEST_F(AppTest, StartsWithTheArchiveNamedOnTheCommandLine) {
    const std::string path = MakeArchive("named.pak", 3, 2);
    ASSERT_TRUE(Start({Q(path)}));
    Drain();
    ASSERT_NE(Doc(), nullptr);
    EXPECT_EQ(Doc()->GetPathName(), Q(path));
    EXPECT_EQ(Doc()->archive.FileCount(), 3u);
    EXPECT_EQ(Doc()->archive.FolderCount(), 2u);
    EXPECT_EQ(Frame()->windowTitle(), "Varnex - named.pak[*]");
    EXPECT_EQ(RecentFiles(), QStringList{Q(path)});
    EXPECT_TRUE(prompts.asked.empty());
    // The views show the archive and the status bar counts it without any user action.
    auto* files = dynamic_cast<CVarnexView*>(Frame()->GetRightPane());
    ASSERT_NE(files, nullptr);
    // The view is asked as well as the document, since a loaded archive does not prove that the
    // panes were refreshed.
    EXPECT_EQ(files->GetAllFiles().size(), 3u);
    EXPECT_EQ(Frame()->GetPaneText(1), "3 Files");
    EXPECT_EQ(Frame()->GetPaneText(2), "2 Folders");
}

TEST_F(AppTest, WithoutAnArchiveReopensTheMostRecentOne) {
    // The two archives differ in their file count, 2 against 5, so the count checked below tells
    // which one was opened.
    const std::string recent = MakeArchive("recent.pak", 2);
    const std::string older = MakeArchive("older.pak", 5);
    StoreRecentFiles({Q(recent), Q(older)});
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Doc()->GetPathName().isEmpty());  // the reopen waits for the event loop
    Drain();
    EXPECT_EQ(Doc()->GetPathName(), Q(recent));
    EXPECT_EQ(Doc()->archive.FileCount(), 2u);
    // Reopening the first entry neither adds it a second time nor changes the order.
    EXPECT_EQ(RecentFiles(), (QStringList{Q(recent), Q(older)}));
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(AppTest, AMostRecentArchiveThatIsGoneIsReportedAndLeavesTheListAndTheEmptyArchiveStays) {
    const std::string gone = DataPath("gone.pak");
    const std::string other = MakeArchive("other.pak", 1);
    StoreRecentFiles({Q(gone), Q(other)});
    ASSERT_TRUE(Start());
    Drain();
    EXPECT_EQ(prompts.Messages(),
              QStringList{kFailedToOpen + "\n\n" + Q(gone) + ": No such file or directory"});
    // Only the missing entry goes. The next one moves up but is not opened in its place, which is
    // why the document below still has no path.
    EXPECT_EQ(RecentFiles(), QStringList{Q(other)});
    ASSERT_NE(Doc(), nullptr);
    EXPECT_TRUE(Doc()->GetPathName().isEmpty());
    EXPECT_EQ(Doc()->GetTitle(), "Untitled");
    EXPECT_EQ(Doc()->archive.FileCount(), 0u);
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_TRUE(Frame()->isVisible());

    // The shortened list is what the next start sees.
    Exit();
    // The first application object is destroyed before the second start. That start is not
    // drained, so its posted reopen of other.pak has not run when the list is read.
    app.reset();
    ASSERT_TRUE(Start());
    EXPECT_EQ(RecentFiles(), QStringList{Q(other)});
}

// An archive on the command line that cannot be opened ends the program; the private
// directory made before the open goes with it.
TEST_F(AppTest, AnArchiveOnTheCommandLineThatCannotBeOpenedEndsTheProgramWithoutLeftovers) {
    // Together with missing.pak these give four kinds of failure: no file, a file with the wrong
    // first bytes, one that ends after the four bytes DOCP, and a directory.
    WriteAll(DataPath("text.pak"), "this is not an archive at all, just some text");
    WriteAll(DataPath("short.pak"), "DOCP");
    fs::create_directory(DataPath("folder.pak"));
    for (const char* name : {"missing.pak", "text.pak", "short.pak", "folder.pak"}) {
        SCOPED_TRACE(name);
        // Cleared in each round, so that the single message expected below belongs to this name
        // alone.
        prompts.asked.clear();
        app = std::make_unique<CVarnexApp>();
        // Run is called directly because its return value is under test. The failed open has to
        // make it return by itself, with nobody closing a window.
        const int code = app->Run({QStringLiteral("varnex"), Q(DataPath(name))});
        EXPECT_NE(code, 0);
        ASSERT_EQ(prompts.Messages().size(), 1);
        // Compares only up to the colon, as the reason that follows depends on the kind of
        // failure.
        EXPECT_TRUE(
            prompts.Messages()[0].startsWith(kFailedToOpen + "\n\n" + Q(DataPath(name)) + ": "))
            << prompts.Messages()[0].toStdString();
        EXPECT_EQ(AfxGetMainWnd(), nullptr);
        EXPECT_TRUE(PrivateDirs().empty());
        // The application object still exists here, so the directory was given up by Run itself
        // and not by a destructor.
        EXPECT_FALSE(app->PrivateTempDirectory().Ready());
        // Needed before the next round: the assignment above builds the new application before it
        // drops the old one, so without this two would exist at once.
        app.reset();
        Drain();
    }
}

// Neither name exists, yet no message about a failed open appears: two archives are refused before
// either is tried.
TEST_F(AppTest, AMistakeOnTheCommandLineEndsTheProgramBeforeAnythingIsMade) {
    EXPECT_FALSE(Start({QStringLiteral("a.pak"), QStringLiteral("b.pak")}));
    EXPECT_TRUE(PrivateDirs().empty());
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(AppTest, ThePrivateDirectoryHoldsTheTemporaryFilesAndGoesAtExitWithThem) {
    const char* systemTemp = std::getenv("TMPDIR");
    ASSERT_NE(systemTemp, nullptr);
    // Copied at once, because the start changes TMPDIR and the pointer from getenv need not
    // outlive that. The copy is compared again after the exit.
    const std::string base = systemTemp;
    ASSERT_TRUE(Start());
    Drain();
    const std::vector<std::string> dirs = PrivateDirs();
    ASSERT_EQ(dirs.size(), 1u);
    const std::string dir = base + "/" + dirs[0];
    EXPECT_EQ(app->PrivateTempDirectory().Path(), dir);
    EXPECT_EQ(std::string(std::getenv("TMPDIR")), dir);
    EXPECT_EQ(std::string(std::getenv("TMP")), dir);
    // The mask keeps the nine permission bits, so the owner must have all of 0700 and group and
    // others nothing.
    EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all);
    // The document's scratch file was made after the directory, so it is inside.
    EXPECT_EQ(fs::path(Doc()->archive.scratchPath).parent_path(), fs::path(dir));

    // A file extracted for viewing, and whatever its viewer left beside it.
    WriteAll(dir + "/readme.txt", "viewed");
    // A nested tree that the program did not make itself, so the removal at exit has to be
    // recursive and cannot work from a list of known files.
    fs::create_directories(dir + "/viewer/cache");
    WriteAll(dir + "/viewer/cache/state", "x");

    Frame()->close();  // as the user closing the window: the document goes first
    Drain();
    EXPECT_EQ(Doc(), nullptr);
    Exit();
    EXPECT_FALSE(Exists(dir));
    EXPECT_EQ(std::string(std::getenv("TMPDIR")), base);
}

TEST_F(AppTest, StartsWithoutAPrivateDirectoryWhenTheTemporaryDirectoryCannotHoldOne) {
    // /proc takes no new directory, not even from root.
    const std::string notADirectory = "/proc";
    varnex::test::ScopedEnv tmpdir("TMPDIR", notADirectory);
    ASSERT_TRUE(Start());
    Drain();
    EXPECT_FALSE(app->PrivateTempDirectory().Ready());
    EXPECT_NE(Doc(), nullptr);
    EXPECT_TRUE(Frame()->isVisible());
    EXPECT_TRUE(prompts.asked.empty());
    Exit();
    // With no private directory made, the exit leaves TMPDIR as it was and does not remove the
    // directory it names.
    EXPECT_EQ(std::string(std::getenv("TMPDIR")), notADirectory);
    EXPECT_TRUE(Exists(notADirectory));
}

TEST_F(AppTest, TheAboutBoxShowsTheIconTheVersionAndOk) {
    ASSERT_TRUE(Start());
    Drain();
    bool checked = false;
    // Queued before the command is sent, because the box runs inside SendCommand and is answered
    // by this handler.
    prompts.dialogs.push_back([&checked](CDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "About Varnex");
        auto* icon = dialog.findChild<QLabel*>(QStringLiteral("aboutIcon"));
        auto* text = dialog.findChild<QLabel*>(QStringLiteral("aboutText"));
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("okButton"));
        EXPECT_TRUE(icon && !icon->pixmap().isNull());
        const QImage image = icon ? icon->pixmap().toImage() : QImage();
        // A pixmap can have a size and still be blank, so the middle pixel must not be fully
        // transparent.
        EXPECT_NE(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 0);
        // Section 0 to 0 is the first line only; the rest of the text may change without breaking
        // the test.
        EXPECT_TRUE(text && text->text().section('\n', 0, 0) ==
                                QStringLiteral("Varnex Version %1").arg(varnex::VERSION));
        EXPECT_TRUE(ok && ok->isDefault() && ok->text() == "OK");
        checked = true;
        return IDOK;
    });
    EXPECT_TRUE(Frame()->SendCommand(ID_APP_ABOUT));
    // The expectations inside the handler count for nothing if it never runs, so this proves that
    // it did.
    EXPECT_TRUE(checked);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].kind, "dialog");
}

}  // namespace
