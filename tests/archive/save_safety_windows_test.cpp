// What stands on Windows for the POSIX cases of save_safety_test: a device for a pipe, and the
// rename over an archive that other handles hold open, which POSIX allows always and Windows only
// for handles that share deletion.
#ifdef _WIN32
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/archive/TestUtil.h"

namespace varnex {
namespace {

namespace fs = std::filesystem;

// Another program reading the archive (here a second Archive) keeps its handle on the old file
// through the save and reads the old bytes; opened again it finds the new archive. Where the old
// file had to step aside, it goes once the last handle on it is closed.
TEST(SaveSafetyWindows, ASaveReplacesAnArchiveThatAnotherReaderHoldsOpen) {
    test::TempDir dir;
    const std::string path = dir / "a.pak";
    test::MakeSaved(path);
    {
        Archive reader, writer;
        ASSERT_TRUE(reader.Open(path.c_str())) << reader.LastError();
        ASSERT_TRUE(writer.Open(path.c_str())) << writer.LastError();
        test::AddFile(writer, nullptr, "new.txt", "more");
        ASSERT_TRUE(writer.Save(path.c_str(), nullptr, nullptr)) << writer.LastError();
        // Wine shows no deletion of a file that is open, so the step aside reads there as a
        // change in place: the reader is refused, never given other bytes.
        EXPECT_EQ(test::Contents(reader, reader.FindFile("b.bin", nullptr)),
                  test::UnderWine() ? "<unreadable>" : test::NoiseBytes(5000, 1));
        EXPECT_EQ(reader.FindFile("new.txt", nullptr), nullptr);
        Archive again;
        ASSERT_TRUE(again.Open(path.c_str())) << again.LastError();
        EXPECT_EQ(again.FileCount(), 3u);
    }
    EXPECT_EQ(test::ListDir(dir.path()), std::vector<std::string>{"a.pak"});
}

TEST(SaveSafetyWindows, AnArchivePathThatIsNoRegularFileIsRefused) {
    test::TempDir dir;
    for (const std::string& path : {std::string("NUL"), dir.path()}) {
        SCOPED_TRACE(path);
        Archive a;
        EXPECT_FALSE(a.Open(path.c_str()));
        EXPECT_EQ(a.LastError(), "not a regular file");
    }
}

}  // namespace
}  // namespace varnex
#endif
