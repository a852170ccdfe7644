#include "transfer/OutputTree.h"

#include <algorithm>

#include "transfer/DiskNames.h"

namespace varnex {

bool MakeTargetDirectory(const std::string& path, std::string* error) {
    std::string target = TrimTrailingSeparators(path);
    if (target.empty()) {
        *error = "no target directory given";
        return false;
    }
    // The first level that is not a directory afterwards is the cause of the failure. Where paths
    // start (a drive or a share) is never made.
    for (size_t i = std::max<size_t>(DiskRootLength(target), 1); i <= target.size(); ++i) {
        if (i < target.size() && !IsDiskSeparator(target[i])) continue;
        std::string level = target.substr(0, i);
        std::string cause;
        if (platform::MakeDirectory(level, &cause)) continue;
        *error = level + ": " + cause;
        return false;
    }
    return true;
}

bool OutputDirectory::Holds(const std::string& name) const {
    return !made_ && dir_.Holds(name);
}

bool OutputTree::Open(const std::string& target, std::string* error) {
    target_ = TrimTrailingSeparators(target);
    auto root = std::make_shared<OutputDirectory>();
    std::string cause;
    if (!root->Handle().Open(target_, &cause)) {
        *error = target_ + ": " + cause;
        return false;
    }
    root_ = std::move(root);
    lastRelative_.clear();
    chain_.clear();
    made_.clear();
    return true;
}

std::shared_ptr<OutputDirectory> OutputTree::Directory(const std::string& relative,
                                                       std::string* error) {
    if (relative == lastRelative_) return chain_.empty() ? root_ : chain_.back().dir;
    // The levels this path shares with the last one stay open and are not walked again.
    size_t kept = 0;
    while (kept < chain_.size() && SameLevels(relative, chain_[kept].end)) ++kept;
    chain_.resize(kept);
    std::shared_ptr<OutputDirectory> dir = kept != 0 ? chain_.back().dir : root_;
    size_t start = kept != 0 ? chain_.back().end + 1 : 0;
    while (start < relative.size()) {
        size_t end = relative.find(DISK_SEPARATOR, start);
        if (end == std::string::npos) end = relative.size();
        std::string level = relative.substr(start, end - start);
        std::string path = relative.substr(0, end);
        const bool known = made_.count(path) != 0;
        bool made = false;
        // In a directory this run made the level is missing unless the run made it, so making
        // it comes first.
        auto next = std::make_shared<OutputDirectory>(known);
        std::string cause;
        if (!next->Handle().OpenLevel(dir->Handle(), level, dir->Made() && !known, &made, &cause)) {
            *error = JoinDiskPath(target_, relative.substr(0, end)) + ": " + cause;
            lastRelative_.clear();
            chain_.clear();
            return nullptr;
        }
        // A directory this run made stays its own, also when it is opened again later.
        if (made) {
            made_.insert(path);
            next->NoteMade();
        }
        dir = std::move(next);
        chain_.push_back({end, dir});
        start = end + 1;
    }
    lastRelative_ = relative;
    return dir;
}

bool OutputTree::SameLevels(const std::string& relative, size_t end) const {
    if (end > relative.size() || relative.compare(0, end, lastRelative_, 0, end) != 0) return false;
    return end == relative.size() || relative[end] == DISK_SEPARATOR;
}

}  // namespace varnex
