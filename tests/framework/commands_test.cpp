// Command routing, enabling and the actions that show commands.
#include <QAction>
#include <QEventLoop>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QtTest/QTest>

#include <array>

#include "Fixtures.h"
#include "framework/Resource.h"
#include "framework/StringTable.h"

namespace {

enum Target { kActiveView, kOtherView, kDoc, kFrame, kApp };

/// Waits in a real event loop so that it blocks (and idle work runs) at least once.
void RunIdle() {
    QEventLoop loop;
    QTimer::singleShot(30, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

class CommandTest : public FrameworkTest {
  protected:
    /// Gives `target` a handler for `id` that logs "<name>:<id>".
    void AddHandler(Target target, int id) {
        const QString entry = QStringLiteral("%1:%2").arg(kNames[target]).arg(id);
        auto log = [entry] { CallLog() << entry; };
        switch (target) {
            case kActiveView:
                Frame()->Pane(0)->OnCommand(id, log);
                break;
            case kOtherView:
                Frame()->Pane(1)->OnCommand(id, log);
                break;
            case kDoc:
                Doc()->OnCommand(id, log);
                break;
            case kFrame:
                Frame()->OnCommand(id, log);
                break;
            case kApp:
                app->OnCommand(id, log);
                break;
        }
    }
    static constexpr std::array<const char*, 5> kNames = {"view", "other", "doc", "frame", "app"};
};

TEST_F(CommandTest, FirstHandlerOnTheRouteWins) {
    struct Case {
        std::vector<Target> handlers;
        QString expected;  // empty: disabled, nothing runs
    };
    const std::vector<Case> cases = {
        {{kActiveView, kDoc, kFrame, kApp}, "view"},
        {{kDoc, kFrame, kApp}, "doc"},
        {{kFrame, kApp}, "frame"},
        {{kApp}, "app"},
        {{kOtherView}, ""},  // only the active view is on the route
        {{}, ""},
    };
    ASSERT_EQ(Frame()->GetActiveView(), Frame()->Pane(0));  // at first the first view
    int id = 40000;
    for (const Case& c : cases) {
        ++id;
        for (Target target : c.handlers) AddHandler(target, id);
        CallLog().clear();
        const bool ran = Frame()->SendCommand(id);
        const QStringList expected = c.expected.isEmpty()
                                         ? QStringList()
                                         : QStringList{c.expected + ":" + QString::number(id)};
        EXPECT_EQ(CallLog(), expected) << "command " << id;
        EXPECT_EQ(ran, !c.expected.isEmpty());
        EXPECT_EQ(Frame()->IsCommandEnabled(id), !c.expected.isEmpty());
    }
}

TEST_F(CommandTest, ActiveViewFollowsTheFocus) {
    AddHandler(kOtherView, ID_EDIT_RENAME_FILE);
    AddHandler(kActiveView, ID_EDIT_RENAME_FOLDER);
    Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_EDIT_RENAME_FILE));
    EXPECT_TRUE(Frame()->IsCommandEnabled(ID_EDIT_RENAME_FOLDER));

    Frame()->Pane(1)->edit->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(Frame()->GetActiveView(), Frame()->Pane(1));
    EXPECT_TRUE(Frame()->IsCommandEnabled(ID_EDIT_RENAME_FILE));
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_EDIT_RENAME_FOLDER));

    // Focus leaving for a widget outside the views keeps the last active view.
    auto* outside = new QLineEdit(Frame());
    outside->setObjectName(QStringLiteral("outsideEdit"));
    outside->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(Frame()->GetActiveView(), Frame()->Pane(1));

    // F6 (next pane) moves the focus and the route back to the first view.
    EXPECT_TRUE(Frame()->SendCommand(ID_NEXT_PANE));
    QCoreApplication::processEvents();
    EXPECT_EQ(Frame()->GetActiveView(), Frame()->Pane(0));
}

TEST_F(CommandTest, DisabledCommandsAreNeverCarriedOut) {
    bool enabled = false;
    AddHandler(kFrame, ID_IMPORT);
    Frame()->OnUpdateCommand(ID_IMPORT, [&enabled](CCmdUI* ui) { ui->Enable(enabled); });
    QAction* action = Frame()->GetAction(ID_IMPORT);

    // Sent, posted, or through an action whose state is older than the handler's answer.
    enabled = true;
    Frame()->UpdateCmdUI();
    ASSERT_TRUE(action->isEnabled());
    enabled = false;
    action->trigger();
    EXPECT_FALSE(Frame()->SendCommand(ID_IMPORT));
    Frame()->PostCommand(ID_IMPORT);
    Frame()->PostCommand(ID_FILE_MRU_FILE1);  // no recent file: disabled
    Frame()->PostCommand(ID_EDIT_MOVE);       // no handler anywhere
    QCoreApplication::processEvents();
    EXPECT_TRUE(CallLog().isEmpty()) << CallLog().join(",").toStdString();

    enabled = true;
    Frame()->PostCommand(ID_IMPORT);
    EXPECT_TRUE(CallLog().isEmpty());  // only once the current event is done
    QCoreApplication::processEvents();
    EXPECT_EQ(CallLog(), QStringList{"frame:32777"});
}

TEST_F(CommandTest, UpdateHandlersSetEveryActionInOnePlace) {
    int check = 0;
    AddHandler(kFrame, ID_VIEW_LIST);
    Frame()->OnUpdateCommand(ID_VIEW_LIST, [&check](CCmdUI* ui) { ui->SetRadio(check != 0); });
    AddHandler(kFrame, ID_VIEW_DETAILS);
    Frame()->OnUpdateCommand(ID_VIEW_DETAILS, [&check](CCmdUI* ui) { ui->SetCheck(check); });
    QAction* list = Frame()->GetAction(ID_VIEW_LIST);
    QAction* details = Frame()->GetAction(ID_VIEW_DETAILS);
    QAction* move = Frame()->GetAction(ID_EDIT_MOVE);
    QMenu* menu = Frame()->AddMenu(QStringLiteral("&View"));
    menu->addAction(list);
    auto* toolBar = new QToolBar(Frame());
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->addAction(list);
    toolBar->addAction(move);

    EXPECT_FALSE(move->isEnabled());  // no handler: disabled from the start
    EXPECT_TRUE(list->isEnabled());
    EXPECT_FALSE(list->isChecked());

    check = 1;
    emit menu->aboutToShow();  // opening a menu updates its items
    EXPECT_TRUE(list->isChecked());
    EXPECT_FALSE(details->isChecked());  // not in the menu: waits for idle

    RunIdle();  // idle time updates every action
    EXPECT_TRUE(details->isChecked());
    EXPECT_TRUE(details->isCheckable());
    EXPECT_FALSE(move->isEnabled());

    // A triggered checkable action toggles itself; the update handler has the last word.
    list->trigger();
    EXPECT_TRUE(list->isChecked());
}

TEST_F(CommandTest, PromptsAndTipsComeFromTheCommandStrings) {
    const std::vector<std::pair<int, std::pair<QString, QString>>> cases = {
        {ID_EDIT_INSERT_FOLDER, {"Insert a new Folder", "Insert Folder"}},
        {ID_EXPORT, {"Export Files from the Archive", "Export..."}},
        {ID_VIEW_DETAILS,
         {"Displays detailed information about each item in the window.", "Details"}},
        {ID_FILE_SAVE_AS, {"Save the active document with a new name", "Save As"}},
        {ID_APP_EXIT, {"Quit the application; prompts to save documents", "Exit"}},
    };
    for (const auto& [id, texts] : cases) {
        QAction* action = Frame()->GetAction(id);
        EXPECT_EQ(action->statusTip(), texts.first) << id;
        EXPECT_EQ(action->toolTip(), texts.second) << id;
    }
    EXPECT_EQ(CommandPrompt(ID_FILE_MRU_FILE1 + 3), "Open this document");
    EXPECT_EQ(AfxLoadString(AFX_IDS_IDLEMESSAGE), "Varnex - Ready");

    const std::array<int, 4> indicators = {0, ID_INDICATOR_FILES, ID_INDICATOR_FOLDERS,
                                           ID_INDICATOR_BYTES};
    Frame()->CreateStatusBar(indicators);
    EXPECT_EQ(Frame()->GetPaneText(0), "Varnex - Ready");
    EXPECT_EQ(Frame()->GetPaneText(2), "");  // the string table's text only sizes the pane
    Frame()->SetPaneText(1, QStringLiteral("7 Files"));
    EXPECT_EQ(Frame()->GetPaneText(1), "7 Files");

    // Highlighting an item shows its prompt; leaving it shows the idle text again.
    Frame()->GetAction(ID_EXPORT)->showStatusText(Frame());
    EXPECT_EQ(Frame()->statusBar()->currentMessage(), "Export Files from the Archive");
    QStatusTipEvent leave{QString()};
    QCoreApplication::sendEvent(Frame(), &leave);
    EXPECT_TRUE(Frame()->statusBar()->currentMessage().isEmpty());
    EXPECT_EQ(Frame()->findChild<QWidget*>("messagePane")->isVisibleTo(Frame()->statusBar()), true);
}

TEST_F(CommandTest, BarCommandsShowAndHideTheirBars) {
    auto* toolBar = new QToolBar(Frame());
    toolBar->setObjectName(QStringLiteral("toolBar"));
    Frame()->addToolBar(toolBar);
    toolBar->show();  // made after the frame was shown
    Frame()->RegisterControlBar(ID_VIEW_TOOLBAR, toolBar);
    QAction* toggle = Frame()->GetAction(ID_VIEW_TOOLBAR);
    Frame()->UpdateCmdUI();
    EXPECT_TRUE(toggle->isChecked());
    toggle->trigger();
    EXPECT_TRUE(toolBar->isHidden());
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_VIEW_STATUS_BAR));  // no status bar made yet
}

TEST_F(CommandTest, ShortcutsFollowTheCommandState) {
    bool enabled = true;
    AddHandler(kFrame, ID_EXPORT);
    Frame()->OnUpdateCommand(ID_EXPORT, [&enabled](CCmdUI* ui) { ui->Enable(enabled); });
    Frame()->GetAction(ID_EXPORT)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    const auto press = [this] {
        QTest::keyClick(Frame()->windowHandle(), Qt::Key_K, Qt::ControlModifier);
    };

    press();
    EXPECT_EQ(CallLog(), QStringList{"frame:32779"});
    enabled = false;
    RunIdle();
    press();
    EXPECT_EQ(CallLog(), QStringList{"frame:32779"});
}
