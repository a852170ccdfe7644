// Moving a file's stored bytes between the archive's files and DataBuffers. The bytes move
// unchanged; compressing and inflating is the callers' business.
#include <new>

#include "archive/Archive.h"

namespace varnex {

DataBuffer* Archive::NewBuffer() {
    auto* buffer = new (std::nothrow) DataBuffer;
    if (!buffer) {
        Fail("out of memory");
        return nullptr;
    }
    buffer->AddRef();
    return buffer;
}

bool Archive::ReadEntry(const FileEntry* file, DataBuffer* buffer) {
    buffer->Free();
    if (!file || file->storedSize == 0) return Fail("the file holds no data");
    if (!file->dataFile) return Fail("the file's data is not in any open file");
    long long fileSize = file->dataFile->SizeForRead(uint64_t(file->dataOffset) + file->storedSize);
    if (fileSize < 0 && file->dataFile->ChangedSincePinned()) return Fail(ERROR_SOURCE_CHANGED);
    if (fileSize < 0 || uint64_t(file->dataOffset) + file->storedSize > uint64_t(fileSize))
        return Fail("damaged archive: the data of " + std::string(file->name) +
                    " lie outside the file");
    if (!buffer->Allocate(file->storedSize, false)) return Fail("out of memory");
    // A block cut short by the end of the file is an error, never data padded with zeros.
    if (!file->dataFile->ReadExactAt(file->dataOffset, buffer->GetData(), file->storedSize)) {
        buffer->Free();
        if (file->dataFile->ChangedSincePinned()) return Fail(ERROR_SOURCE_CHANGED);
        return Fail("cannot read " + std::to_string(file->storedSize) + " bytes at offset " +
                    std::to_string(file->dataOffset) + ": " + SystemErrorText());
    }
    buffer->SetOriginalSize(file->originalSize);
    return true;
}

DataBuffer* Archive::LoadEntry(const FileEntry* file) {
    DataBuffer* buffer = NewBuffer();
    if (buffer && !ReadEntry(file, buffer)) {
        buffer->Release();
        return nullptr;
    }
    return buffer;
}

bool Archive::StoreEntry(FileEntry* file, const DataBuffer* buffer) {
    if (!scratchFile) return Fail("no scratch file: " + lastError_);
    uint32_t size = buffer->IsEmpty() ? 0 : buffer->GetSize();
    if (scratchEnd_ + size > UINT32_MAX)
        return Fail("the data stored since the last save exceed 4 GiB; save first");
    if (size && !scratch_.WriteAt(scratchEnd_, buffer->GetData(), size))
        return Fail("cannot write to the scratch file: " + SystemErrorText());
    // The old bytes stay where they are, for an undo: the scratch file only grows.
    EditStep step(*this, "Update", file->name);
    DataRef before = file->Data();
    SetData(file, {scratchFile, uint32_t(scratchEnd_), size,
                   buffer->IsEmpty() ? 0 : buffer->GetOriginalSize()});
    scratchEnd_ += size;
    history_.DataChanged(file, before);
    return true;
}

}  // namespace varnex
