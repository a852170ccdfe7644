// Update from Folder through the main window: the dialog opens on the tree's folder with
// removals off, lists the changes before anything can be applied, and OK applies them as one
// undo step.
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest/QTest>

#include <algorithm>
#include <filesystem>

#include "FrameFixture.h"
#include "app/VarnexDoc.h"
#include "transfer/dialogs/SyncDlg.h"
#include "ui/LeftView.h"
#include "ui/MainFrame.h"

namespace {

using varnex::test::AddFile;
using varnex::test::FilePaths;
using varnex::test::WriteAll;

// Gives three files: one in the root and two in "maps". The root file lies outside the folder that
// is updated, so it has to come through every update untouched.
void BuildSample(varnex::Archive& archive) {
    AddFile(archive, nullptr, "readme.txt", "root text");
    varnex::FolderEntry* maps = archive.InsertFolder("maps");
    AddFile(archive, maps, "a.ter", "map a", 6);
    AddFile(archive, maps, "b.ter", "map b");
}

// Takes its argument by value and sorts the copy, so that comparisons of path lists do not depend
// on the order in which the archive yields them.
std::vector<std::string> Sorted(std::vector<std::string> paths) {
    std::sort(paths.begin(), paths.end());
    return paths;
}

class SyncDialogTest : public FrameTest {
  protected:
    // The folder "maps" on disk with a.ter changed, b.ter gone and new.txt added.
    std::string ChangedMaps() {
        std::string maps = disk / "maps";
        std::filesystem::create_directories(maps);
        // The new text has the same length as the "map a" in the archive, so a comparison by size
        // alone would miss this change.
        WriteAll(maps + "/a.ter", "map A");
        WriteAll(maps + "/new.txt", "new");
        return maps;
    }

    varnex::test::TempDir disk;
};

TEST_F(SyncDialogTest, TheListIsShownFirstAndOkAppliesItAsOneUndoStep) {
    StartOn(BuildSample);
    const std::string maps = ChangedMaps();
    // The selection decides which archive folder the dialog works on, so it is made, and its
    // events drained, before the command runs.
    Tree()->SelectFolderPath("maps");
    Drain();
    varnex::Archive& archive = Doc()->archive;
    const std::vector<std::string> before = Sorted(FilePaths(archive));
    const size_t steps = archive.History().UndoCount();
    QString folderShown;
    // Both flags start at the opposite of what is expected below, so a value that was never read
    // from the dialog fails the test.
    bool okBeforeCompare = true, removeAtFirst = true;
    QStringList rows, enabledRows;
    // Only queued here: the function runs when the command opens its dialog, and the value it
    // returns stands for the button that ends it.
    prompts.dialogs.push_back([&](CDialog& d) {
        auto& dlg = static_cast<CSyncDlg&>(d);
        auto* ok = dlg.findChild<QPushButton*>("okButton");
        auto* remove = dlg.findChild<QCheckBox*>("deleteBox");
        folderShown = dlg.findChild<QLineEdit*>("folderEdit")->text();
        okBeforeCompare = ok->isEnabled();
        removeAtFirst = remove->isChecked();
        dlg.findChild<QLineEdit*>("directoryEdit")->setText(Q(maps));
        dlg.OnCompare();
        for (int row = 0; row < dlg.ChangeList()->count(); ++row) {
            QListWidgetItem* item = dlg.ChangeList()->item(row);
            rows << item->text();
            if (item->flags() & Qt::ItemIsEnabled) enabledRows << item->text();
        }
        EXPECT_TRUE(ok->isEnabled());
        // Set after the comparison, with no second one asked for. b.ter is still removed by OK,
        // although its row was disabled when the list was read.
        remove->setChecked(true);
        return IDOK;
    });
    Frame()->OnUpdateFromFolder();
    Drain();
    // Stops here if the queued function did not run, since the captured values below would then
    // mean nothing.
    ASSERT_TRUE(prompts.dialogs.empty()) << "the dialog was not opened";
    EXPECT_EQ(folderShown, "maps");
    EXPECT_FALSE(okBeforeCompare);
    EXPECT_FALSE(removeAtFirst);
    // The rows are compared unsorted, so their order counts too: by file name, not grouped by the
    // kind of change.
    EXPECT_EQ(rows, QStringList({"M a.ter", "D b.ter", "A new.txt"}));
    EXPECT_EQ(enabledRows, QStringList({"M a.ter", "A new.txt"})) << "removal is off at first";

    EXPECT_EQ(Sorted(FilePaths(archive)),
              (std::vector<std::string>{"maps\\a.ter", "maps\\new.txt", "readme.txt"}));
    EXPECT_TRUE(Doc()->IsModified());
    // One change, one removal and one addition add a single step, which the Undo below must take
    // back whole.
    ASSERT_EQ(archive.History().UndoCount(), steps + 1);
    EXPECT_EQ(archive.History().UndoName(), "Update from Folder 'maps'");
    ASSERT_TRUE(archive.History().Undo());
    EXPECT_EQ(Sorted(FilePaths(archive)), before);
}

// Enter in a path field compares and keeps the dialog open; OK with no list, or a list of another
// folder than the one typed, compares first and applies that comparison.
TEST_F(SyncDialogTest, EnterComparesAndOkComparesFirstWhenNeeded) {
    StartOn(BuildSample);
    const std::string maps = ChangedMaps();
    Tree()->SelectFolderPath("maps");
    Drain();
    const size_t steps = Doc()->archive.History().UndoCount();
    prompts.dialogs.push_back([&](CDialog& d) {
        auto& dlg = static_cast<CSyncDlg&>(d);
        auto* directory = dlg.findChild<QLineEdit*>("directoryEdit");
        directory->setText(Q(maps));
        // OnCompare() is not called in this part, so the three rows found next can only come from
        // the key press.
        QTest::keyClick(directory, Qt::Key_Return);
        EXPECT_EQ(dlg.ChangeList()->count(), 3);
        EXPECT_EQ(dlg.result(), 0) << "Enter does not close the dialog";
        return IDCANCEL;
    });
    Frame()->OnUpdateFromFolder();
    Drain();
    ASSERT_TRUE(prompts.dialogs.empty());
    EXPECT_EQ(Doc()->archive.History().UndoCount(), steps);

    // The first pass presses OK with no list at all, the second with a list made for another
    // directory. Both must end in the same archive.
    for (const bool compareAnother : {false, true}) {
        SCOPED_TRACE(compareAnother);
        prompts.dialogs.push_back([&](CDialog& d) {
            auto& dlg = static_cast<CSyncDlg&>(d);
            auto* directory = dlg.findChild<QLineEdit*>("directoryEdit");
            if (compareAnother) {
                // The parent directory holds only the subdirectory "maps", so applying this
                // outdated list could not put new.txt directly into the archive's folder.
                directory->setText(Q(disk.path()));
                dlg.OnCompare();
            }
            directory->setText(Q(maps));
            // QLineEdit::setText() emits textChanged but not textEdited, so the signal that typing
            // would cause is emitted by hand.
            Q_EMIT directory->textEdited(directory->text());
            EXPECT_TRUE(dlg.findChild<QPushButton*>("okButton")->isEnabled());
            return IDOK;
        });
        Frame()->OnUpdateFromFolder();
        Drain();
        ASSERT_TRUE(prompts.dialogs.empty());
        // b.ter stays although it is gone from the disk, because these passes leave the removal
        // box alone.
        EXPECT_EQ(Sorted(FilePaths(Doc()->archive)),
                  (std::vector<std::string>{"maps\\a.ter", "maps\\b.ter", "maps\\new.txt",
                                            "readme.txt"}));
        EXPECT_EQ(Doc()->archive.History().UndoCount(), steps + 1);
        // Takes the update back, so the next pass starts from the same archive and the same undo
        // count.
        ASSERT_TRUE(Doc()->StepHistory(true));
        Drain();
    }
}

}  // namespace
