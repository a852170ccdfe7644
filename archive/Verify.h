#pragma once
// Checks whether a file's stored block is sound: inside its data file, readable whole and, when
// compressed, a zlib stream that inflates to exactly the original size. Used by `varnex-cli test`
// and meant for any other place that checks an archive's entries.
#include <cstdint>
#include <string>
#include <vector>

namespace varnex {

class Archive;
class DataBuffer;
struct FileEntry;

enum class EntryFault {
    NONE,
    OUTSIDE_FILE,    // the block reaches past the end of its data file
    READ_FAILED,     // the block could not be read whole
    INFLATE_FAILED,  // the zlib stream is damaged or ends early
    SIZE_MISMATCH,   // the data come to another size than the original size
};

class EntryVerifier {
  public:
    /// A verifier for the files of `archive`; it holds one buffer for all checks.
    explicit EntryVerifier(Archive& archive);
    /// Releases the buffer.
    ~EntryVerifier();
    EntryVerifier(const EntryVerifier&) = delete;
    EntryVerifier& operator=(const EntryVerifier&) = delete;

    /// Checks one file of the archive; Detail() then describes a fault.
    [[nodiscard]] EntryFault Check(const FileEntry& file);
    /// Why the last checked file is unsound, empty when it is sound.
    [[nodiscard]] const std::string& Detail() const { return detail_; }

  private:
    EntryFault Fail(EntryFault fault, std::string detail);
    EntryFault CheckInflate(const FileEntry& file);

    Archive& archive_;
    DataBuffer* buffer_ = nullptr;
    std::vector<uint8_t> window_;
    std::string detail_;
};

}  // namespace varnex
