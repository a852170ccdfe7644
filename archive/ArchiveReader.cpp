// Archive::Open: reads the header and both tables; file data stay in the file. Every count and
// offset is checked against the file's length, so a damaged file is refused with a reason and
// nothing is read or allocated past what the file can hold.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "archive/Archive.h"

namespace varnex {
namespace {

// Reads a table sequentially through a large buffer, never past `end`.
class TableCursor {
  public:
    TableCursor(File& file, uint64_t offset, uint64_t end)
        : file_(file), next_(offset), end_(end) {}

    /// Makes `n` bytes available at *p; false at the end of the file or on a read error.
    bool Take(size_t n, const uint8_t** p) {
        if (len_ - pos_ < n && !Refill(n)) return false;
        *p = buf_.data() + pos_;
        pos_ += n;
        return true;
    }
    [[nodiscard]] bool ReadFailed() const { return readFailed_; }

  private:
    bool Refill(size_t n) {
        constexpr size_t kBlock = 1 << 20;
        if (pos_ < len_) std::memmove(buf_.data(), buf_.data() + pos_, len_ - pos_);
        len_ -= pos_;
        pos_ = 0;
        size_t want = size_t(std::min<uint64_t>(kBlock, end_ - next_));
        if (len_ + want < n) return false;
        if (buf_.size() < len_ + want) buf_.resize(len_ + want);
        long long got = file_.ReadAt(next_, buf_.data() + len_, want);
        if (got < 0 || size_t(got) != want) {
            readFailed_ = true;
            return false;
        }
        len_ += want;
        next_ += want;
        return true;
    }

    File& file_;
    std::vector<uint8_t> buf_;
    size_t pos_ = 0, len_ = 0;
    uint64_t next_, end_;
    bool readFailed_ = false;
};

std::string At(uint64_t offset) {
    return " (offset " + std::to_string(offset) + ")";
}

}  // namespace

class ArchiveReader {
  public:
    ArchiveReader(Archive& archive, uint64_t fileSize) : a_(archive), size_(fileSize) {}

    bool Read(const ArchiveHeader& h) {
        if (!CheckTable("folder", h.folderCount, h.folderTableOffset, 1)) return false;
        uint32_t tail = FileRecordTail(h.signature);
        if (!CheckTable("file", h.fileCount, h.fileTableOffset, 5 + tail)) return false;
        index_.assign(size_t(h.folderCount) + 1, nullptr);
        return ReadFolders(h) && ReadFiles(h, tail);
    }

  private:
    bool CheckTable(const char* what, uint32_t count, uint32_t offset, uint64_t minRecord) {
        if (count == 0 || (offset <= size_ && count * minRecord <= size_ - offset)) return true;
        return a_.Fail(std::string("damaged archive: the ") + what + " table of " +
                       std::to_string(count) + " records" + At(offset) +
                       " does not fit in the file of " + std::to_string(size_) + " bytes");
    }

    bool Cut(const char* what, uint32_t k, const TableCursor& c) {
        if (c.ReadFailed())
            return a_.Fail("cannot read the " + std::string(what) + " table: " + SystemErrorText());
        return a_.Fail("damaged archive: the " + std::string(what) + " table ends at record " +
                       std::to_string(k) + ", past the end of the file");
    }

    bool ReadFolders(const ArchiveHeader& h) {
        TableCursor c(*a_.sourceFile, h.folderTableOffset, size_);
        FolderEntry* tail = nullptr;
        for (uint32_t k = 1; k <= h.folderCount; ++k) {
            const uint8_t* p;
            if (!c.Take(1, &p)) return Cut("folder", k, c);
            uint8_t n = *p;
            if (!c.Take(n, &p)) return Cut("folder", k, c);
            auto* d = new FolderEntry{};
            d->nameLength = n;
            std::memcpy(d->name, p, n);
            d->index = k;
            d->prev = tail;
            (tail ? tail->next : a_.folders) = d;
            tail = d;
            ++a_.folderCount;
            index_[k] = d;
        }
        return true;
    }

    bool ReadFiles(const ArchiveHeader& h, uint32_t tail) {
        TableCursor c(*a_.sourceFile, h.fileTableOffset, size_);
        FileEntry* last = nullptr;
        const bool docp = h.signature == SIGNATURE_DOCP;
        for (uint32_t k = 1; k <= h.fileCount; ++k) {
            const uint8_t* p;
            if (!c.Take(5, &p)) return Cut("file", k, c);
            uint32_t folder = LoadU32(p);
            uint8_t n = p[4];
            if (folder > h.folderCount)
                return a_.Fail("damaged archive: file record " + std::to_string(k) +
                               " names folder " + std::to_string(folder) + " of " +
                               std::to_string(h.folderCount));
            if (!c.Take(n + tail, &p)) return Cut("file", k, c);
            auto* f = new FileEntry{};
            f->SetName(reinterpret_cast<const char*>(p), n);
            f->dataOffset = LoadU32(p + n);
            f->storedSize = LoadU32(p + n + 4);
            f->originalSize = docp ? LoadU32(p + n + 8) : f->storedSize;
            f->folder = index_[folder];
            f->dataFile = a_.sourceFile;
            f->prev = last;
            (last ? last->next : a_.files) = f;
            last = f;
            ++a_.fileCount;
        }
        return true;
    }

    Archive& a_;
    uint64_t size_;
    std::vector<FolderEntry*> index_;
};

bool Archive::Open(const char* path) {
    Reset();
    if (!path || !*path) return Fail("no archive path given");
    bool notRegular = false;
    if (!source_.OpenRegular(path, &notRegular))
        return Fail(notRegular ? "not a regular file" : SystemErrorText());
    long long size = source_.Size();
    uint8_t raw[HEADER_SIZE] = {};
    if (size < 0 || !source_.ReadExactAt(0, raw, HEADER_SIZE)) {
        std::string why = size >= 0 && size < HEADER_SIZE ? "not an archive: shorter than its "
                                                            "56-byte header"
                                                          : "cannot read: " + SystemErrorText();
        source_.Close();
        return Fail(why);
    }
    ArchiveHeader h{};
    h.signature = LoadU32(raw);
    h.version = LoadU32(raw + 4);
    h.folderCount = LoadU32(raw + 8);
    h.folderTableOffset = LoadU32(raw + 12);
    h.fileCount = LoadU32(raw + 16);
    h.fileTableOffset = LoadU32(raw + 20);
    bool known = (h.signature == SIGNATURE_DOCP && h.version == VERSION_DOCP) ||
                 (h.signature == SIGNATURE_NORK && h.version == VERSION_NORK);
    if (!known) {
        source_.Close();
        return Fail("not an archive: unknown signature or version");
    }
    sourceFile = &source_;
    signature = h.signature;
    bool ok;
    try {
        ok = ArchiveReader(*this, uint64_t(size)).Read(h);
    } catch (const std::bad_alloc&) {
        ok = Fail("out of memory while reading the tables");
    }
    if (!ok) {
        std::string why = lastError_;
        Reset();
        return Fail(why);
    }
    sourcePath_ = path;
    return true;
}

}  // namespace varnex
