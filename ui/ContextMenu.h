#pragma once
// The right-click menus of the panes: a table of commands, each carried out through the frame
// like its menu item or button, enabled exactly when that command is.
#include <span>

class QPoint;
class QWidget;
class CFrameWnd;

/// One item of a right-click menu; id 0 is a separator.
struct ContextCommand {
    int id;
    const char* text;
};

/// Shows a menu of `commands` at `globalPos` over `owner`; the chosen one goes to `frame`.
void ShowContextMenu(CFrameWnd* frame, QWidget* owner, std::span<const ContextCommand> commands,
                     const QPoint& globalPos);
