#include "archive/Verify.h"

#include <zlib.h>

#include "archive/Archive.h"
#include "archive/DataBuffer.h"
#include "archive/Entries.h"
#include "archive/File.h"

namespace varnex {
namespace {

constexpr size_t WINDOW_SIZE = 256 * 1024;

}  // namespace

EntryVerifier::EntryVerifier(Archive& archive) : archive_(archive) {
    buffer_ = archive_.NewBuffer();
}

EntryVerifier::~EntryVerifier() {
    if (buffer_) buffer_->Release();
}

EntryFault EntryVerifier::Fail(EntryFault fault, std::string detail) {
    detail_ = std::move(detail);
    return fault;
}

EntryFault EntryVerifier::Check(const FileEntry& file) {
    detail_.clear();
    if (file.storedSize == 0) {
        if (file.originalSize == 0) return EntryFault::NONE;
        return Fail(EntryFault::SIZE_MISMATCH,
                    "holds no data for " + std::to_string(file.originalSize) + " bytes");
    }
    long long fileSize = file.dataFile ? file.dataFile->Size() : -1;
    uint64_t end = uint64_t(file.dataOffset) + file.storedSize;
    if (fileSize < 0 || end > uint64_t(fileSize)) {
        return Fail(EntryFault::OUTSIDE_FILE,
                    "block at " + std::to_string(file.dataOffset) + " of " +
                        std::to_string(file.storedSize) + " bytes lies past the end of the file (" +
                        std::to_string(fileSize < 0 ? 0 : fileSize) + " bytes)");
    }
    if (!buffer_) return Fail(EntryFault::READ_FAILED, "cannot read the block: out of memory");
    if (!archive_.ReadEntry(&file, buffer_)) {
        return Fail(EntryFault::READ_FAILED, "cannot read the block: " + archive_.LastError());
    }
    EntryFault fault = file.IsCompressed() ? CheckInflate(file) : EntryFault::NONE;
    buffer_->Free();
    return fault;
}

// Inflates through a fixed window and only counts the output, so that checking needs no block of
// the original size and a stream that inflates to far more than it should stops early.
EntryFault EntryVerifier::CheckInflate(const FileEntry& file) {
    if (window_.empty()) window_.resize(WINDOW_SIZE);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return Fail(EntryFault::INFLATE_FAILED, "zlib: no memory");
    stream.next_in = buffer_->GetData();
    stream.avail_in = buffer_->GetSize();
    uint64_t produced = 0;
    int result = Z_OK;
    while (result == Z_OK && produced <= file.originalSize) {
        stream.next_out = window_.data();
        stream.avail_out = uInt(window_.size());
        result = inflate(&stream, Z_NO_FLUSH);
        produced += window_.size() - stream.avail_out;
    }
    std::string message = stream.msg ? stream.msg : "";
    inflateEnd(&stream);
    if (result != Z_STREAM_END && produced <= file.originalSize) {
        if (result == Z_BUF_ERROR) message = "the stream ends early";
        if (message.empty()) message = "damaged stream";
        return Fail(EntryFault::INFLATE_FAILED, "cannot inflate: " + message);
    }
    if (produced != file.originalSize) {
        std::string expected = std::to_string(file.originalSize);
        std::string amount =
            result == Z_STREAM_END ? std::to_string(produced) : "more than " + expected;
        return Fail(EntryFault::SIZE_MISMATCH,
                    "inflates to " + amount + " bytes, expected " + expected);
    }
    return EntryFault::NONE;
}

}  // namespace varnex
