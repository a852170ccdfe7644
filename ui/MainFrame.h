#pragma once
// The editor's main window: menus, toolbar, status bar with the archive's counts, and a
// splitter with the folder pane on the left and the file pane on the right.
#include <cstdint>

#include "framework/FrameWnd.h"

class QSplitter;
class QToolBar;
class CView;

class CMainFrame : public CFrameWnd {
    Q_OBJECT
  public:
    CMainFrame();

    /// The view in the left pane, or none.
    [[nodiscard]] CView* GetLeftPane() const;
    /// The view in the right pane, or none.
    [[nodiscard]] CView* GetRightPane() const;

    /// The status-bar text of a file count ("999 Files", "1,000 Files").
    [[nodiscard]] static QString FormatFiles(std::uint32_t files);
    /// The status-bar text of a folder count.
    [[nodiscard]] static QString FormatFolders(std::uint32_t folders);
    /// The status-bar text of a byte total ("999 Byte", "65,535 Byte", "64 KByte").
    [[nodiscard]] static QString FormatBytes(std::uint32_t bytes);

  protected:
    int OnCreate(CCreateContext& context) override;
    bool OnCreateClient(CCreateContext& context) override;

  private:
    void BuildMenus();
    void BuildToolBar();
    void AddShortcuts();
    void OnUpdateStatus();

    QSplitter* m_wndSplitter = nullptr;
    QToolBar* m_wndToolBar = nullptr;
};
