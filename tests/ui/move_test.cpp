// Move in the editor: the Move dialog for the list's files and the tree's folder, refusals that
// change nothing, the views afterwards, drops onto the tree, and what a drag hands to other
// programs (extracted only when asked for).
#include <QApplication>
#include <QCheckBox>
#include <QDrag>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QRadioButton>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QtTest/QTest>

#include <filesystem>
#include <string>
#include <vector>

#include "FrameFixture.h"
#include "archive/ArchivePath.h"
#include "archive/EditHistory.h"
#include "framework/Resource.h"
#include "ui/DragData.h"
#include "ui/FileListModel.h"
#include "ui/FolderTreeModel.h"
#include "ui/LeftView.h"
#include "ui/MainFrame.h"
#include "ui/MoveDlg.h"
#include "ui/SmallDragView.h"
#include "ui/VarnexView.h"
#include "ui/ViewFileCommand.h"

namespace {

namespace fs = std::filesystem;
using varnex::test::AddFile;
using varnex::test::ReadAll;
using Names = std::vector<std::string>;

// Root files, a folder with a sub-folder, a folder whose name begins like it, and a level
// ("deep") that has no record of its own.
void BuildSample(varnex::Archive& archive) {
    AddFile(archive, nullptr, "a.txt", "root a");
    AddFile(archive, nullptr, "b.txt", "root b");
    AddFile(archive, nullptr, "c.txt", "root c", 6);
    varnex::FolderEntry* maps = archive.InsertFolder("maps");
    AddFile(archive, maps, "A.TXT", "maps a");
    AddFile(archive, maps, "m.ter", "map", 6);
    AddFile(archive, archive.InsertFolder("maps\\level1"), "l.ter", "level");
    AddFile(archive, archive.InsertFolder("mapsold"), "o.ter", "old");
    archive.InsertFolder("deep\\sub");
}

class MoveTest : public FrameTest {
  protected:
    varnex::Archive& Archive() const { return Doc()->archive; }

    void ShowFolder(const std::string& path) {
        Tree()->SelectFolderPath(path);
        Drain();
    }

    void SelectRows(const Names& names) {
        CFileListModel* model = List()->Model();
        List()->Selection()->clearSelection();
        for (int row = 0; row < model->rowCount(); ++row) {
            const std::string name = model->FileAt(row)->CName();
            if (std::find(names.begin(), names.end(), name) != names.end()) {
                List()->Selection()->select(
                    model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
        }
        Frame()->SetActiveView(List(), true);
    }

    Names Rows() const {
        Names names;
        for (const varnex::FileEntry* file : List()->GetAllFiles()) names.push_back(file->CName());
        return names;
    }

    Names FilePaths() const {
        Names paths;
        for (const varnex::FileEntry* file : Archive().Files()) {
            paths.push_back(varnex::FilePath(*file));
        }
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    // Sends Move with the dialog choosing `target`; the texts of the dialog's top items and
    // the folder it opened on go to `shown`.
    void Move(const std::string& target, QStringList* shown = nullptr) {
        prompts.dialogs.push_back([this, target, shown](CDialog& d) {
            auto& dlg = static_cast<CMoveDlg&>(d);
            if (shown != nullptr) {
                const QAbstractItemModel* model = dlg.FolderView()->model();
                const QModelIndex root = model->index(0, 0);
                *shown << root.data().toString() << QString::fromStdString(dlg.TargetPath());
                for (int row = 0; row < model->rowCount(root); ++row) {
                    *shown << model->index(row, 0, root).data().toString();
                }
            }
            dlg.SelectFolder(target);
            EXPECT_EQ(dlg.TargetPath(), target);
            return IDOK;
        });
        ASSERT_TRUE(Frame()->SendCommand(ID_EDIT_MOVE));
        Drain();
        EXPECT_TRUE(prompts.dialogs.empty()) << "the Move dialog was not opened";
    }

    // Sends a drag event carrying `data` to the tree's item at `path`.
    bool DragOnto(QEvent::Type type, const QMimeData* data, const std::string& path) {
        const auto* model = static_cast<const CFolderTreeModel*>(Tree()->Tree()->model());
        const varnex::FolderNode* node =
            path.empty() ? &model->Tree().Root() : model->Tree().Find(path);
        EXPECT_NE(node, nullptr) << path;
        if (node == nullptr) return false;
        Tree()->Tree()->scrollTo(model->IndexOf(node));
        Tree()->Tree()->doItemsLayout();  // scrollTo may have opened levels above it
        const QPoint at = Tree()->Tree()->visualRect(model->IndexOf(node)).center();
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDropEvent* event = nullptr;
        QDragEnterEvent enter(at, actions, data, Qt::LeftButton, Qt::NoModifier);
        QDragMoveEvent move(at, actions, data, Qt::LeftButton, Qt::NoModifier);
        QDropEvent drop(at, actions, data, Qt::LeftButton, Qt::NoModifier);
        event = type == QEvent::DragEnter ? &enter : type == QEvent::DragMove ? &move : &drop;
        // As a real drag does, the viewport is entered before the pointer moves or drops.
        if (type != QEvent::DragEnter) QApplication::sendEvent(Tree()->Tree()->viewport(), &enter);
        QApplication::sendEvent(Tree()->Tree()->viewport(), event);
        const bool accepted = event->isAccepted() && event->dropAction() == Qt::MoveAction;
        Drain();
        return accepted;
    }
};

TEST_F(MoveTest, MovesTheSelectedFilesIntoTheChosenFolderAsOneStep) {
    StartOn(BuildSample);
    SelectRows({"a.txt", "c.txt"});
    RunIdle();
    EXPECT_TRUE(Frame()->IsCommandEnabled(ID_EDIT_MOVE));
    EXPECT_EQ(Frame()->GetAction(ID_EDIT_MOVE)->text(), "Move File(s)...");
    const size_t steps = Archive().History().UndoCount();
    QStringList shown;
    Move("maps\\level1", &shown);
    // The dialog shows "[Root]" on top, opened on the list's folder, with the top levels below.
    EXPECT_EQ(shown, (QStringList{"[Root]", "", "deep", "maps", "mapsold"}));
    EXPECT_EQ(prompts.Messages(), QStringList());
    EXPECT_EQ(Rows(), Names{"b.txt"});
    EXPECT_EQ(FilePaths(),
              (Names{"b.txt", "maps\\A.TXT", "maps\\level1\\a.txt", "maps\\level1\\c.txt",
                     "maps\\level1\\l.ter", "maps\\m.ter", "mapsold\\o.ter"}));
    EXPECT_EQ(Archive().History().UndoCount(), steps + 1);
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_EQ(Frame()->GetPaneText(1), "7 Files");
    ShowFolder("maps\\level1");
    EXPECT_EQ(Rows(), (Names{"a.txt", "c.txt", "l.ter"}));
}

TEST_F(MoveTest, RefusedMovesChangeNothingAndNameTheFirstClash) {
    struct Case {
        std::string folder;  // the tree selection; files from the list when `rows` is set
        Names rows;
        std::string target;
        QString message;         // empty: moved
        std::string after = {};  // a folder path the move makes
    };
    // The refusals come first: the document stays unmodified until a move is done.
    const Case cases[] = {
        {"",
         {"b.txt", "a.txt"},
         "maps",
         "ERROR: Cannot move 2 files into \"maps\": the file 'maps\\a.txt' exists already."},
        {"maps",
         {},
         "maps\\level1",
         "ERROR: Cannot move \"maps\" into \"maps\\level1\": 'maps' cannot move into itself or "
         "a folder below it."},
        {"maps\\level1",
         {},
         "",
         "ERROR: Cannot move \"maps\\level1\" into [Root]: the folder "
         "'level1' exists already."},
        {"mapsold", {"o.ter"}, "", "", ""},
        {"maps\\level1", {}, "mapsold", "", "mapsold\\level1"},
        {"deep", {}, "maps", "", "maps\\deep\\sub"},
    };
    StartOn([](varnex::Archive& archive) {
        BuildSample(archive);
        archive.InsertFolder("Level1");
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + " -> " + c.target);
        ShowFolder(c.folder);
        if (c.rows.empty()) {
            Frame()->SetActiveView(Tree(), true);
        } else {
            SelectRows(c.rows);
        }
        RunIdle();
        EXPECT_EQ(Frame()->GetAction(ID_EDIT_MOVE)->text(),
                  c.rows.empty() ? "Move Folder..." : "Move File(s)...");
        const Names before = FilePaths();
        prompts.asked.clear();
        Move(c.target);
        if (c.message.isEmpty()) {
            EXPECT_EQ(prompts.Messages(), QStringList());
            EXPECT_TRUE(c.after.empty() ? FilePaths() != before
                                        : Archive().FindFolder(c.after.c_str()) != nullptr);
            EXPECT_TRUE(Doc()->IsModified());
        } else {
            EXPECT_EQ(prompts.Messages(), QStringList{c.message});
            EXPECT_EQ(FilePaths(), before);
            EXPECT_FALSE(Doc()->IsModified());
        }
    }
}

TEST_F(MoveTest, AMovedFolderKeepsItsOpenLevelsAndTheSelectionFollowsIt) {
    StartOn([](varnex::Archive& archive) {
        BuildSample(archive);
        AddFile(archive, archive.InsertFolder("maps\\level1\\inner"), "i.ter", "inner");
    });
    ShowFolder("maps\\level1\\inner");
    ShowFolder("maps\\level1");
    Frame()->SetActiveView(Tree(), true);
    Move("deep\\sub");
    EXPECT_EQ(prompts.Messages(), QStringList());
    EXPECT_EQ(Tree()->GetSelectedPath(), "deep\\sub\\level1");
    const auto* model = static_cast<const CFolderTreeModel*>(Tree()->Tree()->model());
    const varnex::FolderNode* moved = model->Tree().Find("deep\\sub\\level1");
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(Tree()->Tree()->isExpanded(model->IndexOf(moved)));
    EXPECT_EQ(model->Tree().Find("maps\\level1"), nullptr);
    EXPECT_EQ(Rows(), Names{"l.ter"});
    EXPECT_NE(Archive().FindFolder("deep\\sub\\level1\\inner"), nullptr);
    EXPECT_EQ(Frame()->GetPaneText(1), "8 Files");
}

TEST_F(MoveTest, FilesMovedIntoALevelWithoutARecordAreListedThere) {
    StartOn(BuildSample);
    SelectRows({"b.txt"});
    Move("deep");
    ShowFolder("deep");
    EXPECT_EQ(Rows(), Names{"b.txt"});
}

TEST_F(MoveTest, DropsOntoTheTreeMoveAndNeverExtract) {
    StartOn(BuildSample);
    SelectRows({"a.txt", "b.txt"});
    {
        CArchiveDragData rows(Archive(), List()->GetSelectedFiles());
        EXPECT_TRUE(DragOnto(QEvent::DragEnter, &rows, "mapsold"));
        EXPECT_TRUE(DragOnto(QEvent::DragMove, &rows, "mapsold"));
        EXPECT_TRUE(DragOnto(QEvent::Drop, &rows, "mapsold"));
        EXPECT_EQ(rows.ExtractedInto(), "");
        // Dropped elsewhere in the window, the rows are neither extracted nor imported.
        const QPoint corner(5, 5);
        QDragEnterEvent enter(corner, Qt::CopyAction | Qt::MoveAction, &rows, Qt::LeftButton,
                              Qt::NoModifier);
        QDropEvent drop(corner, Qt::CopyAction | Qt::MoveAction, &rows, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(Frame(), &enter);
        QApplication::sendEvent(Frame(), &drop);
        Drain();
        EXPECT_EQ(rows.ExtractedInto(), "");
        EXPECT_TRUE(prompts.asked.empty());
    }
    EXPECT_EQ(Rows(), Names{"c.txt"});
    EXPECT_NE(Archive().FindFile("a.txt", Archive().FindFolder("mapsold")), nullptr);
    EXPECT_TRUE(Doc()->IsModified());

    // A folder may not go onto itself or below itself; onto another folder it moves.
    CArchiveDragData folder(Archive(), std::string("maps"));
    EXPECT_FALSE(DragOnto(QEvent::DragMove, &folder, "maps\\level1"));
    EXPECT_FALSE(DragOnto(QEvent::DragMove, &folder, "maps"));
    EXPECT_TRUE(DragOnto(QEvent::Drop, &folder, "mapsold"));
    EXPECT_NE(Archive().FindFolder("mapsold\\maps\\level1"), nullptr);
    EXPECT_EQ(folder.ExtractedInto(), "");

    // Entries of another archive are not this window's to move.
    varnex::Archive other;
    CArchiveDragData foreign(other, std::string("x"));
    EXPECT_FALSE(DragOnto(QEvent::DragMove, &foreign, "mapsold"));
    EXPECT_EQ(prompts.Messages(), QStringList());
}

// Files and folders from the file manager dropped onto a folder of the tree are imported into
// that folder, which is highlighted while the drag hovers over it; a dropped directory brings
// what it holds.
TEST_F(MoveTest, DiskEntriesDroppedOntoATreeFolderAreImportedIntoIt) {
    StartOn(BuildSample);
    varnex::test::TempDir disk;
    fs::create_directories(disk / "pack/sub");
    varnex::test::WriteAll(disk / "pack/sub/x.txt", "ex");
    varnex::test::WriteAll(disk / "y.txt", "why");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(disk / "pack")),
                  QUrl::fromLocalFile(QString::fromStdString(disk / "y.txt"))});
    auto* model = static_cast<CFolderTreeModel*>(Tree()->Tree()->model());
    const QModelIndex target = model->IndexOf(model->Tree().Find("mapsold"));
    const QPoint at = Tree()->Tree()->visualRect(target).center();
    QWidget* viewport = Tree()->Tree()->viewport();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_TRUE(model->data(target, Qt::BackgroundRole).isValid()) << "the target is not shown";

    bool subfolders = false, intoFolder = false;
    prompts.dialogs.push_back([&](CDialog& d) {
        subfolders = d.findChild<QCheckBox*>("subfoldersBox")->isChecked();
        intoFolder = d.findChild<QRadioButton*>("folderTarget")->isChecked();
        return IDOK;
    });
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    EXPECT_TRUE(drop.isAccepted());
    Drain();
    ASSERT_TRUE(prompts.dialogs.empty()) << "the import dialog was not opened";
    EXPECT_TRUE(subfolders);
    EXPECT_TRUE(intoFolder);
    EXPECT_FALSE(model->data(target, Qt::BackgroundRole).isValid());
    EXPECT_EQ(Tree()->GetSelectedPath(), "mapsold");
    EXPECT_NE(Archive().FindFile("x.txt", Archive().FindFolder("mapsold\\pack\\sub")), nullptr);
    EXPECT_NE(Archive().FindFile("y.txt", Archive().FindFolder("mapsold")), nullptr);
}

// The list's kind of view, with its drag started by hand as a mouse would start it.
class DragProbe : public CSmallDragView<QTreeView> {
  public:
    using CSmallDragView<QTreeView>::startDrag;
};

// A drag of rows shows a small picture beside the pointer, however wide the rows, so the folder
// under the pointer stays in sight.
TEST_F(MoveTest, ADragShowsASmallPictureBesideThePointer) {
    StartOn(BuildSample);
    ASSERT_NE(dynamic_cast<CSmallDragView<QTreeView>*>(List()->DetailsView()), nullptr);
    DragProbe view;
    view.setModel(List()->Model());
    view.setSelectionModel(List()->Selection());
    view.resize(800, 300);
    SelectRows({"a.txt", "b.txt", "c.txt"});
    QSize picture;
    QPoint hotSpot(1, 1);
    const auto look = [&] {
        if (const auto* drag = view.findChild<QDrag*>()) {
            picture = drag->pixmap().size();
            hotSpot = drag->hotSpot();
        }
    };
    QTimer::singleShot(0, &view, [&] {
        look();
        QTest::keyClick(&view, Qt::Key_Escape);  // ends a drag that waits for the pointer
    });
    view.startDrag(Qt::CopyAction | Qt::MoveAction);
    if (picture.isEmpty()) look();  // a drag that ended at once
    ASSERT_FALSE(picture.isEmpty()) << "no drag began";
    EXPECT_LE(picture.width(), 96);
    EXPECT_LE(picture.height(), 40);
    EXPECT_LT(hotSpot.x(), 0) << "the picture lies beside the pointer, not under it";
    EXPECT_LT(hotSpot.y(), 0);
    Drain();
}

TEST_F(MoveTest, ADragOutExtractsOnlyWhenAskedAndLeavesRefusedNamesOut) {
    StartOn([](varnex::Archive& archive) {
        BuildSample(archive);
        AddFile(archive, nullptr, "C:evil.txt", "refused");
        AddFile(archive, archive.InsertFolder("maps\\level1\\D:"), "hidden.ter", "refused");
    });
    std::string error;
    const std::string privateDir = ViewDirectory(&error);
    ASSERT_FALSE(privateDir.empty()) << error;
    const auto dragDirs = [&] {
        Names dirs;
        for (const auto& entry : fs::directory_iterator(privateDir)) {
            if (entry.path().filename().string().rfind("drag-", 0) == 0) {
                dirs.push_back(entry.path());
            }
        }
        return dirs;
    };
    SelectRows({"a.txt", "c.txt", "C:evil.txt"});
    CArchiveDragData rows(Archive(), List()->GetSelectedFiles());
    EXPECT_TRUE(rows.hasUrls());
    EXPECT_TRUE(dragDirs().empty()) << "extracted before a target asked";

    const QList<QUrl> urls = rows.urls();
    ASSERT_EQ(dragDirs().size(), 1u);
    const std::string dir = rows.ExtractedInto();
    EXPECT_EQ(dir.rfind(privateDir + "/drag-", 0), 0u) << dir;
    QStringList paths;
    for (const QUrl& url : urls) paths << url.toLocalFile();
    paths.sort();
    EXPECT_EQ(paths, (QStringList{QString::fromStdString(dir + "/a.txt"),
                                  QString::fromStdString(dir + "/c.txt")}));
    EXPECT_EQ(ReadAll(dir + "/c.txt"), "root c");
    EXPECT_EQ(rows.urls(), urls) << "a second request extracts again";
    Drain();
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_TRUE(prompts.Messages()[0].contains("C:evil.txt"))
        << prompts.Messages()[0].toStdString();

    // A folder arrives as its own directory with everything below it, "mapsold" not.
    CArchiveDragData folder(Archive(), std::string("maps"));
    const QList<QUrl> folderUrls = folder.urls();
    ASSERT_EQ(folderUrls.size(), 1);
    const std::string top = folderUrls[0].toLocalFile().toStdString();
    EXPECT_EQ(top, folder.ExtractedInto() + "/maps");
    EXPECT_EQ(ReadAll(top + "/level1/l.ter"), "level");
    EXPECT_EQ(ReadAll(top + "/m.ter"), "map");
    EXPECT_FALSE(fs::exists(top + "/level1/D:"));
    EXPECT_FALSE(fs::exists(folder.ExtractedInto() + "/mapsold"));
    EXPECT_EQ(dragDirs().size(), 2u);

    // A finished drag's copies go at the next drag, not when the editor ends; the copies of
    // drags still under way stay.
    std::string finished;
    {
        CArchiveDragData done(Archive(), std::string("maps"));
        ASSERT_EQ(done.urls().size(), 1);
        finished = done.ExtractedInto();
        EXPECT_EQ(dragDirs().size(), 3u);
    }
    CArchiveDragData next(Archive(), List()->GetSelectedFiles());
    EXPECT_FALSE(fs::exists(finished));
    EXPECT_EQ(dragDirs().size(), 2u);
}

}  // namespace
