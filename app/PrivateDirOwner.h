#pragma once
// Private temporary directories carry a marker naming the process that made them (its id and
// start time, so that a reused id is told apart). A directory whose process is gone was left by
// an editor that was killed; the next editor's start removes it.
#include <string>

namespace varnex {

/// The marker's name inside a private directory.
inline constexpr const char* OWNER_MARKER = ".varnex-owner";

/// This process's start time in clock ticks since boot (/proc/self/stat), or 0 when unknown.
[[nodiscard]] unsigned long long ProcessStartTime(long pid);

/// Writes the marker for this process into the directory open as `dirFd`; false if it cannot.
bool WriteOwnerMarker(int dirFd);

/// Removes the directories in `base` named like ours ("Pak" and six letters or digits) that
/// belong to this user, hold a marker and whose process is gone. Links are never followed.
/// Returns how many were removed.
int RemoveAbandonedPrivateDirs(const std::string& base);

}  // namespace varnex
