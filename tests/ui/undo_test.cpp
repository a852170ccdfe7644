// Undo and Redo in the editor: the Edit menu's texts and keys, the views shown again in place,
// the modified flag against the saved state, and undo across a save.
#include <QAction>
#include <QStringList>
#include <QTreeView>

#include <string>

#include "FrameFixture.h"
#include "archive/Archive.h"
#include "archive/ArchiveFormat.h"
#include "archive/NameRules.h"
#include "framework/Resource.h"
#include "ui/FileListModel.h"
#include "ui/LeftView.h"
#include "ui/MainFrame.h"
#include "ui/VarnexView.h"

namespace {

using varnex::test::AddFile;
using varnex::test::Contents;

// maps\a.ter, maps\b.ter, maps\e.ter, maps\deep\c.ter and r.txt in the root.
void Sample(varnex::Archive& archive) {
    varnex::FolderEntry* maps = archive.InsertFolder("maps");
    AddFile(archive, maps, "a.ter", "map a", 6);
    AddFile(archive, maps, "b.ter", "map b");
    AddFile(archive, maps, "e.ter", "map e");
    AddFile(archive, archive.InsertFolder("maps\\deep"), "c.ter", "map c", 9);
    AddFile(archive, nullptr, "r.txt", "root file");
}

class UndoTest : public FrameTest {
  protected:
    [[nodiscard]] QString MenuText(int id) const {
        RunIdle();
        return Frame()->GetAction(id)->text();
    }
    [[nodiscard]] bool Enabled(int id) const {
        RunIdle();
        return Frame()->GetAction(id)->isEnabled();
    }
    // The rows the list shows, by name, and the selected ones.
    [[nodiscard]] QStringList Rows(bool selectedOnly = false) const {
        QStringList names;
        const auto files = selectedOnly ? List()->GetSelectedFiles() : List()->GetAllFiles();
        for (const varnex::FileEntry* file : files) names << QString::fromLatin1(file->CName());
        names.sort();
        return names;
    }
    void SelectRows(const QStringList& names) const {
        CFileListModel* model = List()->Model();
        List()->Selection()->clearSelection();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (!names.contains(model->data(model->index(row, 0), Qt::DisplayRole).toString()))
                continue;
            List()->Selection()->setCurrentIndex(
                model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // A key as the user presses it once the window has updated its commands for the focus.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        RunIdle();
        Press(key, modifiers);
    }
    void Open(const std::string& folder) const {
        Tree()->SelectFolderPath(folder);
        Drain();
    }
    [[nodiscard]] std::string Stored(const char* folder, const char* name) const {
        varnex::Archive& archive = Doc()->archive;
        const varnex::FileEntry* file =
            archive.FindFile(name, folder ? archive.FindFolder(folder) : nullptr);
        return file ? Contents(archive, file) : std::string("<missing>");
    }
};

TEST_F(UndoTest, DeletingFilesUndoesAndRedoesAsOneNamedStep) {
    StartOn(Sample);
    EXPECT_FALSE(Enabled(ID_EDIT_UNDO));
    EXPECT_FALSE(Enabled(ID_EDIT_REDO));
    EXPECT_EQ(MenuText(ID_EDIT_UNDO), "&Undo");
    Open("maps");
    SelectRows({"a.ter", "b.ter"});
    List()->FocusTarget()->setFocus();
    prompts.answers.push_back(IDYES);  // deleting several files or a folder asks first
    Key(Qt::Key_Delete);
    EXPECT_EQ(Rows(), QStringList({"e.ter"}));
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_EQ(MenuText(ID_EDIT_UNDO), "&Undo Delete 2 Files");

    SelectRows({"e.ter"});
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Rows(), QStringList({"a.ter", "b.ter", "e.ter"}));
    EXPECT_EQ(Rows(true), QStringList({"e.ter"})) << "the selection is kept";
    EXPECT_FALSE(Doc()->IsModified()) << "back at the state the archive was opened in";
    EXPECT_EQ(Stored("maps", "a.ter"), "map a");
    EXPECT_EQ(MenuText(ID_EDIT_REDO), "&Redo Delete 2 Files");

    // Both redo keys work.
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_Y, Qt::KeyboardModifiers(Qt::ControlModifier)},
          std::pair{Qt::Key_Z, Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)}}) {
        Key(key, modifiers);
        EXPECT_EQ(Rows(), QStringList({"e.ter"})) << key;
        EXPECT_TRUE(Doc()->IsModified());
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Rows(), QStringList({"a.ter", "b.ter", "e.ter"})) << key;
    }
}

TEST_F(UndoTest, AFolderTreeComesBackWithTheTreeAsItWas) {
    StartOn(Sample);
    Open("maps\\deep");
    Open("maps");
    Tree()->FocusTarget()->setFocus();
    prompts.answers.push_back(IDYES);  // deleting several files or a folder asks first
    Key(Qt::Key_Delete);
    EXPECT_EQ(Doc()->archive.FileCount(), 1u);
    EXPECT_EQ(MenuText(ID_EDIT_UNDO), "&Undo Delete Folder 'maps'");
    Frame()->SendCommand(ID_EDIT_UNDO);
    Drain();
    EXPECT_EQ(Doc()->archive.FileCount(), 5u);
    EXPECT_EQ(Stored("maps\\deep", "c.ter"), "map c");
    // The tree shows the folders again; selecting one shows its files.
    Open("maps\\deep");
    EXPECT_EQ(Tree()->GetSelectedPath(), "maps\\deep");
    EXPECT_EQ(Rows(), QStringList({"c.ter"}));
}

TEST_F(UndoTest, ARenameIsUndoneAndTheListShowsTheOldName) {
    StartOn(Sample);
    Open("");
    varnex::FileEntry* file = Doc()->archive.FindFile("r.txt", nullptr);
    ASSERT_TRUE(Doc()->archive.RenameFile(file, "s.txt"));
    Doc()->UpdateAllViews(nullptr);
    EXPECT_EQ(MenuText(ID_EDIT_UNDO), "&Undo Rename 'r.txt'");
    ASSERT_TRUE(Doc()->StepHistory(true));
    EXPECT_EQ(Rows(), QStringList({"r.txt"}));
}

TEST_F(UndoTest, UndoAfterASaveBringsTheBytesBackAndMarksTheDocumentModified) {
    StartOn(Sample);
    const QString path = Doc()->GetPathName();
    Open("maps");
    Tree()->FocusTarget()->setFocus();
    prompts.answers.push_back(IDYES);  // deleting several files or a folder asks first
    Key(Qt::Key_Delete);
    Frame()->SendCommand(ID_FILE_SAVE);
    Drain();
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_EQ(Doc()->archive.FileCount(), 1u);

    Frame()->SendCommand(ID_EDIT_UNDO);
    Drain();
    EXPECT_TRUE(Doc()->IsModified()) << "an undone edit after a save is a change";
    Frame()->SendCommand(ID_FILE_SAVE);
    Drain();
    EXPECT_FALSE(Doc()->IsModified());

    varnex::Archive reopened;
    ASSERT_TRUE(reopened.Open(path.toLocal8Bit().constData())) << reopened.LastError();
    struct Expected {
        const char* folder;
        const char* name;
        const char* bytes;
    };
    for (const Expected& e :
         {Expected{"maps", "a.ter", "map a"}, Expected{"maps", "b.ter", "map b"},
          Expected{"maps\\deep", "c.ter", "map c"}}) {
        const varnex::FileEntry* file = reopened.FindFile(e.name, reopened.FindFolder(e.folder));
        ASSERT_NE(file, nullptr) << e.name;
        EXPECT_EQ(Contents(reopened, file), e.bytes) << e.name;
    }

    // Undoing again goes back past the first save: the folder goes, and the saved state is
    // the one with it.
    Frame()->SendCommand(ID_EDIT_REDO);
    Drain();
    EXPECT_TRUE(Doc()->IsModified());
    Frame()->SendCommand(ID_EDIT_UNDO);
    Drain();
    EXPECT_FALSE(Doc()->IsModified());
}

TEST_F(UndoTest, OpeningAnotherArchiveForgetsTheHistory) {
    StartOn(Sample);
    Open("maps");
    Tree()->FocusTarget()->setFocus();
    prompts.answers.push_back(IDYES);  // deleting several files or a folder asks first
    Key(Qt::Key_Delete);
    ASSERT_TRUE(Enabled(ID_EDIT_UNDO));
    prompts.answers.push_back(IDNO);  // do not save the changes
    Frame()->SendCommand(ID_FILE_NEW);
    Drain();
    EXPECT_FALSE(Enabled(ID_EDIT_UNDO));
}

}  // namespace
