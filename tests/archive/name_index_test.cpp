// The Archive's name index: FindFile and FindFolder keep the list walk's answer (ASCII case
// folded, the first record in list order) across every change of the lists and the names.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "archive/FolderTree.h"
#include "archive/NameRules.h"
#include "tests/archive/TestUtil.h"

namespace varnex {
namespace {

using test::TempDir;

// The look-ups as the plain list walk answers them.
FolderEntry* WalkFolder(Archive& a, const std::string& name) {
    // The walk runs front to back and returns at the first match, so among duplicates the record
    // nearest the head wins. An empty name matches nothing.
    for (FolderEntry* d : a.Folders()) {
        if (!name.empty() && NamesEqual(d->CName(), name.c_str())) return d;
    }
    return nullptr;
}

// The folder is compared by record, not by name: two folders called "maps" and "MAPS" keep
// separate files. A null folder stands for the root.
FileEntry* WalkFile(Archive& a, const std::string& name, const FolderEntry* folder) {
    for (FileEntry* f : a.Files()) {
        if (!name.empty() && f->Folder() == folder && NamesEqual(f->CName(), name.c_str()))
            return f;
    }
    return nullptr;
}

template <typename Range>
auto Records(Range range) {
    // The parentheses matter: with braces the vector would hold the two iterators instead of the
    // records between them. The copy is of pointers, so it survives changes to the list, but a
    // pointer to a removed record must not be used.
    return std::vector(range.begin(), range.end());
}

TEST(NameIndex, DuplicatesResolveToTheFirstInListOrder) {
    Archive a;
    FolderEntry* maps = a.InsertFolder("maps");
    FileEntry* older = a.InsertFile("a.txt", maps);
    EXPECT_EQ(a.FindFile("A.TXT", maps), older);  // builds the index
    // New records go to the head of the list, so this one hides the older one, even though the
    // index was built before it came.
    FileEntry* newer = a.InsertFile("A.txt", maps);
    EXPECT_EQ(a.FindFile("a.txt", maps), newer);
    EXPECT_EQ(a.FindFile("a.txt", nullptr), nullptr);

    a.RemoveFile(newer);
    EXPECT_EQ(a.FindFile("a.txt", maps), older) << "the next one is found once the first goes";

    // A record renamed onto a name keeps its place in the list, behind the head.
    FileEntry* head = a.InsertFile("b.txt", maps);
    // The list is now head (b.txt), older (a.txt). Renaming the older one gives both the same
    // folded name without moving either, so head is still the answer. Once head becomes c.txt, the
    // older one is the only b.txt left.
    ASSERT_TRUE(a.RenameFile(older, "B.TXT"));
    EXPECT_EQ(a.FindFile("b.txt", maps), head);
    EXPECT_EQ(a.FindFile("a.txt", maps), nullptr);
    ASSERT_TRUE(a.RenameFile(head, "c.txt"));
    EXPECT_EQ(a.FindFile("b.txt", maps), older);
    EXPECT_EQ(a.FindFile("C.txt", maps), head);
    EXPECT_EQ(head->Extension(), "txt");
    // A refused rename must leave both the name and its index entry alone, which the look-up after
    // it proves.
    EXPECT_FALSE(a.RenameFile(head, ""));
    EXPECT_FALSE(a.RenameFile(head, nullptr));
    EXPECT_EQ(a.FindFile("c.txt", maps), head);

    FolderEntry* twin = a.InsertFolder("MAPS");
    EXPECT_EQ(a.FindFolder("maps"), twin);
    ASSERT_TRUE(a.RenameFolder(twin, "levels"));
    EXPECT_EQ(a.FindFolder("maps"), maps);
    EXPECT_EQ(a.FindFolder("Levels"), twin);
    EXPECT_EQ(a.FindFile("c.txt", maps), head) << "files stay with their folder record";
}

TEST(NameIndex, RemoveFolderTakesItsFilesOutOfTheIndex) {
    Archive a;
    FolderEntry* keep = a.InsertFolder("keep");
    FolderEntry* gone = a.InsertFolder("gone");
    // Both folders hold the same three names, with their records alternating in the list, so
    // removing one folder must drop its own entries and spare equal names next to them.
    for (const char* name : {"1", "2", "3"}) {
        a.InsertFile(name, gone);
        a.InsertFile(name, keep);
    }
    FileEntry* top = a.InsertFile("1", nullptr);
    EXPECT_EQ(a.FindFolder("gone"), gone);
    // The result is 1 although three files went along with the folder. Of the seven files, the
    // three in "keep" and the one in the root remain.
    EXPECT_EQ(a.RemoveFolder(gone), 1u);
    EXPECT_EQ(a.FileCount(), 4u);
    EXPECT_EQ(a.FindFolder("gone"), nullptr);
    EXPECT_EQ(a.FindFile("1", nullptr), top);
    for (const char* name : {"1", "2", "3"}) {
        EXPECT_EQ(a.FindFile(name, keep), WalkFile(a, name, keep)) << name;
        EXPECT_NE(a.FindFile(name, keep), nullptr) << name;
    }
    // A folder made again under the old name is a new record and starts without files; nothing of
    // the removed one may show through.
    FolderEntry* again = a.InsertFolder("gone");
    EXPECT_EQ(a.FindFile("1", again), nullptr);
    EXPECT_EQ(test::FilePaths(a), (std::vector<std::string>{"1", "keep\\3", "keep\\2", "keep\\1"}));
}

TEST(NameIndex, OpenAndResetStartAfresh) {
    TempDir dir;
    std::string first = dir / "first.pak", second = dir / "second.pak";
    {
        Archive a;
        FolderEntry* maps = a.InsertFolder("maps");
        test::AddFile(a, maps, "old.txt", "x");
        ASSERT_TRUE(a.Save(first.c_str(), nullptr, nullptr));
        // The same archive is emptied and filled again, so the two saved files have no folder or
        // file name in common. A name left over from the first is then easy to tell.
        a.Reset();
        EXPECT_EQ(a.FindFolder("maps"), nullptr);
        FolderEntry* data = a.InsertFolder("data");
        test::AddFile(a, data, "new.txt", "y");
        ASSERT_TRUE(a.Save(second.c_str(), nullptr, nullptr));
    }
    Archive a;
    ASSERT_TRUE(a.Open(first.c_str()));
    FolderEntry* maps = a.FindFolder("MAPS");
    ASSERT_NE(maps, nullptr);
    EXPECT_NE(a.FindFile("OLD.txt", maps), nullptr);
    // Opening over an open archive replaces its records, so the earlier `maps` pointer must not be
    // used from here on.
    ASSERT_TRUE(a.Open(second.c_str()));
    EXPECT_EQ(a.FindFolder("maps"), nullptr);
    FolderEntry* data = a.FindFolder("data");
    ASSERT_NE(data, nullptr);
    EXPECT_NE(a.FindFile("new.txt", data), nullptr);
    EXPECT_FALSE(a.Open((dir / "missing.pak").c_str()));
    EXPECT_EQ(a.FindFolder("data"), data);  // a failed open keeps what was open
    a.Reset();
    EXPECT_EQ(a.FindFolder("data"), nullptr);
    EXPECT_NE(a.InsertFolder("data"), nullptr);
    EXPECT_NE(a.FindFolder("data"), nullptr);
}

// The clash queries as a walk over every record answers them.
bool WalkFolderAtOrBelow(const Archive& a, const std::string& path) {
    for (const FolderEntry* d : a.Folders()) {
        // The record comes first and the path second: a record "maps\\a" alone makes the answer
        // for "maps" true, though no record is called "maps".
        if (IsFolderOrBelow(d->CName(), path)) return true;
    }
    return false;
}

bool WalkFileOnLevels(const Archive& a, const std::string& path) {
    for (const FileEntry* f : a.Files()) {
        std::string at =
            f->Folder() ? std::string(f->Folder()->CName()) + '\\' + f->CName() : f->CName();
        // Here the arguments are the other way round: a file "maps" in the root stands in the way
        // of the folder path "maps\\a\\b\\c", because that path runs through it.
        if (IsFolderOrBelow(path, at)) return true;
    }
    return false;
}

// Random edits over a few names in several cases, so that duplicates and case variants are
// common; after each one every look-up must agree with the list walk.
TEST(NameIndex, AgreesWithTheListWalkAcrossRandomEdits) {
    // Some names serve both files and folders, and the folder path "a\\x.txt" equals file "x.txt"
    // in folder "a", so the clash queries get true answers as well as false ones.
    const std::vector<std::string> fileNames = {"a", "A", "b", "maps", "x.txt", "X.TXT"};
    const std::vector<std::string> folderNames = {"a",       "A",          "maps",    "MAPS",
                                                  "maps\\a", "Maps\\A\\b", "a\\x.txt"};
    std::vector<std::string> queries = fileNames;
    queries.insert(queries.end(), folderNames.begin(), folderNames.end());
    queries.push_back("maps\\a\\b\\c");
    // The standard fixes this engine's sequence for a given seed, and taking the remainder adds
    // nothing that depends on the library, so a failing step comes up again on every run. Adding
    // or moving a pick changes all the edits after it.
    std::mt19937 random(20261215);
    auto pick = [&](size_t n) { return size_t(random() % n); };
    TempDir dir;
    Archive a;
    for (int step = 0; step < 3000; ++step) {
        std::vector<FolderEntry*> folders = Records(a.Folders());
        std::vector<FileEntry*> files = Records(a.Files());
        // The root is always last, so `folders.size() - 1` in the cases below leaves it out of
        // removing and renaming, and a size above 1 means that there is a real folder.
        folders.push_back(nullptr);  // the root
        const char* fileName = fileNames[pick(fileNames.size())].c_str();
        const char* folderName = folderNames[pick(folderNames.size())].c_str();
        switch (pick(8)) {
            case 0:
                // The count includes the root, so there are never more than 11 folder records.
                // This bounds the checks, which try every query in every folder.
                if (folders.size() < 12) a.InsertFolder(folderName);
                break;
            case 1:
            case 2:
                a.InsertFile(fileName, folders[pick(folders.size())]);
                break;
            case 3:
                if (!files.empty()) a.RemoveFile(files[pick(files.size())]);
                break;
            case 4:
                if (folders.size() > 1) a.RemoveFolder(folders[pick(folders.size() - 1)]);
                break;
            case 5:
                if (!files.empty()) a.RenameFile(files[pick(files.size())], fileName);
                break;
            case 6:
                if (folders.size() > 1)
                    a.RenameFolder(folders[pick(folders.size() - 1)], folderName);
                break;
            case 7:
                // A save sorts the lists, and with them changes which duplicate comes first.
                ASSERT_TRUE(a.Save((dir / "sorted.pak").c_str(), nullptr, nullptr));
                break;
        }
        // The edit may have removed records that the earlier copy still points to, so the folders
        // are read again before they are used in look-ups.
        folders = Records(a.Folders());
        folders.push_back(nullptr);
        for (const std::string& query : queries) {
            // Pointers are compared, not names, so finding the wrong one of two duplicates fails
            // too.
            ASSERT_EQ(a.FindFolder(query.c_str()), WalkFolder(a, query)) << step << " " << query;
            for (FolderEntry* folder : folders) {
                ASSERT_EQ(a.FindFile(query.c_str(), folder), WalkFile(a, query, folder))
                    << step << " " << query;
            }
            ASSERT_EQ(a.HasFolderAtOrBelow(query), WalkFolderAtOrBelow(a, query))
                << step << " " << query;
            ASSERT_EQ(a.HasFileOnLevels(query), WalkFileOnLevels(a, query)) << step << " " << query;
        }
        // The lists are emptied after steps 999, 1999 and 2999, so steps 1000 and 2000 begin again
        // with an empty archive and an index that has been in use.
        if (step % 1000 == 999) a.Reset();
    }
}

}  // namespace
}  // namespace varnex
