// The export engine: scopes, folder names, the type filter, overwriting, refused names and
// entries that cannot be written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "TransferTestUtil.h"
#include "archive/ArchivePath.h"
#include "tests/archive/TestUtil.h"
#include "transfer/DiskNames.h"
#include "transfer/ExportEngine.h"

namespace varnex::test {
namespace {

// An archive of five folders (one without files) and five files, one of them compressed.
class ExportTest : public ::testing::Test {
  protected:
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
        target = dir / "out";
    }

    ExportOptions Options(bool folderNames = true, bool overwrite = false) const {
        return ExportOptions{target, folderNames, overwrite, ""};
    }

    TempDir dir;
    Archive archive;
    FolderEntry *maps, *level1, *mapsold, *ambient;
    FileEntry *readme, *a, *b;
    std::string target;
    RecordingObserver observer;
};

struct ScopeCase {
    const char* label;
    ExportScope scope;
    const char* folder;  // record name, "*sounds" for a path without record, nullptr for root
    std::vector<const char*> rows;  // archive paths of the rows handed over
    std::vector<std::string> expected;
};

TEST_F(ExportTest, EachScopeWritesItsFilesUnderTheirFolderNames) {
    const std::vector<std::string> all = {"maps/a.txt=in maps", "maps/level1/b.txt=in level1",
                                          "mapsold/c.txt=in mapsold", "readme=root file",
                                          "sounds/ambient/wind.wav=" + std::string(5000, 'w')};
    const std::vector<ScopeCase> cases = {
        {"archive", EXPORT_ARCHIVE, nullptr, {}, all},
        {"tree of root", EXPORT_FOLDER_TREE, nullptr, {}, all},
        {"tree by prefix", EXPORT_FOLDER_TREE, "maps", {}, {all[0], all[1], all[2]}},
        {"tree, other case", EXPORT_FOLDER_TREE, "MAPS\\LEVEL1", {}, {all[1]}},
        {"tree of implicit node", EXPORT_FOLDER_TREE, "*sounds", {}, {all[4]}},
        {"folder files", EXPORT_FOLDER_FILES, "maps", {"maps\\a.txt"}, {all[0]}},
        {"selected",
         EXPORT_SELECTED_FILES,
         nullptr,
         {"readme", "maps\\level1\\b.txt"},
         {all[1], all[3]}},
        {"unknown scope", 7, nullptr, {}, all},
    };
    for (const ScopeCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove_all(target);
        ExportSelection selection;
        if (c.folder && c.folder[0] == '*') {
            selection.folderIsImplicit = true;
            selection.folderPath = c.folder + 1;
        } else if (c.folder) {
            selection.folder = archive.FindFolder(c.folder);
            selection.folderPath = c.folder;
        }
        for (const char* row : c.rows) selection.files.push_back(FindFileByPath(archive, row));
        RecordingObserver progress;
        ExportEngine engine(archive, progress, Parallel());
        ASSERT_TRUE(engine.Run(c.scope, selection, Options()));
        EXPECT_EQ(TreeContents(target), c.expected);
        EXPECT_TRUE(engine.Failures().empty());
        EXPECT_EQ(engine.Stats().written, c.expected.size());
        uint32_t stepsDue = c.rows.empty() ? archive.fileCount : uint32_t(c.rows.size());
        EXPECT_EQ(progress.steps, stepsDue);
    }
}

TEST_F(ExportTest, WholeArchiveMakesADirectoryForEveryFolder) {
    ExportEngine engine(archive, observer, Sequential());
    ASSERT_TRUE(engine.Run(EXPORT_ARCHIVE, {}, Options()));
    EXPECT_EQ(KindOf(target + "/empty"), DiskKind::Directory);
    EXPECT_EQ(
        observer.stages,
        (std::vector<std::string>{"Exporting/5", "Creating directory structure/5", "Exporting/5"}));
}

TEST_F(ExportTest, FlatOutputKeepsTheFirstOfTwoNamesUnlessOverwriting) {
    FolderEntry* other = archive.InsertFolder("other");
    AddFile(archive, other, "a.txt", "in other");  // heads the list, so comes first
    for (bool overwrite : {false, true}) {
        for (TransferSettings settings : {Sequential(), Parallel()}) {
            std::filesystem::remove_all(target);
            ExportEngine engine(archive, observer, settings);
            ASSERT_TRUE(engine.Run(EXPORT_ARCHIVE, {}, Options(false, overwrite)));
            EXPECT_EQ(ReadAll(target + "/a.txt"), overwrite ? "in maps" : "in other");
            EXPECT_EQ(engine.Stats().passedOver, overwrite ? 0u : 1u);
            EXPECT_FALSE(Exists(target + "/maps"));
        }
    }
}

TEST_F(ExportTest, TypeFilterComparesTheWholeExtensionWithoutCase) {
    for (const char* name : {"logo.bmp", "Sky.Bmp", "readme.", "pic.bmp.old", "bmp"}) {
        AddFile(archive, nullptr, name, name);
    }
    ExportOptions options = Options(false);
    options.fileType = "BMP";
    ExportEngine engine(archive, observer, Parallel());
    ASSERT_TRUE(engine.Run(EXPORT_ARCHIVE, {}, options));
    EXPECT_EQ(TreeContents(target),
              (std::vector<std::string>{"Sky.Bmp=Sky.Bmp", "logo.bmp=logo.bmp"}));
    EXPECT_EQ(engine.Stats().passedOver, archive.fileCount - 2);
}

TEST_F(ExportTest, ExistingFilesAndDirectoriesAreLeftAloneWithoutOverwrite) {
    MakeDirs(target + "/maps/a.txt");
    WriteAll(target + "/readme", "old");
    ExportEngine engine(archive, observer, Parallel());
    ASSERT_TRUE(engine.Run(EXPORT_ARCHIVE, {}, Options()));
    EXPECT_EQ(ReadAll(target + "/readme"), "old");
    EXPECT_EQ(KindOf(target + "/maps/a.txt"), DiskKind::Directory);
    EXPECT_EQ(engine.Stats().passedOver, 2u);
    EXPECT_TRUE(engine.Failures().empty());

    // With overwriting the file is replaced; a directory in the way is a failure, reported.
    ASSERT_TRUE(engine.Run(EXPORT_ARCHIVE, {}, Options(true, true)));
    EXPECT_EQ(ReadAll(target + "/readme"), "root file");
    ASSERT_EQ(engine.Failures().size(), 1u);
    EXPECT_EQ(engine.Failures()[0].archivePath, "maps\\a.txt");
    EXPECT_EQ(engine.FailureMessage().rfind("ERROR: ", 0), 0u);
}

TEST(ExportRefusedNames, NothingIsWrittenOutsideTheTarget) {
    TempDir dir;
    Archive archive;
    AddFile(archive, nullptr, "fine.txt", "ok");
    for (const char* name : {"\\abs.txt", "/abs2.txt", "C:evil.txt", "..", "sub/../../z.txt",
                             "a\\\\b.txt", "trail\\"}) {
        AddFile(archive, nullptr, name, "bad");
    }
    for (const char* folder : {"..\\up", "ok\\..\\..\\x", "a\\\\b", "\\root", "D:"}) {
        AddFile(archive, archive.InsertFolder(folder), "f.txt", "bad");
    }
    std::string target = dir / "target";
    RecordingObserver observer;
    ExportEngine engine(archive, observer, Parallel());
    for (bool folderNames : {true, false}) {
        ASSERT_TRUE(engine.Run(EXPORT_ARCHIVE, {}, {target, folderNames, true, ""}));
        EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"target"});
        std::vector<std::string> expected = {"fine.txt=ok"};
        if (!folderNames) expected.insert(expected.begin(), "f.txt=bad");
        EXPECT_EQ(TreeContents(target), expected);
        if (folderNames) {
            EXPECT_EQ(ListDir(target), std::vector<std::string>{"fine.txt"});
        }
        EXPECT_TRUE(engine.Failures().empty());
        std::filesystem::remove_all(target);
    }
}

TEST(ExportRefusedNames, RuleTreatsBothSeparatorsAlike) {
    for (const char* name :
         {"", "\\a", "/a", "a:b", "..", "a\\..", "../a", "a\\\\b", "a//b", "a\\"}) {
        EXPECT_TRUE(IsRefusedName(name)) << name;
    }
    for (const char* name : {"a", "a\\b", "a/b", "..a", "a..", "a\\...\\b", "."}) {
        EXPECT_FALSE(IsRefusedName(name)) << name;
    }
}

TEST_F(ExportTest, DamagedAndUnreadableEntriesAreReportedAndNotWritten) {
    // The unreadable entry comes later in the list, but its failure is found sooner.
    FileEntry* outside = AddFile(archive, maps, "outside.bin", "x");
    outside->dataOffset = 1u << 30;
    FileEntry* damaged = AddFile(archive, maps, "damaged.bin", NoiseBytes(100, 1));
    damaged->originalSize = 500;  // claims to be a zlib stream
    FileEntry* empty = AddFile(archive, maps, "empty.bin", "");
    ASSERT_EQ(empty->storedSize, 0u);
    ExportEngine engine(archive, observer, Parallel());
    ASSERT_TRUE(engine.Run(EXPORT_ARCHIVE, {}, Options()));
    ASSERT_EQ(engine.Failures().size(), 2u);
    EXPECT_EQ(engine.Failures()[0].archivePath, "maps\\damaged.bin");
    EXPECT_EQ(engine.Failures()[1].archivePath, "maps\\outside.bin");
    EXPECT_FALSE(ExistsOnDisk(target + "/maps/damaged.bin"));
    EXPECT_FALSE(ExistsOnDisk(target + "/maps/outside.bin"));
    EXPECT_EQ(KindOf(target + "/maps/empty.bin"), DiskKind::File);
    EXPECT_EQ(ReadAll(target + "/maps/a.txt"), "in maps");
    EXPECT_NE(engine.FailureMessage().find("maps\\damaged.bin"), std::string::npos);
}

TEST_F(ExportTest, DirectoriesThatCannotBeMadeStopTheRun) {
    ExportEngine engine(archive, observer, Parallel());
    EXPECT_FALSE(engine.Run(EXPORT_ARCHIVE, {}, {"", true, false, ""}));
    EXPECT_EQ(engine.LastError(), ERROR_TARGET_DIRECTORY);
    EXPECT_FALSE(engine.ExportArchive({"", false, false, ""}));  // never the current directory
    EXPECT_EQ(engine.LastError(), ERROR_TARGET_DIRECTORY);
    WriteAll(dir / "file", "");
    EXPECT_FALSE(engine.Run(EXPORT_ARCHIVE, {}, {dir / "file/sub", true, false, ""}));
    EXPECT_EQ(engine.LastError(), ERROR_TARGET_DIRECTORY);

    MakeDirs(target);
    WriteAll(target + "/maps", "a file where a directory belongs");
    EXPECT_FALSE(engine.Run(EXPORT_ARCHIVE, {}, Options()));
    EXPECT_EQ(engine.LastError(), ERROR_DIRECTORY_STRUCTURE);
    ExportSelection rows;
    rows.files = {a};
    EXPECT_FALSE(engine.Run(EXPORT_SELECTED_FILES, rows, Options()));
    EXPECT_EQ(engine.LastError(), ERROR_DIRECTORY_STRUCTURE);
}

TEST_F(ExportTest, TargetIsMadeLevelByLevel) {
    ExportEngine engine(archive, observer, Sequential());
    ASSERT_TRUE(engine.Run(EXPORT_ARCHIVE, {}, {dir / "x/y/z", false, false, ""}));
    EXPECT_EQ(ReadAll(dir / "x/y/z/readme"), "root file");
}

TEST_F(ExportTest, CancellingStopsBetweenEntries) {
    observer.cancelAtPoll = 3;  // asked once before each entry
    ExportEngine engine(archive, observer, Parallel());
    EXPECT_FALSE(engine.Run(EXPORT_ARCHIVE, {}, Options(false)));
    EXPECT_TRUE(engine.Cancelled());
    EXPECT_EQ(engine.Stats().written, 2u);
    EXPECT_EQ(TreeContents(target).size(), 2u);
}

TEST_F(ExportTest, NamesAreWrittenAsUtf8) {
    AddFile(archive, archive.InsertFolder("caf\xE9"), "\x80uro.txt", "euro");
    ExportEngine engine(archive, observer, Sequential());
    ASSERT_TRUE(engine.Run(EXPORT_ARCHIVE, {}, Options()));
    EXPECT_EQ(ReadAll(target + "/caf\xC3\xA9/\xE2\x82\xACuro.txt"), "euro");
}

}  // namespace
}  // namespace varnex::test
