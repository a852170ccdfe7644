#include "ui/Artwork.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <iterator>

// The resources live in a static library; the linker would drop them without this call.
static void InitIconResources() {
    Q_INIT_RESOURCE(icons);
}

namespace {

QString Bundled(const QString& path) {
    static const bool registered = (InitIconResources(), true);
    (void)registered;
    return QStringLiteral(":/icons/") + path;
}

}  // namespace

QIcon ArtIcon(const QString& path) {
    const QString file = Bundled(path);
    return QFile::exists(file) ? QIcon(file) : QIcon();
}

QIcon TypeArtIcon(int index) {
    static const char* const kTypes[] = {"level",  "image",    "sound", "text",
                                         "config", "object3d", "other"};
    if (index < 0 || index >= static_cast<int>(std::size(kTypes))) return {};
    // Each type is drawn for 16 and for 32 pixels; a size uses the largest drawing it holds,
    // so a small icon on a 2x screen gets the finer 32-pixel drawing, not a blown-up 16.
    QIcon icon;
    for (const int size : {16, 32, 48, 64}) {
        const int drawn = size < 32 ? 16 : 32;
        QSvgRenderer renderer(Bundled(
            QStringLiteral("types/%1-%2.svg").arg(QLatin1String(kTypes[index])).arg(drawn)));
        if (!renderer.isValid()) return {};
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
