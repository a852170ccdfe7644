// The main window of the document/view layer (a QMainWindow with a command map).
// A program's frame derives from CFrameWnd and overrides OnCreateClient (make the views with
// CreateView and put them into its client area) and OnCreate (call CFrameWnd::OnCreate first,
// then build toolbar and status bar). Menus and toolbars take their items from GetAction(id), so
// a command has one QAction whose state UpdateCmdUI sets for menu, toolbar and shortcut alike:
//   QMenu* file = AddMenu("&File");
//   file->addAction(GetAction(ID_FILE_NEW));  // text set by the caller, tips from the strings
//   toolBar->addAction(GetAction(ID_FILE_NEW));
//   RegisterControlBar(AFX_IDW_TOOLBAR, toolBar);  // View > Toolbar then shows/hides it
// Commands: SendCommand(id) carries one out now, PostCommand(id) after the current event;
// both do nothing when the command is disabled (no handler, or its update handler disables it).
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <deque>
#include <functional>
#include <map>
#include <span>
#include <vector>

#include "framework/CmdTarget.h"

class QAction;
class QLabel;
class QMenu;
class CDocument;
class CView;
class CSingleDocTemplate;

/// What the template hands to a new frame: the document and the first view's factory.
struct CCreateContext {
    CDocument* m_pCurrentDoc = nullptr;
    CSingleDocTemplate* m_pNewDocTemplate = nullptr;
    std::function<CView*()> m_newView;  ///< makes the template's first view
};

class CFrameWnd : public QMainWindow, public CCmdTarget {
    Q_OBJECT
  public:
    CFrameWnd();
    ~CFrameWnd() override;

    /// Creates the frame's content through OnCreate; false when that fails.
    bool LoadFrame(CCreateContext& context);

    /// The active view (the pane that last had the focus; at first the first view made).
    [[nodiscard]] CView* GetActiveView() const { return m_pActiveView; }
    /// Makes `view` the active view (and gives it the focus when `focus`).
    void SetActiveView(CView* view, bool focus = false);
    /// The document of the active view (or of the first view).
    [[nodiscard]] CDocument* GetActiveDocument() const;
    /// The views made by CreateView, in order.
    [[nodiscard]] const std::vector<CView*>& GetViews() const { return m_views; }

    /// The frame's one QAction for command `id`, made on first use with prompt and tooltip.
    [[nodiscard]] QAction* GetAction(int id);
    /// Adds a top-level menu whose items are brought up to date each time it opens.
    QMenu* AddMenu(const QString& title);
    /// Brings every action's enabled/checked/text state up to date (run at idle and on menus).
    void UpdateCmdUI();
    /// Brings the state of the actions in `menu` up to date.
    void UpdateMenuCmdUI(QMenu* menu);
    /// Whether command `id` is enabled on the current route.
    [[nodiscard]] bool IsCommandEnabled(int id);

    /// Routes command `id` when enabled; false when it was disabled or not handled.
    bool SendCommand(int id);
    /// Queues command `id` to be sent after the events already waiting, and not before every
    /// modal window (a dialog, the progress window) is gone.
    void PostCommand(int id);

    /// Route: active view (and its document), the frame's own map, then the application.
    bool OnCmdMsg(int id, CmdMsg msg, CCmdUI* ui) override;

    /// Makes the status bar: a message pane (prompts, else the idle text) and one pane per
    /// indicator string id, each as wide as its string.
    void CreateStatusBar(std::span<const int> indicators);
    /// Sets the text of status-bar pane `index` (0 is the message pane) and repaints it.
    void SetPaneText(int index, const QString& text);
    /// The text of status-bar pane `index`.
    [[nodiscard]] QString GetPaneText(int index) const;
    /// Ties a bar (toolbar, status bar) to command `id` so the command shows and hides it.
    void RegisterControlBar(int id, QWidget* bar);

    /// Sets the caption: application title, " - ", the document's title.
    void OnUpdateFrameTitle();

  protected:
    /// Builds the frame: calls OnCreateClient. Returns 0, or -1 on failure.
    virtual int OnCreate(CCreateContext& context);
    /// Makes the client area; default: the template's view as the central widget.
    virtual bool OnCreateClient(CCreateContext& context);
    /// Makes a view with `factory`, ties it to the context's document and this frame.
    CView* CreateView(CCreateContext& context, const std::function<CView*()>& factory);
    /// Window close: asks to save the document (Cancel keeps the window), then closes it.
    virtual bool OnClose();

    /// Runs OnClose; the window stays open when it says no.
    void closeEvent(QCloseEvent* event) override;
    /// Carries out posted commands; everything else goes to QMainWindow.
    bool event(QEvent* event) override;
    /// Notices the modal window that held posted commands back going away.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void OnActionTriggered(int id);
    void ApplyCmdUI(QAction* action, int id);
    void OnFocusChanged(QWidget* now);
    void OnBarCheck(int id);
    void OnNextPane(int step);
    bool WaitForModalWindow();
    void RunPostedCommands();

    std::map<int, QAction*> m_actions;
    std::vector<CView*> m_views;
    CView* m_pActiveView = nullptr;
    std::map<int, QWidget*> m_bars;
    QLabel* m_messagePane = nullptr;
    std::vector<QLabel*> m_indicatorPanes;
    bool m_updating = false;
    std::deque<int> m_postedCommands;  // posted, not yet carried out, in order
    QPointer<QWidget> m_modalWindow;   // the modal window they wait for
};
