/*
 * Keeps track of archive files written to disk for other programs and tells when one of them has
 * changed. Make extracts a file, records its state and watches it; watcher signals restart one
 * timer, and its end sends ChangeNoticed. The owner then asks ChangedSinceSeen or NotTakenBack and
 * answers with MarkSeen or MarkTakenBack, which move the states that later comparisons use.
 * Reading a changed copy back into the archive is left to the caller.
 */
#include "ui/OpenedCopies.h"

#include <QFile>
#include <QFileSystemWatcher>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <vector>

#include "archive/Archive.h"
#include "archive/ArchivePath.h"
#include "ui/ViewFileCommand.h"

namespace {

// How long a watched copy must stay quiet before it is looked at.
constexpr int kSettleMs = 300;

QString QtPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

varnex::DataRef DataOf(const varnex::FileEntry& file) {
    return {file.Data().file, file.Data().offset, file.StoredSize(), file.OriginalSize()};
}

// Compares where the data lie and how long they are, not the bytes, so no file has to be read.
bool SameData(const varnex::DataRef& a, const varnex::DataRef& b) {
    return a.file == b.file && a.offset == b.offset && a.storedSize == b.storedSize &&
           a.originalSize == b.originalSize;
}

// A new directory "<base>/openXXXXXX", made with mode 0700; empty when it cannot be made.
std::string MakeCopyDirectory(const std::string& base) {
    std::string pattern = base + "/openXXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable buffer that ends in a
    // null byte.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    return ::mkdtemp(name.data()) != nullptr ? std::string(name.data()) : std::string();
}

}  // namespace

COpenedCopies::COpenedCopies(QObject* parent)
    : QObject(parent), m_watcher(new QFileSystemWatcher(this)), m_settle(new QTimer(this)) {
    m_settle->setSingleShot(true);
    m_settle->setInterval(kSettleMs);
    connect(m_settle, &QTimer::timeout, this, &COpenedCopies::ChangeNoticed);
    // Each change starts the 300 ms anew: changes at 0, 100 and 200 ms give one signal at about
    // 500 ms. The cast picks the overload of start without arguments, which drops the path the
    // signal carries.
    connect(m_watcher, &QFileSystemWatcher::fileChanged, m_settle,
            static_cast<void (QTimer::*)()>(&QTimer::start));
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this,
            &COpenedCopies::OnDirectoryChanged);
}

COpenedCopies::~COpenedCopies() = default;

CopyState COpenedCopies::StateOf(const std::string& path) {
    struct stat info {};
    // Any failure of stat counts as a missing file, not only a file that is gone.
    if (::stat(path.c_str(), &info) != 0) return {};
    // The time is kept in nanoseconds, so two saves within one second can differ. The inode tells
    // apart a file renamed into place even if size and time are equal.
    return {true, std::uint64_t(info.st_size),
            std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
            std::uint64_t(info.st_ino)};
}

bool COpenedCopies::Settled(const CopyState& state) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // A copy written 100 ms ago has an age of 100000000, below the limit of 300000000, and is not
    // settled yet.
    const std::int64_t age = (std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec) - state.modified;
    // A time in the future (a copy made elsewhere, a clock set back) never settles by waiting.
    return age < 0 || age >= std::int64_t(kSettleMs) * 1000000;
}

void COpenedCopies::LookAgainLater() {
    m_settle->start();
}

OpenedCopy* COpenedCopies::Reusable(const varnex::Archive& archive, const varnex::FileEntry& file,
                                    std::uint64_t generation) {
    const varnex::FileId id = archive.IdOf(&file);
    // Searches from the newest copy back. One that was edited, or whose entry has other data by
    // now, is passed over and an older one may still fit. The pointer returned stays owned by
    // m_copies.
    for (auto it = m_copies.rbegin(); it != m_copies.rend(); ++it) {
        OpenedCopy& copy = **it;
        if (copy.file != id || copy.generation != generation) continue;
        if (SameData(copy.data, DataOf(file)) && StateOf(copy.path) == copy.matched) return &copy;
    }
    return nullptr;
}

OpenedCopy* COpenedCopies::Make(varnex::Archive& archive, const varnex::FileEntry& file,
                                std::uint64_t generation, const std::string& base,
                                std::string* error) {
    auto copy = std::make_unique<OpenedCopy>();
    copy->directory = MakeCopyDirectory(base);
    if (copy->directory.empty()) {
        *error = "cannot make a directory in " + base + " (" + varnex::SystemErrorText() + ")";
        return nullptr;
    }
    copy->path = ExtractWithProgress(archive, file, copy->directory, error);
    if (copy->path.empty()) {
        // Extraction leaves nothing behind when it fails: the directory is empty.
        (void)::rmdir(copy->directory.c_str());
        return nullptr;
    }
    copy->generation = generation;
    // The fresh copy equals its entry, so its present state becomes the baseline for both later
    // comparisons.
    MarkTakenBack(archive, *copy, file, StateOf(copy->path));
    Watch(*copy);
    m_copies.push_back(std::move(copy));
    return m_copies.back().get();
}

void COpenedCopies::Watch(const OpenedCopy& copy) {
    // The directory's watch notices files that are created, removed or renamed; the file's own
    // watch notices writes in place. Both paths must exist already, or addPath fails.
    m_watcher->addPath(QtPath(copy.directory));
    m_watcher->addPath(QtPath(copy.path));
}

void COpenedCopies::OnDirectoryChanged(const QString& directory) {
    // A copy saved by rename is a new file: the watch on the old one ended with it.
    const QStringList watched = m_watcher->files();
    for (const auto& copy : m_copies) {
        const QString path = QtPath(copy->path);
        // A path is added only if its watch has ended and the file is there. Between a remove and
        // a rename it is skipped, and the rename brings another directory change.
        if (QtPath(copy->directory) == directory && !watched.contains(path) &&
            StateOf(copy->path).exists)
            m_watcher->addPath(path);
    }
    m_settle->start();
}

// The pointer to member chooses which recorded state to compare with, so both queries share this
// loop. Copies of every generation are included.
std::vector<OpenedCopy*> COpenedCopies::DifferingFrom(CopyState OpenedCopy::*state) const {
    std::vector<OpenedCopy*> changed;
    for (const auto& copy : m_copies) {
        const CopyState now = StateOf(copy->path);
        // A copy that is gone (deleted, or between a program's remove and rename) holds
        // nothing to take back.
        if (now.exists && !(now == (*copy).*state)) changed.push_back(copy.get());
    }
    return changed;
}

std::vector<OpenedCopy*> COpenedCopies::ChangedSinceSeen() const {
    return DifferingFrom(&OpenedCopy::seen);
}

std::vector<OpenedCopy*> COpenedCopies::NotTakenBack() const {
    return DifferingFrom(&OpenedCopy::matched);
}

void COpenedCopies::MarkSeen(OpenedCopy& copy, const CopyState& state) {
    // matched stays as it was: a change the user declined is no longer in ChangedSinceSeen but
    // still in NotTakenBack.
    copy.seen = state;
}

void COpenedCopies::MarkTakenBack(const varnex::Archive& archive, OpenedCopy& copy,
                                  const varnex::FileEntry& file, const CopyState& state) {
    copy.file = archive.IdOf(&file);
    copy.data = DataOf(file);
    copy.archivePath = varnex::FilePath(file);
    // The state must date from before the copy was read. If a program writes during the reading,
    // the file then differs from this state and is reported again.
    copy.matched = state;
    copy.seen = state;
}
