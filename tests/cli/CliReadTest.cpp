// The reading verbs of varnex-cli (info, list, test), run as a separate process, and the tool's
// handling of usage errors and archives it cannot open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>

#include "archive/ArchivePath.h"
#include "archive/DataBuffer.h"
#include "tests/archive/TestUtil.h"
#include "tests/cli/CliRun.h"
#include "varnex/Version.h"

namespace varnex {
namespace {

using test::FileSpec;
using test::RawArchive;
using test::RunCli;

// Builds small archives, runs varnex-cli on them through RunCli and compares exit code, stdout and
// stderr with the expected text. Archives come from test::MakeArchive where names and contents are
// enough to describe them, and from RawArchive where offsets, sizes or table order must be laid
// out by hand. Exit code 0 is success, 1 a test run that found unsound entries, and 2 a usage
// error or an archive that will not open. The tests share no state: those that need files make
// their own TempDir.
TEST(CliInfo, ReportsHeaderCountsAndSizesOfBothSignatures) {
    test::TempDir dir;
    // 1000 + 11 = 1011 original bytes. Only a.txt is to be compressed, and maps is already in the
    // folder list below, so b.txt adds no third folder.
    std::vector<FileSpec> files = {{"a.txt", std::string(1000, 'a'), true},
                                   {"maps\\b.txt", "plain bytes"}};
    ASSERT_TRUE(test::MakeArchive(dir / "docp.pak", {"maps", "empty"}, files));
    ASSERT_TRUE(test::MakeArchive(dir / "nork.pak", {}, {{"x.bin", "12345"}}, SIGNATURE_NORK));

    test::CliResult docp = RunCli({"info", dir / "docp.pak"});
    EXPECT_EQ(docp.code, 0) << docp.err;
    EXPECT_EQ(docp.err, "");
    // The stored total is that of the compressed block plus the 11 plain bytes.
    ASSERT_EQ(docp.out.rfind("signature: DOCP\nversion: 2\nfolders: 2\nfiles: 2\n"
                             "original bytes: 1011\nstored bytes: ",
                             0),
              0u)
        << docp.out;
    // The last space stands before the stored total, and stoul stops at the newline after it. The
    // exact figure depends on the deflate code, so it only has to be below 1011.
    EXPECT_LT(std::stoul(docp.out.substr(docp.out.rfind(' ') + 1)), 1011u);

    // Nothing is compressed here, so both totals are the 5 bytes of x.bin.
    test::CliResult nork = RunCli({"info", dir / "nork.pak"});
    EXPECT_EQ(nork.code, 0);
    EXPECT_EQ(nork.out,
              "signature: NORK\nversion: 1\nfolders: 0\nfiles: 1\n"
              "original bytes: 5\nstored bytes: 5\n");
}

// Lists one archive plainly and with --human and compares the whole output. Names go in as
// Windows-1252 bytes and come out as UTF-8: 0xE9 becomes C3 A9.
TEST(CliList, PrintsOneTabSeparatedLinePerFileInTableOrderWithUtf8Names) {
    // 0x81 has no character in Windows-1252: it is the C1 control U+0081, shown escaped.
    test::TempDir dir;
    // The sizes sit around the unit change of --human: 1023 still prints as bytes, 1536 / 1024 is
    // 1.5 KB, and 10000 / 1024 = 9.77 rounds to 9.8 KB. The expected output has maps\zz before the
    // .TGA although it is added after it, so the order checked is not that of insertion.
    std::vector<FileSpec> files = {
        {"readme.txt", std::string(800, 'r')},
        {"\x81.dat", std::string(1023, 'u')},
        {"maps\\textures\\caf\xe9.TGA", std::string(1536, 'c')},
        {"maps\\zz", std::string(10000, 'z'), true},  // deflates to far below 1 %
    };
    ASSERT_TRUE(test::MakeArchive(dir / "a.pak", {"maps"}, files));
    Archive archive;
    ASSERT_TRUE(archive.Open((dir / "a.pak").c_str()));
    // Read back from the saved archive, so that the expected lines hold whatever size the deflate
    // code reaches.
    const std::string packed = std::to_string(FindFileByPath(archive, "maps\\zz")->StoredSize());
    struct Case {
        std::vector<std::string> options;
        std::string out;
    };
    const Case cases[] = {
        {{},
         "readme.txt\tText File\t800\t0 %\t800\n"
         "\\x81.dat\tDAT File\t1023\t0 %\t1023\n"
         "maps\\zz\tUnknown Format\t10000\t100 %\t" +
             packed +
             "\n"
             "maps\\textures\\caf\xC3\xA9.TGA\tTarga Image\t1536\t0 %\t1536\n"},
        {{"--human"},
         "readme.txt\tText File\t800 bytes\t0 %\t800 bytes\n"
         "\\x81.dat\tDAT File\t1023 bytes\t0 %\t1023 bytes\n"
         "maps\\zz\tUnknown Format\t9.8 KB\t100 %\t" +
             packed +
             " bytes\n"
             "maps\\textures\\caf\xC3\xA9.TGA\tTarga Image\t1.5 KB\t0 %\t1.5 KB\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"list"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(dir / "a.pak");
        test::CliResult r = RunCli(args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
}

// A listing longer than one piece of output comes whole, in order, in both forms.
TEST(CliList, AListingOfManyFilesComesWholeInBothForms) {
    test::TempDir dir;
    std::vector<FileSpec> files;
    // Each path has at least 29 characters, so the plain listing passes 870,000 bytes. The files
    // can be empty because only the length of the listing matters.
    for (int i = 0; i < 30000; ++i)
        files.push_back({"maps\\a_longer_file_name_" + std::to_string(i) + ".txt", ""});
    ASSERT_TRUE(test::MakeArchive(dir / "m.pak", {"maps"}, files));
    test::CliResult plain = RunCli({"list", dir / "m.pak"});
    EXPECT_EQ(plain.code, 0) << plain.err;
    EXPECT_EQ(std::count(plain.out.begin(), plain.out.end(), '\n'), 30000);
    test::CliResult json = RunCli({"list", "--json", dir / "m.pak"});
    EXPECT_EQ(json.code, 0) << json.err;
    // With false as third argument parse returns a discarded value instead of throwing, so JSON
    // that was cut short fails the assertion below.
    nlohmann::json parsed = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded());
    ASSERT_EQ(parsed["files"].size(), 30000u);
    EXPECT_EQ(parsed["files"][29999]["folder"], "maps");
}

// Compares the JSON as text, not parsed, so key order, spacing and the final newline are checked
// too.
TEST(CliList, JsonHasTheFixedShapeInTheTablesOrder) {
    // Tables laid out by hand, folders unsorted, so that the tables' order is visible.
    RawArchive raw;
    // Folder numbers count from 1 in table order, so zeta\sub is 1 although it would sort last.
    std::string folders = RawArchive::Folder("zeta\\sub") + RawArchive::Folder("caf\xe9");
    // The arguments are folder number (0 for the root), name, offset, stored size and original
    // size. Stored 10 against original 20 must print as compressed, 4 against 4 as not. The quote
    // and the backslash in the second name need escaping in JSON.
    std::string fileTable = RawArchive::FileRecord(2, "b.txt", 56, 10, 20) +
                            RawArchive::FileRecord(0, "\"q\\.bin", 66, 4, 4) +
                            RawArchive::FileRecord(1, "e", 70, 0, 0);
    // The data fills 56 to 69: ten bytes for b.txt, then four for the file at 66. The tables
    // follow at 70, which is also the offset of the empty file.
    raw.Put(56, std::string(14, 'd'));
    raw.Put(70, folders + fileTable);
    raw.Header(2, 70, 3, 70 + uint32_t(folders.size()));
    test::TempDir dir;
    test::WriteAll(dir / "j.pak", raw.bytes());

    test::CliResult r = RunCli({"list", "--json", dir / "j.pak"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, R"({"signature":"DOCP","version":2,)"
                     R"("folders":[{"index":1,"name":"zeta\\sub"},{"index":2,"name":"caf)"
                     "\xC3\xA9"
                     R"("}],"files":[)"
                     R"({"folder":"caf)"
                     "\xC3\xA9"
                     R"(","name":"b.txt","offset":56,"stored":10,"original":20,"compressed":true},)"
                     R"({"folder":"","name":"\"q\\.bin","offset":66,"stored":4,"original":4,)"
                     R"("compressed":false},)"
                     R"({"folder":"zeta\\sub","name":"e","offset":70,"stored":0,"original":0,)"
                     R"("compressed":false}]})"
                     "\n");
}

// Empty tables still print as [], with neither key left out.
TEST(CliList, JsonOfAnEmptyNorkArchive) {
    test::TempDir dir;
    ASSERT_TRUE(test::MakeArchive(dir / "n.pak", {}, {}, SIGNATURE_NORK));
    // Options may stand before or after the archive.
    for (const auto& args : {std::vector<std::string>{"list", "--json", dir / "n.pak"},
                             std::vector<std::string>{"list", dir / "n.pak", "--json"}}) {
        test::CliResult r = RunCli(args);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, R"({"signature":"NORK","version":1,"folders":[],"files":[]})"
                         "\n");
    }
}

// Gives `text` as the stream DataBuffer makes of it. An empty result means failure, so callers
// must check for it.
std::string Deflated(const std::string& text) {
    DataBuffer buffer;
    if (!buffer.Allocate(uint32_t(text.size()), true)) return "";
    std::memcpy(buffer.GetData(), text.data(), text.size());
    // Success alone is not enough: IsCompressed is asked as well, so that bytes left plain are not
    // returned as a stream.
    if (!buffer.Compress(9) || !buffer.IsCompressed()) return "";
    return std::string(reinterpret_cast<char*>(buffer.GetData()), buffer.GetSize());
}

// Puts sound and broken records over one small data area; most differ only in the offset and sizes
// they claim.
TEST(CliTest, NamesEachUnsoundEntryAndExitsOne) {
    std::string text;
    // The multiplier shares no factor with 1000, so the 200 numbers all differ (0, 919, 838, ...)
    // and the text does not shrink to a stream too short to cut.
    for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i * 7919 % 1000) + "\n";
    std::string stream = Deflated(text);
    ASSERT_FALSE(stream.empty());
    std::string damaged = stream;
    damaged.back() ^= 0x55;  // the trailing checksum
    uint32_t n = uint32_t(text.size()), z = uint32_t(stream.size());

    struct Case {
        const char* name;
        uint32_t offset, stored, original;
        std::string fault;  // empty: sound
    };
    // Data: the stream at 56, the damaged copy after it, then "plain" and the tables.
    uint32_t at = 56, bad = 56 + z, plain = 56 + 2 * z;
    // Three sound entries, then eight unsound ones; the summary line below depends on these
    // counts. Equal sizes mean plain data, so notzlib.txt with 5 against 9 is inflated and fails.
    // Cutting 9 bytes removes the 4-byte checksum and 5 bytes before it. In wrap.txt offset plus
    // size is 0x10 in 32 bits, which would seem to lie inside the file. An entry with nothing
    // stored is sound only if its original size is 0 too.
    const Case cases[] = {
        {"good.z", at, z, n, ""},
        {"plain.txt", plain, 5, 5, ""},
        {"empty", plain, 0, 0, ""},
        {"checksum.z", bad, z, n, "cannot inflate"},
        {"cut.z", at, z - 9, n, "the stream ends early"},
        {"longer.z", at, z, n + 1, "inflates to " + std::to_string(n) + " bytes"},
        {"shorter.z", at, z, n - 1, "inflates to " + std::to_string(n) + " bytes"},
        {"outside.txt", 1u << 30, 5, 5, "past the end of the file"},
        {"wrap.txt", 0xFFFFFFF0u, 0x20, 0x20, "past the end of the file"},
        {"nodata", plain, 0, 7, "holds no data"},
        {"notzlib.txt", plain, 5, 9, "cannot inflate"},
    };
    std::string fileTable;
    for (const Case& c : cases) {
        fileTable += RawArchive::FileRecord(0, c.name, c.offset, c.stored, c.original);
    }
    RawArchive raw;
    // This order must match the offsets above: z bytes of stream, z bytes of damaged copy, then
    // the five plain bytes.
    raw.Put(at, stream + damaged + "plain");
    uint32_t tables = plain + 5;
    raw.Put(tables, fileTable);
    // With no folders their table takes no room, so both tables have the same offset.
    raw.Header(0, tables, uint32_t(std::size(cases)), tables);
    test::TempDir dir;
    std::string pak = dir / "t.pak";
    test::WriteAll(pak, raw.bytes());

    test::CliResult r = RunCli({"test", pak});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "11 files checked, 8 unsound\n");
    for (const Case& c : cases) {
        std::string prefix = "varnex-cli: " + pak + ": " + c.name + ": ";
        size_t line = r.err.find(prefix);
        if (c.fault.empty()) {
            EXPECT_EQ(line, std::string::npos) << c.name << "\n" << r.err;
            continue;
        }
        ASSERT_NE(line, std::string::npos) << c.name << "\n" << r.err;
        // Cut down to the entry's own line, so that a fault reported for another entry cannot
        // satisfy the check.
        std::string message = r.err.substr(line, r.err.find('\n', line) - line);
        EXPECT_NE(message.find(c.fault), std::string::npos) << message;
    }
}

// The folder list is empty, so MakeArchive adds records for a and b\c itself. A sound archive must
// leave stderr empty as well.
TEST(CliTest, SoundArchiveExitsZero) {
    test::TempDir dir;
    std::vector<FileSpec> files = {{"a\\one.txt", std::string(5000, 'x'), true},
                                   {"two.bin", test::NoiseBytes(3000, 1), true},
                                   {"b\\c\\three", "abc"}};
    ASSERT_TRUE(test::MakeArchive(dir / "s.pak", {}, files));
    test::CliResult r = RunCli({"test", dir / "s.pak"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "3 files checked, all sound\n");
    EXPECT_EQ(r.err, "");
}

TEST(CliErrors, ArchivesThatCannotBeOpenedExitTwoWithFileAndReason) {
    test::TempDir dir;
    std::string missing = dir / "missing.pak", garbage = dir / "garbage.pak";
    test::WriteAll(garbage, std::string(100, 'g'));
    const std::vector<std::vector<std::string>> verbs = {
        {"info"}, {"list"}, {"list", "--json"}, {"test"}, {"mkdir"}, {"rm"}, {"rename"}};
    for (const std::string& archive : {missing, garbage}) {
        // Taken by copy, because the operands are appended to it for each archive.
        for (std::vector<std::string> args : verbs) {
            args.push_back(archive);
            // These verbs need operands after the archive. Without them the run would end as a
            // usage error, which also exits with 2.
            if (args[0] == "mkdir" || args[0] == "rm") args.push_back("x");
            if (args[0] == "rename") args.insert(args.end(), {"x", "y"});
            test::CliResult r = RunCli(args);
            EXPECT_EQ(r.code, 2) << args[0] << " " << archive;
            EXPECT_EQ(r.out, "");
            std::string prefix = "varnex-cli: " + archive + ": ";
            // rfind with position 0 matches only at the start, so this asks whether stderr begins
            // with the prefix.
            EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
            // The prefix and a newline alone make size + 1, so anything longer contains a reason.
            EXPECT_GT(r.err.size(), prefix.size() + 1) << "no reason given";
        }
    }
    EXPECT_FALSE(test::Exists(missing)) << "a failed verb must not create the archive";
    EXPECT_EQ(test::ReadAll(garbage), std::string(100, 'g'));
}

TEST(CliErrors, UsageErrorsExitTwoAndHelpExitsZero) {
    // In order: no command, an unknown one, no archive, an unknown option, a missing new name,
    // nothing to remove, and one archive too many.
    const std::vector<std::vector<std::string>> usage = {{},
                                                         {"frob", "x.pak"},
                                                         {"info"},
                                                         {"list", "--bogus", "x.pak"},
                                                         {"rename", "x.pak", "a"},
                                                         {"rm", "x.pak"},
                                                         {"info", "a.pak", "b.pak"}};
    for (const auto& args : usage) {
        test::CliResult r = RunCli(args);
        EXPECT_EQ(r.code, 2) << (args.empty() ? "" : args[0]);
        EXPECT_EQ(r.err.rfind("varnex-cli: ", 0), 0u) << r.err;
    }
    test::CliResult unknown = RunCli({"frobnicate", "x.pak"});
    // The message names every command, so a verb added to the tool must be added here too.
    EXPECT_EQ(
        unknown.err.rfind("varnex-cli: frobnicate: unknown command; the commands are info, "
                          "list, test, mkdir, rm, rename, mv, extract, cat, add, diff, sync\n",
                          0),
        0u)
        << unknown.err;
    // A path that begins with '-' is taken for an option unless it follows "--": say which.
    test::CliResult option = RunCli({"mkdir", "x.pak", "-maps"});
    EXPECT_EQ(option.code, 2);
    EXPECT_EQ(option.err.rfind("varnex-cli: -maps: unknown option; a path that begins with '-' "
                               "goes after '--'\n",
                               0),
              0u)
        << option.err;
    for (const char* verb : {"info", "list", "test", "mkdir", "rm", "rename"}) {
        test::CliResult r = RunCli({verb, "--help"});
        EXPECT_EQ(r.code, 0) << verb;
        EXPECT_NE(r.out.find(std::string("varnex-cli ") + verb), std::string::npos) << r.out;
    }
    test::CliResult version = RunCli({"--version"});
    EXPECT_EQ(version.code, 0);
    // The expected text comes from the same header constant, so a new version number needs no
    // change here.
    EXPECT_EQ(version.out, std::string(VERSION) + "\n");
}

}  // namespace
}  // namespace varnex
