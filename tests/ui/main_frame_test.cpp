// The main frame: toolbar, view styles, the splitter, the window's minimum size, command
// enabling and the keys, each as a user reaches them.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QtTest/QTest>

#include <vector>

#include "FrameFixture.h"
#include "archive/Archive.h"
#include "framework/Resource.h"
#include "ui/FileListModel.h"
#include "ui/LeftView.h"
#include "ui/MainFrame.h"
#include "ui/VarnexView.h"

namespace {

using varnex::test::AddFile;
using ViewStyle = CVarnexView::ViewStyle;

// maps\a.txt, maps\b.txt, r.txt in the root, and an empty folder "sounds".
void SmallArchive(varnex::Archive& archive) {
    // The returned entry is the parent that AddFile takes; nullptr there means the root. So r.txt
    // is the only file directly in the root, and tests that pick row 0 of the list rely on that,
    // while the archive as a whole counts three files.
    varnex::FolderEntry* maps = archive.InsertFolder("maps");
    archive.InsertFolder("sounds");
    AddFile(archive, maps, "a.txt", "alpha");
    AddFile(archive, maps, "b.txt", "beta");
    AddFile(archive, nullptr, "r.txt", "root file");
}

// True while an in-place editor of a name has the keyboard focus.
bool Editing() {
    // With no focused widget at all the cast of null gives null, so the answer is false rather
    // than a crash.
    return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr;
}

// Separators become 0 so that a list of ids also records the grouping. An action without a
// "commandId" property gives 0 as well, because an invalid QVariant converts to 0.
int CommandOf(const QAction* action) {
    return action->isSeparator() ? 0 : action->property("commandId").toInt();
}

// A left-button drag of the splitter's handle by `dx` pixels.
void DragHandle(QSplitter* splitter, int dx) {
    // QSplitter numbers a handle by the widget to its right, and handle 0 is always hidden, so 1
    // is the one between the first two panes.
    QWidget* handle = splitter->handle(1);
    const QPointF from = QRectF(handle->rect()).center();
    // Both end points are fixed in global coordinates before anything is sent. The handle itself
    // moves during the drag, so a position kept relative to it would drift.
    const QPointF globalFrom = handle->mapToGlobal(from);
    const QPointF globalTo = globalFrom + QPointF(dx, 0);
    const auto send = [handle](QEvent::Type type, QPointF global, Qt::MouseButtons buttons) {
        // The local position is worked out anew for each event, from wherever the handle lies by
        // then.
        QMouseEvent event(type, handle->mapFromGlobal(global), global, Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &event);
    };
    send(QEvent::MouseButtonPress, globalFrom, Qt::LeftButton);
    send(QEvent::MouseMove, globalTo, Qt::LeftButton);
    // A release reports the buttons still held after it, hence NoButton here, although the button
    // that caused the event is still the left one.
    send(QEvent::MouseButtonRelease, globalTo, Qt::NoButton);
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class MainFrameTest : public FrameTest {};

TEST_F(MainFrameTest, ToolbarHoldsItsButtonsInOrder) {
    StartOn(SmallArchive);
    QToolBar* bar = Frame()->GetToolBar();
    std::vector<int> ids;
    // Reads the actions in the order the bar holds them, so a missing, extra or misplaced button
    // or separator makes the comparison fail.
    for (const QAction* action : bar->actions()) ids.push_back(CommandOf(action));
    const std::vector<int> expected = {ID_FILE_NEW,
                                       ID_FILE_OPEN,
                                       ID_FILE_SAVE,
                                       0,
                                       ID_EDIT_UNDO,
                                       ID_EDIT_REDO,
                                       0,
                                       ID_EDIT_INSERT_FOLDER,
                                       ID_EDIT_RENAME_FOLDER,
                                       ID_EDIT_MOVE,
                                       ID_EDIT_DELETE_FOLDER,
                                       0,
                                       ID_EDIT_RENAME_FILE,
                                       ID_EDIT_DELETE_FILES,
                                       0,
                                       ID_IMPORT,
                                       ID_EXPORT,
                                       ID_SETTINGS,
                                       0,
                                       ID_VIEW_LARGEICON,
                                       ID_VIEW_SMALLICON,
                                       ID_VIEW_LIST,
                                       ID_VIEW_DETAILS,
                                       0,
                                       ID_APP_ABOUT};
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(bar->iconSize(), QSize(16, 16));
    // Read while the bar is still docked at the top; after the move to the left side below, the
    // height is its length and the width its thickness.
    EXPECT_EQ(bar->height(), 30);
    EXPECT_EQ(bar->allowedAreas(), Qt::AllToolBarAreas);
    EXPECT_TRUE(bar->isMovable());
    EXPECT_EQ(Frame()->toolBarArea(bar), Qt::TopToolBarArea);

    // Docked at a side it keeps its thickness across.
    Frame()->addToolBar(Qt::LeftToolBarArea, bar);
    Drain();
    EXPECT_EQ(bar->orientation(), Qt::Vertical);
    EXPECT_EQ(bar->width(), 30);
}

TEST_F(MainFrameTest, EveryControlCarriesAnAccessibleName) {
    StartOn(SmallArchive);
    int checked = 0;
    for (QWidget* widget : Frame()->findChildren<QWidget*>()) {
        // Buttons, labels and item views count as controls. A header is an item view too, so it is
        // ruled out by its class name; wrapping that name in QByteArray compares the characters,
        // not the pointers.
        const bool control = qobject_cast<QAbstractButton*>(widget) != nullptr ||
                             (qobject_cast<QAbstractItemView*>(widget) != nullptr &&
                              widget->metaObject()->className() != QByteArray("QHeaderView")) ||
                             qobject_cast<QLabel*>(widget) != nullptr;
        if (!control || !widget->isVisibleTo(Frame())) continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        // Stops the test here, since the next check calls through this pointer.
        ASSERT_NE(accessible, nullptr) << widget->objectName().toStdString();
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty())
            << widget->metaObject()->className() << " " << widget->objectName().toStdString();
        ++checked;
    }
    EXPECT_GE(checked, 17);  // the toolbar's buttons at least were looked at
    // The two panes are asked directly because the filter above need not match them. The casts
    // give both entries the one type that the braced list needs.
    for (QWidget* pane : {static_cast<QWidget*>(Tree()), static_cast<QWidget*>(List())}) {
        EXPECT_FALSE(pane->accessibleName().isEmpty()) << pane->objectName().toStdString();
    }
}

TEST_F(MainFrameTest, ViewStylesSwitchTheListAndPressTheirButton) {
    StartOn(SmallArchive);
    const std::vector<std::pair<int, ViewStyle>> styles = {
        {ID_VIEW_LARGEICON, ViewStyle::LargeIcons},
        {ID_VIEW_SMALLICON, ViewStyle::SmallIcons},
        {ID_VIEW_LIST, ViewStyle::List},
        {ID_VIEW_DETAILS, ViewStyle::Details},
    };
    // Details comes last in the table, so each of the four clicks really changes the style: the
    // first leaves Details and the last returns to it from List.
    EXPECT_EQ(List()->GetViewStyle(), ViewStyle::Details);  // the list starts in details
    for (const auto& [command, style] : styles) {
        // Pressed through the toolbar, as a user does.
        auto* button = qobject_cast<QToolButton*>(
            Frame()->GetToolBar()->widgetForAction(Frame()->GetAction(command)));
        // Null when the bar has no widget for the action or the widget is not a tool button; the
        // click below needs a real one.
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        RunIdle();
        EXPECT_EQ(List()->GetViewStyle(), style) << command;
        for (const auto& [other, unused] : styles) {
            (void)unused;
            // All four actions are checked after each click, which proves that the old button is
            // released as well as the new one pressed.
            EXPECT_EQ(Frame()->GetAction(other)->isChecked(), other == command)
                << "after " << command << ", button " << other;
        }
        EXPECT_TRUE(button->isChecked());
    }
}

TEST_F(MainFrameTest, SplitterHidesATreeDraggedNarrowerThan50Pixels) {
    StartOn(SmallArchive);
    QSplitter* splitter = Frame()->GetSplitter();
    // Each drag starts from the width the last one left: 200 - 130 = 70 stays above the limit,
    // then 70 - 30 = 40 falls below it and the size is reported as 0.
    EXPECT_EQ(splitter->sizes().value(0), 200);
    DragHandle(splitter, -130);  // 70 pixels: still shown
    EXPECT_EQ(splitter->sizes().value(0), 70);
    DragHandle(splitter, -30);  // 40 pixels: gone
    EXPECT_EQ(splitter->sizes().value(0), 0);
    // The hidden tree's handle lies at the left edge, so the new width is the drag's own 120 and
    // not 70 + 120 = 190.
    DragHandle(splitter, 120);
    EXPECT_EQ(splitter->sizes().value(0), 120);

    // Asks for far less than the minimum; the frame has to stop at 400 by 300 or above.
    Frame()->resize(100, 100);
    Drain();
    EXPECT_GE(Frame()->width(), 400);
    EXPECT_GE(Frame()->height(), 300);
}

TEST_F(MainFrameTest, CommandsFollowTheActivePane) {
    StartOn(SmallArchive);
    struct Row {
        int command;
        bool inTree;  // enabled while the tree is active ("[Root]" selected)
        bool inList;  // enabled while the list is active (a row focused and selected)
    };
    // Move is off in the tree column because "[Root]" is selected there; with another folder
    // selected and the tree active, the same command moves that folder.
    const std::vector<Row> rows = {
        // Select All Files selects the list's rows from either pane.
        {ID_EDIT_INSERT_FOLDER, true, false}, {ID_EDIT_SELECT_ALL_FILES, true, true},
        {ID_EDIT_RENAME_FILE, false, true},   {ID_EDIT_DELETE_FILES, false, true},
        {ID_EDIT_MOVE, false, true},          {ID_SETTINGS, true, true},
        {ID_EDIT_UNDO, false, false},         {ID_EDIT_CUT, false, false},
        {ID_EDIT_COPY, false, false},         {ID_EDIT_PASTE, false, false},
        {ID_VIEW_DETAILS, true, true},        {ID_VIEW_SELECTED_FILE, true, true},
    };
    Tree()->FocusTarget()->setFocus();
    RunIdle();
    // The first column means nothing unless the tree is the active pane, so the test stops here if
    // it is not.
    ASSERT_EQ(Frame()->GetActiveView(), Tree());
    // The root's one file, focused and selected in the list while the tree stays active.
    List()->Selection()->setCurrentIndex(
        List()->Model()->index(0, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    RunIdle();
    // A file is selected in the list during this pass, yet its rename, delete and move stay off:
    // the active pane decides, not the selection alone.
    for (const Row& row : rows) {
        EXPECT_EQ(Frame()->GetAction(row.command)->isEnabled(), row.inTree) << row.command;
    }
    // Only the active pane changes between the two passes; the selection made above is kept for
    // the second column.
    Press(Qt::Key_F6);
    ASSERT_EQ(Frame()->GetActiveView(), List());
    for (const Row& row : rows) {
        EXPECT_EQ(Frame()->GetAction(row.command)->isEnabled(), row.inList) << row.command;
    }
}

TEST_F(MainFrameTest, F6LandsInTheListPageThatIsShown) {
    StartOn(SmallArchive);
    for (int command : {ID_VIEW_LARGEICON, ID_VIEW_DETAILS, ID_VIEW_LIST}) {
        ASSERT_TRUE(Frame()->SendCommand(command));
        // Each round starts in the tree, so F6 has to move the focus and cannot pass by finding it
        // in the list already.
        Tree()->FocusTarget()->setFocus();
        RunIdle();
        Press(Qt::Key_F6);
        // FocusTarget() is asked again after every switch of style, so the focus is compared with
        // the target of the style now in use.
        EXPECT_EQ(QApplication::focusWidget(), List()->FocusTarget()) << command;
        EXPECT_TRUE(List()->FocusTarget()->isVisible());
        EXPECT_EQ(Frame()->GetActiveView(), List());
        Press(Qt::Key_F6, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), Tree()->FocusTarget()) << command;
    }
}

TEST_F(MainFrameTest, KeysRenameAndDeleteInTheActivePane) {
    StartOn(SmallArchive);
    QTreeView* details = List()->DetailsView();
    // Keys go to the focused widget, so without this F2 and Delete might not reach the list.
    details->setFocus();
    List()->Selection()->setCurrentIndex(
        List()->Model()->index(0, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    RunIdle();
    ASSERT_EQ(List()->GetAllFiles().size(), 1U);

    Press(Qt::Key_F2);
    EXPECT_TRUE(Editing());
    Press(Qt::Key_Delete);  // the editor's key while a name is edited
    // The row and the archive's entry are counted separately, so a file removed from just one of
    // them is noticed.
    EXPECT_EQ(List()->GetAllFiles().size(), 1U);
    EXPECT_EQ(Doc()->archive.FileCount(), 3U);
    Press(Qt::Key_Escape);
    EXPECT_FALSE(Editing());

    // The same key as before, with the editor now closed, deletes the selected file: the root's
    // list becomes empty and the archive goes from 3 files to 2.
    Press(Qt::Key_Delete);
    EXPECT_TRUE(List()->GetAllFiles().empty());
    EXPECT_EQ(Doc()->archive.FileCount(), 2U);
    Drain();
    // The status text counts the whole archive, not the folder shown: the list is empty here, but
    // the two files in "maps" remain.
    EXPECT_EQ(Frame()->GetPaneText(1), "2 Files");
}

}  // namespace
