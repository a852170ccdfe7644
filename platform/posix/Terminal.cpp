/*
 * Tells whether standard error is a terminal and how wide it is, 0 when the width cannot be read.
 */
#include "platform/Terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace varnex::platform {

bool StderrIsTerminal() {
    return isatty(STDERR_FILENO) != 0;
}

unsigned StderrColumns() {
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

}  // namespace varnex::platform
