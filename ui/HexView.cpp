/*
 * Paints a byte array as hex lines in a scroll area whose vertical bar counts lines, not pixels.
 * paintEvent starts at the bar's value and has LineText build each line as it is drawn, so no
 * laid-out text is kept. SetBytes and resizeEvent both call UpdateScrollBars, because the ranges
 * depend on the data and on the viewport's size.
 */
#include "ui/HexView.h"

#include <QFontDatabase>
#include <QPainter>
#include <QScrollBar>

namespace {

constexpr int kBytesPerLine = 16;

QChar Printable(unsigned char byte) {
    return byte >= 0x20 && byte < 0x7F ? QChar(byte) : QChar('.');
}

}  // namespace

CHexView::CHexView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
}

void CHexView::SetBytes(const QByteArray& bytes) {
    m_bytes = bytes;
    UpdateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
}

int CHexView::LineCount() const {
    // Rounds up, so a partly filled last line counts: 17 bytes give (17 + 15) / 16 = 2 lines, and
    // no bytes give 0.
    return int((m_bytes.size() + kBytesPerLine - 1) / kBytesPerLine);
}

QString CHexView::LineText(int line) const {
    const qsizetype start = qsizetype(line) * kBytesPerLine;
    if (line < 0 || start >= m_bytes.size()) return {};
    QString text = QStringLiteral("%1 ").arg(start, 8, 16, QChar('0')).toUpper();
    QString printable;
    for (int i = 0; i < kBytesPerLine; ++i) {
        if (i == kBytesPerLine / 2) text += QChar(' ');
        if (start + i < m_bytes.size()) {
            const auto byte = static_cast<unsigned char>(m_bytes[start + i]);
            text += QStringLiteral(" %1").arg(byte, 2, 16, QChar('0')).toUpper();
            printable += Printable(byte);
        } else {
            // As wide as a byte's " 41", so the text column of a short last line stays aligned.
            text += QStringLiteral("   ");
        }
    }
    return text + QStringLiteral("  ") + printable;
}

void CHexView::UpdateScrollBars() {
    const QFontMetrics metrics(font());
    const int visible = std::max(1, viewport()->height() / metrics.lineSpacing());
    verticalScrollBar()->setRange(0, std::max(0, LineCount() - visible));
    verticalScrollBar()->setPageStep(visible);
    verticalScrollBar()->setSingleStep(1);
    const int width = metrics.horizontalAdvance(LineText(0)) + 8;
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void CHexView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void CHexView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::Text));
    const QFontMetrics metrics(font());
    const int first = verticalScrollBar()->value();
    const int x = 4 - horizontalScrollBar()->value();
    int y = metrics.ascent() + 2;
    // y is the baseline, so the test uses the line's top edge and a line cut off at the bottom is
    // still drawn.
    for (int line = first; line < LineCount() && y - metrics.ascent() < viewport()->height();
         ++line, y += metrics.lineSpacing()) {
        painter.drawText(x, y, LineText(line));
    }
}
