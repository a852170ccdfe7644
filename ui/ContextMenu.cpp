/*
 * Turns a table of commands into a popup menu, runs it and sends the id of the chosen item to the
 * frame, which also decides what items are enabled.
 */
#include "ui/ContextMenu.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include "framework/FrameWnd.h"

void ShowContextMenu(CFrameWnd* frame, QWidget* owner, std::span<const ContextCommand> commands,
                     const QPoint& globalPos) {
    if (frame == nullptr) return;
    QMenu menu(owner);
    menu.setObjectName(QStringLiteral("contextMenu"));
    for (const ContextCommand& command : commands) {
        if (command.id == 0) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromUtf8(command.text));
        action->setData(command.id);
        action->setEnabled(frame->IsCommandEnabled(command.id));
        // The key is only shown: the frame's own action carries it.
        action->setShortcut(frame->GetAction(command.id)->shortcut());
        action->setShortcutContext(Qt::WidgetShortcut);
    }
    // exec runs its own event loop, in which the frame may be destroyed; the QPointer turns null
    // then, and no command is sent.
    const QPointer<CFrameWnd> alive(frame);
    const QAction* chosen = menu.exec(globalPos);
    if (chosen != nullptr && alive) alive->SendCommand(chosen->data().toInt());
}
