#pragma once
// What the two panes share about in-place renames.
#include <QMetaObject>
#include <QObject>
#include <QString>

#include "framework/Prompts.h"

/// Shows why a typed name was refused once the current event is done: a message box opened
/// while a label editor commits would take its focus and make it commit again.
inline void RefuseLabelLater(QObject* context, const QString& text) {
    QMetaObject::invokeMethod(
        context, [text] { AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION); }, Qt::QueuedConnection);
}
