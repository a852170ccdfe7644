/*
 * Runs a drag out of an item view, with data from the view's model and a picture drawn from the
 * first item's icon and the number of items.
 */
#include "ui/SmallDragView.h"

#include <QDrag>
#include <QFontMetrics>
#include <QMimeData>
#include <QPainter>

#include <algorithm>
#include <cstdint>

#include "ui/SizeText.h"

namespace {

constexpr int kIconSize = 16;
constexpr int kPadding = 3;
// The picture's top left lies this far below and right of the pointer.
constexpr int kOffset = 12;

}  // namespace

QPixmap SmallDragPixmap(const QIcon& icon, qsizetype count, const QFont& font) {
    const QFontMetrics metrics(font);
    const QString text = count > 1 ? CountText(std::uint64_t(count)) : QString();
    const int textWidth = text.isEmpty() ? 0 : kPadding + metrics.horizontalAdvance(text);
    // With a count text 20 pixels wide in a font 14 high, the picture is 16 + 23 + 6 = 45 wide and
    // 16 + 6 = 22 high; a single item has no text and gives 22 by 22.
    const QSize size(kIconSize + textWidth + 2 * kPadding,
                     std::max(kIconSize, metrics.height()) + 2 * kPadding);
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(0, 0, 0, 128));
    painter.setBrush(QColor(255, 255, 255, 200));
    // Half a pixel inwards puts the one-pixel outline on pixel centres, so that the picture's edge
    // does not cut it.
    painter.drawRoundedRect(QRectF(pixmap.rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    icon.paint(&painter, QRect(kPadding, (size.height() - kIconSize) / 2, kIconSize, kIconSize));
    if (!text.isEmpty()) {
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(kPadding + kIconSize + kPadding, 0, textWidth, size.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    return pixmap;
}

void StartSmallDrag(QAbstractItemView* view, const QModelIndexList& items,
                    Qt::DropActions supported) {
    if (items.isEmpty() || view->model() == nullptr) return;
    QMimeData* data = view->model()->mimeData(items);
    // The drag object is made only once there is data, so the early returns leave nothing behind.
    if (data == nullptr) return;
    auto* drag = new QDrag(view);  // Qt deletes it once the drag is over
    drag->setMimeData(data);
    const auto icon = items.front().data(Qt::DecorationRole).value<QIcon>();
    drag->setPixmap(SmallDragPixmap(icon, items.size(), view->font()));
    // The hot spot is the pointer's place inside the picture; negative values put the pointer
    // outside it, above and to the left.
    drag->setHotSpot(QPoint(-kOffset, -kOffset));
    drag->exec(supported, view->defaultDropAction());
}
