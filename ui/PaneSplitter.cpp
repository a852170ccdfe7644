/*
 * A horizontal splitter whose own handle closes the left pane once a drag would make it narrower
 * than its minimum width. The handle checks moves and releases first and passes on to
 * QSplitterHandle those that need no closing.
 */
#include "ui/PaneSplitter.h"

#include <QMouseEvent>
#include <QSplitterHandle>

namespace {

class CPaneSplitterHandle : public QSplitterHandle {
  public:
    explicit CPaneSplitterHandle(QSplitter* parent) : QSplitterHandle(Qt::Horizontal, parent) {}

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        m_grip = static_cast<int>(event->position().x());
        QSplitterHandle::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // A move event names no single button, so the held buttons are tested; on release the
        // button is no longer among them, so button() is used there.
        if ((event->buttons() & Qt::LeftButton) && HidesLeftPane(event)) return;
        QSplitterHandle::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && HidesLeftPane(event)) return;
        QSplitterHandle::mouseReleaseEvent(event);
    }

  private:
    // Moves the bar to 0 when the pane left of it would be narrower than its minimum width.
    bool HidesLeftPane(const QMouseEvent* event) {
        // Handle i lies between widgets i - 1 and i, so the first handle has no left neighbour.
        const QWidget* left = splitter()->widget(splitter()->indexOf(this) - 1);
        if (left == nullptr) return false;
        // Measured in the splitter, as the handle itself moves during the drag. With a minimum of
        // 150, a cursor at 142 and a grip of 2, pos is 140 and the pane closes.
        const int pos = splitter()->mapFromGlobal(event->globalPosition().toPoint()).x() - m_grip;
        if (pos >= left->minimumWidth()) return false;
        moveSplitter(0);
        return true;
    }

    int m_grip = 0;  // where in the handle the drag took hold
};

}  // namespace

CPaneSplitter::CPaneSplitter(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {
    // moveSplitter(0) can bring the pane to width 0 only while children may collapse.
    setChildrenCollapsible(true);
}

QSplitterHandle* CPaneSplitter::createHandle() {
    return new CPaneSplitterHandle(this);
}
