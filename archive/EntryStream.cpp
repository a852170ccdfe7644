/*
 * Brings an entry's uncompressed contents to a receiver and tells faults in the data from faults
 * in writing. EntryStream::Pump checks the block's bounds and sizes, then CopyPlain or Inflate
 * moves it to the sink one window at a time. WriteStored and WriteHeld serve blocks already in
 * memory, with Output hiding whether a File or a descriptor receives them. WriteEntryToDiskFile
 * joins both ways: WriteEntryTo picks one by size, and a fault removes the disk file.
 */
#include "archive/EntryStream.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <vector>

#include "archive/Archive.h"
#include "archive/DataBuffer.h"
#include "archive/Entries.h"
#include "archive/StreamInflater.h"
#include "platform/File.h"
#include "platform/PerThread.h"

namespace varnex {
namespace {

std::string SizeText(uint64_t n) {
    return std::to_string(n);
}

std::string TooLong(uint32_t originalSize) {
    return "inflates to more than " + SizeText(originalSize) + " bytes, expected " +
           SizeText(originalSize);
}

std::string WrongSize(uint64_t produced, uint32_t originalSize) {
    return "inflates to " + SizeText(produced) + " bytes, expected " + SizeText(originalSize);
}

// Why a window of the block could not be read.
std::string ReadFailure(const DataRef& file) {
    // Taken first, since the check for a changed source could replace the failed read's system
    // error.
    std::string system = SystemErrorText();
    if (file.file->ChangedSincePinned()) return ERROR_SOURCE_CHANGED;
    return "cannot read the block: " + system;
}

}  // namespace

// Exactly 1 MiB is still held whole. The original size counts too, as 10 KiB stored may inflate to
// 5 MiB.
bool IsStreamedEntry(const DataRef& file) {
    return file.storedSize > ENTRY_STREAM_THRESHOLD || file.originalSize > ENTRY_STREAM_THRESHOLD;
}

EntryStream::EntryStream(size_t window) : window_(window) {}

EntryStream::~EntryStream() = default;

EntryFault EntryStream::Fail(EntryFault fault, std::string detail) {
    detail_ = std::move(detail);
    return fault;
}

bool EntryStream::Reserve(size_t inSize, size_t outSize) {
    try {
        in_.resize(inSize);
        out_.resize(outSize);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Counts the windows' sizes for the largest entry so far, not the capacity the vectors keep.
    peak_ = std::max(peak_, in_.size() + out_.size());
    return true;
}

// Reads the next window of the stored block; `done` counts the bytes read so far.
bool EntryStream::ReadNext(const DataRef& file, uint32_t* done, size_t* got) {
    *got = std::min<size_t>(in_.size(), file.storedSize - *done);
    // The last window is shorter: 600 KiB in 256 KiB windows is read as 256, 256 and 88 KiB.
    // `done` moves only after a full read.
    if (!file.file->ReadExactAt(uint64_t(file.offset) + *done, in_.data(), *got)) {
        return false;
    }
    *done += uint32_t(*got);
    return true;
}

EntryFault EntryStream::Pump(const DataRef& file, const Sink& sink) {
    detail_.clear();
    // Settled before file.file is used, because an entry without data may have no file.
    if (file.storedSize == 0) {
        if (file.originalSize == 0) return EntryFault::NONE;
        return Fail(EntryFault::SIZE_MISMATCH,
                    "holds no data for " + SizeText(file.originalSize) + " bytes");
    }
    long long fileSize =
        file.file ? file.file->SizeForRead(uint64_t(file.offset) + file.storedSize) : -1;
    // Asked before the bounds check, so that a changed source is not reported as a block past the
    // end.
    if (fileSize < 0 && file.file && file.file->ChangedSincePinned()) {
        return Fail(EntryFault::READ_FAILED, ERROR_SOURCE_CHANGED);
    }
    // The sum needs 64 bits: offset 4294967000 plus 1000 bytes would wrap to 704 in 32 bits and
    // pass.
    if (fileSize < 0 || uint64_t(file.offset) + file.storedSize > uint64_t(fileSize)) {
        return Fail(EntryFault::OUTSIDE_FILE,
                    "block at " + SizeText(file.offset) + " of " + SizeText(file.storedSize) +
                        " bytes lies past the end of the file (" +
                        SizeText(fileSize < 0 ? 0 : uint64_t(fileSize)) + " bytes)");
    }
    if (file.IsCompressed()) {
        // A non-empty text refuses the pair of sizes before a window is reserved or a byte read.
        std::string forged = CheckInflatedSize(file.storedSize, file.originalSize);
        if (!forged.empty()) return Fail(EntryFault::SIZE_MISMATCH, forged);
    }
    // A short block needs no full window, and plain data go to the sink straight from `in_`, so
    // they get no output window.
    size_t inSize = std::min<size_t>(window_, file.storedSize);
    if (!Reserve(inSize, file.IsCompressed() ? window_ : 0)) {
        return Fail(EntryFault::READ_FAILED, "cannot read the block: out of memory");
    }
    return file.IsCompressed() ? Inflate(file, sink) : CopyPlain(file, sink);
}

// Both sizes are equal here, so reading the whole stored block also yields the original size
// without another check.
EntryFault EntryStream::CopyPlain(const DataRef& file, const Sink& sink) {
    uint32_t done = 0;
    while (done < file.storedSize) {
        size_t got = 0;
        if (!ReadNext(file, &done, &got)) {
            return Fail(EntryFault::READ_FAILED, ReadFailure(file));
        }
        if (!sink(in_.data(), got)) return Fail(EntryFault::WRITE_FAILED, "cannot be written");
    }
    return EntryFault::NONE;
}

// The output is checked against the original size as it grows, so a stream that inflates to far
// more than it should stops early and no more than the original size reaches the sink.
EntryFault EntryStream::Inflate(const DataRef& file, const Sink& sink) {
    // Kept for later entries, so Start has to run before each block.
    if (!inflater_) inflater_ = std::make_unique<StreamInflater>();
    if (!inflater_->IsReady()) return Fail(EntryFault::INFLATE_FAILED, "cannot inflate: no memory");
    inflater_->Start();
    uint32_t done = 0;
    uint64_t produced = 0;
    for (;;) {
        // `in_` is the only input window; refilling it before the inflater asks could overwrite
        // bytes it has yet to use.
        if (inflater_->NeedsInput() && done < file.storedSize) {
            size_t got = 0;
            if (!ReadNext(file, &done, &got)) {
                return Fail(EntryFault::READ_FAILED, ReadFailure(file));
            }
            inflater_->Give(in_.data(), got);
        }
        size_t got = 0;
        InflateStep step = inflater_->Run(out_.data(), out_.size(), &got, done == file.storedSize);
        produced += got;
        // Checked before the sink sees this piece. With an original size of 300000, a first piece
        // of 262144 passes; a second of the same size makes 524288 and is held back. Only at END
        // is the total known, so otherwise the text can say no more than "more than".
        if (produced > file.originalSize) {
            return Fail(EntryFault::SIZE_MISMATCH, step == InflateStep::END
                                                       ? WrongSize(produced, file.originalSize)
                                                       : TooLong(file.originalSize));
        }
        if (got && !sink(out_.data(), got))
            return Fail(EntryFault::WRITE_FAILED, "cannot be written");
        // Tested after the sink call, so the last piece, or one produced just before damage was
        // found, is still delivered.
        if (step == InflateStep::END) break;
        if (step == InflateStep::DAMAGED) {
            return Fail(EntryFault::INFLATE_FAILED, "cannot inflate: " + inflater_->Error());
        }
    }
    // Only a shortfall can remain, as the loop has already stopped any excess.
    if (produced != file.originalSize) {
        return Fail(EntryFault::SIZE_MISMATCH, WrongSize(produced, file.originalSize));
    }
    return EntryFault::NONE;
}

bool WriteFully(File& out, const void* data, size_t size) {
    return out.Write(data, size);
}

bool WriteFully(int fd, const void* data, size_t size) {
    return WriteToDescriptor(fd, data, size);
}

namespace {

// What the entry's contents go to: a File, or a descriptor given by a caller that holds one.
struct Output {
    // Decides the receiver: when null, Write uses `fd`.
    File* file;
    int fd;
    [[nodiscard]] bool Write(const void* data, size_t size) const {
        return file ? file->Write(data, size) : WriteToDescriptor(fd, data, size);
    }
};

// Plain bytes are written directly from `stored`. Compressed ones are inflated whole and their
// size checked before the first write, so a bad block leaves `out` untouched, whereas a streamed
// one may already have delivered pieces.
EntryFault WriteStored(const uint8_t* stored, uint32_t storedSize, uint32_t originalSize,
                       const Output& out, std::string* detail) {
    const uint8_t* data = stored;
    size_t size = storedSize;
    if (storedSize != originalSize) {
        // Inflated into a block the thread keeps from entry to entry (a held entry is at most
        // ENTRY_STREAM_THRESHOLD), sparing a fresh allocation and its page faults each time.
        auto& inflated = platform::PerThread<std::vector<uint8_t>, struct InflatedTag>();
        try {
            // Grows but never shrinks here, so after a larger entry it exceeds this one; `size`,
            // not the vector's size, says how much to write.
            if (inflated.size() < originalSize) inflated.resize(originalSize);
        } catch (const std::bad_alloc&) {
            *detail = "cannot inflate: out of memory";
            return EntryFault::INFLATE_FAILED;
        }
        if (std::string why =
                InflateStored(stored, storedSize, originalSize, inflated.data(), &size);
            !why.empty()) {
            *detail = "cannot inflate: " + why;
            return EntryFault::INFLATE_FAILED;
        }
        if (size != originalSize) {
            *detail = WrongSize(size, originalSize);
            return EntryFault::SIZE_MISMATCH;
        }
        data = inflated.data();
    }
    if (size != 0 && !out.Write(data, size)) {
        *detail = SystemErrorText();
        return EntryFault::WRITE_FAILED;
    }
    return EntryFault::NONE;
}

EntryFault WriteHeld(DataBuffer& buffer, uint32_t originalSize, const Output& out,
                     std::string* detail) {
    EntryFault fault = EntryFault::NONE;
    // Comparing the buffer's size with the record's first means that a disagreement costs no
    // inflating and writes nothing.
    if (buffer.IsCompressed() && buffer.GetOriginalSize() != originalSize) {
        fault = EntryFault::SIZE_MISMATCH;
        *detail = WrongSize(buffer.GetOriginalSize(), originalSize);
    } else if (!buffer.IsEmpty()) {
        fault =
            WriteStored(buffer.GetData(), buffer.GetSize(), buffer.GetOriginalSize(), out, detail);
    }
    // Reached after faults too, so a caller cannot try again with the same held bytes.
    buffer.Free();
    return fault;
}

}  // namespace

EntryFault WriteStoredEntry(const uint8_t* stored, uint32_t storedSize, uint32_t originalSize,
                            File& out, std::string* detail) {
    return WriteStored(stored, storedSize, originalSize, Output{&out, -1}, detail);
}

EntryFault WriteStoredEntry(const uint8_t* stored, uint32_t storedSize, uint32_t originalSize,
                            int fd, std::string* detail) {
    return WriteStored(stored, storedSize, originalSize, Output{nullptr, fd}, detail);
}

EntryFault WriteHeldEntry(DataBuffer& buffer, uint32_t originalSize, File& out,
                          std::string* detail) {
    return WriteHeld(buffer, originalSize, Output{&out, -1}, detail);
}

EntryFault WriteHeldEntry(DataBuffer& buffer, uint32_t originalSize, int fd, std::string* detail) {
    return WriteHeld(buffer, originalSize, Output{nullptr, fd}, detail);
}

namespace {

EntryFault WriteEntryTo(Archive& archive, const FileEntry& file, File& out, std::string* detail) {
    // An entry with no stored bytes needs no buffer: Pump accepts it when its original size is 0
    // and reports a mismatch otherwise.
    if (IsStreamedEntry(file) || file.StoredSize() == 0) {
        EntryStream stream;
        std::string writeError;
        EntryFault fault = stream.Pump(file.Data(), [&](const uint8_t* data, size_t size) {
            if (out.Write(data, size)) return true;
            // Taken right at the failed write, because Pump's own detail says only "cannot be
            // written" and later calls could change the system error.
            writeError = SystemErrorText();
            return false;
        });
        *detail = fault == EntryFault::WRITE_FAILED ? writeError : stream.Detail();
        return fault;
    }
    DataBuffer* buffer = archive.NewBuffer();
    if (!buffer) {
        *detail = "out of memory";
        return EntryFault::READ_FAILED;
    }
    EntryFault fault = EntryFault::READ_FAILED;
    if (archive.ReadEntry(&file, buffer)) {
        fault = WriteHeldEntry(*buffer, file.OriginalSize(), out, detail);
    } else {
        *detail = "cannot be read: " + archive.LastError();
    }
    // Both outcomes of ReadEntry meet here, so the buffer is given back exactly once.
    buffer->Release();
    return fault;
}

}  // namespace

bool WriteEntryToDiskFile(Archive& archive, const FileEntry& file, const std::string& path,
                          unsigned mode, std::string* error) {
    // Removing first and then creating exclusively means a link put there is never written
    // through, even one that appears between the two calls.
    File out;
    if (!DeletePath(path) || !out.CreateNew(path, mode)) {
        *error = path + ": " + SystemErrorText();
        return false;
    }
    std::string detail;
    EntryFault fault = WriteEntryTo(archive, file, out, &detail);
    // Closed even after a fault, ahead of the deletion below. A write error may first show at
    // closing, so it fails an otherwise good entry, but it does not replace an earlier reason.
    if (!out.Close() && fault == EntryFault::NONE) {
        fault = EntryFault::WRITE_FAILED;
        detail = SystemErrorText();
    }
    // On success `error` keeps whatever the caller had in it.
    if (fault == EntryFault::NONE) return true;
    (void)DeletePath(path);
    *error = detail;
    return false;
}

}  // namespace varnex
