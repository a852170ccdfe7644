// The import engine: folder naming, what a walk takes and leaves, replacing, compression
// levels, questions and Cancel, and that workers change nothing in the result.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>

#include "TransferTestUtil.h"
#include "archive/ArchivePath.h"
#include "archive/NameRules.h"
#include "tests/archive/TestUtil.h"
#include "tests/platform/TestLinks.h"
#include "transfer/DiskNames.h"
#include "transfer/ExportEngine.h"
#include "transfer/ImportEngine.h"

namespace varnex::test {
namespace {

// Tests use this wherever a disk name must be refused. It is valid UTF-8, so the disk takes it,
// while an archive name has to have a Windows-1252 form.
const std::string kJapanese = "\xE6\x97\xA5\xE6\x9C\xAC";  // no Windows-1252 form

// Takes its argument by value, so the caller's list keeps its order. Tests that compare with a
// sorted list check which entries exist, not the order in which the archive holds them.
std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// A disk tree "tex" with a sub-tree, hidden names, an empty file, links and a pipe.
class ImportTest : public ::testing::Test {
  protected:
    // The folders come first because the writes and links need them. Of what is made here, a
    // recursive import takes five files: a.txt, empty.bin, linkfile, sky/s.txt and sky/deep/d.bin.
    // The dot names, linkdir and the pipe are there to be passed over.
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
        linkedDirectory = MakeLink(tex + "/linkdir", dir / "elsewhere", true, &noLink);
        // The relative target is resolved from the link's own folder, so from art/tex it reaches
        // art/outside.txt, whose text is "linked". That file lies outside the imported directory,
        // so its contents can only arrive through the link.
        linkedFile = MakeLink(tex + "/linkfile", "../outside.txt", false, &noLink);
#ifdef _WIN32
        // Where no link can be made (Wine) the name holds a copy, so the tree keeps its shape.
        if (!linkedFile) WriteAll(tex + "/linkfile", "linked");
            // Windows has no pipe or device that stands in a folder (its pipes live in \\.\pipe\).
#else
        ASSERT_TRUE(linkedDirectory && linkedFile) << noLink;
        // Opening a pipe for reading can block until a writer appears, so a walk that took it for
        // a file could hang the test instead of failing it.
        ASSERT_EQ(mkfifo((tex + "/pipe").c_str(), 0600), 0);
#endif
    }

    // An empty source list stands for the whole tree "tex". Level, target and replacing keep the
    // defaults of ImportRequest, so a test that depends on one of them sets it on the returned
    // copy.
    ImportRequest Request(bool recursive, std::vector<std::string> sources = {}) const {
        ImportRequest request;
        request.sources = sources.empty() ? std::vector<std::string>{tex} : sources;
        request.includeSubfolders = recursive;
        return request;
    }

    TempDir dir;
    std::string tex;
    // Tests read these flags to decide what to expect, because a Windows machine may refuse to
    // make links. Elsewhere SetUp fails unless both are true.
    bool linkedDirectory = false, linkedFile = false;
    std::string noLink;  // why a link was not made
    Archive archive;
    RecordingObserver observer;
};

// One import of "tex" and the exact folders and files it must create. Both lists are compared with
// sorted results, so they have to be written in sorted order.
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
    // Put in sorted order: "sky\deep\d.bin" comes before "sky\s.txt", and both come after
    // "tex\linkfile". Swapping the two would fail the comparison although the import was right.
    deep.insert(deep.end(), {"tex\\sky\\deep\\d.bin", "tex\\sky\\s.txt"});
    // Puts the target's path before each expected name, so "tex\a.txt" with the prefix "gfx\"
    // becomes "gfx\tex\a.txt".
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
        // The star is a mark of this table and is cut off by the + 1: "*new\place" gives the path
        // "new\place". The import has to make that folder itself, and the expected list shows that
        // "new" alone gets no record.
        if (c.into && c.into[0] == '*') {
            target.folderIsImplicit = true;
            target.folderPath = c.into + 1;
        } else if (c.into) {
            // Here the folder has its record before the run, so "gfx" appears among the expected
            // folders without the import having made it.
            target.folder = fresh.InsertFolder(c.into);
        }
        request.intoRoot = c.into == nullptr;
        RecordingObserver progress;
        ImportEngine engine(fresh, progress, Parallel());
        ASSERT_TRUE(engine.ImportFiles(request, target));
        EXPECT_EQ(Sorted(FolderNames(fresh)), c.folders);
        EXPECT_EQ(Sorted(FilePaths(fresh)), c.files);
        EXPECT_TRUE(progress.questions.empty());
        // The total announced at the start must equal the files really taken, for instance
        // "Importing/3" for the flat case and "Importing/5" with sub-folders. Hidden names, the
        // linked directory and the pipe must not be counted.
        std::string stage = "Importing/" + std::to_string(c.files.size());
        EXPECT_EQ(progress.stages, std::vector<std::string>{stage});
        // One step per file brings the progress exactly to the announced total.
        EXPECT_EQ(progress.steps, c.files.size());
        EXPECT_EQ(engine.Stats().imported, c.files.size());
    }
}

TEST_F(ImportTest, EmptyFilesAndLinkedFilesKeepTheirContents) {
    if (!linkedFile) std::cout << "linkfile is a copy, not a link, here: " << noLink << "\n";
    ImportEngine engine(archive, observer, Parallel());
    ASSERT_TRUE(engine.ImportFiles(Request(false), {}));
    FileEntry* empty = FindFileByPath(archive, "tex\\empty.bin");
    ASSERT_NE(empty, nullptr);
    // An empty file must stay at zero stored bytes too. A compressor run over no input would still
    // write a few bytes of its own framing.
    EXPECT_EQ(empty->StoredSize(), 0u);
    EXPECT_EQ(empty->OriginalSize(), 0u);
    EXPECT_EQ(Contents(archive, FindFileByPath(archive, "tex\\linkfile")), "linked");
    // CountFiles has to apply the same rules as the walk: a.txt, empty.bin and linkfile make 3,
    // and s.txt and d.bin below "sky" make 5.
    EXPECT_EQ(CountFiles(tex, false), 3u);
    EXPECT_EQ(CountFiles(tex, true), 5u);
}

// The second run uses the same engine and archive. Its counts start again from zero: imported is 0
// at the end although the first run brought in five files.
TEST_F(ImportTest, ImportingAgainFindsTheFoldersAndPassesFilesOver) {
    ImportEngine engine(archive, observer, Parallel());
    ASSERT_TRUE(engine.ImportFiles(Request(true), {}));
    std::vector<std::string> folders = FolderNames(archive), files = FilePaths(archive);
    // The second spelling names the same directory: its files are met twice, not two files.
    ASSERT_TRUE(engine.ImportFiles(Request(true, {tex + "/", dir / "art/./tex"}), {}));
    EXPECT_EQ(FolderNames(archive), folders);
    EXPECT_EQ(FilePaths(archive), files);
    const ImportStats& stats = engine.Stats();
    // Both spellings lead to the same five files. At the first meeting they are passed over as
    // existing entries, at the second as files this run has met already, which gives 5 and 5.
    EXPECT_EQ(stats.passedOverBy[size_t(PassReason::Existing)], 5u);
    EXPECT_EQ(stats.passedOverBy[size_t(PassReason::NamedTwice)], 5u);
    EXPECT_EQ(stats.imported, 0u);
    EXPECT_EQ(stats.failed, 0u);
    EXPECT_TRUE(observer.questions.empty());
}

// A small disk tree below "src" and what its import must leave in the archive. Where folders is
// empty, the run must also leave the archive unchanged and without an undo step.
struct NothingBroughtCase {
    const char* label;
    std::vector<std::string> disk;  // relative paths below "src"; a path ending in '/' a directory
    bool recursive;
    const char* into;  // nullptr: the root; else a tree node without a record
    std::vector<std::string> folders;
    std::vector<std::string> files;
};

// Folders made on the way to what was refused or passed over leave no trace: a folder stays
// when a file went into it or below it, or when its directory is empty.
TEST(ImportNothing, AnImportThatBringsNothingCreatesNothing) {
    // "src\a\b" takes 3 + 101 + 101 = 205 bytes and still fits. The third part would bring it to
    // 306, so the refusal comes after two levels that were acceptable, and those must vanish as
    // well.
    const std::string deep = std::string(100, 'a') + "/" + std::string(100, 'b') + "/" +
                             std::string(100, 'c');  // "src\a\b\c" passes 255 bytes
    const std::vector<NothingBroughtCase> cases = {
        {"a file below a folder path too long", {deep + "/f.txt"}, true, nullptr, {}, {}},
        {"sub-directories not taken", {"sub/f.txt", "sub2/"}, false, nullptr, {}, {}},
        {"only a name the archive cannot hold", {"sub/" + kJapanese}, true, nullptr, {}, {}},
        {"only a dot-file", {"sub/.hidden"}, true, nullptr, {}, {}},
        {"into a new folder, nothing brought", {"sub/.hidden"}, true, "new\\place", {}, {}},
        {"an empty directory is brought as an empty folder",
         {"sub/empty/", "sub/" + kJapanese},
         true,
         nullptr,
         {"src", "src\\sub", "src\\sub\\empty"},
         {}},
        {"beside a refused path, what was brought stays",
         {deep + "/f.txt", "sub/ok.txt"},
         true,
         nullptr,
         {"src", "src\\sub"},
         {"src\\sub\\ok.txt"}},
    };
    for (const NothingBroughtCase& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        MakeDirs(dir / "src");
        for (const std::string& path : c.disk) {
            std::string full = dir / ("src/" + path);
            // The closing slash survives the joining of the paths, so the last character tells a
            // directory from a file. A file needs its parent directory made first.
            if (full.back() == '/') {
                MakeDirs(full);
                continue;
            }
            MakeDirs(full.substr(0, full.rfind('/')));
            WriteAll(full, "x");
        }
        Archive archive;
        ImportTarget target;
        // The members in order are sources, level, root as target, replacing and sub-folders.
        // Level -1 leaves the choice of compression to the engine.
        ImportRequest request{{dir / "src"}, -1, c.into == nullptr, false, c.recursive};
        if (c.into) {
            target.folderIsImplicit = true;
            target.folderPath = c.into;
        }
        RecordingObserver observer;
        ImportEngine engine(archive, observer, Parallel());
        // The run counts as finished even where something was refused. False is kept for a run
        // that was cancelled or could not be carried out.
        ASSERT_TRUE(engine.ImportFiles(request, target));
        EXPECT_EQ(Sorted(FolderNames(archive)), c.folders);
        EXPECT_EQ(Sorted(FilePaths(archive)), c.files);
        // In this table a folder is expected whenever anything was brought, so the folder list
        // alone decides whether the archive counts as changed.
        EXPECT_EQ(engine.Changed(), !c.folders.empty());
        // An undo step that undoes nothing would look to the user like an undo that failed, so a
        // run without results must not record one.
        EXPECT_FALSE(archive.History().CanUndo() && c.folders.empty()) << "an empty undo step";
    }
}

// The disk name README.TXT and the entry readme.txt differ in case alone and are one archive name.
// Replacing swaps the contents and leaves the entry's spelling as it was.
TEST_F(ImportTest, ReplacingKeepsTheEntrysSpelling) {
    FolderEntry* gfx = archive.InsertFolder("gfx");
    AddFile(archive, gfx, "readme.txt", "old");
    WriteAll(dir / "README.TXT", "new");
    ImportRequest request = Request(false, {dir / "README.TXT"});
    request.intoRoot = false;
    // The order matters because both rounds share one archive: the first must leave "old" in
    // place, so that the second still has something to replace.
    for (bool replace : {false, true}) {
        request.replaceExisting = replace;
        ImportEngine engine(archive, observer, Sequential());
        // The target is given as an existing folder record, not an implied one, together with its
        // path.
        ASSERT_TRUE(engine.ImportFiles(request, {gfx, false, "gfx"}));
        EXPECT_EQ(FilePaths(archive), std::vector<std::string>{"gfx\\readme.txt"});
        EXPECT_EQ(Contents(archive, test::FirstFile(archive)), replace ? "new" : "old");
        EXPECT_EQ(engine.Stats().passedOver, replace ? 0u : 1u);
    }
}

// With SIGNATURE_DOCP the level decides: 0 stores plain, and -1, 1 and 9 compress. With
// SIGNATURE_NORK data stays plain even when level 9 is asked for.
TEST_F(ImportTest, LevelZeroAndNorkArchivesStoreDataPlain) {
    std::string text;
    // Gives 18,890 bytes of repeating text, which deflate shrinks easily. An entry stored plain is
    // therefore the result of the level or the signature and not of data that would not shrink.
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
        fresh.SetSignature(c.signature);
        ImportRequest request = Request(false, {dir / "text.txt"});
        request.level = c.level;
        ImportEngine engine(fresh, observer, Parallel());
        ASSERT_TRUE(engine.ImportFiles(request, {}));
        ASSERT_NE(test::FirstFile(fresh), nullptr);
        EXPECT_EQ(test::FirstFile(fresh)->IsCompressed(), c.compressed);
        // The original size must be that of the disk file whether or not the stored bytes are
        // compressed, and reading the entry must give the text back in both cases.
        EXPECT_EQ(test::FirstFile(fresh)->OriginalSize(), text.size());
        EXPECT_EQ(Contents(fresh, test::FirstFile(fresh)), text);
    }
}

// Data that begins like a compressed format is stored plain without a full deflate run only
// when deflate could not shrink it; otherwise it is compressed and judged as any other data.
TEST_F(ImportTest, DataCompressedAlreadyStaysPlainAndLookalikesAreCompressed) {
    // The length has to be given because the last byte is zero. Without it the string would end
    // before that byte and hold three bytes instead of four.
    const std::string gzip("\x1f\x8b\x08\x00", 4);
    const std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + "\n";
    std::string repeated;  // random, yet deflate finds each 4 KiB again a little further on
    // The same seed gives the same block each time, 8 x 4096 = 32,768 bytes in all. Each repeat
    // lies 4096 bytes after its forerunner, well inside deflate's 32 KiB window, so the data
    // shrinks although a single block would not.
    for (int i = 0; i < 8; ++i) repeated += NoiseBytes(4096, 3);
    struct Case {
        const char* what;
        std::string bytes;
        bool compressed;
    };
    // The signature alone must not decide. With noise behind it the data stays plain, with text or
    // repeats behind it the data is compressed, and noise without a signature stays plain because
    // compressing gains nothing.
    const Case cases[] = {
        {"gzip", gzip + NoiseBytes(30000, 5), false},
        {"png", png + NoiseBytes(3000, 6), false},
        {"gzip signature before text", gzip + text, true},
        {"png signature before repeats", png + repeated, true},
        {"noise without a signature", NoiseBytes(3000, 7), false},
        {"text", text, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same disk file is overwritten in every round. The archive is new each time, so no
        // entry from the round before can cause the file to be passed over.
        WriteAll(dir / "data.bin", c.bytes);
        Archive fresh;
        ImportEngine engine(fresh, observer, Parallel());
        ASSERT_TRUE(engine.ImportFiles(Request(false, {dir / "data.bin"}), {}));
        ASSERT_NE(test::FirstFile(fresh), nullptr);
        EXPECT_EQ(test::FirstFile(fresh)->IsCompressed(), c.compressed);
        EXPECT_EQ(Contents(fresh, test::FirstFile(fresh)), c.bytes);
    }
}

// Sources: a good file, a name without Windows-1252 form, one that cannot be read (a pipe; on
// Windows a file another program holds open without sharing), another good file.
class ImportQuestionTest : public ImportTest {
  protected:
    // The base SetUp must run first, since it makes the tree that holds the pipe used as the third
    // source. The order of the sources matters too: the tests refer to the second and third by
    // index.
    void SetUp() override {
        ImportTest::SetUp();
        WriteAll(dir / "first.txt", "1");
        WriteAll(dir / (kJapanese + ".txt"), "2");
        WriteAll(dir / "last.txt", "3");
#ifdef _WIN32
        WriteAll(dir / "held.bin", "held");
        // The file is written before it is held, since afterwards it could not be opened. The
        // member keeps it held until the fixture is destroyed, so it stays unreadable for the
        // whole test.
        held = std::make_unique<HeldExclusively>(dir / "held.bin");
        ASSERT_TRUE(held->held());
        unreadable = "held.bin";
        sources = {dir / "first.txt", dir / (kJapanese + ".txt"), dir / unreadable,
                   dir / "last.txt"};
#else
        unreadable = "pipe";
        sources = {dir / "first.txt", dir / (kJapanese + ".txt"), tex + "/pipe", dir / "last.txt"};
#endif
    }
    std::vector<std::string> sources;
    std::string unreadable;  // the third source's name
#ifdef _WIN32
    std::unique_ptr<HeldExclusively> held;
#endif
};

// The second source fails on its name and the third on loading. Workers may find these errors at
// different moments, yet the questions must come in the order of the sources, with and without
// workers.
TEST_F(ImportQuestionTest, ErrorsAreAskedInOrderAndOkGoesOn) {
    for (TransferSettings settings : {Sequential(), Parallel()}) {
        Archive fresh;
        RecordingObserver asked;
        ImportEngine engine(fresh, asked, settings);
        ASSERT_TRUE(engine.ImportFiles(Request(false, sources), {}));
        EXPECT_EQ(asked.questions,
                  (std::vector<std::string>{std::string(ERROR_INSERT_FILE) + " " + sources[1],
                                            std::string(ERROR_LOAD_FILE) + " " + sources[2]}));
        // The action shown with a question is the bare file name, while the question's text
        // carries the full path.
        EXPECT_EQ(asked.questionActions,
                  (std::vector<std::string>{kJapanese + ".txt", unreadable}));
        // Nothing that failed leaves a record.
        EXPECT_EQ(Sorted(FilePaths(fresh)), (std::vector<std::string>{"first.txt", "last.txt"}));
        // Failed files count as steps too: two imported and two failed give 4. Otherwise the
        // progress would stop short of its total.
        EXPECT_EQ(asked.steps, 4u);
        EXPECT_EQ(engine.Stats().failed, 2u);
    }
}

// Cancelling at question 1 stops at the bad name, at question 2 at the unreadable source. Both
// leave first.txt alone in the archive. A worker may already have loaded last.txt by then, and it
// must not get a record.
TEST_F(ImportQuestionTest, CancelKeepsWhatWasImportedAndSkipsTheRest) {
    for (TransferSettings settings : {Sequential(), Parallel()}) {
        for (int cancelAt : {1, 2}) {
            Archive fresh;
            RecordingObserver asked;
            asked.cancelAtQuestion = cancelAt;
            ImportEngine engine(fresh, asked, settings);
            EXPECT_FALSE(engine.ImportFiles(Request(false, sources), {}));
            EXPECT_TRUE(engine.Cancelled());
            EXPECT_EQ(FilePaths(fresh), std::vector<std::string>{"first.txt"});
            // No further question may follow the one that was answered with Cancel, even if
            // another failure was already waiting.
            EXPECT_EQ(asked.questions.size(), size_t(cancelAt));
        }
    }
}

TEST_F(ImportTest, CancelInsideAWalkRemovesNothingImportedBeforeIt) {
    std::string src = dir / "walk";
    MakeDirs(src + "/z/deeper");
    for (const char* name : {"a.txt", "b.txt", "d.txt"}) WriteAll(src + "/" + name, name);
    // The bad name sorts between b.txt and d.txt. A walk in name order has therefore imported two
    // files when the question comes, and d.txt and the folder "z" are still ahead of it.
    WriteAll(src + "/c" + kJapanese, "bad");
    WriteAll(src + "/z/deeper/z.txt", "z");
    for (TransferSettings settings : {Sequential(), Parallel()}) {
        Archive fresh;
        RecordingObserver asked;
        asked.cancelAtQuestion = 1;
        ImportEngine engine(fresh, asked, settings);
        EXPECT_FALSE(engine.ImportFiles(Request(true, {src}), {}));
        // The folder "walk" stays because files went into it. "z" and "z\deeper" must not appear,
        // even if the walk had already run ahead to them.
        EXPECT_EQ(FolderNames(fresh), std::vector<std::string>{"walk"});
        EXPECT_EQ(Sorted(FilePaths(fresh)),
                  (std::vector<std::string>{"walk\\a.txt", "walk\\b.txt"}));
    }
}

// One question is asked, for the folder. The file inside it is not asked about separately, and the
// walk goes on to bring in the usual five files.
TEST_F(ImportTest, AFolderWithoutWindows1252NameIsAskedAboutAndPassedOver) {
    MakeDirs(tex + "/" + kJapanese);
    WriteAll(tex + "/" + kJapanese + "/inside.txt", "i");
    ImportEngine engine(archive, observer, Parallel());
    ASSERT_TRUE(engine.ImportFiles(Request(true), {}));
    EXPECT_EQ(observer.questions, std::vector<std::string>{std::string(ERROR_INSERT_FOLDER) + " " +
                                                           tex + "/" + kJapanese});
    EXPECT_EQ(FindFileByPath(archive, "tex\\a.txt") != nullptr, true);
    EXPECT_EQ(archive.FileCount(), 5u);
}

TEST_F(ImportTest, WithoutAScratchFileTheRunDoesNotStart) {
#ifdef _WIN32
    // A file where the temporary folder belongs: nothing can be made in it.
    const std::string noFolder = dir / "art/outside.txt";
    ScopedEnv tmp("TMP", noFolder);
#else
    // /proc takes no new files, not even from root.
    const std::string noFolder = "/proc";
    ScopedEnv tmp("TMPDIR", noFolder);
#endif
    // Made after the temporary folder was redirected. The fixture's own archive was constructed
    // before the test body ran, so it would not show the case.
    Archive cannotStore;
    ImportEngine engine(cannotStore, observer, Parallel());
    EXPECT_FALSE(engine.ImportFiles(Request(true), {}));
    // The message must name the folder, so that the user can see where space or rights are
    // lacking. make_preferred gives the path the separators of the system, which on Windows turns
    // '/' into '\'.
    EXPECT_NE(engine.LastError().find(std::filesystem::path(noFolder).make_preferred().string()),
              std::string::npos)
        << engine.LastError();
    EXPECT_FALSE(engine.Changed());
    EXPECT_EQ(test::FirstFolder(cannotStore), nullptr);
    EXPECT_EQ(test::FirstFile(cannotStore), nullptr);
    // The failure is told through LastError. A question would offer to go on with the next file,
    // which could not be stored either.
    EXPECT_TRUE(observer.questions.empty());
}

// Falling back to the root would put files where the user did not ask for them. The run must fail
// before it creates anything.
TEST_F(ImportTest, AnImpliedTargetThatCannotBeMadeImportsNothingAndSaysWhy) {
    ImportRequest request = Request(true);
    request.intoRoot = false;
    ImportEngine engine(archive, observer, Parallel());
    ImportTarget target;
    target.folderIsImplicit = true;  // a tree node whose path the archive cannot take
    EXPECT_FALSE(engine.ImportFiles(request, target));
    // rfind with start 0 looks at the beginning of the string only, so this checks that the error
    // starts with the message.
    EXPECT_EQ(engine.LastError().rfind(ERROR_INSERT_FOLDER, 0), 0u) << engine.LastError();
    EXPECT_FALSE(engine.Changed());
    EXPECT_EQ(test::FirstFolder(archive), nullptr) << "nothing goes into the root instead";
    EXPECT_EQ(test::FirstFile(archive), nullptr);
}

TEST_F(ImportTest, CancellingThroughTheObserverStopsBetweenFiles) {
    // Pressed once a.txt and empty.bin are done: also when the walk has queued more already.
    for (const TransferSettings& settings : {Sequential(), Parallel()}) {
        Archive target;
        RecordingObserver cancelling;
        // The walk meets a.txt and empty.bin first, as the dot names before them are passed over
        // and make no step. The two steps are therefore these two files.
        cancelling.cancelAfterSteps = 2;
        ImportEngine engine(target, cancelling, settings);
        EXPECT_FALSE(engine.ImportFiles(Request(true), {}));
        EXPECT_TRUE(engine.Cancelled());
        // With workers more files may have been read by the time Cancel is seen. What was read but
        // not yet entered must be dropped, so both settings give the same two entries.
        EXPECT_EQ(Sorted(FilePaths(target)),
                  (std::vector<std::string>{"tex\\a.txt", "tex\\empty.bin"}));
    }
}

// An observer that also keeps the questions' reasons and what was passed over.
class DetailObserver : public RecordingObserver {
  public:
    // The base class still records the question and gives the answer, so cancelAtQuestion keeps
    // working. One reason is added per question, which lets tests pair reasons[i] with
    // questions[i].
    TransferAnswer Ask(const TransferQuestion& question) override {
        reasons.push_back(question.reason);
        return RecordingObserver::Ask(question);
    }
    // Keeps the order of the reports, so a test can check the order of the walk as well as what
    // was left out.
    void PassedOver(const std::string& path, const std::string& reason) override {
        passed.push_back(path + " (" + reason + ")");
    }
    std::vector<std::string> reasons, passed;
};

// Every file of the archive as "folder\name=contents", sorted.
std::vector<std::string> ArchiveTree(Archive& archive) {
    std::vector<std::string> out;
    for (const std::string& path : FilePaths(archive)) {
        out.push_back(path + "=" + Contents(archive, FindFileByPath(archive, path)));
    }
    return Sorted(out);
}

// CheckLoadSize gives nullptr for a size it accepts. The limit is the largest 32-bit number,
// 4,294,967,295. Cut to 32 bits, both refused sizes would become 0 and pass as empty files, so the
// check has to be made on the full 64 bits.
TEST(ImportSizes, TheLargestFileTheFormatHoldsIsAccepted) {
    const std::pair<uint64_t, bool> cases[] = {
        {0, true}, {4294967295u, true}, {4294967296u, false}, {uint64_t(1) << 40, false}};
    for (auto [size, accepted] : cases) {
        EXPECT_EQ(CheckLoadSize(size) == nullptr, accepted) << size;
    }
}

// One import measured against the room left in the archive. With held above zero the archive
// starts with an entry "src\held.bin" that claims that many stored bytes.
struct LimitCase {
    const char* label;
    uint32_t signature;
    int level;
    uint64_t size;  // of each disk file; sparse, so nothing of it is ever read
    std::vector<std::string> names;
    uint32_t held;  // stored bytes of "held.bin", which the archive holds already
    bool replace;
    bool refused;
};

// An import that certainly takes the archive past 4 GiB is refused before a file is loaded:
// plain data by its size, compressed data by the least deflate can make of it (1 in 1032).
TEST(ImportSizes, AnImportPastTheFormatLimitIsRefusedBeforeAnyWork) {
    const uint64_t gib = uint64_t(1) << 30;
    // 4,294,967,295 - 1,048,576 = 4,293,918,719 bytes. Adding one plain MiB reaches UINT32_MAX
    // exactly, and that is already refused.
    const uint32_t nearly = UINT32_MAX - (1u << 20);  // a mebibyte left
    // 2.5 GiB is an acceptable size for one file, but two make 5 GiB. For compressed data the
    // least possible result counts: 2 GiB / 1032 is about 2.08 million bytes, more than the
    // 1,048,576 left. An entry passed over adds nothing, and a replaced one frees its old bytes
    // before the new ones count.
    const std::vector<LimitCase> cases = {
        {"plain, 2 x 2.5 GiB", SIGNATURE_DOCP, 0, gib * 5 / 2, {"a", "b"}, 0, false, true},
        {"NORK, 2 x 2.5 GiB", SIGNATURE_NORK, -1, gib * 5 / 2, {"a", "b"}, 0, false, true},
        {"compressed, 2 GiB with a MiB left",
         SIGNATURE_DOCP,
         -1,
         2 * gib,
         {"a"},
         nearly,
         false,
         true},
        {"plain, a MiB more with a MiB left",
         SIGNATURE_DOCP,
         0,
         1u << 20,
         {"a"},
         nearly,
         false,
         true},
        {"plain, small files that fit", SIGNATURE_DOCP, 0, 1000, {"a", "b"}, 0, false, false},
        {"an existing entry passed over",
         SIGNATURE_DOCP,
         0,
         1u << 20,
         {"held.bin"},
         nearly,
         false,
         false},
        {"an existing entry replaced gives up its data",
         SIGNATURE_DOCP,
         0,
         1u << 20,
         {"held.bin"},
         nearly,
         true,
         false},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        MakeDirs(dir / "src");
        for (const std::string& name : c.names) {
            WriteAll(dir / ("src/" + name), "");
            // Extending an empty file sets its size without writing data, so on file systems with
            // sparse files gigabytes cost next to no disk space.
            std::filesystem::resize_file(dir / ("src/" + name), uintmax_t(c.size));
        }
        Archive archive;
        archive.SetSignature(c.signature);
        if (c.held) {
            // The folder bears the source directory's name, so that a disk file "held.bin" lands
            // on this very entry. The cases of passing over and replacing depend on that.
            FileEntry* held = archive.InsertFolder("src")
                                  ? archive.InsertFile("held.bin", archive.FindFolder("src"))
                                  : nullptr;
            ASSERT_NE(held, nullptr);
            test::ForgeLocation(held, archive.scratchFile, 0);  // its bytes are never read here
            // Stored and original size are both set, as for plain data. The archive now counts
            // nearly 4 GiB as used without any of it having been written.
            test::ForgeSizes(held, c.held, c.held);
        }
        const std::vector<std::string> before = FilePaths(archive);
        ImportRequest request{{dir / "src"}, c.level, true, c.replace, false, true};
        RecordingObserver observer;
        ImportEngine engine(archive, observer, Parallel());
        if (!c.refused) {
            EXPECT_TRUE(engine.ImportFiles(request, {})) << engine.LastError();
            continue;
        }
        EXPECT_FALSE(engine.ImportFiles(request, {}));
        EXPECT_EQ(engine.LastError().rfind("the archive would pass its format's limit of 4 GiB", 0),
                  0u)
            << engine.LastError();
        // No stage was announced, so the refusal came from the sizes alone, before a file was
        // loaded or a question asked.
        EXPECT_TRUE(observer.stages.empty()) << "the import started";
        EXPECT_EQ(observer.steps, 0u);
        EXPECT_TRUE(observer.questions.empty());
        EXPECT_FALSE(engine.Changed());
        EXPECT_EQ(FilePaths(archive), before);
        // A held entry needs its folder "src", which was made above. Without one the refused
        // import must not have made any folder.
        EXPECT_EQ(FolderNames(archive).size(), c.held ? 1u : 0u);
    }
}

// A way for one file to fail, and the message and reason the user must see. With fault 0 the
// source itself is the cause and no I/O call is made to fail.
struct FailedFileCase {
    const char* label;
    std::string source;  // the disk file; empty when this machine cannot show the case
    int fault;           // 1: the run's first I/O call fails (the load); -1: its last (the store)
    const char* message;
    const char* reason;  // part of the question's reason
};

// Each failure is tried with a new name and with an existing entry, and with going on and
// stopping. The archive must look the same afterwards as before: no record for a new file, and
// "old" still readable in a replaced one.
TEST(ImportFailures, AFailedFileLeavesNoRecordAndAnOldEntryKeepsItsData) {
    TempDir dir;
    WriteAll(dir / "h.txt", "new");
    std::string huge = dir / "huge.bin";  // sparse: nothing of it is ever read
    WriteAll(huge, "");
    // One byte more than the largest size the format holds, so the file is refused by its size and
    // its contents do not matter.
    std::filesystem::resize_file(huge, 4294967296);
    // A kernel file reports a size its contents do not reach, as a file that shrinks does.
    std::string shrinking = "/sys/kernel/mm/transparent_hugepage/enabled";
    // The path is cleared on a machine that has no such file, and the loop then leaves the case
    // out.
    if (KindOf(shrinking) != DiskKind::File) shrinking.clear();
    const std::vector<FailedFileCase> cases = {
        {"cannot be read", dir / "h.txt", 1, ERROR_LOAD_FILE, "Input/output error"},
        {"scratch file full", dir / "h.txt", -1, ERROR_IMPORT_FILE, "scratch"},
        {"4 GiB", huge, 0, ERROR_LOAD_FILE, "4,294,967,295"},
        {"shrinks while read", shrinking, 0, ERROR_LOAD_FILE, "shrank"},
    };
    for (const FailedFileCase& c : cases) {
        if (c.source.empty()) continue;
        std::string name = LastComponent(c.source);
        for (bool existed : {false, true}) {
            for (int cancelAt : {0, 1}) {
                SCOPED_TRACE(std::string(c.label) + (existed ? ", replacing" : ", new") +
                             (cancelAt ? ", stop on error" : ""));
                Archive archive, dryRun;
                // Both archives start in the same state. Otherwise the dry run would make a
                // different number of I/O calls and the fault would hit the wrong one.
                if (existed) {
                    AddFile(archive, nullptr, name.c_str(), "old");
                    AddFile(dryRun, nullptr, name.c_str(), "old");
                }
                // Replacing is switched on, as an existing entry would otherwise be passed over
                // before its file was read.
                ImportRequest request{{c.source}, -1, true, true, false};
                RecordingObserver quiet;
                // A first run on the twin archive counts the I/O calls of an import that meets no
                // injected fault. The number of the last call is needed to make the store fail.
                // Both runs are sequential, so that the calls come in the same order and number.
                FaultInjector::ResetCount();
                (void)ImportEngine(dryRun, quiet, Sequential()).ImportFiles(request, {});
                long calls = FaultInjector::Calls();
                DetailObserver asked;
                asked.cancelAtQuestion = cancelAt;
                ImportEngine engine(archive, asked, Sequential());
                // Call 1 belongs to the load and the last counted call to the store. 0 switches
                // the fault off.
                FaultInjector::FailAt(c.fault == 1 ? 1 : c.fault == -1 ? calls : 0);
                bool finished = engine.ImportFiles(request, {});
                // Switched off at once, because the checks below read contents from the archive
                // and would otherwise run into the fault themselves.
                FaultInjector::FailAt(0);
                // Going on after the error counts as a finished run, stopping at it does not.
                EXPECT_EQ(finished, cancelAt == 0);
                EXPECT_EQ(asked.questions,
                          std::vector<std::string>{std::string(c.message) + " " + c.source});
                ASSERT_EQ(asked.reasons.size(), 1u);
                EXPECT_NE(asked.reasons[0].find(c.reason), std::string::npos) << asked.reasons[0];
                std::vector<std::string> before;
                if (existed) before.push_back(name + "=old");
                EXPECT_EQ(ArchiveTree(archive), before);
                // Without an injected fault the source is still too large or still shrinks, so a
                // second attempt would fail the same way.
                if (c.fault == 0) continue;
                // Nothing was left behind to pass the file over: trying again imports it.
                ASSERT_TRUE(engine.ImportFiles(request, {}));
                EXPECT_EQ(engine.Stats().imported, 1u);
                EXPECT_EQ(ArchiveTree(archive), std::vector<std::string>{name + "=new"});
            }
        }
    }
}

#ifdef _WIN32
// Windows' counterpart of modes that forbid reading: a file or folder another program holds open
// without sharing (modes have no meaning there, and an administrator passes ACLs anyway).
TEST(ImportFailures, WhatAWalkCannotReadIsAskedAboutWithItsReason) {
    TempDir dir;
    std::string walk = dir / "walk";
    MakeDirs(walk + "/locked");
    WriteAll(walk + "/ok.txt", "ok");
    WriteAll(walk + "/secret.txt", "s");
    WriteAll(walk + "/locked/inner.txt", "i");
    // Held after all files are written, since nothing could be put into the locked folder later.
    // Both stay held to the end of the test, which covers the whole import.
    HeldExclusively secret(walk + "/secret.txt"), locked(walk + "/locked");
    ASSERT_TRUE(secret.held() && locked.held());
    Archive archive;
    DetailObserver asked;
    ImportEngine engine(archive, asked, Parallel());
    ImportRequest request{{walk}, -1, true, false, true};
    // The whole outcome goes into one text, in the order questions, folders, files, failures. One
    // comparison then shows everything that differs.
    std::string out = engine.ImportFiles(request, {}) ? "" : "stopped\n";
    for (size_t i = 0; i < asked.questions.size(); ++i) {
        out += asked.questions[i] + " (" + asked.reasons[i] + ")\n";
    }
    for (const std::string& folder : Sorted(FolderNames(archive))) out += folder + "\n";
    for (const std::string& file : ArchiveTree(archive)) out += file + "\n";
    out += std::to_string(engine.Stats().failed) + " failed\n";
    const std::string denied = " (Permission denied)\n";
    // The questions follow the name order of the walk: "locked" before "secret.txt". The file
    // inside the locked folder is not asked about, because the walk cannot list it.
    EXPECT_EQ(out, std::string(ERROR_READ_FOLDER) + " " + walk + "/locked" + denied +
                       ERROR_LOAD_FILE + " " + walk + "/secret.txt" + denied +
                       "walk\nwalk\\ok.txt=ok\n2 failed\n");
}
#else
// Runs `body` as an unprivileged user, in a child when this process is root (whom permissions
// do not stop), and gives back the text it returned.
std::string AsUnprivileged(const std::function<std::string()>& body) {
    if (geteuid() != 0) return body();
    int fds[2];
    if (pipe(fds) != 0) return "<no pipe>";
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // The groups must be dropped first and the user last: once the user id is changed, the
        // process no longer has the right to change its groups. If one step fails, the body is not
        // run, as root would pass the permissions under test.
        bool dropped = setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
        std::string out = dropped ? body() : "<cannot drop privileges>";
        // write may take fewer bytes than it was given, so the loop goes on from where the last
        // call stopped.
        for (size_t done = 0; done < out.size();) {
            ssize_t n = write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0) break;
            done += size_t(n);
        }
        // Leaves the child at once. Returning would let it carry on with the test program beside
        // the parent, and a normal exit would run the exit handlers and flush buffered output a
        // second time.
        _exit(0);
    }
    // The parent's copy of the writing end must be closed. As long as it is open, read sees no end
    // of the data and the loop below would wait forever.
    close(fds[1]);
    std::string out;
    char chunk[4096];
    // Reads to the end before waiting for the child. A child with more text than the pipe holds
    // blocks in write, and waiting for it first would leave both stuck.
    for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;) out.append(chunk, size_t(n));
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return out;
}

TEST(ImportFailures, WhatAWalkCannotReadIsAskedAboutWithItsReason) {
    TempDir dir;
    // The other user has to be able to pass through the temporary folder, or all paths below it
    // would be refused and the test would show nothing about single files.
    chmod(dir.path().c_str(), 0755);
    std::string walk = dir / "walk";
    MakeDirs(walk + "/locked");
    MakeDirs(walk + "/nosearch");
    WriteAll(walk + "/ok.txt", "ok");
    WriteAll(walk + "/secret.txt", "s");
    WriteAll(walk + "/locked/inner.txt", "i");
    WriteAll(walk + "/nosearch/f.txt", "f");
    // The files are written first and the modes set last. 0600 and 0700 leave other users no
    // rights, so the user the child becomes can neither read the file nor list the folder.
    chmod((walk + "/secret.txt").c_str(), 0600);
    chmod((walk + "/locked").c_str(), 0700);
    // Names can be listed, not looked at: its folder, with nothing brought into it, goes again.
    chmod((walk + "/nosearch").c_str(), 0744);
    std::string result = AsUnprivileged([&] {
        Archive archive;
        DetailObserver asked;
        ImportEngine engine(archive, asked, Parallel());
        // The second source lies inside the locked folder. The walk could not see it, but as a
        // source of its own it gets its own question, after those of the walk.
        ImportRequest request{{walk, walk + "/locked/inner.txt"}, -1, true, false, true};
        std::string out = engine.ImportFiles(request, {}) ? "" : "stopped\n";
        for (size_t i = 0; i < asked.questions.size(); ++i) {
            out += asked.questions[i] + " (" + asked.reasons[i] + ")\n";
        }
        for (const std::string& folder : Sorted(FolderNames(archive))) out += folder + "\n";
        for (const std::string& file : ArchiveTree(archive)) out += file + "\n";
        return out + std::to_string(engine.Stats().failed) + " failed\n";
    });
    const std::string denied = " (Permission denied)\n";
    // Four failures in order: the folder that cannot be listed, the file in "nosearch",
    // secret.txt, then the second source. "walk\nosearch" is missing from the folders because
    // nothing went into it.
    EXPECT_EQ(result, std::string(ERROR_READ_FOLDER) + " " + walk + "/locked" + denied +
                          ERROR_LOAD_FILE + " " + walk + "/nosearch/f.txt" + denied +
                          ERROR_LOAD_FILE + " " + walk + "/secret.txt" + denied + ERROR_LOAD_FILE +
                          " " + walk + "/locked/inner.txt" + denied +
                          "walk\nwalk\\ok.txt=ok\n4 failed\n");
}
#endif

TEST_F(ImportTest, AWalkCountsWhatItPassesOverByReasonAndNamesIt) {
    // The target "nowhere" does not exist, so the link is there in the listing but leads to
    // nothing.
    const bool dangling = MakeLink(tex + "/dangling", "nowhere", false, &noLink);
#ifndef _WIN32
    ASSERT_TRUE(dangling) << noLink;
#endif
    // What this system could make of the links and the pipe is expected, and the rest said.
    std::vector<std::string> expected = {tex + "/.dotdir (name begins with '.')",
                                         tex + "/.hidden (name begins with '.')"};
    if (dangling) expected.push_back(tex + "/dangling (dangling link)");
    if (linkedDirectory) expected.push_back(tex + "/linkdir (link to a directory)");
#ifndef _WIN32
    const bool pipe = true;
    expected.push_back(tex + "/pipe (not a regular file)");
#else
    const bool pipe = false;
#endif
    if (!dangling || !linkedDirectory) std::cout << "links not shown here: " << noLink << "\n";
    DetailObserver seen;
    ImportEngine engine(archive, seen, Parallel());
    ASSERT_TRUE(engine.ImportFiles(Request(false), {}));
    EXPECT_EQ(seen.passed, expected);
    const ImportStats& stats = engine.Stats();
    EXPECT_EQ(stats.passedOverBy[size_t(PassReason::DotName)], 2u);
    EXPECT_EQ(stats.passedOverBy[size_t(PassReason::DanglingLink)], dangling ? 1u : 0u);
    EXPECT_EQ(stats.passedOverBy[size_t(PassReason::LinkToDirectory)], linkedDirectory ? 1u : 0u);
    EXPECT_EQ(stats.passedOverBy[size_t(PassReason::Special)], pipe ? 1u : 0u);
    // The total must equal the named reports, 5 where all links and the pipe exist. The directory
    // "sky" is not among them: leaving sub-folders out on request is not counted as passing over.
    EXPECT_EQ(stats.passedOver, expected.size());
    EXPECT_EQ(stats.failed, 0u);
    EXPECT_TRUE(seen.questions.empty());
}

// The names are wrong in different ways: a path too long as a whole, and single names with a
// character the archive does not allow. Each is asked about once, and nothing below a refused
// folder is asked about or brought.
TEST(ImportNames, NamesAnArchiveCannotHoldAreRefusedNeverCut) {
    TempDir dir;
    std::string src = dir / "src";
    const std::string a(100, 'a'), b(100, 'b'), c(100, 'c');
    std::string deep = src + "/" + a + "/" + b;
    MakeDirs(deep + "/" + c + "/d");
    WriteAll(deep + "/in_b.txt", "b");
    // "src\a\b\c" is 304 bytes; cut to 255, it and "d" below it would become one folder.
    WriteAll(deep + "/" + c + "/in_c.txt", "c");
    WriteAll(deep + "/" + c + "/d/in_d.txt", "d");
    WriteAll(src + "/fine.txt", "fine");
    std::string cp = "src\\" + a + "\\" + b;
    std::vector<std::string> questions = {std::string(ERROR_INSERT_FOLDER) + " " + deep + "/" + c};
    // The expected reason is taken from the rule function itself, so the test checks that the user
    // sees that text and need not change when its wording does.
    std::vector<std::string> reasons = {CheckFolderPath(cp + "\\" + c)};
#ifndef _WIN32
    // On Windows '\' divides a path and ':' names a stream: no disk name holds either.
    MakeDirs(src + "/sub\\dir");
    // If such a name were taken as it is, '\' would act as a divider in the archive path, and
    // "back\slash.txt" would turn into a file "slash.txt" in a folder "back".
    WriteAll(src + "/back\\slash.txt", "x");
    WriteAll(src + "/co:lon.txt", "x");
    WriteAll(src + "/sub\\dir/inside.txt", "x");
    // Listed in walk order, after the long path whose first part begins with "aaa". The questions
    // are compared in order, so a new name must go in where it sorts.
    for (const auto& [name, message] :
         {std::pair{"back\\slash.txt", ERROR_INSERT_FILE},
          std::pair{"co:lon.txt", ERROR_INSERT_FILE}, std::pair{"sub\\dir", ERROR_INSERT_FOLDER}}) {
        questions.push_back(std::string(message) + " " + src + "/" + name);
        reasons.push_back(CheckNewName(name));
    }
#endif
    Archive archive;
    DetailObserver asked;
    ImportEngine engine(archive, asked, Parallel());
    ASSERT_TRUE(engine.ImportFiles({{src}, -1, true, false, true}, {}));
    EXPECT_EQ(asked.questions, questions);
    EXPECT_EQ(asked.reasons, reasons);
    // The levels that still fit stay, because in_b.txt went into the deepest of them.
    EXPECT_EQ(Sorted(FolderNames(archive)), (std::vector<std::string>{"src", "src\\" + a, cp}));
    EXPECT_EQ(ArchiveTree(archive),
              (std::vector<std::string>{cp + "\\in_b.txt=b", "src\\fine.txt=fine"}));
}

// Disk files, the archive before the run, the sources in order, and the expected entries and
// questions. In each item the text up to the first '=' or '|' is the path or the question, the
// rest the contents or the reason.
struct CollisionCase {
    const char* label;
    std::vector<std::string> disk;     // "relative/path=contents"
    std::vector<std::string> before;   // the archive's files before the run, "folder\name=..."
    std::vector<std::string> sources;  // relative
    std::vector<std::string> after;
    std::vector<std::string> asked;  // "message relative/path|part of the reason"
};

// Two disk objects under one archive name (the game ignores case) would lose one's data.
TEST(ImportNames, TwoSourcesOfOneArchiveNameCollideAndTheFirstStays) {
    const std::string file = ERROR_INSERT_FILE, folder = ERROR_INSERT_FOLDER;
    // In the case "replaced once", a/readme.txt gives README.TXT its new data and leaves the
    // spelling. b/Readme.txt then meets an entry this run has already written, so it is asked
    // about and "newer" is not taken.
    const std::vector<CollisionCase> cases = {
#ifndef _WIN32
        // Where the disk folds case (Windows) two spellings are one file: the case cannot be made.
        {"two spellings in one directory",
         {"c/A.txt=first", "c/a.txt=second"},
         {},
         {"c"},
         {"c\\A.txt=first"},
         {file + " c/a.txt|c/A.txt"}},
        {"directories of two spellings",
         {"c/Maps/x.txt=1", "c/maps/y.txt=2"},
         {},
         {"c"},
         {"c\\Maps\\x.txt=1"},
         {folder + " c/maps|c/Maps"}},
#endif
        {"two sources of one name",
         {"a/x.txt=1", "b/x.txt=2"},
         {},
         {"a/x.txt", "b/x.txt"},
         {"x.txt=1"},
         {file + " b/x.txt|a/x.txt"}},
        {"an entry from before the run is replaced once",
         {"a/readme.txt=new", "b/Readme.txt=newer"},
         {"README.TXT=old"},
         {"a/readme.txt", "b/Readme.txt"},
         {"README.TXT=new"},
         {file + " b/Readme.txt|a/readme.txt"}},
        {"a file and a directory of one name",
         {"a/data=file", "b/DATA/z.txt=z"},
         {},
         {"a/data", "b/DATA"},
         {"data=file"},
         {folder + " b/DATA|a/data"}},
        {"a file where a folder stands",
         {"a/GFX=file"},
         {"gfx\\f.txt=g"},
         {"a/GFX"},
         {"gfx\\f.txt=g"},
         {file + " a/GFX|a folder of that name exists"}},
        {"a folder where a file stands",
         {"d/Maps/z.txt=z"},
         {"maps=old"},
         {"d/Maps"},
         {"maps=old"},
         {folder + " d/Maps|a file of that name exists"}},
    };
    for (const CollisionCase& c : cases) {
        for (TransferSettings settings : {Sequential(), Parallel()}) {
            SCOPED_TRACE(c.label);
            TempDir dir;
            for (const std::string& item : c.disk) {
                std::string path = dir / item.substr(0, item.find('='));
                MakeDirs(path.substr(0, path.rfind('/')));
                WriteAll(path, item.substr(item.find('=') + 1));
            }
            Archive archive;
            for (const std::string& item : c.before) {
                std::string path = item.substr(0, item.find('=')), folderName, name;
                SplitArchivePath(path, &folderName, &name);
                FolderEntry* parent = nullptr;
                // An entry without a folder part goes into the root, for which the parent stays
                // null.
                if (!folderName.empty()) parent = archive.InsertFolder(folderName.c_str());
                AddFile(archive, parent, name.c_str(), item.substr(item.find('=') + 1));
            }
            ImportRequest request{{}, -1, true, true, true};
            for (const std::string& source : c.sources) request.sources.push_back(dir / source);
            DetailObserver seen;
            ImportEngine engine(archive, seen, settings);
            ASSERT_TRUE(engine.ImportFiles(request, {}));
            EXPECT_EQ(ArchiveTree(archive), c.after);
            ASSERT_EQ(seen.questions.size(), c.asked.size());
            for (size_t i = 0; i < c.asked.size(); ++i) {
                std::string expected = c.asked[i].substr(0, c.asked[i].find('|'));
                // The table cannot know the temporary folder, so its path is put in here. It goes
                // two places after the '!', past the mark and the space, right before the relative
                // path. This relies on the messages ending in '!'.
                expected.replace(expected.find('!') + 2, 0, dir.path() + "/");
                EXPECT_EQ(seen.questions[i], expected);
                std::string part = c.asked[i].substr(c.asked[i].find('|') + 1);
                // A part of the reason is enough: it must name the object that came first or say
                // what stands in the way, and the full path there begins with the temporary
                // folder.
                EXPECT_NE(seen.reasons[i].find(part), std::string::npos) << seen.reasons[i];
            }
            EXPECT_EQ(engine.Stats().failed, c.asked.size());
        }
    }
}

// Many files of mixed kinds and sizes, so that workers and the memory budget come into play.
void MakeMixedTree(const std::string& root) {
    for (int d = 0; d < 6; ++d) {
        std::string sub = root + "/dir" + std::to_string(d) + (d % 2 ? "/inner" : "");
        MakeDirs(sub);
        for (int f = 0; f < 12; ++f) {
            // A run of a single letter that compresses very well, for instance 900 times 'b' for d
            // = 0 and f = 1. Adding d gives the files of different folders different sizes.
            std::string text(size_t(f * 900 + d), char('a' + f));
            // Every third file is noise that does not compress, of 1, 12,001, 24,001 or 36,001
            // bytes. As f stays below 31, the seed d * 31 + f is different for each file.
            std::string data =
                f % 3 == 0 ? NoiseBytes(size_t(f * 4000 + 1), unsigned(d * 31 + f)) : text;
            WriteAll(sub + "/f" + std::to_string(f) + (f % 3 ? ".txt" : ".bin"), data);
        }
    }
}

// The run without workers comes first and is the standard for the others. Workers finish in
// changing order, so equal bytes mean that the order in which data enters the archive does not
// depend on them.
TEST(ImportWorkers, ResultIsByteIdenticalToARunWithoutWorkers) {
    TempDir dir;
    MakeMixedTree(dir / "tree");
    std::vector<std::string> saved;
    for (TransferSettings settings : {Sequential(), Parallel(), TransferSettings{2, 64 << 20}}) {
        Archive archive;
        RecordingObserver observer;
        ImportEngine engine(archive, observer, settings);
        ASSERT_TRUE(engine.ImportFiles({{dir / "tree"}, 6, true, false, true}, {}));
        // The count of saved results gives out0, out1 and out2. The files lie beside "tree" and
        // not in it, so later runs import the same files as the first.
        std::string path = dir / ("out" + std::to_string(saved.size()) + ".pak");
        ASSERT_TRUE(archive.Save(path.c_str(), nullptr, nullptr));
        saved.push_back(ReadAll(path));
    }
    EXPECT_EQ(saved[0], saved[1]);
    EXPECT_EQ(saved[0], saved[2]);
}

// Covers the whole way: import, save, open, export. The archive is opened anew from disk, so the
// comparison tests what was written and not what was still in memory.
TEST(ImportRoundTrip, ExportGivesBackTheSameTree) {
    TempDir dir;
    MakeMixedTree(dir / "tree");
    WriteAll(dir / "tree/empty", "");
    // This name is not plain ASCII, but both special characters have a Windows-1252 form. It must
    // be converted on the way in and come back as the same UTF-8 name.
    WriteAll(dir / "tree/caf\xC3\xA9 \xE2\x82\xAC.txt", "utf-8 name");
    // Both signatures are needed because one stores its data compressed and the other plain, so
    // the export takes different ways back to the contents.
    for (uint32_t signature : {SIGNATURE_DOCP, SIGNATURE_NORK}) {
        Archive archive;
        archive.SetSignature(signature);
        RecordingObserver observer;
        ImportEngine importer(archive, observer, ParallelTransferSettings());
        ASSERT_TRUE(importer.ImportFiles({{dir / "tree"}, -1, true, false, true}, {}));
        std::string pak = dir / "round.pak";
        ASSERT_TRUE(archive.Save(pak.c_str(), nullptr, nullptr));
        Archive reopened;
        ASSERT_TRUE(reopened.Open(pak.c_str()));
        ExportEngine exporter(reopened, observer, ParallelTransferSettings());
        std::string out = dir / "out";
        ASSERT_TRUE(exporter.Run(ExportScope::Archive, {}, {out, true, false, ""}));
        EXPECT_TRUE(exporter.Failures().empty());
        // The import named its top folder after the source directory, so the exported copy lies in
        // "tree" below the output folder.
        EXPECT_EQ(TreeContents(out + "/tree"), TreeContents(dir / "tree"));
        // Cleared for the next signature. Files left from the first export could stand in for ones
        // the second failed to write.
        std::filesystem::remove_all(out);
    }
}

}  // namespace
}  // namespace varnex::test
