#pragma once
// The editor's main window: menus and shortcuts, the toolbar, the status bar with the archive's
// counts, and a splitter with the folder tree on the left and the file list on the right.
#include "framework/FrameWnd.h"

class QSplitter;
class QToolBar;
class CCmdUI;
class CLeftView;
class CVarnexView;

class CMainFrame : public CFrameWnd {
    Q_OBJECT
  public:
    CMainFrame();

    /// The folder tree in the left pane, or none.
    [[nodiscard]] CLeftView* GetLeftPane() const;
    /// The file list in the right pane, or none.
    [[nodiscard]] CVarnexView* GetRightPane() const;
    /// The splitter between the two panes.
    [[nodiscard]] QSplitter* GetSplitter() const { return m_wndSplitter; }
    /// The toolbar.
    [[nodiscard]] QToolBar* GetToolBar() const { return m_wndToolBar; }

  protected:
    int OnCreate(CCreateContext& context) override;
    bool OnCreateClient(CCreateContext& context) override;

  private:
    void BuildMenus();
    void AddShortcuts();
    void OnUpdateStatus();
    void OnUpdateViewSelectedFile(CCmdUI* ui);
    void OnViewSelectedFile();
    void OnUpdateViewStyles(CCmdUI* ui);
    void OnViewStyle(int id);

    QSplitter* m_wndSplitter = nullptr;
    QToolBar* m_wndToolBar = nullptr;
};
