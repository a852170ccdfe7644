#pragma once
// The main window's toolbar: the seventeen command buttons in their fixed order, in groups.
class QToolBar;
class CFrameWnd;

/// Makes the toolbar on `frame` (docked at the top, dockable on every side) from the frame's
/// command actions, and ties it to the Toolbar command.
QToolBar* CreateMainToolBar(CFrameWnd& frame);
