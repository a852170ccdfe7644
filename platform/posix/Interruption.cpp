#include "platform/Interruption.h"

#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

namespace varnex::platform {
namespace {

// Names of temporary files that a terminating signal removes. The handler reads only these
// fixed slots, so it stays async-signal-safe.
constexpr int kSlots = 8;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
char g_paths[kSlots][PATH_MAX];
std::atomic<bool> g_used[kSlots];
struct sigaction g_previous[3];
int g_registered = 0;
std::mutex g_mutex;

int SignalSlot(int sig) {
    for (int i = 0; i < 3; ++i)
        if (kSignals[i] == sig) return i;
    return 0;
}

void RemoveOnSignal(int sig, siginfo_t* info, void* context) {
    const struct sigaction& previous = g_previous[SignalSlot(sig)];
    // A program that handles the signal itself goes on running and cleans up as usual.
    if (previous.sa_flags & SA_SIGINFO) {
        previous.sa_sigaction(sig, info, context);
        return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(sig);
        return;
    }
    for (int i = 0; i < kSlots; ++i)
        if (g_used[i].load()) unlink(g_paths[i]);
    sigaction(sig, &previous, nullptr);
    raise(sig);
}

}  // namespace

bool RemoveOnInterruption(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (path.size() >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return false;
    }
    for (int i = 0; i < kSlots; ++i) {
        if (g_used[i].load()) continue;
        std::memcpy(g_paths[i], path.c_str(), path.size() + 1);
        g_used[i] = true;
        if (g_registered++ == 0) {
            struct sigaction action {};
            action.sa_sigaction = RemoveOnSignal;
            // The program's own handler, which this one calls on, may rely on restarted calls.
            action.sa_flags = SA_SIGINFO | SA_RESTART;
            sigemptyset(&action.sa_mask);
            for (int s = 0; s < 3; ++s) {
                sigaction(kSignals[s], nullptr, &g_previous[s]);
                // An ignored signal ends nothing, so there is nothing to clean up for it.
                if (g_previous[s].sa_handler != SIG_IGN || (g_previous[s].sa_flags & SA_SIGINFO))
                    sigaction(kSignals[s], &action, nullptr);
            }
        }
        return true;
    }
    errno = EMFILE;
    return false;
}

void KeepOnInterruption(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (int i = 0; i < kSlots; ++i) {
        if (!g_used[i].load() || path != g_paths[i]) continue;
        g_used[i] = false;
        if (--g_registered == 0) {
            for (int s = 0; s < 3; ++s) sigaction(kSignals[s], &g_previous[s], nullptr);
        }
        return;
    }
}

}  // namespace varnex::platform
