// Archive::Open: reads the header and both tables; file data stay in the file. Every count and
// offset is checked against the file's length, so a damaged file is refused with a reason (what
// is wrong and at which offset) and nothing is read or allocated past what the file can hold.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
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

// The first four bytes as a reader of a hex dump would quote them.
std::string QuoteSignature(const uint8_t* raw) {
    std::string text;
    bool printable = true;
    for (int i = 0; i < 4; ++i) printable = printable && raw[i] >= 0x20 && raw[i] < 0x7F;
    if (printable) return "\"" + std::string(reinterpret_cast<const char*>(raw), 4) + "\"";
    static const char kDigits[] = "0123456789ABCDEF";
    for (int i = 0; i < 4; ++i) {
        if (i) text += ' ';
        text += kDigits[raw[i] >> 4];
        text += kDigits[raw[i] & 15];
    }
    return text;
}

// Empty when the header names a known format and version, else why it is no archive.
std::string CheckFormat(const ArchiveHeader& h, const uint8_t* raw) {
    if (h.signature == SIGNATURE_DOCP && h.version == VERSION_DOCP) return {};
    if (h.signature == SIGNATURE_NORK && h.version == VERSION_NORK) return {};
    if (h.signature != SIGNATURE_DOCP && h.signature != SIGNATURE_NORK)
        return "not an archive: it begins with " + QuoteSignature(raw) +
               ", not \"DOCP\" or \"NORK\"";
    uint32_t known = h.signature == SIGNATURE_DOCP ? VERSION_DOCP : VERSION_NORK;
    return "not an archive: \"" + std::string(SignatureText(h.signature)) + "\" version " +
           std::to_string(h.version) + " (offset 4) is unknown; version " + std::to_string(known) +
           " is read";
}

}  // namespace

// Reads both tables into records of its own; the archive takes them over only when all was read,
// and until then they are freed with the reader.
class ArchiveReader {
  public:
    ArchiveReader(Archive& archive, File& file, uint64_t fileSize)
        : a_(archive), file_(file), size_(fileSize) {}
    ~ArchiveReader() {
        FreeList(files_);
        FreeList(folders_);
    }
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    bool Read(const ArchiveHeader& h) {
        if (!CheckTable("folder", h.folderCount, h.folderTableOffset, 1)) return false;
        uint32_t tail = FileRecordTail(h.signature);
        if (!CheckTable("file", h.fileCount, h.fileTableOffset, 5 + tail)) return false;
        index_.assign(size_t(h.folderCount) + 1, nullptr);
        folderSlots_.ReserveRoom(h.folderCount);
        fileSlots_.ReserveRoom(h.fileCount);
        return ReadFolders(h) && ReadFiles(h, tail);
    }

    /// Builds the look-ups of the records read, so that they too are made off the window's thread.
    void BuildIndex() { names_.Build(folders_, files_); }

    /// Hands the records, their look-ups, ids and totals to the (reset) archive, whose source
    /// file their data lie in.
    void MoveInto(Archive& archive) {
        archive.folders = std::exchange(folders_, nullptr);
        archive.files = std::exchange(files_, nullptr);
        archive.folderCount = folderCount_;
        archive.fileCount = fileCount_;
        if (names_.Built()) archive.index_ = std::move(names_);
        archive.fileSlots_ = std::move(fileSlots_);
        archive.folderSlots_ = std::move(folderSlots_);
        archive.storedBytes_ = storedBytes_;
        archive.originalBytes_ = originalBytes_;
        archive.compressedFiles_ = compressedFiles_;
    }

  private:
    template <typename Record>
    static void FreeList(Record* head) {
        while (head) delete std::exchange(head, head->next);
    }

    bool CheckTable(const char* what, uint32_t count, uint32_t offset, uint64_t minRecord) {
        if (count == 0 || (offset <= size_ && count * minRecord <= size_ - offset)) return true;
        return a_.Fail(std::string("damaged archive: the ") + what + " table of " +
                       std::to_string(count) + " records" + At(offset) +
                       " does not fit in the file of " + std::to_string(size_) + " bytes");
    }

    bool Cut(const char* what, uint32_t k, uint32_t count, uint32_t offset, const TableCursor& c) {
        if (file_.ChangedSincePinned()) return a_.Fail(ERROR_SOURCE_CHANGED);
        if (c.ReadFailed())
            return a_.Fail("cannot read the " + std::string(what) + " table" + At(offset) + ": " +
                           SystemErrorText());
        return a_.Fail("damaged archive: the " + std::string(what) + " table" + At(offset) +
                       " ends inside record " + std::to_string(k) + " of " + std::to_string(count) +
                       ", at the end of the file of " + std::to_string(size_) + " bytes");
    }

    bool ReadFolders(const ArchiveHeader& h) {
        TableCursor c(file_, h.folderTableOffset, size_);
        FolderEntry* tail = nullptr;
        for (uint32_t k = 1; k <= h.folderCount; ++k) {
            const uint8_t* p;
            if (!c.Take(1, &p)) return Cut("folder", k, h.folderCount, h.folderTableOffset, c);
            uint8_t n = *p;
            if (!c.Take(n, &p)) return Cut("folder", k, h.folderCount, h.folderTableOffset, c);
            auto* d = new FolderEntry{};
            d->nameLength = n;
            std::memcpy(d->name, p, n);
            d->index = k;
            d->slot = folderSlots_.Reserve();
            folderSlots_.Set(d->slot, d);
            d->prev = tail;
            (tail ? tail->next : folders_) = d;
            tail = d;
            ++folderCount_;
            index_[k] = d;
        }
        return true;
    }

    bool ReadFiles(const ArchiveHeader& h, uint32_t tail) {
        TableCursor c(file_, h.fileTableOffset, size_);
        FileEntry* last = nullptr;
        const bool docp = h.signature == SIGNATURE_DOCP;
        for (uint32_t k = 1; k <= h.fileCount; ++k) {
            const uint8_t* p;
            if (!c.Take(5, &p)) return Cut("file", k, h.fileCount, h.fileTableOffset, c);
            uint32_t folder = LoadU32(p);
            uint8_t n = p[4];
            if (folder > h.folderCount)
                return a_.Fail("damaged archive: file record " + std::to_string(k) + " of the " +
                               "file table" + At(h.fileTableOffset) + " names folder " +
                               std::to_string(folder) + " of " + std::to_string(h.folderCount));
            if (!c.Take(n + tail, &p)) return Cut("file", k, h.fileCount, h.fileTableOffset, c);
            auto* f = new FileEntry{};
            f->SetName(reinterpret_cast<const char*>(p), n);
            f->dataOffset = LoadU32(p + n);
            f->storedSize = LoadU32(p + n + 4);
            f->originalSize = docp ? LoadU32(p + n + 8) : f->storedSize;
            f->folder = index_[folder];
            f->dataFile = &a_.source_;  // where the file is once the archive takes it over
            f->slot = fileSlots_.Reserve();
            fileSlots_.Set(f->slot, f);
            storedBytes_ += f->storedSize;
            originalBytes_ += f->originalSize;
            compressedFiles_ += f->IsCompressed();
            f->prev = last;
            (last ? last->next : files_) = f;
            last = f;
            ++fileCount_;
        }
        return true;
    }

    Archive& a_;
    File& file_;
    uint64_t size_;
    std::vector<FolderEntry*> index_;
    NameIndex names_;
    SlotTable<FileEntry> fileSlots_;
    SlotTable<FolderEntry> folderSlots_;
    uint64_t storedBytes_ = 0;
    uint64_t originalBytes_ = 0;
    uint32_t compressedFiles_ = 0;
    FolderEntry* folders_ = nullptr;
    FileEntry* files_ = nullptr;
    uint32_t folderCount_ = 0;
    uint32_t fileCount_ = 0;
};

// The source file and its records between the read and the take-over; freed whole when the
// archive never takes them.
class ReadTables {
  public:
    explicit ReadTables(File&& file) : file_(std::move(file)) {}

    File file_;
    ArchiveHeader header_{};
    std::unique_ptr<ArchiveReader> reader_;
    std::string path_;
};

void ReadTablesDeleter::operator()(ReadTables* read) const {
    delete read;
}

// Everything is read into a file and records of its own; only a complete read replaces what the
// archive held, so a failed open leaves it as it was.
bool Archive::Open(const char* path) {
    // Without the look-ups: a command that only lists the archive never needs them.
    ReadTablesPtr read = ReadTablesOf(path, false);
    if (!read) return false;
    TakeOver(std::move(read));
    return true;
}

ReadTablesPtr Archive::ReadFile(const char* path) {
    return ReadTablesOf(path, true);
}

ReadTablesPtr Archive::ReadTablesOf(const char* path, bool index) {
    const auto refuse = [this](const std::string& why) {
        Fail(why);
        return ReadTablesPtr();
    };
    if (!path || !*path) return refuse("no archive path given");
    File file;
    bool notRegular = false;
    if (!file.OpenRegular(path, &notRegular))
        return refuse(notRegular ? "not a regular file" : SystemErrorText());
    // Pinned before the first read, so a change while the tables are read is noticed too.
    if (!file.Pin()) return refuse("cannot examine it: " + SystemErrorText());
    ReadTablesPtr read(new ReadTables(std::move(file)));
    File& source = read->file_;
    long long size = source.Size();
    uint8_t raw[HEADER_SIZE] = {};
    if (size < 0 || !source.ReadExactAt(0, raw, HEADER_SIZE)) {
        if (size >= 0 && size < HEADER_SIZE)
            return refuse("not an archive: " + std::to_string(size) +
                          " bytes, shorter than its 56-byte header");
        return refuse(source.ChangedSincePinned() ? ERROR_SOURCE_CHANGED
                                                  : "cannot read: " + SystemErrorText());
    }
    ArchiveHeader& h = read->header_;
    h.signature = LoadU32(raw);
    h.version = LoadU32(raw + 4);
    h.folderCount = LoadU32(raw + 8);
    h.folderTableOffset = LoadU32(raw + 12);
    h.fileCount = LoadU32(raw + 16);
    h.fileTableOffset = LoadU32(raw + 20);
    std::string unknown = CheckFormat(h, raw);
    if (!unknown.empty()) return refuse(unknown);
    try {
        read->reader_ = std::make_unique<ArchiveReader>(*this, source, uint64_t(size));
        if (!read->reader_->Read(h)) return nullptr;
        if (index) read->reader_->BuildIndex();
    } catch (const std::bad_alloc&) {
        return refuse("out of memory while reading the tables");
    }
    read->path_ = path;
    return read;
}

void Archive::TakeOver(ReadTablesPtr read) {
    Reset();
    read->reader_->MoveInto(*this);
    // The records point at source_, which now becomes the file they were read from.
    source_ = std::move(read->file_);
    sourceFile = &source_;
    signature_ = read->header_.signature;
    sourcePath_ = std::move(read->path_);
}

}  // namespace varnex
