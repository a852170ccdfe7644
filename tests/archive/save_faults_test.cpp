// Every I/O call of a save fails in turn: the target stays byte for byte as it was, no temporary
// file is left, and every entry of the archive still reads its bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "archive/ArchivePath.h"
#include "tests/archive/TestUtil.h"

namespace varnex {
namespace {

using Expected = std::map<std::string, std::string>;

// An archive whose data lie partly in its source file and partly in the scratch file.
Expected Prepare(Archive& a, const std::string& source) {
    Expected expected = {{"maps\\a.txt", std::string(2000, 'a')},
                         {"root.bin", test::NoiseBytes(700, 3)},
                         {"empty", ""},
                         {"maps\\deep\\new.cfg", std::string(900, 'n')},
                         {"z.wav", test::NoiseBytes(50, 4)}};
    {
        Archive first;
        test::AddFile(first, first.InsertFolder("maps"), "a.txt", expected["maps\\a.txt"], 6);
        test::AddFile(first, nullptr, "root.bin", expected["root.bin"]);
        test::AddFile(first, nullptr, "empty", "");
        EXPECT_TRUE(first.Save(source.c_str(), nullptr, nullptr));
    }
    EXPECT_TRUE(a.Open(source.c_str()));
    test::AddFile(a, a.InsertFolder("maps\\deep"), "new.cfg", expected["maps\\deep\\new.cfg"], 1);
    test::AddFile(a, nullptr, "z.wav", expected["z.wav"]);
    return expected;
}

void ExpectReadable(Archive& a, const Expected& expected, long k) {
    EXPECT_EQ(a.FileCount(), expected.size()) << "fault at call " << k;
    for (const auto& [path, bytes] : expected) {
        FileEntry* f = FindFileByPath(a, path);
        ASSERT_NE(f, nullptr) << path << ", fault at call " << k;
        EXPECT_EQ(test::Contents(a, f), bytes) << path << ", fault at call " << k;
    }
}

// `first` is a call that always fails; the sweep makes every later call fail in turn.
void Sweep(bool ontoSource, long first = 0) {
    for (long k = first + 1;; ++k) {
        test::TempDir dir;
        std::string source = dir / "source.pak";
        std::string target = ontoSource ? source : dir / "target.pak";
        if (!ontoSource) test::WriteAll(target, "the previous target");
        Archive a;
        Expected expected = Prepare(a, source);
        std::string before = test::ReadAll(target);
        std::vector<std::string> files = test::ListDir(dir.path());

        FaultInjector::FailAt(k, first);
        bool saved = a.Save(target.c_str(), nullptr, nullptr);
        bool hit = FaultInjector::Calls() >= k;
        FaultInjector::FailAt(0);

        ExpectReadable(a, expected, k);
        EXPECT_EQ(test::ListDir(dir.path()), files) << "fault at call " << k;
        if (!saved) {
            EXPECT_TRUE(hit) << "a save failed without a fault";
            EXPECT_EQ(test::ReadAll(target), before) << "fault at call " << k;
            EXPECT_FALSE(a.LastError().empty());
            continue;
        }
        Archive back;
        ASSERT_TRUE(back.Open(target.c_str())) << "fault at call " << k;
        ExpectReadable(back, expected, k);
        if (!hit) break;  // the save ran without meeting the fault: every call was tried
    }
}

// A full disk is the new archive's fault whichever write meets it: the message names the file
// the save replaces and the disk's reason, never the entries being copied.
TEST(SaveFaults, AFullDiskNamesTheNewArchiveNotItsEntries) {
    std::set<std::string> errors;
    for (long k = 1;; ++k) {
        test::TempDir dir;
        const std::string target = dir / "game.pak";
        Archive a;
        Prepare(a, dir / "source.pak");
        FaultInjector::FailAt(k, 0, ENOSPC);
        const bool saved = a.Save(target.c_str(), nullptr, nullptr);
        const bool hit = FaultInjector::Calls() >= k;
        FaultInjector::FailAt(0);
        if (!saved) {
            std::string error = a.LastError();
            if (size_t at = error.find(target); at != std::string::npos)
                error.replace(at, target.size(), "game.pak");
            errors.insert(error);
        }
        if (!hit) break;
    }
    EXPECT_TRUE(
        errors.count("cannot write the new archive beside 'game.pak': No space left on device"));
    for (const std::string& error : errors) {
        EXPECT_EQ(error.find("cannot copy the data of"), std::string::npos) << error;
    }
}

// A signal (SIGHUP, say) that interrupts any one call of a save does not fail it.
TEST(SaveFaults, ACallInterruptedBySignalIsTriedAgain) {
    for (bool ontoSource : {false, true}) {
        for (long k = 1;; ++k) {
            test::TempDir dir;
            std::string source = dir / "source.pak";
            std::string target = ontoSource ? source : dir / "target.pak";
            Archive a;
            Expected expected = Prepare(a, source);
            FaultInjector::FailAt(k, 0, EINTR);
            bool saved = a.Save(target.c_str(), nullptr, nullptr);
            bool hit = FaultInjector::Calls() >= k;
            FaultInjector::FailAt(0);
            ASSERT_TRUE(saved) << "interrupted at call " << k << ": " << a.LastError();
            Archive back;
            ASSERT_TRUE(back.Open(target.c_str())) << "interrupted at call " << k;
            ExpectReadable(back, expected, k);
            if (!hit) break;
        }
    }
}

TEST(SaveFaults, EveryFailedCallLeavesTheTargetAndTheArchiveIntact) {
    Sweep(false);
}

TEST(SaveFaults, SavingOntoTheSourceSurvivesEveryFailedCall) {
    Sweep(true);
}

// Once the target is examined, a save makes its new file beside it. When that fails, the save
// is refused: the archive is never rewritten in place, where an interruption would destroy it.
TEST(SaveFaults, NoNewFileBesideTheTargetRefusesTheSave) {
    for (bool ontoSource : {false, true}) {
        SCOPED_TRACE(ontoSource ? "onto its source" : "onto another archive");
        test::TempDir dir;
        std::string source = dir / "source.pak";
        std::string target = ontoSource ? source : dir / "target.pak";
        if (!ontoSource) test::WriteAll(target, "the previous target");
        Archive a;
        Expected expected = Prepare(a, source);
        std::string before = test::ReadAll(target);
        std::vector<std::string> files = test::ListDir(dir.path());

        // The calls that examine the target come first; the sweep stops at the creation.
        long k = 1;
        for (;; ++k) {
            FaultInjector::FailAt(k);
            const bool saved = a.Save(target.c_str(), nullptr, nullptr);
            FaultInjector::FailAt(0);
            ASSERT_FALSE(saved) << "no fault met the new file's creation";
            if (a.LastError().find("cannot create a new file in") != std::string::npos) break;
            ASSERT_LT(k, 10) << a.LastError();
        }
        EXPECT_NE(a.LastError().find("never rewritten in place"), std::string::npos)
            << a.LastError();
        EXPECT_EQ(test::ReadAll(target), before);
        EXPECT_EQ(test::ListDir(dir.path()), files);
        ExpectReadable(a, expected, k);
    }
}

// A save through a symbolic link, with each call failed in turn: the faults of examining the
// link and its destination, of reading the creation mask for a new file and of flushing the
// directory are met too. The link stays a link, and its destination what it was (or missing)
// unless the save succeeded.
TEST(SaveFaults, SavingThroughALinkSurvivesEveryFailedCall) {
    std::set<std::string> errors;
    for (bool dangling : {false, true}) {
        for (long k = 1;; ++k) {
            test::TempDir dir;
            const std::string real = dir / "real.pak", link = dir / "link.pak";
            if (!dangling) test::WriteAll(real, "the previous target");
            if (!test::MakeSymlink("real.pak", link)) GTEST_SKIP() << test::kNoSymlinks;
            Archive a;
            Expected expected = Prepare(a, dir / "source.pak");

            FaultInjector::FailAt(k);
            const bool saved = a.Save(link.c_str(), nullptr, nullptr);
            const bool hit = FaultInjector::Calls() >= k;
            FaultInjector::FailAt(0);

            EXPECT_TRUE(std::filesystem::is_symlink(link)) << "fault at call " << k;
            if (!saved) {
                EXPECT_EQ(std::filesystem::exists(real), !dangling) << "fault at call " << k;
                if (!dangling) {
                    EXPECT_EQ(test::ReadAll(real), "the previous target") << "fault at call " << k;
                }
                std::string error = a.LastError();
                for (const std::string& path : {link, real}) {
                    if (size_t at = error.find(path); at != std::string::npos)
                        error.replace(at, path.size(), path == link ? "LINK" : "REAL");
                }
                errors.insert(error);
                continue;
            }
            Archive back;
            ASSERT_TRUE(back.Open(real.c_str())) << "fault at call " << k;
            ExpectReadable(back, expected, k);
            if (!hit) break;
        }
    }
    for (const char* error : {"cannot examine LINK: Input/output error",
                              "cannot tell where the link LINK leads: Input/output error",
                              "cannot examine REAL: Input/output error",
                              "cannot read the file creation mask: Input/output error"}) {
        EXPECT_TRUE(errors.count(error)) << error;
    }
}

}  // namespace
}  // namespace varnex
