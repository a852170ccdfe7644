// Find in Archive and the keys and clicks of a file manager: results that jump to their file,
// results whose file was deleted meanwhile, type-ahead, Backspace and Alt+Up, Enter on the
// tree, Select All from either pane, clicks into a multi-selection, the right-click menus and
// the view styles in the View menu.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QtTest/QTest>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "FrameFixture.h"
#include "archive/Archive.h"
#include "archive/FileTypeTable.h"
#include "framework/Resource.h"
#include "ui/FileListModel.h"
#include "ui/FindDialog.h"
#include "ui/FindResultsModel.h"
#include "ui/FolderTreeModel.h"
#include "ui/LeftView.h"
#include "ui/MainFrame.h"
#include "ui/SizeText.h"
#include "ui/VarnexView.h"

namespace {

using Names = std::vector<std::string>;

// Fills the archive that most of these tests open: two files in the root, four in "maps", two in
// "maps\deep" and two folders without files. The tests then press keys, click or send commands,
// and check the tree's path, the focused file and the find dialog. Searches run on after a field
// changes, so Results and OpenFind wait for the search to end before anything is read. Expected
// counts elsewhere, such as 8 results or 4 rows in "maps", depend on the names and folders built
// here.
void Build(varnex::Archive& archive) {
    varnex::FolderEntry* maps = archive.InsertFolder("maps");
    varnex::FolderEntry* deep = archive.InsertFolder("maps\\deep");
    // Added before "maps2", so neither plain text order nor the order of insertion, read either
    // way, gives the natural order that TreeIsInNaturalOrder expects.
    archive.InsertFolder("maps10");
    archive.InsertFolder("maps2");
    for (const char* name : {"readme.txt", "level.cfg"}) archive.InsertFile(name, nullptr);
    for (const char* name : {"level1.trn", "level2.trn", "Lava.bmp", "sky.bmp"}) {
        // 2000 bytes lies between 1 and 2 KB, which lets the size filters tell these four files
        // from the others. The arguments are the stored size, then the original.
        varnex::test::ForgeSizes(archive.InsertFile(name, maps), 0, 2000);
    }
    for (const char* name : {"level3.trn", "grass.bmp"}) archive.InsertFile(name, deep);
}

class FindKeysTest : public FrameTest {
  protected:
    Names Rows() const {
        Names names;
        for (const varnex::FileEntry* file : List()->GetAllFiles())
            names.emplace_back(file->CName());
        return names;
    }

    // Gives an empty string when no file is focused, so a comparison fails with a readable message
    // instead of reading through null.
    std::string Focused() const {
        const varnex::FileEntry* file = List()->GetFocusedFile();
        return file ? file->CName() : "";
    }

    // Waits, with a generous limit for a loaded machine, until `done` holds.
    static bool WaitFor(const std::function<bool()>& done) {
        QElapsedTimer timer;
        timer.start();
        // Tests the condition before the first pause, so one that already holds costs no time.
        while (!done()) {
            if (timer.elapsed() > 20000) return false;
            // qWait keeps handling events while it waits; a plain sleep would hold up the very
            // work being waited for.
            QTest::qWait(10);
        }
        return true;
    }

    // Gives null if the shortcut opened no dialog, so callers assert on the result before they use
    // it.
    CFindDialog* OpenFind() {
        Press(Qt::Key_F, Qt::ControlModifier);
        CFindDialog* dialog = Frame()->GetFindDialog();
        if (dialog == nullptr) return nullptr;
        // Opening the dialog already starts a search with the empty pattern; it has to end before
        // a test types a new one.
        EXPECT_TRUE(WaitFor([dialog] { return !dialog->Searching(); }));
        return dialog;
    }

    static Names Results(CFindDialog* dialog) {
        EXPECT_TRUE(WaitFor([dialog] { return !dialog->Searching(); }));
        Names found;
        const CFindResultsModel* model = dialog->ResultsModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            // Joins folder and name, as in "maps|sky.bmp", because the name alone does not tell
            // files in different folders apart.
            found.push_back(
                model->index(row, CFindResultsModel::FolderColumn).data().toString().toStdString() +
                "|" + model->index(row, 0).data().toString().toStdString());
        }
        // Sorted by character code, so the expected lists must be too: "[Root]" comes first, and
        // "maps\deep|" comes before "maps|" because a backslash has a lower code than a bar. The
        // order on screen is checked by `shown` in another test.
        std::sort(found.begin(), found.end());
        return found;
    }

    // A double click as the window system sends it: press, release, double click, release.
    static void DoubleClick(QWidget* widget, const QPoint& at) {
        // The first press and release come from this click, which leaves the double click event
        // and its release to be sent by hand.
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
        QMouseEvent twice(QEvent::MouseButtonDblClick, at, widget->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &twice);
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
    }

    // Gives the first row with this name, or -1 when there is none. The displayed order is the
    // model's own, so tests look rows up instead of counting them.
    static int ResultRow(CFindDialog* dialog, const std::string& name) {
        const CFindResultsModel* model = dialog->ResultsModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data().toString().toStdString() == name) return row;
        }
        return -1;
    }

    // The texts and enabled states of the menu a right-click at `at` on `widget` shows.
    static QStringList ContextMenu(QWidget* widget, const QPoint& at) {
        QStringList items;
        // Set up before the event is sent, because the menu keeps control inside sendEvent until
        // it closes. The timer fires during that time and reads the menu from within.
        QTimer::singleShot(50, [&items] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // Without a menu the list stays empty, and the caller's comparison fails.
            if (menu == nullptr) return;
            for (const QAction* action : menu->actions()) {
                if (action->isSeparator()) continue;
                items << action->text() + (action->isEnabled() ? "" : " (off)");
            }
            // Closing the menu is what lets sendEvent below return.
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &event);
        return items;
    }
};

TEST_F(FindKeysTest, FindListsMatchesAndAResultJumpsToItsFile) {
    StartOn(Build);
    CFindDialog* dialog = OpenFind();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Find in Archive");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), dialog->PatternField());
    // An empty pattern matches everything: 2 files in the root, 4 in "maps" and 2 in "maps\deep".
    EXPECT_EQ(Results(dialog).size(), 8u);

    struct Case {
        QString pattern;
        QString type;  // empty: any
        // Sizes count in whole KB, rounded up: the 2000 byte files pass a minimum of 2 and fail a
        // maximum of 1, while "grass.bmp", whose size was not forged, fails the minimum.
        int minKb;
        int maxKb;  // -1: any
        Names found;
    };
    // A plain word matches anywhere in the name, ignoring case. A pattern with a separator has to
    // fit the path from its start, so "deep\*" finds nothing while "*deep\*" does.
    const Case cases[] = {
        {"LEVEL",
         "",
         0,
         -1,
         {"[Root]|level.cfg", "maps\\deep|level3.trn", "maps|level1.trn", "maps|level2.trn"}},
        {"*.bmp", "", 0, -1, {"maps\\deep|grass.bmp", "maps|Lava.bmp", "maps|sky.bmp"}},
        // A separator: the pattern covers whole paths.
        {"*deep\\*", "", 0, -1, {"maps\\deep|grass.bmp", "maps\\deep|level3.trn"}},
        {"deep\\*", "", 0, -1, {}},
        {"", "Windows Bitmap", 2, -1, {"maps|Lava.bmp", "maps|sky.bmp"}},
        {"level", "", 0, 1, {"[Root]|level.cfg", "maps\\deep|level3.trn"}},
        {"nothing", "", 0, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern.toStdString());
        dialog->PatternField()->clear();
        QTest::keyClicks(dialog->PatternField(), c.pattern);
        dialog->TypeBox()->setCurrentIndex(c.type.isEmpty() ? 0
                                                            : dialog->TypeBox()->findText(c.type));
        // findText gives -1 for an unknown type, and the search would then run with no type
        // chosen; this stops the test instead.
        ASSERT_TRUE(c.type.isEmpty() || dialog->TypeBox()->currentIndex() > 0);
        dialog->MinSizeBox()->setValue(c.minKb);
        dialog->MaxSizeBox()->setValue(c.maxKb);
        EXPECT_EQ(Results(dialog), c.found);
    }

    // Enter on a result: its folder in the tree, the file alone selected in the list, even
    // when the list's filter hid it.
    List()->SetFilterText("sky");
    // The list was just filtered to "sky", which hides "level2.trn". The four fields are set again
    // because the last table case left its values in them.
    dialog->PatternField()->setText("level");
    dialog->TypeBox()->setCurrentIndex(0);
    dialog->MinSizeBox()->setValue(0);
    dialog->MaxSizeBox()->setValue(-1);
    ASSERT_EQ(Results(dialog).size(), 4u);
    dialog->Results()->setFocus();
    dialog->Results()->setCurrentIndex(
        dialog->ResultsModel()->index(ResultRow(dialog, "level2.trn"), 0));
    QTest::keyClick(dialog->Results(), Qt::Key_Return);
    Drain();
    EXPECT_TRUE(dialog->isVisible());  // it stays for the next result
    // The jump must move the tree from the root to the file's folder before the file can be
    // focused in the list.
    EXPECT_EQ(Tree()->GetSelectedPath(), "maps");
    EXPECT_EQ(Focused(), "level2.trn");
    EXPECT_EQ(List()->GetSelectedFiles().size(), 1u);
    // The filter has to be cleared, or the file jumped to would not be among the rows.
    EXPECT_TRUE(List()->FilterField()->text().isEmpty());

    // A double click does the same.
    const int row = ResultRow(dialog, "level3.trn");
    // visualRect is in the viewport's coordinates, so the double click goes to the viewport and
    // not to the view itself.
    const QRect cell = dialog->Results()->visualRect(dialog->ResultsModel()->index(row, 0));
    DoubleClick(dialog->Results()->viewport(), cell.center());
    Drain();
    EXPECT_EQ(Tree()->GetSelectedPath(), "maps\\deep");
    EXPECT_EQ(Focused(), "level3.trn");
}

TEST_F(FindKeysTest, AResultWhoseFileWasDeletedJumpsNowhere) {
    StartOn(Build);
    CFindDialog* dialog = OpenFind();
    ASSERT_NE(dialog, nullptr);
    dialog->PatternField()->setText("sky");
    ASSERT_EQ(Results(dialog), (Names{"maps|sky.bmp"}));

    // Delete the file in the main window while the dialog keeps its old results.
    Tree()->SelectFolderPath("maps");
    Drain();
    List()->SetFilterText("sky");
    List()->FocusTarget()->setFocus();
    // The filter leaves "sky.bmp" as the one row, so selecting everything and deleting removes
    // just that file.
    ASSERT_TRUE(Frame()->SendCommand(ID_EDIT_SELECT_ALL_FILES));
    ASSERT_TRUE(Frame()->SendCommand(ID_EDIT_DELETE_FILES));
    Drain();
    ASSERT_EQ(Doc()->archive.FindFile("sky.bmp", Doc()->archive.FindFolder("maps")), nullptr);
    // A new record may take the old one's memory; it must not be taken for the old file.
    Doc()->archive.InsertFile("other.bmp", Doc()->archive.FindFolder("maps"));
    List()->SetFilterText("");
    // Moves away from "maps", so that a wrong jump would show as a change of folder.
    Tree()->SelectFolderPath("");
    Drain();

    // Row 0 is still the old result, as the dialog was not told to search again before this call.
    dialog->ShowResult(0);
    Drain();
    EXPECT_EQ(Tree()->GetSelectedPath(), "");  // nothing moved
    // "other.bmp" does not contain "sky", so the new search comes back empty.
    EXPECT_TRUE(Results(dialog).empty());      // searched again over what is left
    EXPECT_EQ(dialog->findChild<QLabel*>("findStatus")->text(),
              "The file is no longer in the archive.");
}

TEST_F(FindKeysTest, TypeAheadMovesToTheNextMatchingName) {
    StartOn(Build);
    Tree()->SelectFolderPath("maps");
    Drain();
    QAbstractItemView* list = List()->DetailsView();
    list->setFocus();
    RunIdle();
    // Two letters in quick succession form one word, and "sky.bmp" is the name that begins with
    // it.
    QTest::keyClicks(list, "sk");
    EXPECT_EQ(Focused(), "sky.bmp");
    // Waits past the input interval; otherwise the next letter would extend the word to "skl" and
    // match nothing.
    QTest::qWait(QApplication::keyboardInputInterval() + 100);  // a new word
    // "sky.bmp" is the last of the four rows, so the search goes on at row 0 and stops at
    // "Lava.bmp", ignoring case.
    QTest::keyClicks(list, "l");  // from the row after the current one, round to the top
    EXPECT_EQ(Focused(), "Lava.bmp");
    // Typed without a pause, yet not taken as the word "ll": a repeated letter steps on to the
    // next name beginning with it.
    QTest::keyClicks(list, "l");  // the same letter again: the next name with it
    EXPECT_EQ(Focused(), "level1.trn");
    EXPECT_EQ(List()->GetSelectedFiles().size(), 1u);

    QTreeView* tree = Tree()->Tree();
    tree->setFocus();
    QTest::qWait(QApplication::keyboardInputInterval() + 100);
    // Typed as one word, it must pass over "maps" and "maps2", which do not begin with "maps1".
    QTest::keyClicks(tree, "maps1");
    EXPECT_EQ(Tree()->GetSelectedPath(), "maps10");
}

TEST_F(FindKeysTest, TreeIsInNaturalOrder) {
    StartOn(Build);
    const CFolderTreeModel* model = qobject_cast<CFolderTreeModel*>(Tree()->Tree()->model());
    // The single top row is the root entry; the folders checked below are its children.
    const QModelIndex root = model->index(0, 0);
    QStringList top;
    for (int row = 0; row < model->rowCount(root); ++row)
        top << model->index(row, 0, root).data().toString();
    // Runs of digits compare as numbers, so 2 comes before 10, where plain text order would put
    // "maps10" ahead of "maps2".
    EXPECT_EQ(top, (QStringList{"maps", "maps2", "maps10"}));
}

TEST_F(FindKeysTest, FindResultsAreInNaturalOrderAndSortByTheClickedColumn) {
    StartOn([](varnex::Archive& archive) {
        varnex::FolderEntry* f10 = archive.InsertFolder("f10");
        varnex::FolderEntry* f9 = archive.InsertFolder("F9");
        // Inserted at the list's head: the archive's own order is the reverse of this.
        const std::pair<const char*, varnex::FolderEntry*> files[] = {
            {"x2.txt", nullptr}, {"X10.txt", nullptr}, {"x1.txt", f10},
            {"x10.txt", f9},     {"x1.txt", f9},       {"x02.txt", f10}};
        // Sizes grow by 1000 in the order of the table, from 1000 for "x2.txt" to 6000 for
        // "x02.txt", so no two are equal and the order by size is certain.
        std::size_t size = 1000;
        for (const auto& [name, folder] : files) {
            varnex::test::AddFile(archive, folder, name, std::string(size, 'x'));
            size += 1000;
        }
    });
    CFindDialog* dialog = OpenFind();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->PatternField(), "x");
    // Unlike Results, this keeps the rows in the order shown, which is what this test is about.
    const auto shown = [dialog] {
        EXPECT_TRUE(WaitFor([dialog] { return !dialog->Searching(); }));
        Names rows;
        const CFindResultsModel* model = dialog->ResultsModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            rows.push_back(model->index(row, 1).data().toString().toStdString() + "|" +
                           model->index(row, 0).data().toString().toStdString());
        }
        return rows;
    };
    // Names naturally with case ignored ("x02" and "x2" alike), then the folder naturally.
    const Names byName = {"F9|x1.txt",   "f10|x1.txt",     "[Root]|x2.txt",
                          "f10|x02.txt", "[Root]|X10.txt", "F9|x10.txt"};
    EXPECT_EQ(shown(), byName);

    // At the dialog's first size every column shows whole, the widest size included, with
    // room left for a vertical scroll bar.
    QHeaderView* header = dialog->Results()->header();
    const int scrollBar = dialog->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int widest = dialog->Results()->fontMetrics().horizontalAdvance(WidestSizeText());
    // The last column must start far enough left for the widest size text to fit before the strip
    // a scroll bar would cover.
    EXPECT_LE(header->sectionPosition(CFindResultsModel::PackedColumn) + widest,
              dialog->Results()->viewport()->width() - scrollBar);
    for (const int column : {CFindResultsModel::SizeColumn, CFindResultsModel::PackedColumn}) {
        // Strictly wider than the text, because a cell also needs some room around it.
        EXPECT_GT(header->sectionSize(column), widest) << column;
    }

    const auto click = [header](int column) {
        // Clicks 5 pixels inside the section's left edge, at half the header's height. The
        // viewport position takes horizontal scrolling into account.
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, Qt::NoModifier,
            QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    };
    // The current row stays on its file through a new order.
    dialog->Results()->setCurrentIndex(dialog->ResultsModel()->index(3, 0));
    click(CFindResultsModel::FolderColumn);
    // Files in one folder stay in natural name order, so in "f10" the 1 comes before the 02.
    EXPECT_EQ(shown(), (Names{"[Root]|x2.txt", "[Root]|X10.txt", "F9|x1.txt", "F9|x10.txt",
                              "f10|x1.txt", "f10|x02.txt"}));
    // The current row was 3, "f10|x02.txt", which is last in folder order, so the current index
    // has to follow it to row 5.
    EXPECT_EQ(dialog->Results()->currentIndex().row(), 5);
    click(CFindResultsModel::SizeColumn);
    // Ascending by size, from 1000 to 6000, which is the order of the table above.
    EXPECT_EQ(shown(), (Names{"[Root]|x2.txt", "[Root]|X10.txt", "f10|x1.txt", "F9|x10.txt",
                              "F9|x1.txt", "f10|x02.txt"}));
    // A second click on the same column turns the order round.
    click(CFindResultsModel::SizeColumn);
    const Names bySizeDown = {"f10|x02.txt", "F9|x1.txt",      "F9|x10.txt",
                              "f10|x1.txt",  "[Root]|X10.txt", "[Root]|x2.txt"};
    EXPECT_EQ(shown(), bySizeDown);
    // A new search keeps the chosen order.
    dialog->PatternField()->setText("*.txt");
    // The new pattern matches the same six files, so a difference here could come only from a lost
    // sort order.
    EXPECT_EQ(shown(), bySizeDown);
}

TEST_F(FindKeysTest, BackspaceAltUpEnterAndSelectAllMoveBetweenFolders) {
    StartOn(Build);
    Tree()->SelectFolderPath("maps\\deep");
    Drain();
    List()->FocusTarget()->setFocus();
    RunIdle();
    Press(Qt::Key_Backspace);
    EXPECT_EQ(Tree()->GetSelectedPath(), "maps");
    // Just the four files directly in "maps"; those in "maps\deep" are not counted.
    EXPECT_EQ(Rows().size(), 4u);
    Press(Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(Tree()->GetSelectedPath(), "");
    Press(Qt::Key_Backspace);  // nothing above the root
    EXPECT_EQ(Tree()->GetSelectedPath(), "");

    // Backspace in the filter field edits the text.
    Tree()->SelectFolderPath("maps");
    Drain();
    List()->FilterField()->setFocus();
    QTest::keyClicks(List()->FilterField(), "sky");
    Press(Qt::Key_Backspace);
    // The key took one letter from the field and, as the next check shows, did not move the tree
    // to the parent folder.
    EXPECT_EQ(List()->FilterField()->text(), "sk");
    EXPECT_EQ(Tree()->GetSelectedPath(), "maps");
    // Without this the list would stay filtered, and Select All below would not find four files.
    List()->SetFilterText("");

    // Enter on a folder of the tree goes into its files; Select All works from the tree.
    Tree()->Tree()->setFocus();
    RunIdle();
    Press(Qt::Key_Return);
    EXPECT_TRUE(List()->FocusTarget()->hasFocus());
    Tree()->Tree()->setFocus();
    RunIdle();
    Press(Qt::Key_A, Qt::ControlModifier);
    // The command was given from the tree but acts on the list's files; focus and active view must
    // move to the list as well, so that the next command applies to the selection.
    EXPECT_EQ(List()->GetSelectedFiles().size(), 4u);
    EXPECT_TRUE(List()->FocusTarget()->hasFocus());
    EXPECT_EQ(Frame()->GetActiveView(), List());
}

TEST_F(FindKeysTest, AClickIntoAMultiSelectionSelectsThatRowAndASecondClickRenames) {
    StartOn(Build);
    Tree()->SelectFolderPath("maps");
    Drain();
    QTreeView* view = List()->DetailsView();
    view->setFocus();
    List()->SelectAllFiles();
    RunIdle();
    const QPoint second = view->visualRect(List()->Model()->index(1, 0)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, second);
    // Waits past the double click interval. A rename that starts with a delay would have opened
    // its editor by now, and the next click counts as a new single click.
    QTest::qWait(QApplication::doubleClickInterval() + 200);
    EXPECT_EQ(List()->GetSelectedFiles().size(), 1u);
    EXPECT_EQ(Focused(), Rows()[1]);
    // The first click only narrows the selection from four rows to one; it must not open the
    // editor, although the row was already selected.
    EXPECT_FALSE(qobject_cast<QLineEdit*>(QApplication::focusWidget()));  // no rename

    // The row is now the sole selection, so the same click on it starts the rename.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, second);
    QTest::qWait(QApplication::doubleClickInterval() + 200);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text().toStdString(), Rows()[1]);
    // Escape closes the editor without renaming the file.
    QTest::keyClick(editor, Qt::Key_Escape);
}

TEST_F(FindKeysTest, RightClickMenusOfferThePanesCommands) {
    StartOn(Build);
    Tree()->SelectFolderPath("maps");
    Drain();
    QTreeView* view = List()->DetailsView();
    const QPoint row = view->visualRect(List()->Model()->index(0, 0)).center();
    // Selects a row first, because the file commands are enabled only with a file chosen; no entry
    // below may carry " (off)".
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, row);
    RunIdle();
    EXPECT_EQ(
        ContextMenu(view->viewport(), row),
        (QStringList{"&View", "Open &With...", "&Rename", "&Delete", "&Move...", "&Export..."}));
    // On the tree, "[Root]" cannot be renamed, deleted or moved.
    Tree()->SelectFolderPath("");
    Drain();
    QTreeView* tree = Tree()->Tree();
    tree->setFocus();
    RunIdle();
    // The current index is the root after the empty path was selected, so the menu is asked for on
    // that row.
    const QPoint root = tree->visualRect(tree->currentIndex()).center();
    EXPECT_EQ(ContextMenu(tree->viewport(), root),
              (QStringList{"&Insert Folder", "&Rename (off)", "&Delete (off)", "&Move... (off)",
                           "&Export..."}));
}

TEST_F(FindKeysTest, ViewMenuListsTheStylesWithTheirMark) {
    StartOn(Build);
    QMenu* menu = Frame()->findChild<QMenu*>("viewMenu");
    ASSERT_NE(menu, nullptr);
    // The menu is not opened here, so its marks have to be brought up to date by hand before they
    // are read, and again after the style changes.
    Frame()->UpdateMenuCmdUI(menu);
    QStringList checked;
    QStringList styles;
    for (const QAction* action : menu->actions()) {
        // Picks the style entries by their texts, so other commands in the menu do not matter to
        // this test.
        if (action->text().contains("Icons") || action->text() == "&List" ||
            action->text() == "&Details") {
            styles << action->text();
            if (action->isChecked()) checked << action->text();
        }
    }
    EXPECT_EQ(styles, (QStringList{"Lar&ge Icons", "S&mall Icons", "&List", "&Details"}));
    // Exactly one style is marked, and it is Details before a style was chosen.
    EXPECT_EQ(checked, QStringList{"&Details"});
    Frame()->GetAction(ID_VIEW_LIST)->trigger();
    Frame()->UpdateMenuCmdUI(menu);
    EXPECT_TRUE(Frame()->GetAction(ID_VIEW_LIST)->isChecked());
    // Choosing List must also take the mark off Details, since the styles exclude one another.
    EXPECT_FALSE(Frame()->GetAction(ID_VIEW_DETAILS)->isChecked());
    EXPECT_EQ(List()->GetViewStyle(), CVarnexView::ViewStyle::List);
}

}  // namespace
