#include "archive/ReplacementFile.h"

#include <atomic>
#include <cerrno>
#include <random>

#include "platform/Interruption.h"

namespace varnex {
namespace {

std::atomic<bool> g_forceNamed{false};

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
    if (!platform::RemoveOnInterruption(name_)) {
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
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = RandomName(dir_);
        if (!platform::RemoveOnInterruption(name)) return false;
        if (file_.LinkAs(name)) {
            name_ = name;
            return true;
        }
        platform::KeepOnInterruption(name);
        if (errno != EEXIST) return false;
    }
    return false;
}

bool ReplacementFile::Replace(const std::string& target, File* reopened) {
    if (!GiveName()) return false;
    // Opened before the rename, so the new file cannot fail to open once it is in place.
    if (!reopened->OpenRead(name_) || !RenameFile(name_, target)) return false;
    platform::KeepOnInterruption(name_);
    name_.clear();
    file_.Close();
    return true;
}

void ReplacementFile::Discard() {
    file_.Close();
    if (name_.empty()) return;
    DeletePath(name_);
    platform::KeepOnInterruption(name_);
    name_.clear();
}

}  // namespace varnex
