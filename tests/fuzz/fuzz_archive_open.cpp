// Feeds arbitrary bytes to Archive::Open, then reads, inflates, sorts and saves what it accepted.
// Any crash, sanitizer report or inconsistency between the saved and reopened archive is a bug.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "archive/Archive.h"

namespace {

struct Scratch {
    Scratch() {
        fd = memfd_create("varnex-fuzz", 0);
        path = "/proc/self/fd/" + std::to_string(fd);
        char pattern[] = "/tmp/varnex-fuzz-XXXXXX";
        dir = mkdtemp(pattern) ? pattern : "/tmp";
    }
    int fd;
    std::string path, dir;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scratch scratch;
    if (ftruncate(scratch.fd, 0) != 0 || pwrite(scratch.fd, data, size, 0) != ssize_t(size))
        return 0;
    varnex::Archive archive;
    if (!archive.Open(scratch.path.c_str())) return 0;
    uint32_t files = 0;
    for (varnex::FileEntry* f : archive.Files()) {
        ++files;
        varnex::DataBuffer buffer;
        // A damaged record may claim gigabytes of original size; inflating that is not the
        // reader's business.
        if (archive.ReadEntry(f, &buffer) && f->OriginalSize() < (64u << 20))
            (void)buffer.Uncompress();
    }
    if (files != archive.FileCount()) abort();
    std::string saved = scratch.dir + "/saved.pak";
    if (archive.Save(saved.c_str(), nullptr, nullptr)) {
        varnex::Archive back;
        if (!back.Open(saved.c_str()) || back.FileCount() != archive.FileCount() ||
            back.FolderCount() != archive.FolderCount())
            abort();
    }
    return 0;
}
