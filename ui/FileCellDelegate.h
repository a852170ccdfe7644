#pragma once
// The cells of the icon and list styles. The list view lays its rows out at one uniform size
// (100,000 rows would otherwise be measured one by one), so that size must fit every name, not
// just the first row's.
#include <QStyledItemDelegate>

class QListView;

class CFileCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    /// A delegate for `view`, which must show the file list's model.
    explicit CFileCellDelegate(QListView* view);

    /// The grid cell for large icons; else an icon and the widest name (capped).
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const override;

  private:
    /// Forgets the widest name and lets the view lay its rows out again.
    void Invalidate();
    [[nodiscard]] int WidestName(const QFontMetrics& metrics) const;

    QListView* m_view;
    mutable int m_nameWidth = -1;  // -1: to be measured
    bool m_layoutPending = false;
};
