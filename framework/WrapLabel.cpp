#include "framework/WrapLabel.h"

#include <QPainter>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace {

// A line holds about this many average characters before the label asks for another line.
constexpr int kPreferredChars = 60;

}  // namespace

CWrapLabel::CWrapLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int CWrapLabel::LayOut(QTextLayout& layout, int width) const {
    QTextOption option(alignment());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QString shown = text();
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);  // a layout breaks only at this
    layout.setText(shown);
    layout.setFont(font());
    layout.setTextOption(option);
    const qreal leading = fontMetrics().leading();
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(width, 1));
        height += leading;
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return int(std::ceil(height));
}

bool CWrapLabel::hasHeightForWidth() const {
    return true;
}

int CWrapLabel::heightForWidth(int width) const {
    QTextLayout layout;
    const QMargins margins = contentsMargins();
    return LayOut(layout, width - margins.left() - margins.right()) + margins.top() +
           margins.bottom();
}

QSize CWrapLabel::sizeHint() const {
    // As wide as the text on one line, up to the preferred line length.
    const QFontMetrics metrics = fontMetrics();
    QTextLayout layout;
    LayOut(layout, QWIDGETSIZE_MAX);
    const int natural = int(std::ceil(layout.maximumWidth()));
    const QMargins margins = contentsMargins();
    const int width = std::min(natural, metrics.averageCharWidth() * kPreferredChars) +
                      margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

QSize CWrapLabel::minimumSizeHint() const {
    // A message box takes its width from the least its contents need: the preferred line.
    return sizeHint();
}

void CWrapLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    QTextLayout layout;
    LayOut(layout, area.width());
    layout.draw(&painter, area.topLeft());
}
