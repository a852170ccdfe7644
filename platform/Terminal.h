#pragma once
// The terminal (a console on Windows) that standard error may be: where a progress bar is drawn.

namespace varnex::platform {

/// True when standard error is a terminal rather than a file or a pipe.
[[nodiscard]] bool StderrIsTerminal();
/// How many columns the terminal on standard error shows, or 0 when it cannot tell.
[[nodiscard]] unsigned StderrColumns();

}  // namespace varnex::platform
