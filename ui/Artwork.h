#pragma once
// The editor's bundled drawings (res/icons.qrc, listed in res/icons/README).
#include <QIcon>
#include <QString>

/// The drawing ":/icons/<path>" as a scalable icon; a null icon when it is not bundled.
[[nodiscard]] QIcon ArtIcon(const QString& path);

/// The file-type drawing of icon `index` (0 to 6); a null icon when it is not bundled.
[[nodiscard]] QIcon TypeArtIcon(int index);
