/*
 * Links a pane to its document and to the command route. Updates arrive through OnUpdate, which
 * repaints unless overridden; commands the view does not handle pass on to the document.
 */
#include "framework/View.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include "framework/Document.h"
#include "framework/FrameWnd.h"

CView::CView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

CView::~CView() {
    // Deregisters the view, so that the document does not update a destroyed one.
    if (m_pDocument != nullptr) m_pDocument->RemoveView(this);
}

CFrameWnd* CView::GetParentFrame() const {
    for (QWidget* widget = parentWidget(); widget != nullptr; widget = widget->parentWidget()) {
        if (auto* frame = qobject_cast<CFrameWnd*>(widget)) return frame;
    }
    return nullptr;
}

void CView::OnInitialUpdate() {
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView*, std::intptr_t, void*) {
    update();
}

bool CView::OnCmdMsg(int id, CmdMsg msg, CCmdUI* ui) {
    if (CCmdTarget::OnCmdMsg(id, msg, ui)) return true;
    return m_pDocument != nullptr && m_pDocument->OnCmdMsg(id, msg, ui);
}

void CView::SetControl(QWidget* control) {
    // A widget takes only one layout, so SetControl is meant to be called once per view.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(control);
    setFocusProxy(control);
    if (auto* stack = qobject_cast<QStackedWidget*>(control)) {
        // A stack cannot hold the focus itself: focusing the view must reach the page shown.
        stack->setFocusProxy(stack->currentWidget());
        // With the stack as context object, the connection ends when the stack is destroyed.
        connect(stack, &QStackedWidget::currentChanged, stack,
                [stack] { stack->setFocusProxy(stack->currentWidget()); });
    }
}
