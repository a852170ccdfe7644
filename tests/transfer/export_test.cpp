// The export engine: scopes, folder names, the type filter, overwriting, refused names and
// entries that cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "TransferTestUtil.h"
#include "archive/ArchivePath.h"
#include "archive/EntryStream.h"
#include "tests/archive/TestUtil.h"
#include "tests/platform/TestLinks.h"
#include "transfer/DiskNames.h"
#include "transfer/ExportEngine.h"

namespace varnex::test {
namespace {

// An archive of five folders (one without files) and five files, one of them compressed.
class ExportTest : public ::testing::Test {
  protected:
    // The names are chosen to catch wrong matches: mapsold begins with "maps" but is no part of
    // that tree, and sounds\ambient is inserted without a record for sounds. Files added later
    // stand earlier in the archive's list, so readme comes last; the expected order of failures
    // depends on this.
    void SetUp() override {
        maps = archive.InsertFolder("maps");
        level1 = archive.InsertFolder("maps\\level1");
        mapsold = archive.InsertFolder("mapsold");
        ambient = archive.InsertFolder("sounds\\ambient");
        archive.InsertFolder("empty");
        readme = AddFile(archive, nullptr, "readme", "root file");
        a = AddFile(archive, maps, "a.txt", "in maps");
        b = AddFile(archive, level1, "b.txt", "in level1");
        AddFile(archive, mapsold, "c.txt", "in mapsold");
        AddFile(archive, ambient, "wind.wav", std::string(5000, 'w'), 9);
        // Just the path is set here. Run makes the directory, and a test that puts something below
        // it first has to call MakeDirs itself.
        target = dir / "out";
    }

    // diskRules is not among the values given, so it keeps its default; tests about disk rules set
    // it on the returned options.
    ExportOptions Options(bool folderNames = true, bool overwrite = false) const {
        return ExportOptions{target, folderNames, overwrite, ""};
    }

    TempDir dir;
    Archive archive;
    // These point to entries the archive holds, so they are of use only while the archive lives
    // and keeps them.
    FolderEntry *maps, *level1, *mapsold, *ambient;
    FileEntry *readme, *a, *b;
    std::string target;
    RecordingObserver observer;
};

struct ScopeCase {
    const char* label;
    ExportScope scope;
    const char* folder;  // record name, "*sounds" for a path without record, nullptr for root
    // Also decides the progress expected: with rows, one step for each of them; without, one for
    // each file of the archive.
    std::vector<const char*> rows;  // archive paths of the rows handed over
    std::vector<std::string> expected;
};

TEST_F(ExportTest, EachScopeWritesItsFilesUnderTheirFolderNames) {
    // The cases pick from this list by index, so its order must stay that of TreeContents. The
    // tree of maps is all[0] and all[1]; mapsold/c.txt at all[2] must not slip in.
    const std::vector<std::string> all = {"maps/a.txt=in maps", "maps/level1/b.txt=in level1",
                                          "mapsold/c.txt=in mapsold", "readme=root file",
                                          "sounds/ambient/wind.wav=" + std::string(5000, 'w')};
    const std::vector<ScopeCase> cases = {
        {"archive", ExportScope::Archive, nullptr, {}, all},
        {"tree of root", ExportScope::FolderTree, nullptr, {}, all},
        {"tree, level by level", ExportScope::FolderTree, "maps", {}, {all[0], all[1]}},
        {"tree, other case", ExportScope::FolderTree, "MAPS\\LEVEL1", {}, {all[1]}},
        {"tree of implicit node", ExportScope::FolderTree, "*sounds", {}, {all[4]}},
        {"folder files", ExportScope::FolderFiles, "maps", {"maps\\a.txt"}, {all[0]}},
        {"selected",
         ExportScope::SelectedFiles,
         nullptr,
         {"readme", "maps\\level1\\b.txt"},
         {all[1], all[3]}},
    };
    for (const ScopeCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The cases share one target and do not overwrite. A file left by the case before would be
        // passed over instead of written, and would show in the tree as well.
        std::filesystem::remove_all(target);
        ExportSelection selection;
        if (c.folder && c.folder[0] == '*') {
            // A folder without a record has no FolderEntry to point to, so the selection carries
            // the flag and the path, here without its leading '*'.
            selection.folderIsImplicit = true;
            selection.folderPath = c.folder + 1;
        } else if (c.folder) {
            // For "MAPS\LEVEL1" the lookup has to ignore case to find the folder inserted as
            // maps\level1, while folderPath keeps the spelling of the case.
            selection.folder = archive.FindFolder(c.folder);
            selection.folderPath = c.folder;
        }
        for (const char* row : c.rows) selection.files.push_back(FindFileByPath(archive, row));
        // A new observer for each case lets its step count start from nothing; the fixture's own
        // would add up over the cases.
        RecordingObserver progress;
        ExportEngine engine(archive, progress, Parallel());
        ASSERT_TRUE(engine.Run(c.scope, selection, Options()));
        EXPECT_EQ(TreeContents(target), c.expected);
        EXPECT_TRUE(engine.Failures().empty());
        EXPECT_EQ(engine.Stats().written, c.expected.size());
        // Steps count the files gone through, not those written: the tree of maps writes 2 files
        // but takes 5 steps, as the whole list is searched. Two selected rows take 2 steps.
        uint32_t stepsDue = c.rows.empty() ? archive.FileCount() : uint32_t(c.rows.size());
        EXPECT_EQ(progress.steps, stepsDue);
    }
}

TEST_F(ExportTest, WholeArchiveMakesADirectoryForEveryFolder) {
    ExportEngine engine(archive, observer, Sequential());
    ASSERT_TRUE(engine.Run(ExportScope::Archive, {}, Options()));
    EXPECT_EQ(KindOf(target + "/empty"), DiskKind::Directory);
    // The order matters: directories are made in a stage of their own before the files are
    // written, and the first stage is then announced again.
    EXPECT_EQ(
        observer.stages,
        (std::vector<std::string>{"Exporting/5", "Creating directory structure/5", "Exporting/5"}));
}

// The disks' rules a test can use here: a disk that folds case can be written with its own rules
// only, while the rules of a disk that folds case hold on any disk.
std::vector<DiskRules> RulesToTry() {
    // A host that folds case cannot hold A.TXT and a.txt side by side, so what is expected under
    // Posix rules could not come about there.
    if (HOST_DISK_RULES == DiskRules::Windows) return {DiskRules::Windows};
    return {DiskRules::Posix, DiskRules::Windows};
}

// With the newest first, the list runs bad\b.txt, other\a.txt, third\a.txt, upper\A.TXT, wind.wav,
// c.txt, level1\b.txt, maps\a.txt, readme. So other\a.txt takes the path a.txt and the later ones
// clash, while b.txt comes from level1 because the damaged entry ahead of it fails.
TEST_F(ExportTest, FlatOutputWritesTheFirstOfOneNameAndNamesTheOthers) {
    // Each file added heads the list. Names that differ in case are different files on a disk
    // that tells case apart, and one file where the disk folds case; a damaged first entry
    // writes nothing, so the next one of its name takes the path.
    AddFile(archive, archive.InsertFolder("upper"), "A.TXT", "upper");
    AddFile(archive, archive.InsertFolder("third"), "a.txt", "in third");
    AddFile(archive, archive.InsertFolder("other"), "a.txt", "in other");
    FileEntry* damaged = AddFile(archive, archive.InsertFolder("bad"), "b.txt", NoiseBytes(90, 3));
    // A stored size that differs from the original size makes the entry count as compressed. The
    // 90 noise bytes are then inflated as a zlib stream, which fails.
    test::ForgeSizes(damaged, damaged->StoredSize(), 400);
    const std::string written = "a file of this name was already written by this export";
    for (DiskRules rules : RulesToTry()) {
        const bool folds = rules == DiskRules::Windows;
        for (bool overwrite : {false, true}) {
            for (TransferSettings settings : {Sequential(), Parallel()}) {
                SCOPED_TRACE(std::string(overwrite ? "overwriting" : "keeping") +
                             (folds ? ", case folded" : ""));
                std::filesystem::remove_all(target);
                MakeDirs(target);
                // This file is older than the export, so without overwriting it must be passed
                // over. A clash between two entries of the same export is a failure in both modes,
                // even when overwriting.
                WriteAll(target + "/readme", "there before");
                ExportEngine engine(archive, observer, settings);
                ExportOptions options = Options(false, overwrite);
                options.diskRules = rules;
                ASSERT_TRUE(engine.Run(ExportScope::Archive, {}, options));
                std::vector<std::string> expected = {"A.TXT=upper", "a.txt=in other",
                                                     "b.txt=in level1", "c.txt=in mapsold"};
                // "A.TXT" sorts first because capitals come before small letters, so erasing the
                // first element drops the file that clashes where case is folded.
                if (folds) expected.erase(expected.begin());
                expected.push_back(overwrite ? "readme=root file" : "readme=there before");
                expected.push_back("wind.wav=" + std::string(5000, 'w'));
                EXPECT_EQ(TreeContents(target), expected);
                std::vector<std::string> failures;
                for (const ExportFailure& f : engine.Failures()) {
                    // The reason is reduced to one word, so one comparison checks paths, order and
                    // kind of failure together; the damaged entry has to come out as "other".
                    failures.push_back(f.archivePath + (f.reason == written ? " clash" : " other"));
                }
                std::vector<std::string> names = {"bad\\b.txt other", "third\\a.txt clash",
                                                  "maps\\a.txt clash"};
                // Position 2 keeps list order: upper\A.TXT stands after third\a.txt and before
                // maps\a.txt.
                if (folds) names.insert(names.begin() + 2, "upper\\A.TXT clash");
                EXPECT_EQ(failures, names);
                // Six names reach the disk when overwriting: A.TXT, a.txt, b.txt, c.txt, readme
                // and wind.wav. Keeping the old readme makes it 5, and folding case takes A.TXT
                // away, so the lowest count is 4.
                EXPECT_EQ(engine.Stats().written, (overwrite ? 6u : 5u) - (folds ? 1 : 0));
                EXPECT_EQ(engine.Stats().passedOver, overwrite ? 0u : 1u) << "only the older file";
                EXPECT_FALSE(Exists(target + "/maps"));
            }
        }
    }
}

TEST_F(ExportTest, TypeFilterComparesTheWholeExtensionWithoutCase) {
    // The near misses are a name ending in its dot, "bmp" in the middle of a name, and "bmp" as
    // the whole name with no dot. A search for the text anywhere in the name would take some of
    // them.
    for (const char* name : {"logo.bmp", "Sky.Bmp", "readme.", "pic.bmp.old", "bmp"}) {
        AddFile(archive, nullptr, name, name);
    }
    ExportOptions options = Options(false);
    options.fileType = "BMP";
    ExportEngine engine(archive, observer, Parallel());
    ASSERT_TRUE(engine.Run(ExportScope::Archive, {}, options));
    EXPECT_EQ(TreeContents(target),
              (std::vector<std::string>{"Sky.Bmp=Sky.Bmp", "logo.bmp=logo.bmp"}));
    // Files the filter leaves out count as passed over, not as failures: 5 from the fixture and 5
    // added make 10, less the 2 written.
    EXPECT_EQ(engine.Stats().passedOver, archive.FileCount() - 2);
}

TEST_F(ExportTest, ExistingFilesAndDirectoriesAreLeftAloneWithoutOverwrite) {
    // This makes a directory at the very path where the file maps\a.txt belongs, a case that
    // differs from an existing file once overwriting is on.
    MakeDirs(target + "/maps/a.txt");
    WriteAll(target + "/readme", "old");
    ExportEngine engine(archive, observer, Parallel());
    ASSERT_TRUE(engine.Run(ExportScope::Archive, {}, Options()));
    EXPECT_EQ(ReadAll(target + "/readme"), "old");
    EXPECT_EQ(KindOf(target + "/maps/a.txt"), DiskKind::Directory);
    EXPECT_EQ(engine.Stats().passedOver, 2u);
    EXPECT_TRUE(engine.Failures().empty());
    ASSERT_EQ(engine.PassedOver().size(), 2u);
    // Follows the archive's list, where readme was added first and so stands last; the reason
    // checked at index 1 is therefore readme's.
    EXPECT_EQ(engine.PassedOver()[0].archivePath, "maps\\a.txt");
    EXPECT_EQ(engine.PassedOver()[1].reason, "exists already");

    // With overwriting the file is replaced; a directory in the way is a failure, reported.
    ASSERT_TRUE(engine.Run(ExportScope::Archive, {}, Options(true, true)));
    EXPECT_EQ(ReadAll(target + "/readme"), "root file");
    ASSERT_EQ(engine.Failures().size(), 1u);
    EXPECT_EQ(engine.Failures()[0].archivePath, "maps\\a.txt");
    // rfind from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(engine.FailureMessage().rfind("ERROR: ", 0), 0u);
}

TEST(ExportRefusedNames, EachIsNamedWithItsReasonAndNothingLeavesTheTarget) {
    struct Case {
        const char* folder;  // none: the root
        const char* name;
        // A part of the reason that must occur in it, not the full text, so the wording around it
        // may change.
        const char* reason;  // empty: written
    };
    const Case cases[] = {
        {nullptr, "fine.txt", ""},
        {nullptr, "\\abs.txt", "'\\' or '/'"},
        {nullptr, "/abs2.txt", "'\\' or '/'"},
        {nullptr, "..\\..\\evil.txt", "'\\' or '/'"},
        {nullptr, "sub/../../z.txt", "'\\' or '/'"},
        {nullptr, "C:evil.txt", "':'"},
        {nullptr, "..", "'.' and '..'"},
        {nullptr, ".", "'.' and '..'"},
        {"..\\up", "f1.txt", "folder name"},
        {"ok\\..\\..\\x", "f2.txt", "folder name"},
        {"a\\\\b", "f3.txt", "folder name"},
        {"\\root", "f4.txt", "folder name"},
        {"D:", "f5.txt", "folder name"},
        {"ok\\.", "f6.txt", "folder name"},
    };
    TempDir dir;
    Archive archive;
    for (const Case& c : cases) {
        // The name doubles as the contents, so a file that turned up under a changed name would
        // still tell which entry it came from.
        AddFile(archive, c.folder ? archive.InsertFolder(c.folder) : nullptr, c.name, c.name);
    }
    std::string target = dir / "target";
    RecordingObserver observer;
    ExportEngine engine(archive, observer, Parallel());
    ASSERT_TRUE(engine.Run(ExportScope::Archive, {}, {target, true, true, ""}));
    EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"target"});
    EXPECT_EQ(TreeContents(target), std::vector<std::string>{"fine.txt=fine.txt"});
    // ListDir shows directories too, so this also proves that no part of a refused folder, such as
    // ok, was made before the refusal.
    EXPECT_EQ(ListDir(target), std::vector<std::string>{"fine.txt"});
    EXPECT_EQ(engine.Failures().size(), std::size(cases) - 1);
    for (const Case& c : cases) {
        std::string path = (c.folder ? std::string(c.folder) + "\\" : "") + c.name;
        auto failure = std::find_if(engine.Failures().begin(), engine.Failures().end(),
                                    [&](const ExportFailure& f) { return f.archivePath == path; });
        if (c.reason[0] == '\0') {
            EXPECT_EQ(failure, engine.Failures().end()) << path;
        } else if (failure == engine.Failures().end()) {
            // Reported without a fatal stop, so the other cases are still checked, and the branch
            // keeps the end iterator from being dereferenced below.
            ADD_FAILURE() << path << " is not named";
        } else {
            EXPECT_NE(failure->reason.find(c.reason), std::string::npos) << failure->reason;
        }
    }

    // Written flat, the folders' names play no part; the files' own names still do.
    std::filesystem::remove_all(target);
    ASSERT_TRUE(engine.Run(ExportScope::Archive, {}, {target, false, true, ""}));
    EXPECT_EQ(ListDir(target), (std::vector<std::string>{"f1.txt", "f2.txt", "f3.txt", "f4.txt",
                                                         "f5.txt", "f6.txt", "fine.txt"}));
    // The six files in refused folders are now written, which leaves the 7 root entries whose own
    // names are refused; with folder names it was 13 of 14.
    EXPECT_EQ(engine.Failures().size(), 7u);
}

TEST(ExportRefusedNames, NamesWindowsTakesForDevicesOrOtherFilesAreRefusedOnlyThere) {
    struct Case {
        const char* folder;  // none: the root
        const char* name;
        const char* reason;  // under Windows' rules
    };
    // Windows reserves device names in any case and with any extension, so nul.txt is one too. It
    // also drops a dot or space at the end, so "trail." and "trail " would both open "trail".
    const Case cases[] = {
        {nullptr, "CON", "devices"},      {nullptr, "nul.txt", "devices"},
        {nullptr, "Com1.log", "devices"}, {nullptr, "lpt9", "devices"},
        {nullptr, "trail.", "a dot"},     {nullptr, "trail ", "a space"},
        {nullptr, "pipe|x", "'|'"},       {"aux", "in-device.txt", "devices"},
        {"ok\\dir.", "f.txt", "a dot"},
    };
    for (DiskRules rules : RulesToTry()) {
        const bool windows = rules == DiskRules::Windows;
        SCOPED_TRACE(windows ? "Windows" : "POSIX");
        TempDir dir;
        Archive archive;
        AddFile(archive, nullptr, "fine.txt", "fine");
        for (const Case& c : cases) {
            AddFile(archive, c.folder ? archive.InsertFolder(c.folder) : nullptr, c.name, c.name);
        }
        std::string target = dir / "target";
        RecordingObserver observer;
        ExportEngine engine(archive, observer, Parallel());
        ExportOptions options{target, true, true, ""};
        // Sets the rules to try in place of the default, so Windows' refusals are tested on a
        // POSIX host as well.
        options.diskRules = rules;
        ASSERT_TRUE(engine.Run(ExportScope::Archive, {}, options));
        EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"target"});
        if (!windows) {
            // Linux takes them all: none is a device or another file there.
            EXPECT_TRUE(engine.Failures().empty()) << engine.FailureMessage();
            // All 9 cases and fine.txt make 10 files; none may be lost by two names meeting on one
            // path.
            EXPECT_EQ(TreeContents(target).size(), std::size(cases) + 1);
            continue;
        }
        // Neither the files nor the folders' directories are made.
        EXPECT_EQ(ListDir(target), std::vector<std::string>{"fine.txt"});
        ASSERT_EQ(engine.Failures().size(), std::size(cases));
        for (const Case& c : cases) {
            std::string path = (c.folder ? std::string(c.folder) + "\\" : "") + c.name;
            auto failure =
                std::find_if(engine.Failures().begin(), engine.Failures().end(),
                             [&](const ExportFailure& f) { return f.archivePath == path; });
            ASSERT_NE(failure, engine.Failures().end()) << path;
            EXPECT_NE(failure->reason.find(c.reason), std::string::npos) << failure->reason;
        }
    }
}

TEST_F(ExportTest, DamagedAndUnreadableEntriesAreReportedAndNotWritten) {
    // The unreadable entry comes later in the list, but its failure is found sooner.
    FileEntry* outside = AddFile(archive, maps, "outside.bin", "x");
    // The entry keeps its file but is placed 1 GiB into it, so reading its bytes fails before any
    // inflating starts.
    test::ForgeLocation(outside, outside->Data().file, 1u << 30);
    FileEntry* damaged = AddFile(archive, maps, "damaged.bin", NoiseBytes(100, 1));
    test::ForgeSizes(damaged, damaged->StoredSize(), 500);  // claims to be a zlib stream
    // With no stored bytes there is nothing to read or inflate, yet the file must still be made.
    // It is neither a failure nor passed over.
    FileEntry* empty = AddFile(archive, maps, "empty.bin", "");
    ASSERT_EQ(empty->StoredSize(), 0u);
    ExportEngine engine(archive, observer, Parallel());
    ASSERT_TRUE(engine.Run(ExportScope::Archive, {}, Options()));
    // Failures are reported in list order, not in the order they are found, even with parallel
    // settings: damaged.bin was added after outside.bin and so comes first.
    ASSERT_EQ(engine.Failures().size(), 2u);
    EXPECT_EQ(engine.Failures()[0].archivePath, "maps\\damaged.bin");
    EXPECT_EQ(engine.Failures()[1].archivePath, "maps\\outside.bin");
    EXPECT_FALSE(ExistsOnDisk(target + "/maps/damaged.bin"));
    EXPECT_FALSE(ExistsOnDisk(target + "/maps/outside.bin"));
    EXPECT_EQ(KindOf(target + "/maps/empty.bin"), DiskKind::File);
    EXPECT_EQ(ReadAll(target + "/maps/a.txt"), "in maps");
    EXPECT_NE(engine.FailureMessage().find("maps\\damaged.bin"), std::string::npos);
}

TEST_F(ExportTest, RunsThatCannotStartOrGoOnSayWhyByErrorAndMessage) {
    WriteAll(dir / "file", "");
    MakeDirs(target);
    WriteAll(target + "/maps", "a file where a directory belongs");
    std::string fresh = dir / "fresh";
    // Handed to every case, though of the scopes here just FolderFiles works from rows.
    ExportSelection rows;
    rows.files = {a};
    struct Case {
        const char* label;
        ExportScope scope;
        std::string targetDir;
        ExportError error;
        const char* message;
    };
    const Case cases[] = {
        {"no target", ExportScope::Archive, "", ExportError::TargetDirectory,
         ERROR_TARGET_DIRECTORY},
        {"no target for rows: never the current directory", ExportScope::FolderFiles, "",
         ExportError::TargetDirectory, ERROR_TARGET_DIRECTORY},
        {"target below a file", ExportScope::Archive, dir / "file/sub",
         ExportError::TargetDirectory, ERROR_TARGET_DIRECTORY},
        {"a scope the caller made up", static_cast<ExportScope>(7), fresh,
         ExportError::UnknownScope, ERROR_UNKNOWN_SCOPE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ExportEngine engine(archive, observer, Parallel());
        EXPECT_FALSE(engine.Run(c.scope, rows, {c.targetDir, true, false, ""}));
        EXPECT_EQ(engine.Error(), c.error);
        EXPECT_EQ(engine.LastError(), c.message);
        EXPECT_EQ(engine.Stats().written, 0u);
    }
    // The scope has to be checked before the target is made; in the other order this directory
    // would exist although the run was refused.
    EXPECT_FALSE(ExistsOnDisk(fresh)) << "an unknown scope touches nothing";
}

TEST_F(ExportTest, AFolderWhoseDirectoryCannotBeMadeFailsItsOwnFilesOnly) {
    MakeDirs(target);
    WriteAll(target + "/maps", "a file where a directory belongs");
    WriteAll(target + "/empty", "a file where an empty folder's directory belongs");
    struct Case {
        const char* label;
        ExportScope scope;
        std::vector<const FileEntry*> rows;
        // A folder is named with a backslash at its end, which tells it from a file. It comes
        // first because directories are made before files. The folders maps and level1 are not
        // named themselves, since their files' failures already tell of them.
        std::vector<std::string> failed;
        uint32_t written;
    };
    // Of the archive's five files c.txt, wind.wav and readme are written. The run by rows makes
    // just the directories its files need, so the blocked "empty" is not reported there.
    const Case cases[] = {
        {"archive", ExportScope::Archive, {}, {"empty\\", "maps\\level1\\b.txt", "maps\\a.txt"}, 3},
        {"rows", ExportScope::SelectedFiles, {a, readme}, {"maps\\a.txt"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ExportSelection selection;
        selection.files = c.rows;
        ExportEngine engine(archive, observer, Parallel());
        // Failures of single entries do not fail the run: it returns true with no error, and the
        // caller has to look at Failures. Overwriting is needed here because the second case meets
        // the readme written by the first.
        EXPECT_TRUE(engine.Run(c.scope, selection, Options(true, true)));
        EXPECT_EQ(engine.Error(), ExportError::None);
        std::vector<std::string> failed;
        for (const ExportFailure& f : engine.Failures()) {
            failed.push_back(f.archivePath);
            EXPECT_NE(f.reason.find(target + "/"), std::string::npos) << f.reason;
        }
        EXPECT_EQ(failed, c.failed);
        EXPECT_EQ(engine.Stats().written, c.written);
        EXPECT_EQ(ReadAll(target + "/readme"), "root file");
    }
}

TEST_F(ExportTest, TargetIsMadeLevelByLevel) {
    ExportEngine engine(archive, observer, Sequential());
    // None of x, y and z exists yet, so making the last level alone would fail.
    ASSERT_TRUE(engine.Run(ExportScope::Archive, {}, {dir / "x/y/z", false, false, ""}));
    EXPECT_EQ(ReadAll(dir / "x/y/z/readme"), "root file");
}

TEST_F(ExportTest, CancellingStopsBetweenEntries) {
    // The third question is answered with a cancel, before the third entry starts, so exactly the
    // first two entries are written, with parallel settings too.
    observer.cancelAtPoll = 3;  // asked once before each entry
    ExportEngine engine(archive, observer, Parallel());
    EXPECT_FALSE(engine.Run(ExportScope::Archive, {}, Options(false)));
    // Run returns false for errors as well; this is what tells a cancel from them.
    EXPECT_TRUE(engine.Cancelled());
    EXPECT_EQ(engine.Stats().written, 2u);
    EXPECT_EQ(TreeContents(target).size(), 2u);
}

TEST_F(ExportTest, NamesAreWrittenAsUtf8) {
    // Names in the archive are single bytes in Windows-1252: E9 is é, which becomes C3 A9 in
    // UTF-8, and 80 is the euro sign, which becomes E2 82 AC. Byte 80 matters because Latin-1 has
    // a control character there.
    AddFile(archive, archive.InsertFolder("caf\xE9"), "\x80uro.txt", "euro");
    ExportEngine engine(archive, observer, Sequential());
    ASSERT_TRUE(engine.Run(ExportScope::Archive, {}, Options()));
    EXPECT_EQ(ReadAll(target + "/caf\xC3\xA9/\xE2\x82\xACuro.txt"), "euro");
}

TEST_F(ExportTest, LinksBelowTheTargetAreNeverFollowed) {
    // Each case plants a link below the target that leads outside it, then exports.
    struct Case {
        const char* label;
        const char* link;  // below the target
        bool toDirectory;  // the link leads to the outside directory, else to the outside file
        bool overwrite;
        std::vector<std::string> failed;  // the files below the link, each named with it
    };
    const Case cases[] = {
        {"link at the output path, kept", "readme", false, false, {}},
        {"link at the output path, replaced", "readme", false, true, {}},
        {"dangling link at the output path", "maps/a.txt", false, true, {}},
        {"link as a folder level", "maps", true, true, {"maps\\level1\\b.txt", "maps\\a.txt"}},
        {"link as a deeper level", "sounds", true, false, {"sounds\\ambient\\wind.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // remove_all deletes a link itself and does not go through it, so the outside directory
        // needs a removal of its own.
        std::filesystem::remove_all(target);
        std::string outside = dir / "outside";
        std::filesystem::remove_all(outside);
        MakeDirs(outside);
        WriteAll(outside + "/file", "outside");
        std::string link = target + "/" + c.link;
        MakeDirs(std::filesystem::path(link).parent_path().string());
        std::string to = c.toDirectory ? outside : outside + "/file";
        // The link's destination does not exist. Writing through the link would create it, and the
        // listing of the outside directory would then show "new" beside "file".
        if (std::string(c.label).find("dangling") != std::string::npos) to = outside + "/new";
        std::string why;
        if (!MakeLink(link, to, c.toDirectory, &why)) {
            // Making links can need rights the user lacks, so this is a skip and not a failure; it
            // ends the whole test, with the cases still to come.
            GTEST_SKIP() << "this system makes no links (junctions or symbolic links) here: "
                         << why;
        }

        ExportEngine engine(archive, observer, Parallel());
        EXPECT_TRUE(engine.Run(ExportScope::Archive, {}, Options(true, c.overwrite)));
        EXPECT_EQ(ListDir(outside), std::vector<std::string>{"file"});
        EXPECT_EQ(ReadAll(outside + "/file"), "outside");
        if (!c.failed.empty()) {
            // Only the files below the link fail, each with the link named; the rest is written.
            std::vector<std::string> failed;
            for (const ExportFailure& f : engine.Failures()) {
                failed.push_back(f.archivePath);
                EXPECT_NE(f.reason.find(link + ": a symbolic link"), std::string::npos) << f.reason;
            }
            EXPECT_EQ(failed, c.failed);
            // With maps as the link 5 - 2 = 3 files are written, with sounds 5 - 1 = 4.
            EXPECT_EQ(engine.Stats().written, archive.FileCount() - c.failed.size());
            EXPECT_EQ(ReadAll(target + "/mapsold/c.txt"), "in mapsold");
            continue;
        }
        // Without overwriting the link counts as something that exists and stays. With it, the
        // link is replaced by a regular file and its destination stays untouched, which also holds
        // for the dangling one.
        EXPECT_EQ(IsLink(link), !c.overwrite) << "replaced by the file when overwriting";
        EXPECT_TRUE(engine.Failures().empty()) << engine.FailureMessage();
    }
}

TEST_F(ExportTest, LargeEntriesAreStreamedWithMemoryBoundedByTheWindows) {
    // 24 MiB of zeros stored in about 24 KiB, a plain entry over the threshold and one that
    // inflates short of its record's size.
    const std::string zeros(24u << 20, '\0');
    // Noise hardly compresses and is added plain, so its stored bytes alone exceed the threshold;
    // the zeros exceed it only once inflated.
    const std::string noise = NoiseBytes(ENTRY_STREAM_THRESHOLD + 5000, 7);
    FolderEntry* big = archive.InsertFolder("big");
    AddFile(archive, big, "zeros.bin", zeros, 1);
    AddFile(archive, big, "noise.bin", noise);
    FileEntry* shortened = AddFile(archive, big, "short.bin", zeros.substr(0, 3u << 20), 1);
    // The record claims 3145729 bytes while the stream yields 3145728. This shows only when the
    // stream ends, after output may have begun, so the failure has to remove the partial file.
    test::ForgeSizes(shortened, shortened->StoredSize(), shortened->OriginalSize() + 1);
    for (TransferSettings settings : {Sequential(), Parallel()}) {
        std::filesystem::remove_all(target);
        ExportEngine engine(archive, observer, settings);
        ASSERT_TRUE(engine.Run(ExportScope::Archive, {}, Options()));
        // Compared inside EXPECT_TRUE, so a mismatch does not print two strings of 24 MiB.
        EXPECT_TRUE(ReadAll(target + "/big/zeros.bin") == zeros);
        EXPECT_TRUE(ReadAll(target + "/big/noise.bin") == noise);
        ASSERT_EQ(engine.Failures().size(), 1u);
        EXPECT_EQ(engine.Failures()[0].archivePath, "big\\short.bin");
        EXPECT_NE(engine.Failures()[0].reason.find("inflates to 3145728 bytes"), std::string::npos)
            << engine.Failures()[0].reason;
        EXPECT_FALSE(ExistsOnDisk(target + "/big/short.bin")) << "the partial file stays";
        EXPECT_EQ(ReadAll(target + "/maps/a.txt"), "in maps");
        EXPECT_GT(engine.Stats().peakEntryBytes, 0u);
        // The bound is the same for sequential and parallel settings and does not grow with the
        // entry. The check above it rules out a peak that was simply not measured.
        EXPECT_LE(engine.Stats().peakEntryBytes, 2 * ENTRY_STREAM_THRESHOLD);
    }
}

}  // namespace
}  // namespace varnex::test
