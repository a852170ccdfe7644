// The folder tree: its items from the archive's folder paths, the selection that drives the
// document and the file list, and the folder commands with everything below the folder.
#include <QApplication>
#include <QLineEdit>
#include <QTreeView>
#include <QtTest/QTest>

#include <string>
#include <vector>

#include "FrameFixture.h"
#include "archive/Archive.h"
#include "archive/EditHistory.h"
#include "framework/Resource.h"
#include "ui/FolderTreeModel.h"
#include "ui/LeftView.h"
#include "ui/MainFrame.h"
#include "ui/VarnexView.h"

namespace {

using varnex::test::AddFile;
using varnex::test::FilePaths;
using varnex::test::FolderNames;

// The tree as text: "[Root](a*(b),c)", '*' marking a level without a folder record.
std::string ItemText(const CFolderTreeModel* model, const QModelIndex& index) {
    std::string text = model->data(index, Qt::DisplayRole).toString().toStdString();
    if (model->NodeAt(index)->IsImplied()) text += '*';
    const int rows = model->rowCount(index);
    for (int row = 0; row < rows; ++row) {
        text += row == 0 ? "(" : ",";
        text += ItemText(model, model->index(row, 0, index));
    }
    if (rows > 0) text += ')';
    return text;
}

class FolderTreeTest : public FrameTest {
  protected:
    // Starts on an empty archive; the test fills the document's archive and rebuilds.
    void StartEmpty() {
        StartOn([](varnex::Archive&) {});
    }

    varnex::Archive& Archive() { return Doc()->archive; }

    // Rebuilds every view after a change made outside them.
    void Refresh() {
        Doc()->UpdateAllViews(nullptr);
        Drain();
    }

    std::string TreeText() {
        const auto* model = static_cast<const CFolderTreeModel*>(Tree()->Tree()->model());
        return ItemText(model, model->index(0, 0));
    }

    void Select(const std::string& path) {
        Tree()->FocusTarget()->setFocus();
        Tree()->SelectFolderPath(path);
        Drain();
    }

    // Renames the selected item as a user does: the command opens the label editor, the
    // text is typed over the old one and Enter ends the edit.
    void RenameSelected(const QString& text) {
        Tree()->FocusTarget()->setFocus();
        ASSERT_TRUE(Frame()->SendCommand(ID_EDIT_RENAME_FOLDER));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        Drain();
    }

    std::vector<std::string> ListedNames() const {
        std::vector<std::string> names;
        for (const varnex::FileEntry* file : List()->GetAllFiles())
            names.emplace_back(file->CName());
        return names;
    }
};

TEST_F(FolderTreeTest, ItemsComeFromTheFolderPathsEveryLevelSorted) {
    struct Case {
        std::vector<const char*> folders;  // inserted in this order (each at the list's head)
        std::string tree;
    };
    const Case cases[] = {
        {{}, "[Root]"},
        // A level without a record of its own is implied by the deeper one.
        {{"a\\b"}, "[Root](a*(b))"},
        // Levels that differ only in case are one item, named as its own record spells it.
        {{"Maps", "maps\\x"}, "[Root](Maps(x))"},
        {{"maps\\x", "Maps"}, "[Root](Maps(x))"},
        // Two records of one path share one item.
        {{"dup", "dup"}, "[Root](dup)"},
        {{"b", "A", "c\\z", "c\\Y", "c\\y\\1"}, "[Root](A,b,c*(Y(1),z))"},
    };
    StartEmpty();
    for (const Case& c : cases) {
        Archive().Reset();
        for (const char* folder : c.folders) ASSERT_NE(Archive().InsertFolder(folder), nullptr);
        Refresh();
        EXPECT_EQ(TreeText(), c.tree);
    }
}

TEST_F(FolderTreeTest, TheSelectedItemDrivesTheDocumentAndTheFileList) {
    StartOn([](varnex::Archive& archive) {
        varnex::FolderEntry* maps = archive.InsertFolder("maps");
        archive.InsertFolder("deep\\level");
        AddFile(archive, maps, "b.txt", "b");
        AddFile(archive, maps, "A.txt", "a");
        AddFile(archive, nullptr, "root.txt", "r");
    });
    // At start "[Root]" is selected and expanded and the list shows the root's files.
    EXPECT_EQ(Tree()->GetSelectedPath(), "");
    EXPECT_TRUE(Doc()->SelectedIsRoot());
    EXPECT_EQ(ListedNames(), std::vector<std::string>{"root.txt"});

    Select("MAPS");
    EXPECT_EQ(Tree()->GetSelectedPath(), "maps");
    EXPECT_EQ(Doc()->SelectedFolder(), Archive().FindFolder("maps"));
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"A.txt", "b.txt"}));

    Select("deep");
    EXPECT_TRUE(Doc()->SelectedIsImplied());
    EXPECT_TRUE(ListedNames().empty());
    RunIdle();
    EXPECT_TRUE(Frame()->IsCommandEnabled(ID_EDIT_RENAME_FOLDER));
    EXPECT_TRUE(Frame()->IsCommandEnabled(ID_EDIT_DELETE_FOLDER));

    Select("");
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_EDIT_RENAME_FOLDER));
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_EDIT_DELETE_FOLDER));
    EXPECT_TRUE(Frame()->IsCommandEnabled(ID_EDIT_INSERT_FOLDER));
}

TEST_F(FolderTreeTest, InsertFolderPicksAFreeNameAndEditsItsLabel) {
    StartOn([](varnex::Archive& archive) {
        archive.InsertFolder("maps");
        archive.InsertFolder("New Folder (2)");
        AddFile(archive, nullptr, "New Folder", "a file, not a folder");
    });
    Select("maps");
    ASSERT_TRUE(Frame()->SendCommand(ID_EDIT_INSERT_FOLDER));
    EXPECT_EQ(Tree()->GetSelectedPath(), "maps\\New Folder");
    EXPECT_EQ(Doc()->SelectedFolder(), Archive().FindFolder("maps\\New Folder"));
    EXPECT_TRUE(ListedNames().empty());
    EXPECT_TRUE(Doc()->IsModified());
    ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);  // label editor
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);  // keeps "New Folder"
    Drain();
    EXPECT_EQ(Frame()->GetPaneText(2), "3 Folders");

    ASSERT_TRUE(Frame()->SendCommand(ID_EDIT_INSERT_FOLDER));  // below the new one
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    Select("maps");
    ASSERT_TRUE(Frame()->SendCommand(ID_EDIT_INSERT_FOLDER));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(Tree()->GetSelectedPath(), "maps\\New Folder (2)");

    // In the root a file holds "New Folder" and a folder "New Folder (2)".
    Select("");
    ASSERT_TRUE(Frame()->SendCommand(ID_EDIT_INSERT_FOLDER));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(Tree()->GetSelectedPath(), "New Folder (3)");
    EXPECT_EQ(TreeText(),
              "[Root](maps(New Folder(New Folder),New Folder (2)),New Folder (2),"
              "New Folder (3))");
}

// Inserting a folder and typing its name are one step to undo.
TEST_F(FolderTreeTest, ANewFolderAndItsNameAreOneUndoStep) {
    StartOn([](varnex::Archive& archive) { archive.InsertFolder("maps"); });
    Select("maps");
    ASSERT_TRUE(Frame()->SendCommand(ID_EDIT_INSERT_FOLDER));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText("x");
    QTest::keyClick(editor, Qt::Key_Return);
    Drain();
    ASSERT_NE(Archive().FindFolder("maps\\x"), nullptr);
    EXPECT_EQ(Archive().History().UndoCount(), 1U);
    EXPECT_EQ(Archive().History().UndoName(), "New Folder 'x'");
    ASSERT_TRUE(Doc()->StepHistory(true));
    Drain();
    EXPECT_EQ(TreeText(), "[Root](maps)");
    EXPECT_FALSE(Doc()->IsModified());

    // A later rename of that folder is a step of its own.
    ASSERT_TRUE(Doc()->StepHistory(false));
    Drain();
    Select("maps\\x");
    RenameSelected("y");
    ASSERT_NE(Archive().FindFolder("maps\\y"), nullptr);
    EXPECT_EQ(Archive().History().UndoCount(), 2U);
    EXPECT_EQ(Archive().History().UndoName(), "Rename Folder 'x'");
}

// A new folder is named in its label editor: the name typed there meets the rules of every
// rename, and a parent too deep for "New Folder" says which limit stops it.
TEST_F(FolderTreeTest, ANewFolderIsNamedByTheRulesAndADeepParentSaysWhy) {
    const std::string deep(245, 'd');
    StartOn([&](varnex::Archive& archive) {
        archive.InsertFolder("maps");
        archive.InsertFolder(deep.c_str());
    });
    Select("maps");
    ASSERT_TRUE(Frame()->SendCommand(ID_EDIT_INSERT_FOLDER));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText("Nul.txt");
    QTest::keyClick(editor, Qt::Key_Return);
    Drain();
    EXPECT_EQ(prompts.Messages(),
              QStringList{"ERROR: Cannot rename \"maps\\New Folder\" to \"Nul.txt\": Windows "
                          "cannot hold this name (CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name "
                          "devices, with any extension)."});
    EXPECT_NE(Archive().FindFolder("maps\\New Folder"), nullptr);
    EXPECT_EQ(Archive().FindFolder("maps\\Nul.txt"), nullptr);
    EXPECT_EQ(Tree()->GetSelectedPath(), "maps\\New Folder");

    prompts.asked.clear();
    Select(deep);
    ASSERT_TRUE(Frame()->SendCommand(ID_EDIT_INSERT_FOLDER));
    Drain();
    EXPECT_EQ(prompts.Messages(),
              QStringList{QStringLiteral("ERROR: Cannot insert a folder into \"%1\": a folder's "
                                         "whole path may not be longer than 255 bytes.")
                              .arg(QString::fromStdString(deep))});
    EXPECT_EQ(FolderNames(Archive()).size(), 3u);
}

TEST_F(FolderTreeTest, RenameFolderTakesEverythingBelowAlong) {
    StartOn([](varnex::Archive& archive) {
        archive.InsertFolder("maps");
        varnex::FolderEntry* x = archive.InsertFolder("maps\\x");
        archive.InsertFolder("maps\\x\\y");
        archive.InsertFolder("mapsx");  // not below "maps"
        archive.InsertFolder("sounds");
        archive.InsertFolder("implied\\below");
        AddFile(archive, x, "level.bzn", "data");
    });
    Select("maps");
    RenameSelected("levels");
    EXPECT_EQ(FolderNames(Archive()).size(), 6u);
    for (const char* name : {"levels", "levels\\x", "levels\\x\\y", "mapsx"}) {
        EXPECT_NE(Archive().FindFolder(name), nullptr) << name;
    }
    EXPECT_EQ(Archive().FindFolder("maps"), nullptr);
    EXPECT_EQ(Archive().FindFile("level.bzn", Archive().FindFolder("levels\\x")),
              varnex::test::FirstFile(Archive()));
    EXPECT_EQ(Tree()->GetSelectedPath(), "levels");
    EXPECT_TRUE(Doc()->IsModified());

    // A label with separators would move the folder below levels made on the way: refused,
    // with the tree, the records and the status bar's counts as they were.
    Select("sounds");
    RenameSelected("a\\b");
    RenameSelected("levels/x\\sounds");
    EXPECT_EQ(prompts.Messages(),
              (QStringList{"ERROR: Cannot rename \"sounds\" to \"a\\b\": a new name must be one "
                           "name, without '\\' or '/'.",
                           "ERROR: Cannot rename \"sounds\" to \"levels/x\\sounds\": a new name "
                           "must be one name, without '\\' or '/'."}));
    EXPECT_NE(Archive().FindFolder("sounds"), nullptr);
    EXPECT_EQ(Tree()->GetSelectedPath(), "sounds");
    EXPECT_EQ(TreeText(), "[Root](implied*(below),levels(x(y)),mapsx,sounds)");
    RunIdle();
    EXPECT_EQ(Frame()->GetPaneText(2), "6 Folders");
    prompts.asked.clear();

    // An implied level takes the folders below it along and stays implied.
    Select("implied");
    RenameSelected("Stated");
    EXPECT_NE(Archive().FindFolder("Stated\\below"), nullptr);
    EXPECT_EQ(Tree()->GetSelectedPath(), "Stated");
    EXPECT_TRUE(Doc()->SelectedIsImplied());
    EXPECT_EQ(FolderNames(Archive()).size(), 6u);
}

TEST_F(FolderTreeTest, RefusedRenamesChangeNothingAndSayWhy) {
    struct Case {
        QString typed;
        QString message;  // empty: refused without a message
    };
    const QString prefix = QStringLiteral("ERROR: Cannot rename \"sounds\" to \"%1\": ");
    const QString kOneName = QStringLiteral("a new name must be one name, without '\\' or '/'.");
    const QString kDevice = QStringLiteral(
        "Windows cannot hold this name (CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices, with "
        "any extension).");
    const Case cases[] = {
        {"", ""},
        {"MAPS", "the folder \"maps\" exists."},
        {"readme", "the file \"readme\" exists."},
        {"maps/X", kOneName},
        {"a\\b", kOneName},
        {"maps\\a.txt\\deeper", kOneName},
        {"a\\", kOneName},
        {".", "'.' and '..' are not allowed as names."},
        {"c:", "Windows cannot hold this name (it holds ':')."},
        {"a|b", "Windows cannot hold this name (it holds '|')."},
        {"date.", "Windows cannot hold this name (it ends in a dot)."},
        {"CON", kDevice},
        {"aux.dat", kDevice},
        {"Lpt9", kDevice},
        {QString(256, 'n'), "a name may not be longer than 255 bytes."},
        {QString(251, 'n'), "a folder below would get a whole path longer than 255 bytes."},
        {"\u4e2d", "the name has no Windows-1252 form."},
    };
    StartOn([](varnex::Archive& archive) {
        varnex::FolderEntry* maps = archive.InsertFolder("maps");
        archive.InsertFolder("maps\\x");
        archive.InsertFolder("sounds");
        archive.InsertFolder("sounds\\loud");
        AddFile(archive, nullptr, "readme", "r");
        AddFile(archive, maps, "a.txt", "a");
    });
    const std::vector<std::string> folders = FolderNames(Archive());
    for (const Case& c : cases) {
        prompts.asked.clear();
        Select("sounds");
        RenameSelected(c.typed);
        EXPECT_EQ(FolderNames(Archive()), folders) << c.typed.toStdString();
        EXPECT_EQ(Tree()->GetSelectedPath(), "sounds") << c.typed.toStdString();
        const QStringList expected =
            c.message.isEmpty() ? QStringList() : QStringList{prefix.arg(c.typed) + c.message};
        EXPECT_EQ(prompts.Messages(), expected) << c.typed.toStdString();
    }
    EXPECT_FALSE(Doc()->IsModified());
    // The case of its own name may change.
    RenameSelected("Sounds");
    EXPECT_NE(Archive().FindFolder("Sounds"), nullptr);
    EXPECT_EQ(Archive().FindFolder("Sounds")->CName(), std::string("Sounds"));
}

TEST_F(FolderTreeTest, DeleteFolderRemovesEverythingBelowAndSelectsTheParent) {
    StartOn([](varnex::Archive& archive) {
        varnex::FolderEntry* maps = archive.InsertFolder("maps");
        varnex::FolderEntry* x = archive.InsertFolder("maps\\x");
        varnex::FolderEntry* y = archive.InsertFolder("maps\\x\\y");
        varnex::FolderEntry* xx = archive.InsertFolder("maps\\xx");
        archive.InsertFolder("a\\b\\c");
        AddFile(archive, maps, "keep.txt", "k");
        AddFile(archive, x, "gone1.txt", "1");
        AddFile(archive, y, "gone2.txt", "2");
        AddFile(archive, xx, "keep2.txt", "k");
    });
    Select("maps\\x");
    prompts.answers = {IDYES, IDYES};  // a folder is deleted after a question
    ASSERT_TRUE(Frame()->SendCommand(ID_EDIT_DELETE_FOLDER));
    Drain();
    EXPECT_EQ(FolderNames(Archive()), (std::vector<std::string>{"a\\b\\c", "maps", "maps\\xx"}));
    EXPECT_EQ(FilePaths(Archive()),
              (std::vector<std::string>{"maps\\keep.txt", "maps\\xx\\keep2.txt"}));
    EXPECT_EQ(Tree()->GetSelectedPath(), "maps");
    EXPECT_EQ(ListedNames(), std::vector<std::string>{"keep.txt"});
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_EQ(Frame()->GetPaneText(1), "2 Files");

    // An implied level has no record; the folders below it go all the same.
    Select("a");
    ASSERT_TRUE(Frame()->SendCommand(ID_EDIT_DELETE_FOLDER));
    Drain();
    EXPECT_EQ(FolderNames(Archive()), (std::vector<std::string>{"maps", "maps\\xx"}));
    EXPECT_EQ(Tree()->GetSelectedPath(), "");
    EXPECT_EQ(TreeText(), "[Root](maps(xx))");
}

TEST_F(FolderTreeTest, ARebuildSelectsTheDeepestSurvivingLevelAndKeepsWhatWasOpen) {
    StartOn([](varnex::Archive& archive) {
        archive.InsertFolder("maps\\x\\y");
        archive.InsertFolder("sounds\\loud");
        AddFile(archive, archive.FindFolder("sounds\\loud"), "boom.wav", "b");
    });
    QTreeView* tree = Tree()->Tree();
    Select("sounds");
    tree->expand(tree->selectionModel()->currentIndex());
    Select("maps\\x\\y");

    // A change made outside the views: the selected level goes, its parent is implied.
    Archive().RemoveFolder(Archive().FindFolder("maps\\x\\y"));
    Archive().InsertFolder("maps\\x\\z");
    Refresh();
    EXPECT_EQ(Tree()->GetSelectedPath(), "maps\\x");
    EXPECT_TRUE(Doc()->SelectedIsImplied());
    const auto* model = tree->model();
    const QModelIndex sounds = model->index(1, 0, model->index(0, 0));
    ASSERT_EQ(model->data(sounds).toString(), "sounds");
    EXPECT_TRUE(tree->isExpanded(sounds));

    Select("sounds\\loud");
    Archive().Reset();
    Refresh();
    EXPECT_EQ(Tree()->GetSelectedPath(), "");
    EXPECT_TRUE(ListedNames().empty());
}

// What the engine is handed for the selected folder is never the implied-level marker.
TEST_F(FolderTreeTest, TheEngineIsHandedARecordForAnImpliedLevel) {
    StartOn([](varnex::Archive& archive) { archive.InsertFolder("a\\b"); });
    Select("");
    EXPECT_EQ(Doc()->SelectedFolderRecord(Tree()->GetSelectedPath()), nullptr);
    Select("a\\b");
    EXPECT_EQ(Doc()->SelectedFolderRecord(Tree()->GetSelectedPath()), Archive().FindFolder("a\\b"));
    EXPECT_FALSE(Doc()->IsModified());

    Select("a");
    varnex::FolderEntry* made = Doc()->SelectedFolderRecord(Tree()->GetSelectedPath());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made, Archive().FindFolder("a"));
    EXPECT_EQ(Doc()->SelectedFolder(), made);
    EXPECT_TRUE(Doc()->IsModified());
}

}  // namespace

// Deleting a folder, its undo and its redo remove and insert only that folder's item: the tree
// is never reset, and the items of every other level keep their indexes, open or not.
TEST_F(FolderTreeTest, AnEditAndItsUndoTouchOnlyTheItemsOfTheirLevels) {
    StartOn([](varnex::Archive& archive) {
        for (const char* path : {"maps", "maps\\big", "maps\\big\\deep", "maps\\keep", "sounds"})
            archive.InsertFolder(path);
        for (int i = 0; i < 300; ++i)
            archive.InsertFile(("f" + std::to_string(i)).c_str(), archive.FindFolder("maps\\big"));
    });
    auto* model = static_cast<CFolderTreeModel*>(Tree()->Tree()->model());
    Select("maps\\keep");
    Select("maps\\big");
    const QPersistentModelIndex keep = model->IndexOf(model->Tree().Find("maps\\keep"));
    const QPersistentModelIndex sounds = model->IndexOf(model->Tree().Find("sounds"));
    int resets = 0, removed = 0, inserted = 0;
    QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, [&] { ++resets; });
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, [&] { ++removed; });
    QObject::connect(model, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    prompts.answers = {IDYES, IDYES};
    ASSERT_TRUE(Frame()->SendCommand(ID_EDIT_DELETE_FOLDER));
    Drain();
    EXPECT_EQ(TreeText(), "[Root](maps(keep),sounds)");
    EXPECT_EQ(removed, 1);
    ASSERT_TRUE(Doc()->StepHistory(true));
    Drain();
    EXPECT_EQ(TreeText(), "[Root](maps(big(deep),keep),sounds)");
    EXPECT_EQ(inserted, 1) << "the folder comes back as one item with its level below";
    EXPECT_EQ(Tree()->GetSelectedPath(), "maps") << "the selection stays where the delete left it";
    ASSERT_TRUE(Doc()->StepHistory(false));
    Drain();
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(resets, 0);
    ASSERT_TRUE(keep.isValid() && sounds.isValid());
    EXPECT_EQ(model->NodeAt(keep), model->Tree().Find("maps\\keep"));
    EXPECT_EQ(model->NodeAt(sounds), model->Tree().Find("sounds"));
    EXPECT_TRUE(Tree()->Tree()->isExpanded(model->IndexOf(model->Tree().Find("maps"))));
}
