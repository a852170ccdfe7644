#pragma once
// The application icon (a crate with a "V"), drawn from its SVG at the usual icon sizes.
#include <QIcon>

namespace varnex {

/// The application icon; works without the SVG icon-engine plugin.
[[nodiscard]] QIcon AppIcon();

}  // namespace varnex
