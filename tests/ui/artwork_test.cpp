// The bundled artwork: every drawing the panes and the toolbar ask for is there and renders at
// its nominal size, and file types use their 32-pixel drawing from 32 device pixels up.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <utility>
#include <vector>

#include "ui/Artwork.h"

namespace {

// Draws the file at `path` straight from its SVG, as the reference that an icon's pixmap is
// compared with.
QImage Render(const QString& path, int size) {
    QSvgRenderer renderer(path);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and what the drawing leaves uncovered would keep them
    // and spoil the comparison.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

TEST(ArtworkTest, EveryDrawingIsBundledAtItsSize) {
    std::vector<std::pair<QString, int>> drawings;
    for (const char* name :
         {"new", "open", "save", "insert-folder", "rename-folder", "move", "delete-folder",
          "rename-file", "delete-files", "import", "export", "settings", "large-icons",
          "small-icons", "list", "details", "about"}) {
        drawings.emplace_back(QStringLiteral("toolbar/%1.svg").arg(QLatin1String(name)), 16);
    }
    for (const char* name : {"root", "closed", "open"}) {
        drawings.emplace_back(QStringLiteral("folders/%1.svg").arg(QLatin1String(name)), 16);
    }
    for (const char* name : {"level", "image", "sound", "text", "config", "object3d", "other"}) {
        // Each type has two files, such as types/level-16.svg and types/level-32.svg.
        for (const int size : {16, 32}) {
            drawings.emplace_back(
                QStringLiteral("types/%1-%2.svg").arg(QLatin1String(name)).arg(size), size);
        }
    }
    for (const auto& [path, size] : drawings) {
        EXPECT_FALSE(ArtIcon(path).isNull()) << path.toStdString();
        // ArtIcon takes the path below the icon root, while the renderer needs the full resource
        // path.
        QSvgRenderer renderer(QStringLiteral(":/icons/") + path);
        EXPECT_TRUE(renderer.isValid()) << path.toStdString();
        // The size comes from the SVG itself, so a 32-pixel drawing bundled under a 16-pixel name
        // fails here.
        EXPECT_EQ(renderer.defaultSize(), QSize(size, size)) << path.toStdString();
    }
    // Shows that a missing drawing gives a null icon, without which the isNull checks above would
    // prove nothing.
    EXPECT_TRUE(ArtIcon(QStringLiteral("toolbar/missing.svg")).isNull());
}

TEST(ArtworkTest, TypeIconsPickTheDrawingForTheirSize) {
    // The order is that of TypeArtIcon's indexes: index 2 has to give the sound drawings.
    const char* const types[] = {"level", "image", "sound", "text", "config", "object3d", "other"};
    for (int index = 0; index < 7; ++index) {
        const QString base = QStringLiteral(":/icons/types/%1-").arg(QLatin1String(types[index]));
        const QIcon icon = TypeArtIcon(index);
        // Converted to the format Render uses, because images of different formats do not compare
        // equal.
        const QImage small =
            icon.pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage large =
            icon.pixmap(32).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(small, Render(base + "16.svg", 16)) << index;
        EXPECT_EQ(large, Render(base + "32.svg", 32)) << index;
    }
    // Index 7 is one past the last type and has to give a null icon.
    EXPECT_TRUE(TypeArtIcon(7).isNull());
}

}  // namespace
