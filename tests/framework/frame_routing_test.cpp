// Posted commands and the modal windows they wait for; the focus of a view that shows one page
// of a stack.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QStackedWidget>
#include <QtTest/QTest>

#include "Fixtures.h"
#include "framework/ProgressDlg.h"
#include "framework/Resource.h"

namespace {

constexpr int kFirst = 41001;
constexpr int kSecond = 41002;

/// A view whose control is a stack of two line edits, as a list with two display styles.
class StackView : public CView {
  public:
    StackView() : stack(new QStackedWidget(this)) {
        SetControl(stack);  // before the pages: the proxy must follow their later arrival
        for (QLineEdit*& page : pages) {
            page = new QLineEdit(stack);
            stack->addWidget(page);
        }
    }
    QStackedWidget* stack;
    QLineEdit* pages[2] = {};
};

}  // namespace

class PostedCommandTest : public FrameworkTest {
  protected:
    void Log(int id, const QString& entry) {
        Frame()->OnCommand(id, [entry] { CallLog() << entry; });
    }
};

TEST_F(PostedCommandTest, WaitsUntilTheModalWindowIsGoneAndKeepsItsOrder) {
    Log(kFirst, QStringLiteral("first"));
    Log(kSecond, QStringLiteral("second"));
    QDialog modal(Frame());
    modal.setObjectName(QStringLiteral("modalProbe"));
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    Frame()->PostCommand(kFirst);
    QCoreApplication::processEvents();
    Frame()->PostCommand(kSecond);
    QCoreApplication::processEvents();
    EXPECT_TRUE(CallLog().isEmpty()) << CallLog().join(",").toStdString();

    modal.hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(CallLog(), (QStringList{"first", "second"}));
}

TEST_F(PostedCommandTest, DoesNotRunInsideTheProgressWindowsPump) {
    Frame()->OnCommand(kFirst, [] {
        CallLog() << QStringLiteral("save:start");
        CProgressDlg dlg;
        EXPECT_TRUE(dlg.Create());
        for (int item = 0; item < 3; ++item) {
            dlg.StepIt();
            dlg.PumpMessages();
            QTest::qWait(40);  // past the pump's throttle, so events really run
        }
        dlg.DestroyWindow();
        CallLog() << QStringLiteral("save:end");
    });
    Log(ID_UPDATE_STATUS, QStringLiteral("status"));
    Frame()->PostCommand(kFirst);
    Frame()->PostCommand(ID_UPDATE_STATUS);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(CallLog(), (QStringList{"save:start", "save:end", "status"}));
}

TEST(StackFocusTest, FocusingTheViewReachesThePageShown) {
    QWidget window;
    window.setObjectName(QStringLiteral("stackWindow"));
    auto* other = new QLineEdit(&window);
    other->setObjectName(QStringLiteral("otherEdit"));
    auto* view = new StackView;
    view->setObjectName(QStringLiteral("stackView"));
    view->setParent(&window);
    view->move(0, 40);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    for (int page : {1, 0, 1}) {
        other->setFocus();
        view->stack->setCurrentIndex(page);
        view->setFocus(Qt::OtherFocusReason);  // what F6 does with the next pane
        EXPECT_EQ(QApplication::focusWidget(), view->pages[page]) << "page " << page;
    }
    // Switching pages while the view has the focus keeps it in the view, on the new page.
    view->stack->setCurrentIndex(0);
    EXPECT_EQ(QApplication::focusWidget(), view->pages[0]);
}
