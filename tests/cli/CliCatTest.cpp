// varnex-cli cat run as a user runs it: the entries' bytes on standard output in the order
// given, and exit 1 naming each path that is missing, a folder or damaged.
#include <gtest/gtest.h>

#include "tests/archive/TestUtil.h"
#include "tests/cli/CliRun.h"

namespace varnex {
namespace {

using test::RunCli;
using Names = std::vector<std::string>;

struct CatCase {
    const char* what;
    Names paths;
    int code;
    std::string out;
    std::string err;  // a piece of stderr; empty: stderr stays empty
};

TEST(CliCat, WritesTheEntriesInOrderAndNamesWhatItCannot) {
    test::TempDir dir;
    const std::string pak = dir / "c.pak";
    // "bad" is compressed and comes first in the saved data, where its stream is then damaged.
    const std::string text(5000, 't'), noise = test::NoiseBytes(3000, 9);
    ASSERT_TRUE(test::MakeArchive(pak, {"maps"},
                                  {{"bad", std::string(4000, 'b'), true},
                                   {"maps\\text.txt", text, true},
                                   {"maps\\noise.bin", noise},
                                   {"maps\\empty", ""}}));
    std::string bytes = test::ReadAll(pak);
    bytes[HEADER_SIZE + 4] ^= 0x5a;
    test::WriteAll(pak, bytes);

    const std::vector<CatCase> cases = {
        {"a compressed file", {"maps/text.txt"}, 0, text, ""},
        {"files in the order given, '\\' or '/'",
         {"MAPS\\NOISE.BIN", "maps/empty", "maps/text.txt"},
         0,
         noise + text,
         ""},
        {"a missing file and a folder among them",
         {"maps/none", "maps/text.txt", "maps"},
         1,
         text,
         "maps\\none: no such file in the archive"},
        {"a folder", {"maps"}, 1, "", "maps: a folder, not a file"},
        {"a damaged file", {"bad", "maps/empty"}, 1, "", "bad: "},
    };
    for (const CatCase& c : cases) {
        SCOPED_TRACE(c.what);
        Names args = {"cat", pak};
        args.insert(args.end(), c.paths.begin(), c.paths.end());
        test::CliResult r = test::RunCliForBytes(args);
        EXPECT_EQ(r.code, c.code) << r.err;
        // What a failing run writes holds the files it could write, in order.
        if (c.code == 0) {
            EXPECT_TRUE(r.out == c.out) << r.out.size() << " bytes";
        } else if (!c.out.empty()) {
            EXPECT_NE(r.out.find(c.out), std::string::npos);
        }
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        }
    }
    test::CliResult unreadable = RunCli({"cat", dir / "none.pak", "a"});
    EXPECT_EQ(unreadable.code, 2);
    EXPECT_NE(unreadable.err.find(dir / "none.pak"), std::string::npos) << unreadable.err;
}

}  // namespace
}  // namespace varnex
