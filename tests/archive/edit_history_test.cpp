// Undo and redo of every kind of edit: the archive's lists (in order), its bytes and its name
// look-ups return exactly to each state, also across saves, where the saved file is opened anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <type_traits>
#include <unordered_set>
#include <utility>

#include "archive/ArchiveEdits.h"
#include "archive/ArchivePath.h"
#include "archive/FolderTree.h"
#include "archive/NameRules.h"
#include "tests/archive/TestUtil.h"

namespace varnex {
namespace {

// The whole visible state: folder records and files with their bytes, head first.
std::vector<std::string> Listing(Archive& a) {
    std::vector<std::string> out;
    for (const FolderEntry* d : a.Folders()) out.push_back("D " + std::string(d->CName()));
    for (const FileEntry* f : a.Files())
        out.push_back("F " + FilePath(*f) + "=" + test::Contents(a, f));
    return out;
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

std::string Upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Every look-up of the index answers as a walk of the lists would, for names that are there and
// names that were there once.
void ExpectIndexMatchesLists(const Archive& a, const std::vector<std::string>& probes) {
    for (const std::string& probe : probes) {
        std::string folderPath, name;
        SplitArchivePath(probe, &folderPath, &name);
        const FolderEntry* walkFolder = nullptr;
        bool below = false;
        for (const FolderEntry* d : a.Folders()) {
            if (!walkFolder && NamesEqualFolded(d->CName(), probe)) walkFolder = d;
            below = below || IsFolderOrBelow(d->CName(), probe);
        }
        EXPECT_EQ(a.FindFolder(Upper(probe).c_str()), walkFolder) << probe;
        EXPECT_EQ(a.HasFolderAtOrBelow(Upper(probe)), below) << probe;
        const FolderEntry* folder = folderPath.empty() ? nullptr : a.FindFolder(folderPath.c_str());
        if (!folderPath.empty() && !folder) continue;
        const FileEntry* walkFile = nullptr;
        for (const FileEntry* f : a.Files()) {
            if (f->Folder() == folder && NamesEqualFolded(f->CName(), name)) {
                walkFile = f;
                break;
            }
        }
        EXPECT_EQ(a.FindFile(Upper(name).c_str(), folder), walkFile) << probe;
    }
}

FolderEntry* Folder(Archive& a, const char* path) {
    return a.FindFolder(path);
}

FileEntry* FileAt(Archive& a, const char* path) {
    return FindFileByPath(a, path);
}

bool Store(Archive& a, FileEntry* file, const std::string& content) {
    DataBuffer buffer;
    if (!content.empty()) {
        EXPECT_TRUE(buffer.Allocate(uint32_t(content.size()), false));
        std::copy(content.begin(), content.end(), buffer.GetData());
        EXPECT_TRUE(buffer.Compress(6));
    }
    return a.StoreEntry(file, &buffer);
}

// An archive whose data lie partly in its source file and partly in the scratch file, with an
// implied level ("far" and "far\away" have no record).
void MakeFixture(Archive& a, const std::string& path) {
    {
        Archive first;
        FolderEntry* maps = first.InsertFolder("maps");
        FolderEntry* deep = first.InsertFolder("maps\\deep");
        FolderEntry* sounds = first.InsertFolder("sounds");
        first.InsertFolder("far\\away\\land");
        test::AddFile(first, maps, "a.txt", test::Lines(3000), 6);
        test::AddFile(first, maps, "b.txt", "bee");
        test::AddFile(first, deep, "c.dat", test::NoiseBytes(700, 1));
        test::AddFile(first, sounds, "s.wav", test::NoiseBytes(300, 2));
        test::AddFile(first, nullptr, "root.txt", "at the root");
        ASSERT_TRUE(first.Save(path.c_str(), nullptr, nullptr));
    }
    ASSERT_TRUE(a.Open(path.c_str()));
    test::AddFile(a, Folder(a, "maps"), "new.txt", "stored since the open", 6);
    test::AddFile(a, Folder(a, "maps\\deep"), "d.bin", test::NoiseBytes(200, 3));
}

struct EditCase {
    const char* step;  // the step's name as menus show it
    std::function<bool(Archive&)> edit;
};

std::vector<EditCase> EditCases() {
    return {
        {"Delete 'a.txt'", [](Archive& a) { return a.RemoveFile(FileAt(a, "maps\\a.txt")) > 0; }},
        {"Delete 3 Files",
         [](Archive& a) {
             return RemoveFiles(a, {FileAt(a, "maps\\b.txt"), FileAt(a, "maps\\new.txt"),
                                    FileAt(a, "root.txt")}) == 3;
         }},
        // Select All in a folder, then Delete.
        {"Delete 3 Files",
         [](Archive& a) { return RemoveFiles(a, a.FilesOf(Folder(a, "maps"))) == 3; }},
        {"Delete Folder 'maps'", [](Archive& a) { return RemoveFolderTree(a, "maps") == 5; }},
        {"Delete Folder 'far'", [](Archive& a) { return RemoveFolderTree(a, "far") == 0; }},
        {"Rename 'b.txt'",
         [](Archive& a) { return a.RenameFile(FileAt(a, "maps\\b.txt"), "B2.txt"); }},
        {"Rename Folder 'maps'",
         [](Archive& a) { return RenameFolderTree(a, "maps", "levels") == nullptr; }},
        {"Insert Folder 'fresh'", [](Archive& a) { return a.InsertFolder("fresh") != nullptr; }},
        {"Move 2 Files",
         [](Archive& a) {
             return MoveFiles(a, {FileAt(a, "maps\\a.txt"), FileAt(a, "sounds\\s.wav")},
                              "far\\away");
         }},
        {"Move 'root.txt'",
         [](Archive& a) { return MoveFiles(a, {FileAt(a, "root.txt")}, "maps\\deep"); }},
        {"Move Folder 'deep'",
         [](Archive& a) { return MoveFolderTree(a, "maps\\deep", "sounds"); }},
        {"Move Folder 'away'", [](Archive& a) { return MoveFolderTree(a, "far\\away", ""); }},
        {"Update 'b.txt'",
         [](Archive& a) { return Store(a, FileAt(a, "maps\\b.txt"), test::Lines(5000)); }},
        {"Update 'new.txt'",
         [](Archive& a) { return Store(a, FileAt(a, "maps\\new.txt"), "written back"); }},
        // An import run: new folders and files, a file replaced, and a file that failed and
        // went again within the run.
        {"Import 4 Files",
         [](Archive& a) {
             EditStep step(a, "Import");
             FolderEntry* in = a.InsertFolder("sounds\\in");
             bool ok = Store(a, a.InsertFile("one.ogg", in), test::NoiseBytes(90, 4)) &&
                       Store(a, a.InsertFile("two.ogg", in), "two") &&
                       Store(a, FileAt(a, "sounds\\s.wav"), "replaced") &&
                       Store(a, a.InsertFile("top.cfg", nullptr), test::Lines(800));
             FileEntry* failed = a.InsertFile("failed.bin", in);
             a.RemoveFile(failed);
             step.SetName("Import 4 Files");
             return ok;
         }},
    };
}

std::vector<std::string> Probes() {
    return {"maps",
            "maps\\a.txt",
            "maps\\b.txt",
            "maps\\B2.txt",
            "maps\\new.txt",
            "maps\\deep",
            "maps\\deep\\c.dat",
            "maps\\deep\\d.bin",
            "levels",
            "levels\\deep",
            "levels\\a.txt",
            "sounds",
            "sounds\\deep",
            "sounds\\s.wav",
            "sounds\\in",
            "sounds\\in\\one.ogg",
            "far",
            "far\\away",
            "far\\away\\a.txt",
            "away",
            "away\\land",
            "fresh",
            "root.txt",
            "top.cfg",
            "maps\\deep\\root.txt"};
}

std::vector<const FileEntry*> ByAddress(std::vector<const FileEntry*> files) {
    std::sort(files.begin(), files.end(), std::less<const FileEntry*>());
    return files;
}

// What the archive keeps as it edits (totals, each folder's files, ids) equals a recount of the
// lists.
void ExpectBooksMatchLists(const Archive& a, const std::string& when) {
    ArchiveTotals counted;
    std::map<const FolderEntry*, std::vector<const FileEntry*>> own{{nullptr, {}}};
    for (const FolderEntry* d : a.Folders()) {
        ++counted.folders;
        own[d];
        EXPECT_EQ(a.Resolve(a.IdOf(d)), d) << when;
    }
    for (const FileEntry* f : a.Files()) {
        ++counted.files;
        counted.storedBytes += f->StoredSize();
        counted.originalBytes += f->OriginalSize();
        counted.compressedFiles += f->IsCompressed();
        own[f->Folder()].push_back(f);
        EXPECT_EQ(a.Resolve(a.IdOf(f)), f) << when;
    }
    EXPECT_EQ(a.Totals(), counted) << when;
    for (const auto& [folder, files] : own) {
        const std::string name = folder ? folder->CName() : "[Root]";
        std::vector<FileEntry*> listed = a.FilesIn(folder);
        EXPECT_EQ(ByAddress({listed.begin(), listed.end()}), ByAddress(files)) << when << name;
        EXPECT_EQ(a.FileCountIn(folder), files.size()) << when << name;
    }
}

void ExpectState(Archive& a, const std::vector<std::string>& listing, const char* what,
                 const char* step) {
    EXPECT_EQ(Listing(a), listing) << what << " of " << step;
    EXPECT_EQ(a.FileCount() + a.FolderCount(), listing.size()) << what << " of " << step;
    ExpectIndexMatchesLists(a, Probes());
    ExpectBooksMatchLists(a, std::string(what) + " of " + step + ": ");
}

TEST(EditHistory, EveryEditUndoesAndRedoesToTheExactState) {
    for (const EditCase& c : EditCases()) {
        test::TempDir dir;
        Archive a;
        MakeFixture(a, dir / "a.pak");
        ExpectIndexMatchesLists(a, Probes());
        const std::vector<std::string> before = Listing(a);
        const size_t steps = a.History().UndoCount();
        ASSERT_TRUE(c.edit(a)) << c.step << ": " << a.LastError();
        const std::vector<std::string> after = Listing(a);
        EXPECT_NE(after, before) << c.step;
        ExpectBooksMatchLists(a, std::string("edit ") + c.step + ": ");
        EXPECT_EQ(a.History().UndoCount(), steps + 1) << c.step << " is one step";
        EXPECT_EQ(a.History().UndoName(), c.step);
        // Twice round: the second undo starts from records the first redo put back.
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(a.History().Undo()) << c.step;
            EXPECT_EQ(a.History().RedoName(), c.step);
            ExpectState(a, before, "undo", c.step);
            ASSERT_TRUE(a.History().Redo()) << c.step;
            ExpectState(a, after, "redo", c.step);
        }
    }
}

// Ids: one taken before an edit resolves to its record while the record is in the lists and to
// none while an edit has it removed; undo brings the same record, and so the same id, back.
TEST(EditHistory, IdsGoWithTheirRecordsAndComeBackWithUndo) {
    for (const EditCase& c : EditCases()) {
        test::TempDir dir;
        Archive a;
        MakeFixture(a, dir / "a.pak");
        std::vector<std::pair<FileId, const FileEntry*>> files;
        std::vector<std::pair<FolderId, const FolderEntry*>> folders;
        for (const FileEntry* f : a.Files()) files.emplace_back(a.IdOf(f), f);
        for (const FolderEntry* d : a.Folders()) folders.emplace_back(a.IdOf(d), d);
        auto expectIds = [&](bool allBack, const char* what) {
            std::unordered_set<const void*> live;
            for (const FileEntry* f : a.Files()) live.insert(f);
            for (const FolderEntry* d : a.Folders()) live.insert(d);
            for (const auto& [id, f] : files)
                EXPECT_EQ(a.Resolve(id), allBack || live.count(f) ? f : nullptr) << what << c.step;
            for (const auto& [id, d] : folders)
                EXPECT_EQ(a.Resolve(id), allBack || live.count(d) ? d : nullptr) << what << c.step;
        };
        ASSERT_TRUE(c.edit(a)) << c.step;
        expectIds(false, "after ");
        ASSERT_TRUE(a.History().Undo());
        expectIds(true, "undo of ");
        ASSERT_TRUE(a.History().Redo());
        expectIds(false, "redo of ");
    }
}

TEST(EditHistory, IdsOfAnotherContentsOrOfNothingResolveToNone) {
    test::TempDir dir;
    Archive a;
    MakeFixture(a, dir / "a.pak");
    FileEntry* file = FileAt(a, "maps\b.txt");
    const FileId id = a.IdOf(file);
    const FolderId folder = a.IdOf(Folder(a, "maps"));
    EXPECT_FALSE(a.IdOf(static_cast<const FolderEntry*>(nullptr))) << "the root has no id";
    EXPECT_EQ(a.Resolve(FolderId{}), nullptr);
    // A slot is never handed out again: a record made after a removal gets an id of its own.
    a.RemoveFile(file);
    const FileId again = a.IdOf(a.InsertFile("b.txt", Folder(a, "maps")));
    EXPECT_NE(again, id);
    EXPECT_EQ(a.Resolve(id), nullptr);
    // Opening the same file anew and resetting make new contents: every old id is gone.
    ASSERT_TRUE(a.Open((dir / "a.pak").c_str()));
    EXPECT_EQ(a.Resolve(id), nullptr);
    EXPECT_EQ(a.Resolve(folder), nullptr);
    EXPECT_NE(a.Resolve(a.IdOf(Folder(a, "maps"))), nullptr);
    a.Reset();
    EXPECT_EQ(a.Resolve(again), nullptr);
    EXPECT_EQ(a.Totals(), ArchiveTotals{});
    // The editor's way in: the look-ups are built with the tables, off the window's thread.
    ReadTablesPtr read = a.ReadFile((dir / "a.pak").c_str());
    ASSERT_TRUE(read) << a.LastError();
    a.TakeOver(std::move(read));
    ExpectBooksMatchLists(a, "read and taken over: ");
    ExpectIndexMatchesLists(a, Probes());
    ASSERT_EQ(RemoveFolderTree(a, "maps"), 3u);
    ExpectBooksMatchLists(a, "edited after the take-over: ");
    ExpectIndexMatchesLists(a, Probes());
}

// Saving between the edit, its undo and its redo: each saved file, opened anew, holds exactly
// the state it was saved in, byte for byte.
TEST(EditHistory, UndoAndRedoSurviveSavesOntoTheSameFile) {
    for (const EditCase& c : EditCases()) {
        test::TempDir dir;
        const std::string path = dir / "a.pak";
        Archive a;
        MakeFixture(a, path);
        const std::vector<std::string> before = Sorted(Listing(a));
        ASSERT_TRUE(c.edit(a)) << c.step;
        const std::vector<std::string> after = Sorted(Listing(a));
        auto saveAndReopen = [&](const std::vector<std::string>& expected, const char* what) {
            ASSERT_TRUE(a.Save(path.c_str(), nullptr, nullptr)) << a.LastError();
            EXPECT_TRUE(a.History().AtSavedState());
            Archive fresh;
            ASSERT_TRUE(fresh.Open(path.c_str()));
            EXPECT_EQ(Sorted(Listing(fresh)), expected) << what << " of " << c.step;
        };
        saveAndReopen(after, "save after the edit");
        ASSERT_TRUE(a.History().Undo());
        EXPECT_FALSE(a.History().AtSavedState());
        EXPECT_EQ(Sorted(Listing(a)), before) << c.step;
        ExpectIndexMatchesLists(a, Probes());
        saveAndReopen(before, "save after the undo");
        ASSERT_TRUE(a.History().Redo());
        EXPECT_EQ(Sorted(Listing(a)), after) << c.step;
        saveAndReopen(after, "save after the redo");
        ASSERT_TRUE(a.History().Undo());
        EXPECT_EQ(Sorted(Listing(a)), before) << "undo after two saves of " << c.step;
    }
}

TEST(EditHistory, DeleteSaveUndoSaveGivesBackTheFilesByteForByte) {
    test::TempDir dir;
    const std::string path = dir / "a.pak";
    Archive a;
    MakeFixture(a, path);
    const std::vector<std::string> before = Sorted(Listing(a));
    ASSERT_EQ(RemoveFolderTree(a, "maps"), 5u);
    ASSERT_TRUE(a.Save(path.c_str(), nullptr, nullptr));
    // The old archive file and the old scratch data are held, not copied.
    EXPECT_EQ(a.History().RetiredFiles(), 2u);
    EXPECT_EQ(a.scratchFile->Size(), 0);
    ASSERT_TRUE(a.History().Undo());
    ASSERT_TRUE(a.Save(path.c_str(), nullptr, nullptr));
    Archive fresh;
    ASSERT_TRUE(fresh.Open(path.c_str()));
    EXPECT_EQ(Sorted(Listing(fresh)), before);
}

TEST(EditHistory, TheSavedStateIsKnownAcrossUndoRedoAndLostWithTheRedoSteps) {
    test::TempDir dir;
    Archive a;
    MakeFixture(a, dir / "a.pak");
    EditHistory& h = a.History();
    ASSERT_TRUE(a.Save((dir / "a.pak").c_str(), nullptr, nullptr));
    EXPECT_TRUE(h.AtSavedState());
    ASSERT_TRUE(a.RenameFile(FileAt(a, "root.txt"), "one"));
    EXPECT_FALSE(h.AtSavedState());
    ASSERT_TRUE(h.Undo());
    EXPECT_TRUE(h.AtSavedState()) << "undone to the saved state";
    ASSERT_TRUE(h.Redo());
    EXPECT_FALSE(h.AtSavedState());
    ASSERT_TRUE(a.Save((dir / "a.pak").c_str(), nullptr, nullptr));
    EXPECT_TRUE(h.AtSavedState());
    ASSERT_TRUE(h.Undo());
    EXPECT_FALSE(h.AtSavedState()) << "an undone edit after a save is a change";
    // A new edit drops the redo step and with it the saved state: no undo reaches it again.
    ASSERT_TRUE(a.RenameFile(FileAt(a, "root.txt"), "two"));
    EXPECT_FALSE(h.CanRedo());
    ASSERT_TRUE(h.Undo());
    EXPECT_FALSE(h.AtSavedState());
    while (h.Undo()) EXPECT_FALSE(h.AtSavedState());
}

TEST(EditHistory, TheLimitDropsTheOldestStepsAndWhatOnlyTheyHeld) {
    test::TempDir dir;
    const std::string path = dir / "a.pak";
    Archive a;
    MakeFixture(a, path);
    a.History().SetLimit(3);
    EXPECT_EQ(a.History().UndoCount(), 3u) << "lowering the limit drops the oldest at once";
    ASSERT_TRUE(a.Save(path.c_str(), nullptr, nullptr));
    ASSERT_EQ(a.RemoveFile(FileAt(a, "maps\\a.txt")), 6u);
    ASSERT_TRUE(a.Save(path.c_str(), nullptr, nullptr));
    // Only the deleted file's bytes are no longer in the saved archive: the old archive file stays
    // open for them, while the steps that stored d.bin now point into the new one.
    EXPECT_EQ(a.History().RetiredFiles(), 1u);
    const std::vector<std::string> afterDelete = Listing(a);
    FileEntry* root = FileAt(a, "root.txt");
    const size_t retired[] = {1, 1, 0};
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(a.RenameFile(root, ("r" + std::to_string(i)).c_str()));
        EXPECT_EQ(a.History().UndoCount(), 3u);
        EXPECT_EQ(a.History().RetiredFiles(), retired[i]) << "after rename " << i;
    }
    while (a.History().Undo()) {
    }
    EXPECT_EQ(Listing(a), afterDelete) << "undo stops at the oldest step kept";
}

TEST(EditHistory, ANewEditDropsTheRedoStepsAndAnEmptyStepLeavesNoTrace) {
    Archive a;
    FolderEntry* d = a.InsertFolder("d");
    a.InsertFile("f", d);
    ASSERT_TRUE(a.History().Undo());
    { EditStep nothing(a, "Nothing"); }
    EXPECT_TRUE(a.History().CanRedo()) << "a step without changes keeps the redo steps";
    EXPECT_EQ(a.History().UndoName(), "Insert Folder 'd'");
    a.InsertFile("g", nullptr);
    EXPECT_FALSE(a.History().CanRedo());
    EXPECT_EQ(test::FilePaths(a), std::vector<std::string>{"g"});
}

// An inserted folder and the name typed for it undo and redo as one step.
TEST(EditHistory, TheLastTwoStepsJoinIntoOne) {
    Archive a;
    a.InsertFile("f", nullptr);
    FolderEntry* made = a.InsertFolder("New Folder");
    ASSERT_TRUE(a.RenameFolder(made, "x"));
    ASSERT_EQ(a.History().UndoCount(), 3U);
    ASSERT_TRUE(a.History().JoinLastTwo("New Folder 'x'"));
    EXPECT_EQ(a.History().UndoCount(), 2U);
    EXPECT_EQ(a.History().UndoName(), "New Folder 'x'");
    ASSERT_TRUE(a.History().Undo());
    EXPECT_EQ(a.FolderCount(), 0U);
    EXPECT_EQ(a.History().UndoName(), "Insert 'f'");
    ASSERT_TRUE(a.History().Redo());
    ASSERT_NE(a.FindFolder("x"), nullptr);
    EXPECT_EQ(a.FindFolder("New Folder"), nullptr);

    // A save after both keeps the joined step as the saved state.
    a.InsertFolder("y");
    ASSERT_TRUE(a.RenameFolder(a.FindFolder("y"), "z"));
    a.History().MarkSaved();
    ASSERT_TRUE(a.History().JoinLastTwo("New Folder 'z'"));
    EXPECT_TRUE(a.History().AtSavedState());
    // Not across a save between them: that saved state would be lost.
    a.InsertFolder("w");
    a.History().MarkSaved();
    ASSERT_TRUE(a.RenameFolder(a.FindFolder("w"), "v"));
    EXPECT_FALSE(a.History().JoinLastTwo("joined"));
    EXPECT_EQ(a.History().UndoName(), "Rename 'w'");
    Archive single;
    single.InsertFolder("only");
    EXPECT_FALSE(single.History().JoinLastTwo("joined"));
}

TEST(EditHistory, AStepWhoseChangesCancelOutLeavesNoTrace) {
    Archive a;
    a.InsertFolder("keep");
    // An import that made its target folder, stored nothing and took the folder away again.
    {
        EditStep step(a, "Import");
        FolderEntry* made = a.InsertFolder("made");
        ASSERT_NE(made, nullptr);
        a.RemoveFolder(made);
    }
    EXPECT_EQ(a.History().UndoName(), "Insert Folder 'keep'");
    // A made folder that stays, or a record that was there before, is a real step.
    {
        EditStep step(a, "Import");
        FolderEntry* made = a.InsertFolder("made");
        a.RemoveFolder(made);
        a.InsertFile("f", nullptr);
    }
    EXPECT_EQ(a.History().UndoName(), "Import");
    {
        EditStep step(a, "Again");
        FileEntry* f = a.FindFile("f", nullptr);
        ASSERT_NE(f, nullptr);
        a.RemoveFile(f);
        a.InsertFile("f", nullptr);
    }
    EXPECT_EQ(a.History().UndoName(), "Again");
    ASSERT_TRUE(a.History().Undo());
    ASSERT_TRUE(a.History().Undo());
    EXPECT_EQ(a.History().UndoName(), "Insert Folder 'keep'");
    EXPECT_EQ(test::FilePaths(a), std::vector<std::string>{});
}

TEST(EditHistory, NoUndoWhileAStepIsOpenOrWithNothingToUndo) {
    Archive a;
    EXPECT_FALSE(a.History().Undo());
    EXPECT_FALSE(a.History().Redo());
    a.InsertFolder("d");
    {
        EditStep step(a, "Import");
        a.InsertFile("f", nullptr);
        EXPECT_FALSE(a.History().Undo());
        EXPECT_NE(a.LastError().find("in progress"), std::string::npos) << a.LastError();
    }
    EXPECT_EQ(a.History().UndoName(), "Import");
}

// The signature decides the format a save writes: changing it is a step like any edit, and the
// file saved after each undo or redo is in the format of that state.
TEST(EditHistory, AChangeOfSignatureUndoesAndRedoesAcrossSaves) {
    test::TempDir dir;
    const std::string path = dir / "a.pak";
    Archive a;
    test::AddFile(a, a.InsertFolder("d"), "f", "plain bytes");
    ASSERT_TRUE(a.Save(path.c_str(), nullptr, nullptr));
    const size_t steps = a.History().UndoCount();
    a.SetSignature(SIGNATURE_DOCP);
    EXPECT_EQ(a.History().UndoCount(), steps) << "the signature it has already is no change";
    a.SetSignature(SIGNATURE_NORK);
    EXPECT_EQ(a.History().UndoCount(), steps + 1);
    EXPECT_EQ(a.History().UndoName(), "Change Signature to 'NORK'");
    EXPECT_FALSE(a.History().AtSavedState());
    auto saved = [&](uint32_t expected, const char* what) {
        EXPECT_EQ(a.Signature(), expected) << what;
        ASSERT_TRUE(a.Save(path.c_str(), nullptr, nullptr)) << a.LastError();
        Archive fresh;
        ASSERT_TRUE(fresh.Open(path.c_str())) << fresh.LastError();
        EXPECT_EQ(fresh.Signature(), expected) << what;
        EXPECT_EQ(test::Contents(fresh, test::FirstFile(fresh)), "plain bytes") << what;
    };
    saved(SIGNATURE_NORK, "after the change");
    ASSERT_TRUE(a.History().Undo());
    EXPECT_FALSE(a.History().AtSavedState());
    saved(SIGNATURE_DOCP, "after the undo");
    ASSERT_TRUE(a.History().Redo());
    saved(SIGNATURE_NORK, "after the redo");
    a.Reset();
    EXPECT_EQ(a.Signature(), SIGNATURE_DOCP);
    EXPECT_FALSE(a.History().CanUndo());
}

TEST(EditHistory, WithoutAHistoryNothingIsRecordedAndTheScratchFileEmptiesOnSave) {
    test::TempDir dir;
    Archive a;
    a.History().SetLimit(0);
    FileEntry* f = test::AddFile(a, a.InsertFolder("d"), "f", "bytes");
    a.RemoveFile(test::AddFile(a, nullptr, "gone", "gone"));
    EXPECT_FALSE(a.History().CanUndo());
    ASSERT_TRUE(a.Save((dir / "a.pak").c_str(), nullptr, nullptr));
    EXPECT_EQ(a.History().RetiredFiles(), 0u);
    EXPECT_EQ(a.scratchFile->Size(), 0);
    EXPECT_EQ(test::Contents(a, f), "bytes");
}

TEST(EditHistory, RangesWalkTheListsAndLetTheBodyRemoveItsRecord) {
    Archive a;
    FolderEntry* d = a.InsertFolder("d");
    for (const char* name : {"x", "y", "z"}) a.InsertFile(name, d);
    a.InsertFile("top", nullptr);
    static_assert(std::is_same_v<decltype(*std::as_const(a).Files().begin()), const FileEntry*>);
    static_assert(std::is_same_v<decltype(*a.Folders().begin()), FolderEntry*>);
    std::vector<std::string> inD;
    for (FileEntry* f : a.FilesOf(d)) inD.emplace_back(f->CName());
    EXPECT_EQ(inD, (std::vector<std::string>{"z", "y", "x"})) << "list order";
    EXPECT_TRUE(a.FilesOf(a.InsertFolder("empty")).empty());
    for (FileEntry* f : a.Files()) {
        if (f->Folder() == d) a.RemoveFile(f);
    }
    EXPECT_EQ(test::FilePaths(a), std::vector<std::string>{"top"});
}

}  // namespace
}  // namespace varnex
