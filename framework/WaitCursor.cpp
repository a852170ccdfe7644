#include "framework/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace {
int g_waitCount = 0;
int g_pushed = 0;  // override cursors this file has set and must take back

void PushWaitCursor() {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    ++g_pushed;
}
}  // namespace

void AfxDoWaitCursor(int code) {
    if (code > 0) {
        if (++g_waitCount == 1) PushWaitCursor();
    } else if (code < 0) {
        if (g_waitCount == 0) return;  // extra ends are ignored
        if (--g_waitCount > 0) return;
        for (; g_pushed > 0; --g_pushed) QGuiApplication::restoreOverrideCursor();
    } else if (g_waitCount > 0) {
        // Cheap when nothing changed it: PumpMessages calls this once or twice per item.
        const QCursor* current = QGuiApplication::overrideCursor();
        if (current == nullptr) {
            PushWaitCursor();
        } else if (current->shape() != Qt::WaitCursor) {
            QGuiApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
        }
    }
}

int AfxWaitCursorCount() {
    return g_waitCount;
}
