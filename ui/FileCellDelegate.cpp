#include "ui/FileCellDelegate.h"

#include <QListView>
#include <QTimer>

#include <algorithm>

namespace {

// A name wider than this is elided rather than widening every column of the list.
constexpr int kMaxNameWidth = 320;
// Room between one cell's text and the next cell.
constexpr int kCellPadding = 8;

}  // namespace

CFileCellDelegate::CFileCellDelegate(QListView* view) : QStyledItemDelegate(view), m_view(view) {
    QAbstractItemModel* model = view->model();
    // After these the view lays its rows out again by itself; the width is measured anew then.
    const auto forget = [this] { m_nameWidth = -1; };
    connect(model, &QAbstractItemModel::modelReset, this, forget);
    connect(model, &QAbstractItemModel::rowsInserted, this, forget);
    connect(model, &QAbstractItemModel::rowsRemoved, this, forget);
    connect(model, &QAbstractItemModel::layoutChanged, this, forget);
    // A renamed row changes only its data: the view would keep its old uniform size.
    connect(model, &QAbstractItemModel::dataChanged, this, &CFileCellDelegate::Invalidate);
}

QSize CFileCellDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    if (m_view->viewMode() == QListView::IconMode && m_view->gridSize().isValid()) {
        return m_view->gridSize() - QSize(4, 4);
    }
    // The style's own cell for this row, widened by what the widest name needs beyond its name.
    const QSize base = QStyledItemDelegate::sizeHint(option, index);
    const int own = option.fontMetrics.horizontalAdvance(index.data(Qt::DisplayRole).toString());
    const int width = base.width() - own + WidestName(option.fontMetrics) + kCellPadding;
    return {width, std::max(base.height(), m_view->iconSize().height() + 2)};
}

void CFileCellDelegate::Invalidate() {
    m_nameWidth = -1;
    // A new layout drops the view's cached uniform size; a hidden view is laid out when shown.
    if (m_layoutPending || !m_view->isVisible()) return;
    m_layoutPending = true;
    QTimer::singleShot(0, this, [this] {
        m_layoutPending = false;
        m_view->doItemsLayout();
    });
}

int CFileCellDelegate::WidestName(const QFontMetrics& metrics) const {
    if (m_nameWidth >= 0) return m_nameWidth;
    const QAbstractItemModel* model = m_view->model();
    int widest = 0;
    for (int row = 0, rows = model->rowCount(); row < rows && widest < kMaxNameWidth; ++row) {
        const QString name = model->index(row, 0).data(Qt::DisplayRole).toString();
        widest = std::max(widest, metrics.horizontalAdvance(name));
    }
    m_nameWidth = std::min(widest, kMaxNameWidth);
    return m_nameWidth;
}
