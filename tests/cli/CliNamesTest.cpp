// Names on the terminal: whatever bytes a name holds, varnex-cli's plain output shows its control
// characters as visible escapes, so no name can clear the screen, retitle the terminal or break a
// line of `list`; the JSON listing still carries every name exactly.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "archive/Codepage.h"
#include "tests/archive/TestUtil.h"
#include "tests/cli/CliRun.h"

namespace varnex {
namespace {

using test::RawArchive;
using test::RunCli;

// Where `text` holds a byte a terminal would act on: a C0 control other than those in
// `allowed`, DEL, a C1 control in UTF-8 (U+0080 to U+009F), or a byte that is not UTF-8 (an
// 8-bit terminal reads 0x80 to 0x9F as C1). Empty when there is none.
std::string RawControl(const std::string& text, const std::string& allowed) {
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        auto next = [&](size_t k) {
            return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u;
        };
        size_t length = c < 0x80   ? 1
                        : c < 0xC2 ? 0
                        : c < 0xE0 ? 2
                        : c < 0xF0 ? 3
                        : c < 0xF5 ? 4
                                   : 0;
        bool bad = (c < 0x20 && allowed.find(char(c)) == std::string::npos) || c == 0x7F ||
                   length == 0 || (c == 0xC2 && next(1) < 0xA0);
        for (size_t k = 1; k < length; ++k) bad = bad || (next(k) & 0xC0) != 0x80;
        if (bad) return "byte " + std::to_string(c) + " at " + std::to_string(i) + " in: " + text;
        i += length ? length - 1 : 0;
    }
    return "";
}

struct HostileName {
    uint32_t folder;    // folder record index, 0 for the root
    std::string bytes;  // the name as the archive holds it (Windows-1252)
    std::string shown;  // its path as plain output shows it
};

// Names that drive a terminal: screen clearing, a title change ended by BEL, colour in a folder,
// a line break, a TAB, DEL, and 0x9D, which Windows-1252 leaves as the C1 control OSC.
const HostileName kNames[] = {
    {0, "\x1b]0;pwned\x07.txt", "\\x1b]0;pwned\\x07.txt"},
    {0, "\x1b[2J\x1b[H.txt", "\\x1b[2J\\x1b[H.txt"},
    {0, "new\nline.txt", "new\\nline.txt"},
    {0, "tab\there.txt", "tab\\there.txt"},
    {0, "cr\rbell\a.txt", "cr\\rbell\\x07.txt"},
    {0, "del\x7f.txt", "del\\x7f.txt"},
    {0,
     "osc\x9d"
     "8;;\x9c.txt",
     "osc\\x9d8;;\xC5\x93.txt"},
    {1, "in.txt", "dir\\x1b[31m\\in.txt"},
};

// An archive holding the names above, every entry without data although it claims 7 bytes, so
// that `test` names each one.
std::string MakeHostileArchive(const test::TempDir& dir) {
    std::string folders = RawArchive::Folder("dir\x1b[31m");
    std::string files;
    for (const HostileName& name : kNames) {
        files += RawArchive::FileRecord(name.folder, name.bytes, 56, 0, 7);
    }
    RawArchive raw;
    raw.Put(56, folders + files);
    raw.Header(1, 56, uint32_t(std::size(kNames)), 56 + uint32_t(folders.size()));
    std::string pak = dir / "hostile.pak";
    test::WriteAll(pak, raw.bytes());
    return pak;
}

TEST(CliNames, ListShowsControlsEscapedOneLinePerFile) {
    test::TempDir dir;
    std::string pak = MakeHostileArchive(dir);
    test::CliResult r = RunCli({"list", pak});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(RawControl(r.out, "\t\n"), "");
    std::string expected;
    for (const HostileName& name : kNames) {
        expected += name.shown + "\tText File\t7\t100 %\t0\n";
    }
    EXPECT_EQ(r.out, expected);
}

TEST(CliNames, JsonCarriesTheExactNamesAndNoRawControls) {
    test::TempDir dir;
    std::string pak = MakeHostileArchive(dir);
    test::CliResult r = RunCli({"list", "--json", pak});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(RawControl(r.out, "\n"), "");
    nlohmann::json json = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << r.out;
    EXPECT_EQ(json["folders"][0]["name"], Cp1252ToUtf8("dir\x1b[31m"));
    ASSERT_EQ(json["files"].size(), std::size(kNames));
    for (size_t i = 0; i < std::size(kNames); ++i) {
        EXPECT_EQ(json["files"][i]["name"], Cp1252ToUtf8(kNames[i].bytes)) << kNames[i].shown;
    }
}

TEST(CliNames, TestReportNamesEachEntryEscaped) {
    test::TempDir dir;
    std::string pak = MakeHostileArchive(dir);
    test::CliResult r = RunCli({"test", pak});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(RawControl(r.out, "\n"), "");
    EXPECT_EQ(RawControl(r.err, "\n"), "");
    for (const HostileName& name : kNames) {
        EXPECT_NE(r.err.find("varnex-cli: " + pak + ": " + name.shown + ": "), std::string::npos)
            << name.shown << "\n"
            << r.err;
    }
}

TEST(CliNames, ErrorMessagesShowTypedNamesAndPathsEscaped) {
    test::TempDir dir;
    std::string pak = dir / "a.pak";
    ASSERT_TRUE(test::MakeArchive(pak, {}, {{"a.txt", "a"}}));
    std::string hostilePak = dir / "\x1b]0;t\a.pak";
    struct Case {
        std::vector<std::string> args;
        std::string shown;  // expected on stderr
    };
    const Case cases[] = {
        {{"rm", pak, "\x1b[2J"}, ": \\x1b[2J: no such file or folder"},
        {{"rm", pak, "\xC2\x81x"}, ": \\x81x: no such file or folder"},
        {{"rm", pak,
          "\xC2\x9B"
          "31m"},
         ": \\x9b31m: the name has no Windows-1252 form"},
#ifndef _WIN32
        // Not UTF-8: a raw 0x9B is CSI to an 8-bit terminal. POSIX only: a Windows command line
        // is UTF-16, so no program can be handed bytes that are not UTF-8 there.
        {{"rm", pak,
          "\x9B"
          "31m"},
         ": \\x9b31m: the name has no Windows-1252 form"},
#endif
        {{"mkdir", pak, "a\t:b"}, ": a\\t:b: Windows cannot hold this name"},
        {{"list", hostilePak}, "varnex-cli: " + dir.path() + "/\\x1b]0;t\\x07.pak: "},
        {{"\x1b[2J"}, "varnex-cli: \\x1b[2J: unknown command"},
        {{"list", pak, "--\x1b[2J"}, "--\\x1b[2J"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        test::CliResult r = RunCli(c.args);
        EXPECT_NE(r.code, 0);
        EXPECT_EQ(RawControl(r.err, "\n"), "");
        EXPECT_NE(r.err.find(c.shown), std::string::npos) << r.err;
    }
}

// POSIX only: the bar is drawn only on a terminal, and Windows has no pseudo-terminal a test can
// read what the console shows from (Wine none at all); the bar's escaping is shared code.
#ifndef _WIN32
TEST(CliNames, ProgressBarShowsTheEntryEscaped) {
    test::TempDir dir;
    // C0 controls are refused in a new name (Windows cannot hold them); the C1 control OSC
    // (U+009D) and DEL are names Windows holds, so the bar shows this one.
    std::string name =
        "\xC2\x9D"
        "0;pwned\x7F.txt";
    test::WriteAll(dir / name, "data");
    test::CliResult r = test::RunCliOnTerminal({"add", dir / "n.pak", dir / name});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("\\x9d0;pwned\\x7f.txt"), std::string::npos) << r.err;
    // The bar's own ESC [ K, which clears its line, is the only sequence allowed through.
    std::string rest = r.err;
    for (size_t at; (at = rest.find("\x1b[K")) != std::string::npos;) rest.erase(at, 3);
    EXPECT_EQ(RawControl(rest, "\r\n"), "");
}
#endif

}  // namespace
}  // namespace varnex
