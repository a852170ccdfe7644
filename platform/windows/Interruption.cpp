#include "platform/Interruption.h"

#include <windows.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include "platform/windows/WidePath.h"
#include "platform/windows/Win32Error.h"

namespace varnex::platform {
namespace {

// The files to remove, by their full wide paths (taken when registered: the working folder
// may change). The console calls the handler on a thread of its own, so a lock suffices.
std::mutex g_mutex;
std::vector<std::pair<std::string, std::wstring>> g_files;
constexpr size_t kSlots = 8;  // as many as POSIX's handler holds

// Ctrl+C, Ctrl+Break and the console's closing end the process once the handlers after this
// one have run (by default at once): the files go first. A file still open is removed when the
// process's last handle on it closes, which its end does.
BOOL WINAPI RemoveOnControl(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
        std::lock_guard<std::mutex> lock(g_mutex);
        for (const auto& file : g_files) DeleteFileW(file.second.c_str());
    }
    return FALSE;  // the next handler, or the default one, ends the process as before
}

}  // namespace

bool RemoveOnInterruption(const std::string& path) {
    std::wstring wide;
    if (!WidePath(path, &wide)) return FailFromLastError();
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_files.size() >= kSlots) {
        errno = EMFILE;
        return false;
    }
    if (g_files.empty() && !SetConsoleCtrlHandler(RemoveOnControl, TRUE))
        return FailFromLastError();
    g_files.emplace_back(path, std::move(wide));
    return true;
}

void KeepOnInterruption(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (auto it = g_files.begin(); it != g_files.end(); ++it) {
        if (it->first != path) continue;
        g_files.erase(it);
        if (g_files.empty()) SetConsoleCtrlHandler(RemoveOnControl, FALSE);
        return;
    }
}

}  // namespace varnex::platform
