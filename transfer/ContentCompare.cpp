#include "transfer/ContentCompare.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "archive/Archive.h"
#include "archive/DataBuffer.h"
#include "archive/Entries.h"
#include "archive/EntryStream.h"
#include "archive/File.h"
#include "archive/StreamInflater.h"
#include "platform/PerThread.h"

namespace varnex {
namespace {

// Whole entries and disk files are held in blocks each thread keeps from one compare to the next.
using Buffers3 = std::array<std::vector<uint8_t>, 3>;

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

// A disk file read from its start onwards.
struct DiskReader {
    File file;
    uint64_t done = 0;

    // Reads exactly the next `size` bytes; false with the system's error (EIO when the file ends
    // early).
    bool Read(uint8_t* out, size_t size) {
        if (!file.ReadExactAt(done, out, size)) return false;
        done += size;
        return true;
    }
};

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
    // Refused at once rather than read: a pipe put in the file's place since the listing must not
    // hang the run.
    DiskReader disk;
    bool notRegular = false;
    if (!disk.file.OpenRegular(path, &notRegular)) {
        return Fail(error, notRegular ? "not a regular file" : SystemErrorText());
    }
    long long size = disk.file.Size();
    if (size < 0) return Fail(error, SystemErrorText());
    if (uint64_t(size) != data.originalSize) return Sameness::Different;
    if (!IsStreamedEntry(data)) {
        auto& [stored, contents, held] = platform::PerThread<Buffers3, struct DiskTag>();
        held.resize(data.originalSize);
        if (!LoadWhole(data, stored, contents, error)) return Sameness::Failed;
        if (!disk.Read(held.data(), held.size())) return Fail(error, SystemErrorText());
        bool same = std::memcmp(held.data(), contents.data(), held.size()) == 0;
        return same ? Sameness::Same : Sameness::Different;
    }
    std::vector<uint8_t> piece;
    return PumpAgainst(
        data,
        [&](const uint8_t* bytes, size_t count) {
            piece.resize(count);
            if (disk.Read(piece.data(), count)) return std::memcmp(bytes, piece.data(), count) == 0;
            *error = SystemErrorText();
            return true;
        },
        error);
}

Sameness CompareEntries(const DataRef& a, const DataRef& b, std::string* error) {
    error->clear();
    if (a.originalSize != b.originalSize) return Sameness::Different;
    if (!IsStreamedEntry(a) && !IsStreamedEntry(b)) {
        auto& [stored, left, right] = platform::PerThread<Buffers3, struct EntriesTag>();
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
