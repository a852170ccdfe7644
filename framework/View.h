// A view: one pane of the frame that shows the document. Derive from CView, put the real control
// into it (SetControl), and override OnUpdate (called by UpdateAllViews and, through the default
// OnInitialUpdate, after New and Open). A view's command map comes first on the command route
// while it is the active view (the pane that last had the keyboard focus); after it the
// document's.
#pragma once

#include <QWidget>

#include <cstdint>

#include "framework/CmdTarget.h"

class CDocument;
class CFrameWnd;

class CView : public QWidget, public CCmdTarget {
    Q_OBJECT
  public:
    explicit CView(QWidget* parent = nullptr);
    ~CView() override;

    /// The document the view shows; none once the document is gone.
    [[nodiscard]] CDocument* GetDocument() const { return m_pDocument; }
    /// The frame that holds the view, or none.
    [[nodiscard]] CFrameWnd* GetParentFrame() const;

    /// Called after New and Open; default: OnUpdate(nullptr, 0, nullptr).
    virtual void OnInitialUpdate();
    /// Called by CDocument::UpdateAllViews; default: repaints.
    virtual void OnUpdate(CView* sender, std::intptr_t hint, void* object);

    /// Own command map, then the document's.
    bool OnCmdMsg(int id, CmdMsg msg, CCmdUI* ui) override;

  protected:
    /// Makes `control` fill the view and take the view's focus; for a QStackedWidget the focus
    /// goes to the page it shows.
    void SetControl(QWidget* control);

  private:
    friend class CDocument;
    CDocument* m_pDocument = nullptr;
};
