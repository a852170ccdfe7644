// Moving files into a folder and folder trees under another folder: the results, and every
// refusal, which names the first clash and leaves the archive and its history as they were.
#include <gtest/gtest.h>

#include <algorithm>

#include "archive/ArchiveEdits.h"
#include "archive/ArchivePath.h"
#include "tests/archive/TestUtil.h"

namespace varnex {
namespace {

const std::string LONG_LEVEL(240, 'L');

// Folders "data", "data\sub", "maps", "maps\deep\er", "x\deep\q" (with implied "x", "x\deep"),
// "long\LLL..." and files in most of them.
void MakeFixture(Archive& a) {
    for (const std::string& name :
         {std::string("data"), std::string("data\\sub"), std::string("maps"),
          std::string("maps\\deep"), std::string("maps\\deep\\er"), std::string("x\\deep\\q"),
          "long\\" + LONG_LEVEL}) {
        a.InsertFolder(name.c_str());
    }
    for (const char* path : {"data\\A.TXT", "data\\deep", "maps\\a.txt", "maps\\deep\\c.dat",
                             "maps\\deep\\er\\e.bin", "top.txt", "sub", "c.dat"}) {
        std::string folder, name;
        SplitArchivePath(path, &folder, &name);
        a.InsertFile(name.c_str(), folder.empty() ? nullptr : a.FindFolder(folder.c_str()));
    }
    a.History().Clear();
}

std::vector<std::string> Paths(const Archive& a) {
    std::vector<std::string> out = test::FolderNames(a);
    for (const std::string& file : test::FilePaths(a)) out.push_back("/" + file);
    std::sort(out.begin(), out.end());
    return out;
}

struct MoveCase {
    std::vector<std::string> files;  // files to move; none means the folder `folder` moves
    std::string folder;
    std::string target;
    std::string refusal;  // a part of LastError; empty when the move is done
};

bool RunMove(Archive& a, const MoveCase& c) {
    if (c.files.empty()) return MoveFolderTree(a, c.folder, c.target);
    std::vector<FileEntry*> files;
    for (const std::string& path : c.files) files.push_back(FindFileByPath(a, path));
    return MoveFiles(a, files, c.target);
}

TEST(Move, RefusalsNameTheFirstClashAndChangeNothing) {
    const MoveCase cases[] = {
        {{"maps\\a.txt"}, "", "data", "the file 'data\\a.txt' exists already"},
        {{"top.txt", "maps\\deep\\c.dat"}, "", "", "the file 'c.dat' exists already"},
        {{"maps\\a.txt", "data\\deep"}, "", "maps\\deep\\er", ""},  // no clash: control
        {{"maps\\deep\\c.dat", "c.dat"}, "", "data", "two files named 'c.dat' would meet"},
        {{"sub"}, "", "data", "the folder 'data\\sub' exists already"},
        {{"top.txt", "sub"}, "", "data", "'data\\sub'"},  // the first clash, after a good file
        {{"top.txt"}, "", "nowhere", "no folder 'nowhere'"},
        {{}, "maps", "maps", "'maps' cannot move into itself"},
        {{}, "maps", "MAPS\\deep\\er", "'maps' cannot move into itself or a folder below it"},
        {{}, "maps\\deep", "data", "the file 'data\\deep' exists already"},
        {{}, "maps\\deep", "x", "the folder 'x\\deep' exists already"},
        {{}, "data\\sub", "x\\deep\\q", ""},  // control
        {{}, "long", "maps\\deep\\er", "would be longer than 255 bytes"},
        {{}, "long", "maps\\deep", ""},  // exactly 255 bytes: control
        {{}, "nothere", "data", "no folder 'nothere'"},
        {{}, "data", "nowhere", "no folder 'nowhere'"},
    };
    for (const MoveCase& c : cases) {
        const std::string what = c.files.empty() ? c.folder : c.files[0];
        Archive a;
        MakeFixture(a);
        const std::vector<std::string> before = Paths(a);
        bool moved = RunMove(a, c);
        if (c.refusal.empty()) {
            EXPECT_TRUE(moved) << what << ": " << a.LastError();
            continue;
        }
        EXPECT_FALSE(moved) << what << " -> " << c.target;
        EXPECT_NE(a.LastError().find(c.refusal), std::string::npos)
            << what << " -> " << c.target << ": " << a.LastError();
        EXPECT_EQ(Paths(a), before) << what;
        EXPECT_FALSE(a.History().CanUndo()) << what;
    }
}

TEST(Move, FilesAndFolderTreesLandInTheTarget) {
    struct Case {
        MoveCase move;
        std::vector<std::string> gone, added;  // paths as Paths() gives them
        size_t steps;
    } cases[] = {
        {{{"maps\\a.txt", "top.txt"}, "", "maps\\deep\\er", ""},
         {"/maps\\a.txt", "/top.txt"},
         {"/maps\\deep\\er\\a.txt", "/maps\\deep\\er\\top.txt"},
         1},
        // An implied level gets a record of its own.
        {{{"top.txt"}, "", "x\\DEEP", ""}, {"/top.txt"}, {"/x\\DEEP\\top.txt", "x\\DEEP"}, 1},
        {{{"maps\\a.txt"}, "", "", ""}, {"/maps\\a.txt"}, {"/a.txt"}, 1},
        // Files already in the target stay and make no step.
        {{{"data\\A.TXT"}, "", "DATA", ""}, {}, {}, 0},
        {{{}, "maps\\deep", "data\\sub", ""},
         {"maps\\deep", "maps\\deep\\er", "/maps\\deep\\c.dat", "/maps\\deep\\er\\e.bin"},
         {"data\\sub\\deep", "data\\sub\\deep\\er", "/data\\sub\\deep\\c.dat",
          "/data\\sub\\deep\\er\\e.bin"},
         1},
        // An implied level moves with the records below it.
        {{{}, "x", "data", ""}, {"x\\deep\\q"}, {"data\\x\\deep\\q"}, 1},
        {{{}, "maps\\deep\\er", "", ""},
         {"maps\\deep\\er", "/maps\\deep\\er\\e.bin"},
         {"er", "/er\\e.bin"},
         1},
        {{{}, "maps\\deep", "Maps", ""}, {}, {}, 0},  // where it is already
    };
    for (const Case& c : cases) {
        const std::string what = c.move.files.empty() ? c.move.folder : c.move.files[0];
        Archive a;
        MakeFixture(a);
        std::vector<std::string> expected = Paths(a);
        for (const std::string& path : c.gone) std::erase(expected, path);
        expected.insert(expected.end(), c.added.begin(), c.added.end());
        std::sort(expected.begin(), expected.end());
        ASSERT_TRUE(RunMove(a, c.move)) << what << ": " << a.LastError();
        EXPECT_EQ(Paths(a), expected) << what << " -> " << c.move.target;
        EXPECT_EQ(a.History().UndoCount(), c.steps) << what;
    }
}

}  // namespace
}  // namespace varnex
