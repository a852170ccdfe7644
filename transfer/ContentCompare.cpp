#include "transfer/ContentCompare.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "archive/Archive.h"
#include "archive/DataBuffer.h"
#include "archive/Entries.h"
#include "archive/EntryStream.h"
#include "archive/File.h"
#include "archive/StreamInflater.h"

namespace varnex {
namespace {

Sameness Fail(std::string* error, std::string reason) {
    *error = std::move(reason);
    return Sameness::Failed;
}

// Why the stored block at `data` cannot be read, or empty when it lies inside its data file.
std::string CheckBlock(const DataRef& data) {
    if (data.storedSize == 0) return data.originalSize == 0 ? "" : "the file holds no data";
    long long size = data.file ? data.file->Size() : -1;
    if (size < 0 && data.file && data.file->ChangedSincePinned()) return ERROR_SOURCE_CHANGED;
    if (size < 0 || uint64_t(data.offset) + data.storedSize > uint64_t(size))
        return "the data lie outside the archive file";
    return {};
}

// The contents of a small entry, read and inflated whole into `out`.
bool LoadWhole(const DataRef& data, std::vector<uint8_t>& stored, std::vector<uint8_t>& out,
               std::string* error) {
    *error = CheckBlock(data);
    if (!error->empty()) return false;
    stored.resize(data.storedSize);
    if (data.storedSize && !data.file->ReadExactAt(data.offset, stored.data(), data.storedSize)) {
        *error = "cannot read the archive: " + SystemErrorText();
        return false;
    }
    if (!data.IsCompressed()) {
        out.swap(stored);
        return true;
    }
    *error = CheckInflatedSize(data.storedSize, data.originalSize);
    if (!error->empty()) return false;
    out.resize(data.originalSize);
    size_t produced = 0;
    if (InflateWhole(stored.data(), stored.size(), out.data(), out.size(), &produced) !=
            InflateResult::OK ||
        produced != data.originalSize) {
        *error = "cannot inflate the archive's data";
        return false;
    }
    return true;
}

// Reads exactly `size` bytes from `fd`; false with errno set, or EIO when the file ends early.
bool ReadFully(int fd, uint8_t* out, size_t size) {
    while (size > 0) {
        ssize_t got = read(fd, out, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got == 0) errno = EIO;
            return false;
        }
        out += got;
        size -= size_t(got);
    }
    return true;
}

// An entry's contents pulled a piece at a time, for comparing it with another entry's pumped
// contents.
class EntryReader {
  public:
    explicit EntryReader(const DataRef& data) : data_(data) {}

    /// Fills `out` with the next `size` bytes of the contents; false with the reason in `error`.
    bool Read(uint8_t* out, size_t size, std::string* error) {
        if (!data_.IsCompressed()) {
            if (size > data_.storedSize - done_ ||
                !data_.file->ReadExactAt(uint64_t(data_.offset) + done_, out, size)) {
                *error = "cannot read the archive: " + SystemErrorText();
                return false;
            }
            done_ += uint32_t(size);
            return true;
        }
        if (!inflater_.IsReady()) return Damaged("cannot inflate: no memory", error);
        size_t have = 0;
        while (have < size) {
            if (ended_) return Damaged("the stream ends early", error);
            if (inflater_.NeedsInput() && done_ < data_.storedSize) {
                size_t want = std::min<size_t>(ENTRY_STREAM_WINDOW, data_.storedSize - done_);
                in_.resize(want);
                if (!data_.file->ReadExactAt(uint64_t(data_.offset) + done_, in_.data(), want)) {
                    *error = "cannot read the archive: " + SystemErrorText();
                    return false;
                }
                done_ += uint32_t(want);
                inflater_.Give(in_.data(), want);
            }
            size_t got = 0;
            InflateStep step =
                inflater_.Run(out + have, size - have, &got, done_ == data_.storedSize);
            have += got;
            if (step == InflateStep::DAMAGED) return Damaged(inflater_.Error(), error);
            ended_ = step == InflateStep::END;
        }
        return true;
    }

    /// True when the contents end here, as they should once the original size is read.
    bool AtEnd(std::string* error) {
        if (!data_.IsCompressed() || ended_) return true;
        uint8_t extra = 0;
        if (Read(&extra, 1, error)) return Damaged("inflates to more than its size", error);
        return ended_ && (error->clear(), true);
    }

  private:
    static bool Damaged(const std::string& why, std::string* error) {
        *error = "cannot inflate: " + why;
        return false;
    }

    const DataRef data_;
    StreamInflater inflater_;
    std::vector<uint8_t> in_;
    uint32_t done_ = 0;
    bool ended_ = false;
};

// Pumps the contents at `data`, handing each piece to `same`, which says whether it matches the
// other side; Different at the first piece that does not.
template <typename Match>
Sameness PumpAgainst(const DataRef& data, Match same, std::string* error) {
    EntryStream stream;
    bool differs = false;
    EntryFault fault = stream.Pump(data, [&](const uint8_t* bytes, size_t size) {
        differs = !same(bytes, size);
        return !differs && error->empty();
    });
    if (differs) return Sameness::Different;
    if (!error->empty()) return Sameness::Failed;
    if (fault != EntryFault::NONE) return Fail(error, stream.Detail());
    return Sameness::Same;
}

}  // namespace

Sameness CompareWithDiskFile(const DataRef& data, const std::string& path, std::string* error) {
    error->clear();
    // Not blocking: a pipe put in the file's place since the listing must not hang the run.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Fail(error, SystemErrorText());
    struct stat st;
    Sameness result = Sameness::Same;
    if (fstat(fd, &st) != 0) {
        result = Fail(error, SystemErrorText());
    } else if (!S_ISREG(st.st_mode)) {
        result = Fail(error, "not a regular file");
    } else if (uint64_t(st.st_size) != data.originalSize) {
        result = Sameness::Different;
    } else if (!IsStreamedEntry(data)) {
        thread_local std::vector<uint8_t> stored, contents, disk;
        disk.resize(data.originalSize);
        if (!LoadWhole(data, stored, contents, error)) {
            result = Sameness::Failed;
        } else if (!ReadFully(fd, disk.data(), disk.size())) {
            result = Fail(error, SystemErrorText());
        } else if (std::memcmp(disk.data(), contents.data(), disk.size()) != 0) {
            result = Sameness::Different;
        }
    } else {
        std::vector<uint8_t> disk;
        result = PumpAgainst(
            data,
            [&](const uint8_t* data, size_t size) {
                disk.resize(size);
                if (ReadFully(fd, disk.data(), size))
                    return std::memcmp(data, disk.data(), size) == 0;
                *error = SystemErrorText();
                return true;
            },
            error);
    }
    close(fd);
    return result;
}

Sameness CompareEntries(const DataRef& a, const DataRef& b, std::string* error) {
    error->clear();
    if (a.originalSize != b.originalSize) return Sameness::Different;
    if (!IsStreamedEntry(a) && !IsStreamedEntry(b)) {
        thread_local std::vector<uint8_t> stored, left, right;
        if (!LoadWhole(a, stored, left, error) || !LoadWhole(b, stored, right, error)) {
            return Sameness::Failed;
        }
        return left == right ? Sameness::Same : Sameness::Different;
    }
    *error = CheckBlock(b);
    if (!error->empty()) return Sameness::Failed;
    EntryReader other(b);
    std::vector<uint8_t> piece;
    Sameness result = PumpAgainst(
        a,
        [&](const uint8_t* data, size_t size) {
            piece.resize(size);
            if (other.Read(piece.data(), size, error))
                return std::memcmp(data, piece.data(), size) == 0;
            return true;
        },
        error);
    if (result == Sameness::Same && !other.AtEnd(error)) return Sameness::Failed;
    return result;
}

}  // namespace varnex
