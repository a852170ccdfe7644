// Comparing an archive folder with a directory or another archive, and syncing it: what is
// listed as added, changed and removed (case ignored, refused names apart, contents compared
// byte by byte), what a sync stores and how, and that a sync is one undo step.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>

#include "TransferTestUtil.h"
#include "archive/ArchivePath.h"
#include "tests/archive/TestUtil.h"
#include "tests/platform/TestLinks.h"
#include "transfer/FolderCompare.h"
#include "transfer/FolderSync.h"

namespace varnex::test {
namespace {

namespace fs = std::filesystem;

const std::string kJapanese = "\xE6\x97\xA5\xE6\x9C\xAC";  // no Windows-1252 form
const std::string kLarge = Lines(size_t(3) << 19);         // streamed, not held whole
const std::string kText = Lines(2000);                     // compresses well

// Keeps the plan's own order, so the tests check the order of the changes as well as their
// contents.
std::vector<std::string> ChangeLines(const SyncPlan& plan) {
    std::vector<std::string> lines;
    for (const SyncChange& change : plan.changes) lines.push_back(ChangeLine(change));
    return lines;
}

// Flipping the lowest bit changes the byte whatever its value and keeps the size, so a comparison
// by size alone would miss it. The text is a copy, and the position must lie below its size.
std::string Changed(std::string text, size_t at) {
    text[at] = char(text[at] ^ 1);
    return text;
}

// An archive with plain, compressed and streamed entries, a folder with a record below one
// without, and its extracted copy on disk.
class SyncTest : public ::testing::Test {
  protected:
    // DifferencesAreListedByPathWithCaseIgnored also calls this between its cases. It adds entries
    // and writes files but clears nothing, so the archive and the disk directory must be emptied
    // before a repeated call.
    void SetUp() override {
        BuildArchive(archive);
        disk = dir / "disk";
        MakeDirs(disk + "/maps/deep");
        MakeDirs(disk + "/snd/amb");
        WriteAll(disk + "/readme.txt", "root text");
        WriteAll(disk + "/maps/a.ter", kText);
        WriteAll(disk + "/maps/big.ter", kLarge);
        WriteAll(disk + "/maps/deep/c.ter", "map c");
        WriteAll(disk + "/snd/amb/wind.wav", "wind");
    }

    // Static and given its archive, so that the fault test can build a second archive with the
    // same contents. The entries must match the files SetUp writes, or an untouched tree would
    // show differences.
    static void BuildArchive(Archive& into) {
        AddFile(into, nullptr, "readme.txt", "root text");
        FolderEntry* maps = into.InsertFolder("maps");
        AddFile(into, maps, "a.ter", kText, 6);
        AddFile(into, maps, "big.ter", kLarge, 6);
        // The records are made for maps, maps\deep and snd\amb; snd itself is the level without
        // one.
        AddFile(into, into.InsertFolder("maps\\deep"), "c.ter", "map c");
        AddFile(into, into.InsertFolder("snd\\amb"), "wind.wav", "wind", 9);
        // Building the archive must not count as undo steps: the tests expect exactly one step
        // after a sync and none once it is undone.
        into.History().Clear();
    }

    // Reads the disk member at the time of the call, so a test can point it at another directory
    // first. A failed comparison is recorded and the plan still returned, since a fatal assertion
    // cannot be used in a function that returns a value.
    SyncPlan Compare(std::string_view folder = "", TransferSettings settings = Sequential()) {
        SyncPlan plan;
        FolderCompare compare(archive, observer, settings);
        EXPECT_TRUE(compare.WithDirectory(folder, disk, &plan)) << compare.LastError();
        return plan;
    }

    // Compares afresh on each call, so the plan fits the archive and the disk as they are now.
    // Tests that need the plan or the sync's counts afterwards drive FolderSync themselves.
    bool Sync(const SyncOptions& options, std::string_view folder = "") {
        SyncPlan plan = Compare(folder);
        FolderSync sync(archive, observer, Sequential());
        return sync.Apply(plan, options);
    }

    TempDir dir;
    std::string disk;
    Archive archive;
    RecordingObserver observer;
};

// Renames in case only through a third name: Wine takes a direct rename for one to itself.
void Respell(const std::string& from, const std::string& to) {
    // The suffix is added to the whole path, so the third name lies in the same directory and the
    // rename works for files and folders alike. The path must not end in a slash, or the suffix
    // would name something inside the folder.
    fs::rename(from, from + ".respelling");
    fs::rename(from + ".respelling", to);
}

// Why the last link a case asked for was not made (Wine makes none); empty when it was.
std::string noLink;

// Leaves the outcome in noLink, which the case loop reads after the change has run to decide
// whether the case can be shown.
void Link(const std::string& at, const std::string& to, bool toDirectory) {
    if (MakeLink(at, to, toDirectory, &noLink)) {
        noLink.clear();
        return;
    }
    // An empty noLink means success to the case loop, so a failure without a reason still needs
    // some text.
    if (noLink.empty()) noLink = "not made";
#ifndef _WIN32
    ADD_FAILURE() << "no link at " << at << ": " << noLink;  // POSIX always makes one
#endif
}

// One edit to the extracted copy and what the comparison must then report. The lines are expected
// in the plan's order: M for changed, A for added, D for removed, with a closing backslash on
// folders.
struct DiffCase {
    const char* what;
    std::function<void(const std::string& disk)> change;
    std::vector<std::string> lines;
    // Zero by default, so the cases without refused names can leave it out.
    size_t refused = 0;
};

TEST_F(SyncTest, DifferencesAreListedByPathWithCaseIgnored) {
    const std::vector<DiffCase> cases = {
        {"nothing changed", [](auto&) {}, {}},
        {"same size, one byte",
         [](auto& d) { WriteAll(d + "/readme.txt", "root tExt"); },
         {"M readme.txt"}},
        {"other size", [](auto& d) { WriteAll(d + "/maps/a.ter", "map a"); }, {"M maps\\a.ter"}},
        {"streamed entry, last byte",
         [](auto& d) { WriteAll(d + "/maps/big.ter", Changed(kLarge, kLarge.size() - 1)); },
         {"M maps\\big.ter"}},
        {"streamed entry, first byte",
         [](auto& d) { WriteAll(d + "/maps/big.ter", Changed(kLarge, 0)); },
         {"M maps\\big.ter"}},
        {"new file in a new folder tree",
         [](auto& d) {
             MakeDirs(d + "/new/x");
             WriteAll(d + "/new/x/y.txt", "y");
         },
         {"A new\\", "A new\\x\\", "A new\\x\\y.txt"}},
        {"empty new directory", [](auto& d) { MakeDirs(d + "/maps/empty"); }, {"A maps\\empty\\"}},
        {"file gone", [](auto& d) { fs::remove(d + "/maps/deep/c.ter"); }, {"D maps\\deep\\c.ter"}},
        {"folder tree gone, level without a record included",
         [](auto& d) { fs::remove_all(d + "/snd"); },
         {"D snd\\", "D snd\\amb\\", "D snd\\amb\\wind.wav"}},
        {"a file where a folder was",
         [](auto& d) {
             // The folder has to go before a file can take its name. The same path then appears
             // twice, added as a file and removed as a folder with its contents.
             fs::remove_all(d + "/maps/deep");
             WriteAll(d + "/maps/deep", "now a file");
         },
         {"A maps\\deep", "D maps\\deep\\", "D maps\\deep\\c.ter"}},
        {"renamed in case only",
         [](auto& d) {
             // A file and a folder with entries below it are both respelled, so the match must
             // ignore case at the upper levels of a path too.
             Respell(d + "/readme.txt", d + "/README.TXT");
             Respell(d + "/maps", d + "/Maps");
         },
         {}},
#ifdef _WIN32
        // A device name opens the device, "a:b" names a stream of "a", and a case twin is the
        // same file: none stands as a name on this disk.
        {"names the archive cannot hold are refused, not added",
         [](auto& d) { WriteAll(d + "/" + kJapanese + ".txt", "no cp1252"); },
         {},
         1},
#else
        {"names the archive cannot hold are refused, not added",
         [](auto& d) {
             WriteAll(d + "/CON.txt", "device");
             WriteAll(d + "/" + kJapanese + ".txt", "no cp1252");
             WriteAll(d + "/a:b", "colon");
             // Its text differs from the entry's, so an M line would appear if the twin were
             // compared in place of readme.txt.
             WriteAll(d + "/ReadMe.txt", "a case twin of readme.txt");
         },
         {},
         4},
#endif
        {"dot names and links to directories are left out",
         [](auto& d) {
             MakeDirs(d + "/.git");
             // If the dot directory were entered or the link followed, their contents would show
             // up as added lines.
             WriteAll(d + "/.git/HEAD", "ref");
             Link(d + "/maplink", d + "/maps", true);
         },
         {}},
        {"a link to a file is compared as the file",
         [](auto& d) {
             // Placed beside the compared directory, as a file inside it would be listed as added.
             // It is one byte longer than the entry's "root text", so comparing the link's target
             // gives M.
             WriteAll(d + "/../elsewhere.txt", "root text!");
             fs::remove(d + "/readme.txt");
             Link(d + "/readme.txt", d + "/../elsewhere.txt", false);
         },
         {"M readme.txt"}},
    };
    for (const DiffCase& c : cases) {
        for (TransferSettings settings : {Sequential(), Parallel()}) {
            SCOPED_TRACE(std::string(c.what) + (settings.workers ? ", workers" : ""));
            // SetUp removes nothing, so entries and files left by the previous case would
            // otherwise show up as differences in this one.
            archive.Reset();
            fs::remove_all(disk);
            SetUp();
            // Cleared before the change runs, so a link that failed in an earlier case does not
            // skip this one.
            noLink.clear();
            c.change(disk);
            if (!noLink.empty()) {
                std::cout << "not shown here: " << c.what << ": " << noLink << "\n";
                continue;
            }
            SyncPlan plan = Compare("", settings);
            EXPECT_EQ(ChangeLines(plan), c.lines);
            EXPECT_EQ(plan.refused.size(), c.refused);
            EXPECT_TRUE(plan.errors.empty());
            // Refused names do not count as a difference: the case that refuses them lists no
            // lines and its plan must still be equal.
            EXPECT_EQ(plan.Equal(), c.lines.empty());
        }
    }
}

TEST_F(SyncTest, AFolderIsComparedWithTheDirectoryItMatches) {
    disk += "/maps";
    // The folder is found although the archive spells it maps.
    SyncPlan plan = Compare("MAPS");
    EXPECT_TRUE(plan.Equal()) << testing::PrintToString(ChangeLines(plan));
    // The three files a.ter, big.ter and deep\c.ter; the folder deep is not counted.
    EXPECT_EQ(plan.unchanged, 3u);
    // A folder the archive does not hold compares as an empty one, so the whole directory is
    // listed as added, with paths relative to that folder.
    EXPECT_EQ(ChangeLines(Compare("nowhere")),
              (std::vector<std::string>{"A a.ter", "A big.ter", "A deep\\", "A deep\\c.ter"}));
}

TEST_F(SyncTest, ADirectoryThatCannotBeListedIsAnError) {
    // Both a missing path and a plain file must fail. Read as an empty directory, either would
    // list the archive's contents as removed, and a sync with deletion would then take them out.
    SyncPlan plan;
    FolderCompare compare(archive, observer);
    EXPECT_FALSE(compare.WithDirectory("", dir / "missing", &plan));
    EXPECT_FALSE(compare.LastError().empty());
    WriteAll(dir / "file", "not a directory");
    EXPECT_FALSE(compare.WithDirectory("", dir / "file", &plan));
}

TEST_F(SyncTest, TwoArchivesCompareByContentsWhateverTheStoredForm) {
    // The other archive takes the directory's part: what only it holds is added, what only the
    // fixture's archive holds is removed.
    Archive other;
    AddFile(other, nullptr, "readme.txt", "root text", 9);  // compressed here, plain there
    FolderEntry* maps = other.InsertFolder("MAPS");
    AddFile(other, maps, "A.TER", kText);  // plain here, compressed there
    // A byte in the middle differs, where the directory cases change the first and the last.
    AddFile(other, maps, "big.ter", Changed(kLarge, kLarge.size() / 2));  // plain, streamed
    AddFile(other, other.InsertFolder("gfx"), "logo.bmp", "BM");
    for (TransferSettings settings : {Sequential(), Parallel()}) {
        SyncPlan plan;
        FolderCompare compare(archive, observer, settings);
        ASSERT_TRUE(compare.WithArchive("", other, &plan));
        EXPECT_EQ(ChangeLines(plan),
                  (std::vector<std::string>{"A gfx\\", "A gfx\\logo.bmp", "M maps\\big.ter",
                                            "D maps\\deep\\", "D maps\\deep\\c.ter", "D snd\\",
                                            "D snd\\amb\\", "D snd\\amb\\wind.wav"}));
        // The files readme.txt and a.ter, equal in contents though their stored forms differ.
        EXPECT_EQ(plan.unchanged, 2u);
        // The plan of the first comparison is passed in again, and none of its lines may remain.
        // Paths are now relative to maps, which the other archive spells MAPS.
        ASSERT_TRUE(compare.WithArchive("maps", other, &plan));
        EXPECT_EQ(ChangeLines(plan),
                  (std::vector<std::string>{"M big.ter", "D deep\\", "D deep\\c.ter"}));
    }
}

// The archive's files as "path=contents", sorted.
std::vector<std::string> Held(Archive& archive) {
    // Reads the contents as well as the names, so a restored entry with wrong data is noticed.
    // Folders do not appear here, which is why the tests look up folder records separately.
    std::vector<std::string> held;
    for (const FileEntry* file : archive.Files()) {
        held.push_back(FilePath(*file) + "=" + Contents(archive, file));
    }
    // Sorted because replacing or restoring an entry may change its place in the archive, which is
    // not what these tests compare.
    std::sort(held.begin(), held.end());
    return held;
}

TEST_F(SyncTest, SyncAddsReplacesAndRemovesOnlyWhenAskedAsOneUndoStep) {
    // The disk gets two changed files, a new file two levels down and a missing folder tree, so
    // one sync has replacements and additions to make and removals to hold back.
    WriteAll(disk + "/maps/a.ter", "map a, changed");
    WriteAll(disk + "/readme.txt", "root text, changed");
    MakeDirs(disk + "/new/x");
    WriteAll(disk + "/new/x/y.txt", "y");
    fs::remove_all(disk + "/snd");
    const std::vector<std::string> before = Held(archive);

    // Default options do not delete, so snd stays in the archive although it is gone from the
    // disk.
    ASSERT_TRUE(Sync({}));
    EXPECT_EQ(archive.History().UndoCount(), 1u);
    EXPECT_EQ(archive.History().UndoName(), "Update from Folder '[Root]'");
    std::vector<std::string> kept = Held(archive);
    EXPECT_EQ(kept, (std::vector<std::string>{"maps\\a.ter=map a, changed",
                                              "maps\\big.ter=" + kLarge, "maps\\deep\\c.ter=map c",
                                              "new\\x\\y.txt=y", "readme.txt=root text, changed",
                                              "snd\\amb\\wind.wav=wind"}));
    EXPECT_NE(archive.FindFolder("new"), nullptr) << "every new directory gets a record";
    // What the first sync held back is all that still differs, which shows that its additions and
    // replacements were complete.
    EXPECT_EQ(ChangeLines(Compare()),
              (std::vector<std::string>{"D snd\\", "D snd\\amb\\", "D snd\\amb\\wind.wav"}));

    // The first option turns deletion on. This second sync has nothing left to do but remove the
    // snd tree, and it becomes a second undo step.
    ASSERT_TRUE(Sync({true}));
    EXPECT_TRUE(Compare().Equal());
    EXPECT_EQ(archive.FindFolder("snd\\amb"), nullptr);
    EXPECT_EQ(archive.History().UndoCount(), 2u);

    // Undone newest first: the first undo brings back snd, the second the contents from before
    // both syncs.
    ASSERT_TRUE(archive.History().Undo());
    EXPECT_EQ(Held(archive), kept);
    ASSERT_TRUE(archive.History().Undo());
    EXPECT_EQ(Held(archive), before);
    // Held lists files alone, so the record of the new folder has to be checked apart.
    EXPECT_EQ(archive.FindFolder("new"), nullptr);
}

TEST_F(SyncTest, AReplacedFileKeepsItsStoredFormUnlessALevelIsGiven) {
    struct LevelCase {
        // The flags tell whether an entry must be compressed afterwards: one that was plain, one
        // that was compressed and one that is new.
        int level;
        bool plainCompressed, compressedCompressed, newCompressed;
    };
    const std::string text = Lines(4000);  // worth compressing
    // With LEVEL_AS_STORED the replaced entries keep their forms, plain and compressed, and the
    // new one is compressed. Level 0 leaves all three plain and level 9 compresses all three,
    // whatever they were.
    for (const LevelCase& c : {LevelCase{LEVEL_AS_STORED, false, true, true},
                               LevelCase{0, false, false, false}, LevelCase{9, true, true, true}}) {
        SCOPED_TRACE(c.level);
        // The previous level's sync already stored these texts. Without a rebuilt archive the
        // files would be equal and nothing would be replaced.
        archive.Reset();
        BuildArchive(archive);
        WriteAll(disk + "/readme.txt", text);  // stored plain
        WriteAll(disk + "/maps/a.ter", text);  // stored compressed
        WriteAll(disk + "/new.txt", text);
        ASSERT_TRUE(Sync({false, c.level}));
        const FileEntry* plain = FindFileByPath(archive, "readme.txt");
        const FileEntry* compressed = FindFileByPath(archive, "maps\\a.ter");
        const FileEntry* added = FindFileByPath(archive, "new.txt");
        ASSERT_TRUE(plain && compressed && added);
        EXPECT_EQ(plain->IsCompressed(), c.plainCompressed);
        EXPECT_EQ(compressed->IsCompressed(), c.compressedCompressed);
        EXPECT_EQ(added->IsCompressed(), c.newCompressed);
        // The form may differ but the data may not, so the contents are read back for a plain and
        // a compressed entry alike.
        EXPECT_EQ(Contents(archive, plain), text);
        EXPECT_EQ(Contents(archive, compressed), text);
    }
}

TEST_F(SyncTest, AFileWhereAFolderStandsIsRefusedWithoutDeleteAndTakesItsPlaceWithIt) {
    fs::remove_all(disk + "/maps/deep");
    WriteAll(disk + "/maps/deep", "now a file");
    SyncPlan plan = Compare();
    FolderSync sync(archive, observer, Sequential());
    // A refusal does not fail the run: Apply still returns true, and the caller has to look at
    // Refused to learn what was left out.
    ASSERT_TRUE(sync.Apply(plan, {}));
    ASSERT_EQ(sync.Refused().size(), 1u);
    // Named by its path on disk, with the disk's slashes, and not by its archive path.
    EXPECT_EQ(sync.Refused()[0].name, disk + "/maps/deep");
    EXPECT_EQ(sync.Counts().added, 0u);
    // The folder and its c.ter are now removed, which frees the name for the file. The same
    // FolderSync is used again, so the check below also shows that the earlier refusal is not
    // carried over.
    ASSERT_TRUE(sync.Apply(Compare(), {true}));
    EXPECT_TRUE(sync.Refused().empty());
    EXPECT_EQ(Contents(archive, FindFileByPath(archive, "maps\\deep")), "now a file");
    EXPECT_TRUE(Compare().Equal());
}

// A name renamed on disk in case only is no difference, but a sync takes the new spelling, for
// a folder with everything below it.
TEST_F(SyncTest, SyncTakesTheDirectorysSpellingOfANameChangedInCaseOnly) {
    Respell(disk + "/readme.txt", disk + "/ReadMe.TXT");
    Respell(disk + "/snd", disk + "/SND");
    SyncPlan plan = Compare();
    // Respellings are kept in a list of their own and leave the plan equal, so a caller that stops
    // at Equal would not apply them.
    EXPECT_TRUE(plan.Equal());
    std::vector<std::string> respelled;
    for (const SyncChange& change : plan.respelled) respelled.push_back(ChangeLine(change));
    // One line stands for the whole folder: amb and wind.wav below snd get none of their own.
    EXPECT_EQ(respelled,
              (std::vector<std::string>{"R readme.txt -> ReadMe.TXT", "R snd\\ -> SND\\"}));
    FolderSync sync(archive, observer, Sequential());
    ASSERT_TRUE(sync.Apply(plan, {}));
    EXPECT_EQ(sync.Counts().respelled, 2u);
    // All five files count as unchanged, the respelled readme.txt and the one below the respelled
    // folder among them.
    EXPECT_EQ(SyncCountsLine(sync.Counts()),
              "0 added, 0 replaced, 0 removed, 5 unchanged, 2 respelled");
    std::vector<std::string> paths = FilePaths(archive);
    // Sorted by byte value, which puts the upper-case names before the lower-case ones.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"ReadMe.TXT", "SND\\amb\\wind.wav", "maps\\a.ter",
                                               "maps\\big.ter", "maps\\deep\\c.ter"}));
    EXPECT_TRUE(Compare().respelled.empty());
    ASSERT_TRUE(archive.History().Undo());
    EXPECT_NE(FindFileByPath(archive, "snd\\amb\\wind.wav"), nullptr);
    // After the undo the archive has its old spellings again while the disk keeps the new ones, so
    // both respellings are found anew.
    EXPECT_EQ(Compare().respelled.size(), 2u);
}

// Every I/O call of a sync failing in turn: the run stops at the fault, says so, and undoing its
// one step gives back the archive as it was.
TEST_F(SyncTest, AnIOFaultPartWayStopsTheRunAndUndoRestoresAll) {
    // The plan holds one replacement, two additions and one removal, so the faults fall among
    // different kinds of change.
    WriteAll(disk + "/maps/a.ter", "map a, changed");
    WriteAll(disk + "/new1.txt", "one");
    WriteAll(disk + "/new2.txt", "two");
    fs::remove(disk + "/readme.txt");
    const std::vector<std::string> before = Held(archive);
    // Made once and applied in each pass below, so every pass must leave the archive as it was
    // compared here.
    SyncPlan plan = Compare();
    FaultInjector::ResetCount();
    {
        // A trial sync on an archive of equal contents counts the I/O calls, while the archive
        // under test stays untouched.
        Archive probe;
        BuildArchive(probe);
        SyncPlan probePlan;
        FolderCompare(probe, observer).WithDirectory("", disk, &probePlan);
        // Reset again right before the sync, so that the calls made by building and comparing are
        // not counted.
        FaultInjector::ResetCount();
        ASSERT_TRUE(FolderSync(probe, observer).Apply(probePlan, {true}));
    }
    long calls = FaultInjector::Calls();
    ASSERT_GT(calls, 2);
    int partWay = 0;
    for (long k = 1; k <= calls; ++k) {
        SCOPED_TRACE(k);
        RecordingObserver stopAtFirst;
        // The first question is answered with a cancel, so a fault ends the run instead of being
        // passed over as one failed entry.
        stopAtFirst.cancelAtQuestion = 1;
        FolderSync sync(archive, stopAtFirst, Sequential());
        FaultInjector::FailAt(k);
        bool finished = sync.Apply(plan, {true});
        // Switched off before anything else runs: a fault that has not struck yet could otherwise
        // hit the undo or the reading of the contents.
        FaultInjector::FailAt(0);
        // This fault did not stop the sync. Its changes are undone so that the next pass starts
        // from the same archive.
        if (finished) {
            ASSERT_TRUE(archive.History().Undo());
            continue;
        }
        EXPECT_EQ(stopAtFirst.questions.size(), 1u);
        EXPECT_FALSE(sync.LastError().empty());
        // A fault before the first change leaves no step to undo, and the archive must match as it
        // is.
        if (sync.Changed()) {
            ++partWay;
            ASSERT_TRUE(archive.History().Undo());
        }
        EXPECT_EQ(Held(archive), before);
        // A single undo must have taken back the whole run, with no further step left behind it.
        EXPECT_FALSE(archive.History().CanUndo());
    }
    // Without this check the test would also pass if each fault struck before anything was
    // changed, and undoing a partial sync would go untried.
    EXPECT_GT(partWay, 0) << "no fault came after the first change";
}

}  // namespace
}  // namespace varnex::test
