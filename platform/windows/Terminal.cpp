#include "platform/Terminal.h"

#include <windows.h>

namespace varnex::platform {

bool StderrIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

unsigned StderrColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) return 0;
    // The visible window, not the buffer, which is often far wider.
    int columns = info.srWindow.Right - info.srWindow.Left + 1;
    return columns > 0 ? unsigned(columns) : 0;
}

}  // namespace varnex::platform
