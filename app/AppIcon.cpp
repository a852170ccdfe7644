#include "app/AppIcon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

// The resources live in a static library; the linker would drop them without this call.
static void InitAppResources() {
    Q_INIT_RESOURCE(varnex);
}

namespace varnex {

QIcon AppIcon() {
    InitAppResources();
    QSvgRenderer renderer(QStringLiteral(":/varnex/varnex.svg"));
    QIcon result;
    for (int size : {16, 24, 32, 48, 64, 128}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

}  // namespace varnex
