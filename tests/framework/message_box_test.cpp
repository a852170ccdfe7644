// The real message box as the program shows it: its whole text stays in view.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "framework/Prompts.h"

namespace {

// A refusal names what the user typed; a long name has no place to wrap and would run past the
// box's edge, cutting off its end and the reason after it.
TEST(MessageBox, ALongNameWrapsSoNothingIsCutOff) {
    const QString cases[] = {
        QStringLiteral("ERROR: Cannot rename \"a.txt\" to \"%1\": a name may not be longer than "
                       "255 bytes.")
            .arg(QString(300, QLatin1Char('n'))),
        QStringLiteral("ERROR: Cannot insert a folder into \"%1\": too deep.")
            .arg(QString(120, QLatin1Char('d')) + QStringLiteral("\\") +
                 QString(120, QChar(0x00E9))),
        QStringLiteral("Short words wrap where they always did."),
    };
    for (const QString& text : cases) {
        SCOPED_TRACE(text.left(60).toStdString());
        std::unique_ptr<QMessageBox> box = NewMessageBox(nullptr, text, "Varnex", MB_OK);
        box->show();
        QApplication::processEvents();
        auto* label = box->findChild<QLabel*>(QStringLiteral("messageText"));
        ASSERT_NE(label, nullptr);
        ASSERT_TRUE(label->isVisible());
        EXPECT_LE(label->minimumSizeHint().width(), label->width());
        EXPECT_LE(label->heightForWidth(label->width()), label->height());
        EXPECT_LE(box->width(), box->screen()->availableGeometry().width());
        // The text is as given, to the label, an accessibility client and the clipboard.
        EXPECT_EQ(label->text(), text);
        EXPECT_EQ(box->text(), text);
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(label);
        ASSERT_NE(access, nullptr);
        EXPECT_EQ(access->text(QAccessible::Name), text);
        QApplication::clipboard()->clear();
        QTest::keySequence(box.get(), QKeySequence::Copy);
        EXPECT_TRUE(QApplication::clipboard()->text().contains(text));
        box->hide();
    }
}

}  // namespace
