// The import engine: folder naming, what a walk takes and leaves, replacing, compression
// levels, questions and Cancel, and that workers change nothing in the result.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "TransferTestUtil.h"
#include "archive/ArchivePath.h"
#include "tests/archive/TestUtil.h"
#include "transfer/DiskNames.h"
#include "transfer/ExportEngine.h"
#include "transfer/ImportEngine.h"

namespace varnex::test {
namespace {

const std::string kJapanese = "\xE6\x97\xA5\xE6\x9C\xAC";  // no Windows-1252 form

std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// A disk tree "tex" with a sub-tree, hidden names, an empty file, links and a pipe.
class ImportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tex = dir / "art/tex";
        MakeDirs(tex + "/sky/deep");
        MakeDirs(tex + "/.dotdir");
        MakeDirs(dir / "elsewhere");
        WriteAll(tex + "/a.txt", "alpha");
        WriteAll(tex + "/empty.bin", "");
        WriteAll(tex + "/.hidden", "h");
        WriteAll(tex + "/.dotdir/x", "x");
        WriteAll(tex + "/sky/s.txt", "sky");
        WriteAll(tex + "/sky/deep/d.bin", NoiseBytes(3000, 7));
        WriteAll(dir / "elsewhere/e.txt", "outside");
        WriteAll(dir / "art/outside.txt", "linked");
        symlink((dir / "elsewhere").c_str(), (tex + "/linkdir").c_str());
        symlink("../outside.txt", (tex + "/linkfile").c_str());
        mkfifo((tex + "/pipe").c_str(), 0600);
    }

    ImportRequest Request(bool recursive, std::vector<std::string> sources = {}) const {
        ImportRequest request;
        request.sources = sources.empty() ? std::vector<std::string>{tex} : sources;
        request.includeSubfolders = recursive;
        return request;
    }

    TempDir dir;
    std::string tex;
    Archive archive;
    RecordingObserver observer;
};

struct TargetCase {
    const char* label;
    bool recursive;
    const char* into;  // nullptr: root; "*path": a tree node without a record
    std::vector<std::string> folders;
    std::vector<std::string> files;
};

TEST_F(ImportTest, DirectoriesBecomeFoldersNamedAfterTheTarget) {
    const std::vector<std::string> flat = {"tex\\a.txt", "tex\\empty.bin", "tex\\linkfile"};
    std::vector<std::string> deep = flat;
    deep.insert(deep.end(), {"tex\\sky\\deep\\d.bin", "tex\\sky\\s.txt"});
    auto under = [](const std::string& prefix, std::vector<std::string> v) {
        for (std::string& s : v) s = prefix + s;
        return v;
    };
    const std::vector<TargetCase> cases = {
        {"root", false, nullptr, {"tex"}, flat},
        {"root, sub-folders", true, nullptr, {"tex", "tex\\sky", "tex\\sky\\deep"}, deep},
        {"into gfx",
         true,
         "gfx",
         {"gfx", "gfx\\tex", "gfx\\tex\\sky", "gfx\\tex\\sky\\deep"},
         under("gfx\\", deep)},
        {"into a node without record",
         false,
         "*new\\place",
         {"new\\place", "new\\place\\tex"},
         under("new\\place\\", flat)},
    };
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.label);
        Archive fresh;
        ImportTarget target;
        ImportRequest request = Request(c.recursive);
        if (c.into && c.into[0] == '*') {
            target.folderIsImplicit = true;
            target.folderPath = c.into + 1;
        } else if (c.into) {
            target.folder = fresh.InsertFolder(c.into);
        }
        request.intoRoot = c.into == nullptr;
        RecordingObserver progress;
        ImportEngine engine(fresh, progress, Parallel());
        ASSERT_TRUE(engine.ImportFiles(request, target));
        EXPECT_EQ(Sorted(FolderNames(fresh)), c.folders);
        EXPECT_EQ(Sorted(FilePaths(fresh)), c.files);
        EXPECT_TRUE(progress.questions.empty());
        std::string stage = "Importing/" + std::to_string(c.files.size());
        EXPECT_EQ(progress.stages, std::vector<std::string>{stage});
        EXPECT_EQ(progress.steps, c.files.size());
        EXPECT_EQ(engine.Stats().imported, c.files.size());
    }
}

TEST_F(ImportTest, EmptyFilesAndLinkedFilesKeepTheirContents) {
    ImportEngine engine(archive, observer, Parallel());
    ASSERT_TRUE(engine.ImportFiles(Request(false), {}));
    FileEntry* empty = FindFileByPath(archive, "tex\\empty.bin");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->storedSize, 0u);
    EXPECT_EQ(empty->originalSize, 0u);
    EXPECT_EQ(Contents(archive, FindFileByPath(archive, "tex\\linkfile")), "linked");
    EXPECT_EQ(CountFiles(tex, false), 3u);
    EXPECT_EQ(CountFiles(tex, true), 5u);
}

TEST_F(ImportTest, ImportingAgainFindsTheFoldersAndPassesFilesOver) {
    ImportEngine engine(archive, observer, Parallel());
    ASSERT_TRUE(engine.ImportFiles(Request(true), {}));
    std::vector<std::string> folders = FolderNames(archive), files = FilePaths(archive);
    ASSERT_TRUE(engine.ImportFiles(Request(true, {tex + "/", dir / "art/./tex"}), {}));
    EXPECT_EQ(FolderNames(archive), folders);
    EXPECT_EQ(FilePaths(archive), files);
    EXPECT_EQ(engine.Stats().passedOver, 10u);
    EXPECT_EQ(engine.Stats().imported, 0u);
}

TEST_F(ImportTest, ReplacingKeepsTheEntrysSpelling) {
    FolderEntry* gfx = archive.InsertFolder("gfx");
    AddFile(archive, gfx, "readme.txt", "old");
    WriteAll(dir / "README.TXT", "new");
    ImportRequest request = Request(false, {dir / "README.TXT"});
    request.intoRoot = false;
    for (bool replace : {false, true}) {
        request.replaceExisting = replace;
        ImportEngine engine(archive, observer, Sequential());
        ASSERT_TRUE(engine.ImportFiles(request, {gfx, false, "gfx"}));
        EXPECT_EQ(FilePaths(archive), std::vector<std::string>{"gfx\\readme.txt"});
        EXPECT_EQ(Contents(archive, archive.files), replace ? "new" : "old");
        EXPECT_EQ(engine.Stats().passedOver, replace ? 0u : 1u);
    }
}

TEST_F(ImportTest, LevelZeroAndNorkArchivesStoreDataPlain) {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + "\n";
    WriteAll(dir / "text.txt", text);
    struct Case {
        uint32_t signature;
        int level;
        bool compressed;
    };
    for (Case c : {Case{SIGNATURE_DOCP, 0, false}, Case{SIGNATURE_DOCP, -1, true},
                   Case{SIGNATURE_DOCP, 1, true}, Case{SIGNATURE_DOCP, 9, true},
                   Case{SIGNATURE_NORK, -1, false}, Case{SIGNATURE_NORK, 9, false}}) {
        SCOPED_TRACE(std::to_string(c.signature) + " level " + std::to_string(c.level));
        Archive fresh;
        fresh.signature = c.signature;
        ImportRequest request = Request(false, {dir / "text.txt"});
        request.level = c.level;
        ImportEngine engine(fresh, observer, Parallel());
        ASSERT_TRUE(engine.ImportFiles(request, {}));
        ASSERT_NE(fresh.files, nullptr);
        EXPECT_EQ(fresh.files->IsCompressed(), c.compressed);
        EXPECT_EQ(fresh.files->originalSize, text.size());
        EXPECT_EQ(Contents(fresh, fresh.files), text);
    }
}

// Sources: a good file, a name without Windows-1252 form, a pipe, another good file.
class ImportQuestionTest : public ImportTest {
  protected:
    void SetUp() override {
        ImportTest::SetUp();
        WriteAll(dir / "first.txt", "1");
        WriteAll(dir / (kJapanese + ".txt"), "2");
        WriteAll(dir / "last.txt", "3");
        sources = {dir / "first.txt", dir / (kJapanese + ".txt"), tex + "/pipe", dir / "last.txt"};
    }
    std::vector<std::string> sources;
};

TEST_F(ImportQuestionTest, ErrorsAreAskedInOrderAndOkGoesOn) {
    for (TransferSettings settings : {Sequential(), Parallel()}) {
        Archive fresh;
        RecordingObserver asked;
        ImportEngine engine(fresh, asked, settings);
        ASSERT_TRUE(engine.ImportFiles(Request(false, sources), {}));
        EXPECT_EQ(asked.questions,
                  (std::vector<std::string>{std::string(ERROR_INSERT_FILE) + " " + sources[1],
                                            std::string(ERROR_LOAD_FILE) + " " + sources[2]}));
        EXPECT_EQ(asked.questionActions, (std::vector<std::string>{kJapanese + ".txt", "pipe"}));
        // The pipe's record stays without data, as a failed load leaves it.
        EXPECT_EQ(Sorted(FilePaths(fresh)),
                  (std::vector<std::string>{"first.txt", "last.txt", "pipe"}));
        EXPECT_EQ(asked.steps, 4u);
        EXPECT_EQ(engine.Stats().failed, 2u);
    }
}

TEST_F(ImportQuestionTest, CancelKeepsWhatWasImportedAndSkipsTheRest) {
    for (TransferSettings settings : {Sequential(), Parallel()}) {
        for (int cancelAt : {1, 2}) {
            Archive fresh;
            RecordingObserver asked;
            asked.cancelAtQuestion = cancelAt;
            ImportEngine engine(fresh, asked, settings);
            EXPECT_FALSE(engine.ImportFiles(Request(false, sources), {}));
            EXPECT_TRUE(engine.Cancelled());
            std::vector<std::string> kept = {"first.txt"};
            if (cancelAt == 2) kept.push_back("pipe");
            EXPECT_EQ(Sorted(FilePaths(fresh)), kept);
            EXPECT_EQ(asked.questions.size(), size_t(cancelAt));
        }
    }
}

TEST_F(ImportTest, CancelInsideAWalkRemovesNothingImportedBeforeIt) {
    std::string src = dir / "walk";
    MakeDirs(src + "/z/deeper");
    for (const char* name : {"a.txt", "b.txt", "d.txt"}) WriteAll(src + "/" + name, name);
    WriteAll(src + "/c" + kJapanese, "bad");
    WriteAll(src + "/z/deeper/z.txt", "z");
    for (TransferSettings settings : {Sequential(), Parallel()}) {
        Archive fresh;
        RecordingObserver asked;
        asked.cancelAtQuestion = 1;
        ImportEngine engine(fresh, asked, settings);
        EXPECT_FALSE(engine.ImportFiles(Request(true, {src}), {}));
        EXPECT_EQ(FolderNames(fresh), std::vector<std::string>{"walk"});
        EXPECT_EQ(Sorted(FilePaths(fresh)),
                  (std::vector<std::string>{"walk\\a.txt", "walk\\b.txt"}));
    }
}

TEST_F(ImportTest, AFolderWithoutWindows1252NameIsAskedAboutAndPassedOver) {
    MakeDirs(tex + "/" + kJapanese);
    WriteAll(tex + "/" + kJapanese + "/inside.txt", "i");
    ImportEngine engine(archive, observer, Parallel());
    ASSERT_TRUE(engine.ImportFiles(Request(true), {}));
    EXPECT_EQ(observer.questions, std::vector<std::string>{std::string(ERROR_INSERT_FOLDER) + " " +
                                                           tex + "/" + kJapanese});
    EXPECT_EQ(FindFileByPath(archive, "tex\\a.txt") != nullptr, true);
    EXPECT_EQ(archive.fileCount, 5u);
}

TEST_F(ImportTest, DataThatCannotBeStoredIsAskedAbout) {
    File* scratch = archive.scratchFile;
    archive.scratchFile = nullptr;  // as when the scratch file could not be created
    ImportEngine engine(archive, observer, Parallel());
    ASSERT_TRUE(engine.ImportFiles(Request(false, {tex + "/a.txt"}), {}));
    archive.scratchFile = scratch;
    EXPECT_EQ(observer.questions,
              std::vector<std::string>{std::string(ERROR_IMPORT_FILE) + " " + tex + "/a.txt"});
    ASSERT_NE(archive.files, nullptr);
    EXPECT_EQ(archive.files->dataFile, nullptr);
}

TEST_F(ImportTest, CancellingThroughTheObserverStopsBetweenFiles) {
    observer.cancelAtPoll = 4;  // asked for "tex", a.txt, empty.bin, then linkfile
    ImportEngine engine(archive, observer, Parallel());
    EXPECT_FALSE(engine.ImportFiles(Request(true), {}));
    EXPECT_TRUE(engine.Cancelled());
    EXPECT_EQ(archive.fileCount, 2u);
}

// Many files of mixed kinds and sizes, so that workers and the memory budget come into play.
void MakeMixedTree(const std::string& root) {
    for (int d = 0; d < 6; ++d) {
        std::string sub = root + "/dir" + std::to_string(d) + (d % 2 ? "/inner" : "");
        MakeDirs(sub);
        for (int f = 0; f < 12; ++f) {
            std::string text(size_t(f * 900 + d), char('a' + f));
            std::string data =
                f % 3 == 0 ? NoiseBytes(size_t(f * 4000 + 1), unsigned(d * 31 + f)) : text;
            WriteAll(sub + "/f" + std::to_string(f) + (f % 3 ? ".txt" : ".bin"), data);
        }
    }
}

TEST(ImportWorkers, ResultIsByteIdenticalToARunWithoutWorkers) {
    TempDir dir;
    MakeMixedTree(dir / "tree");
    std::vector<std::string> saved;
    for (TransferSettings settings : {Sequential(), Parallel(), TransferSettings{2, 64 << 20}}) {
        Archive archive;
        RecordingObserver observer;
        ImportEngine engine(archive, observer, settings);
        ASSERT_TRUE(engine.ImportFiles({{dir / "tree"}, 6, true, false, true}, {}));
        std::string path = dir / ("out" + std::to_string(saved.size()) + ".pak");
        ASSERT_TRUE(archive.Save(path.c_str(), nullptr, nullptr));
        saved.push_back(ReadAll(path));
    }
    EXPECT_EQ(saved[0], saved[1]);
    EXPECT_EQ(saved[0], saved[2]);
}

TEST(ImportRoundTrip, ExportGivesBackTheSameTree) {
    TempDir dir;
    MakeMixedTree(dir / "tree");
    WriteAll(dir / "tree/empty", "");
    WriteAll(dir / "tree/caf\xC3\xA9 \xE2\x82\xAC.txt", "utf-8 name");
    for (uint32_t signature : {SIGNATURE_DOCP, SIGNATURE_NORK}) {
        Archive archive;
        archive.signature = signature;
        RecordingObserver observer;
        ImportEngine importer(archive, observer, ParallelTransferSettings());
        ASSERT_TRUE(importer.ImportFiles({{dir / "tree"}, -1, true, false, true}, {}));
        std::string pak = dir / "round.pak";
        ASSERT_TRUE(archive.Save(pak.c_str(), nullptr, nullptr));
        Archive reopened;
        ASSERT_TRUE(reopened.Open(pak.c_str()));
        ExportEngine exporter(reopened, observer, ParallelTransferSettings());
        std::string out = dir / "out";
        ASSERT_TRUE(exporter.Run(EXPORT_ARCHIVE, {}, {out, true, false, ""}));
        EXPECT_TRUE(exporter.Failures().empty());
        EXPECT_EQ(TreeContents(out + "/tree"), TreeContents(dir / "tree"));
        std::filesystem::remove_all(out);
    }
}

}  // namespace
}  // namespace varnex::test
