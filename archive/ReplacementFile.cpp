#include "archive/ReplacementFile.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <random>

namespace varnex {
namespace {

std::atomic<bool> g_forceNamed{false};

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

// Returns the slot that holds `path`, or -1 (errno set) when the path is too long or all slots
// are taken.
int Register(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (path.size() >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return -1;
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
        return i;
    }
    errno = EMFILE;
    return -1;
}

void Unregister(const std::string& path) {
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

std::string RandomName(const std::string& dir) {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::string name = dir + "/.Pak";
    for (int i = 0; i < 8; ++i) name += kChars[generator() % (sizeof(kChars) - 1)];
    return name;
}

}  // namespace

void ReplacementFile::ForceNamedForTests(bool on) {
    g_forceNamed = on;
}

ReplacementFile::~ReplacementFile() {
    Discard();
}

bool ReplacementFile::Create(const std::string& dir) {
    Discard();
    dir_ = dir;
    if (!g_forceNamed) {
        if (file_.CreateUnnamed(dir)) return true;
        // Only a file system without unnamed files falls back; any other error is the answer.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
    }
    if (!file_.CreateUnique(dir, ".Pak", &name_)) return false;
    // A named file that a terminating signal could not remove is not made at all.
    if (Register(name_) < 0) {
        const int error = errno;
        file_.Close();
        DeletePath(name_);
        name_.clear();
        errno = error;
        return false;
    }
    return true;
}

// Links the unnamed file under a fresh hidden name, so the rename can put it in place.
bool ReplacementFile::GiveName() {
    if (!name_.empty()) return true;
    const std::string self = "/proc/self/fd/" + std::to_string(file_.Descriptor());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = RandomName(dir_);
        if (Register(name) < 0) return false;
        if (file_.LinkAs(self, name)) {
            name_ = name;
            return true;
        }
        Unregister(name);
        if (errno != EEXIST) return false;
    }
    return false;
}

bool ReplacementFile::Replace(const std::string& target, File* reopened) {
    if (!GiveName()) return false;
    // Opened before the rename, so the new file cannot fail to open once it is in place.
    if (!reopened->OpenRead(name_) || !RenameFile(name_, target)) return false;
    Unregister(name_);
    name_.clear();
    file_.Close();
    return true;
}

void ReplacementFile::Discard() {
    file_.Close();
    if (name_.empty()) return;
    DeletePath(name_);
    Unregister(name_);
    name_.clear();
}

}  // namespace varnex
