#pragma once
// Item views whose drag shows a small picture beside the pointer (the first item's icon and, for
// more than one, how many) rather than the rows themselves, which would hide the folder the
// drag is meant for.
#include <QAbstractItemView>
#include <QIcon>
#include <QPixmap>

/// The picture of a drag of `count` items shown by `icon`, lettered in `font`.
[[nodiscard]] QPixmap SmallDragPixmap(const QIcon& icon, qsizetype count, const QFont& font);
/// Drags `items` of `view` with that picture, as QAbstractItemView::startDrag would.
void StartSmallDrag(QAbstractItemView* view, const QModelIndexList& items,
                    Qt::DropActions supported);

template <class View>
class CSmallDragView : public View {
  public:
    using View::View;

  protected:
    void startDrag(Qt::DropActions supported) override {
        QModelIndexList items;
        for (const QModelIndex& index : this->selectedIndexes()) {
            if (index.column() == 0 && (index.flags() & Qt::ItemIsDragEnabled)) items << index;
        }
        StartSmallDrag(this, items, supported);
    }
};
