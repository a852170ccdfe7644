// The folder tree built from the flat folder records, and the rename and removal of a folder
// with everything below it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "archive/FolderTree.h"
#include "archive/NameRules.h"
#include "tests/archive/TestUtil.h"

namespace varnex {
namespace {

using test::FilePaths;
using test::FolderNames;

// Inserts the folders so that the list holds them in the given order, head first.
std::vector<FolderEntry*> MakeFolders(Archive& archive, const std::vector<std::string>& names) {
    // InsertFolder puts each record at the head of the list, so the names go in from last to
    // first. For {"maps\\x", "Maps"}, "Maps" is inserted first and "maps\\x" ends up in front of
    // it. made[i] still belongs to names[i], which lets the tests address records by their place
    // in the list. With no names the loop test fails at once, before the wrapped index is used.
    std::vector<FolderEntry*> made(names.size());
    for (size_t i = names.size(); i-- > 0;) made[i] = archive.InsertFolder(names[i].c_str());
    return made;
}

// The tree as text: each level's name, '?' when implied, its children in braces.
std::string Dump(const FolderNode& node) {
    // Each call builds the text of one level only, so the comma test looks at siblings and never
    // at text from a level above.
    std::string out;
    for (const FolderNode* child : node.Children()) {
        if (!out.empty()) out += ',';
        out += std::string(child->Name()) + (child->IsImplied() ? "?" : "");
        // Leaves get no braces. A level with an empty name prints nothing but its mark, which is
        // why "a\\\\b" gives "a?{?{b}}".
        if (!child->Children().empty()) out += '{' + Dump(*child) + '}';
    }
    return out;
}

// Levels are merged without regard to ASCII case, and the table shows which spelling wins. A
// record for the level itself comes first, wherever it stands in the list; otherwise the first
// path in list order that implies the level decides. In the seventh case "A" names its level
// although "a\\B" mentions it too, while "c" has no record and takes its spelling from "c\\z",
// which stands before "C\\Y". Siblings come out sorted, not in list order.
TEST(FolderTree, BuildsLevelsFromTrickyPaths) {
    struct Case {
        std::vector<std::string> folders;  // list order, head first
        std::string tree;
    } cases[] = {
        {{}, ""},
        {{"a\\b"}, "a?{b}"},
        {{"Maps", "maps\\x"}, "Maps{x}"},
        {{"maps\\x", "Maps"}, "Maps{x}"},  // the record's spelling beats an implied one
        {{"maps\\x", "MAPS\\y"}, "maps?{x,y}"},
        {{"dup", "DUP"}, "dup"},
        {{"b", "A", "c\\z", "C\\Y", "a\\B"}, "A{B},b,c?{Y,z}"},
        {{"a\\\\b"}, "a?{?{b}}"},  // an empty level stays a level of its own
        {{"x\\y\\z", "x"}, "x{y?{z}}"},
    };
    for (const Case& c : cases) {
        Archive archive;
        MakeFolders(archive, c.folders);
        FolderTree tree(archive);
        EXPECT_EQ(Dump(tree.Root()), c.tree) << testing::PrintToString(c.folders);
    }
}

TEST(FolderTree, NodesKnowTheirRecordsPathAndParent) {
    Archive archive;
    auto made = MakeFolders(archive, {"maps\\x", "Maps", "MAPS", "a\\b\\c"});
    FolderTree tree(archive);

    const FolderNode* maps = tree.Find("mAPs");
    ASSERT_NE(maps, nullptr);
    EXPECT_EQ(maps->Entry(), made[1]) << "the first record in list order, as FindFolder finds";
    EXPECT_EQ(maps->Entry(), archive.FindFolder("maps"));
    // Records whose names differ only in case share one node, which keeps them in list order.
    // Entry() is the first of them.
    EXPECT_EQ(maps->Entries(), (std::vector<FolderEntry*>{made[1], made[2]}));
    EXPECT_EQ(maps->Parent(), &tree.Root());
    EXPECT_EQ(tree.NodeOf(made[2]), maps);

    const FolderNode* x = tree.Find("MAPS\\X");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->Entry(), made[0]);
    // The path is put together from the nodes' own spellings, so it starts with "Maps" although
    // this node's record is named "maps\\x".
    EXPECT_EQ(x->Path(), "Maps\\x");
    EXPECT_EQ(maps->Child("X"), x);

    const FolderNode* b = tree.Find("a\\b");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->IsImplied());
    EXPECT_EQ(b->Entry(), nullptr);
    EXPECT_EQ(b->Parent(), tree.Find("a"));
    EXPECT_EQ(tree.Find("a\\b\\c")->Path(), "a\\b\\c");

    // The empty path finds the root. The root has no record, yet it does not count as implied.
    EXPECT_TRUE(tree.Find("")->IsRoot());
    EXPECT_FALSE(tree.Root().IsImplied());
    EXPECT_EQ(tree.Root().Path(), "");
    EXPECT_EQ(tree.Find("a\\c"), nullptr);
    // A lookup compares whole levels: "map" is only the beginning of "maps" and must not match it.
    EXPECT_EQ(tree.Find("map"), nullptr);
    EXPECT_EQ(tree.Find("maps\\x\\y"), nullptr);
    // The five are Maps, Maps\x, a, a\b and a\b\c. The root is not counted, and the two records of
    // "maps" make one node.
    EXPECT_EQ(tree.Size(), 5u);
}

TEST(FolderTree, WideLevelIsSortedAndEveryChildFound) {
    Archive archive;
    const int width = 3000;
    for (int i = 0; i < width; ++i) {
        // 7919 and 3000 have no common factor, so the numbers 0 to 2999 each come up exactly once,
        // in scattered order: i = 1 gives F1919 and i = 2 gives f838. The largest product, 2999 *
        // 7919, still fits a 32-bit int. Odd numbers get "F" and even ones "f", so an order that
        // respected case would fail the check below.
        std::string name =
            "wide\\" + std::string(i % 2 ? "F" : "f") + std::to_string(i * 7919 % width);
        archive.InsertFolder(name.c_str());
    }
    FolderTree tree(archive);
    const FolderNode* wide = tree.Find("WIDE");
    ASSERT_NE(wide, nullptr);
    ASSERT_EQ(wide->Children().size(), size_t(width));
    for (size_t i = 1; i < wide->Children().size(); ++i) {
        std::string before(wide->Children()[i - 1]->Name()), after(wide->Children()[i]->Name());
        // Strictly less, so this rules out two equal neighbours as well as a wrong order.
        EXPECT_LT(CompareNames(before.c_str(), after.c_str()), 0) << before << " " << after;
    }
    for (int i = 0; i < width; ++i) {
        // All lookups use the small "f", so the odd numbers, stored with "F", are found only when
        // case is ignored.
        const FolderNode* child = wide->Child("f" + std::to_string(i));
        ASSERT_NE(child, nullptr) << i;
        EXPECT_EQ(child->Parent(), wide);
    }
}

TEST(FolderTree, RebuildFollowsTheArchive) {
    Archive archive;
    MakeFolders(archive, {"old\\x"});
    FolderTree tree(archive);
    archive.RemoveFolder(test::FirstFolder(archive));
    MakeFolders(archive, {"new"});
    // Build on a tree already in use starts over from the archive's present records. The implied
    // level "old" must go too, since no record needs it any longer.
    tree.Build(archive);
    EXPECT_EQ(Dump(tree.Root()), "new");
    EXPECT_EQ(tree.Find("old"), nullptr);
}

TEST(FolderTree, RenameMovesTheLevelOfEveryRecordBelow) {
    struct Case {
        std::vector<std::string> folders;
        std::string path, newName;
        std::vector<std::string> after;
    } cases[] = {
        {{"maps", "maps\\x", "maps\\x\\y", "mapsold", "map"},
         "maps",
         "levels",
         {"levels", "levels\\x", "levels\\x\\y", "mapsold", "map"}},
        // Each record keeps its own spelling of the levels above and below.
        {{"Data\\maps", "DATA\\Maps\\X"},
         "data\\MAPS",
         "levels",
         {"Data\\levels", "DATA\\levels\\X"}},
        {{"a\\b", "a\\c", "ab"}, "a", "z", {"z\\b", "z\\c", "ab"}},  // an implied level
        {{"maps", "maps\\x"}, "maps", "old/maps", {"old\\maps", "old\\maps\\x"}},
        {{"maps", "maps\\x"}, "maps", "maps\\x", {"maps\\x", "maps\\x\\x"}},
        {{"maps"}, "maps", "MAPS", {"MAPS"}},
        {{"maps", "maps"}, "maps", "both", {"both", "both"}},
    };
    // The new name replaces the last level of the path and may itself hold several levels, with
    // '/' accepted as a separator. Renaming "maps" to "maps\\x" is no clash although "maps\\x"
    // exists, because that record moves too and becomes "maps\\x\\x". A change of case alone is no
    // clash with the folder itself, and two records of the same name are both renamed.
    for (const Case& c : cases) {
        Archive archive;
        MakeFolders(archive, c.folders);
        EXPECT_EQ(RenameFolderTree(archive, c.path, c.newName), nullptr) << c.path;
        // The comparison includes the order: a rename leaves every record at its place in the
        // list.
        EXPECT_EQ(FolderNames(archive), c.after) << c.path << " -> " << c.newName;
        // Being listed is not enough; the lookup by name must know the new names too.
        for (const std::string& name : c.after) {
            EXPECT_NE(archive.FindFolder(name.c_str()), nullptr) << name;
        }
    }
}

TEST(FolderTree, RenameKeepsTheFilesWithTheirFolders) {
    Archive archive;
    auto made = MakeFolders(archive, {"maps", "maps\\deep"});
    archive.InsertFile("x", made[0]);
    archive.InsertFile("y", made[1]);
    archive.InsertFile("top", nullptr);
    // "maps\x" would stand on the file x, but that file moves along with its folder.
    ASSERT_EQ(RenameFolderTree(archive, "maps", "maps\\x"), nullptr);
    // The files keep their list order, the reverse of their insertion, and only their paths
    // change.
    EXPECT_EQ(FilePaths(archive),
              (std::vector<std::string>{"top", "maps\\x\\deep\\y", "maps\\x\\x"}));
    // The third file in the list is still the same "x", now found through the renamed folder.
    EXPECT_EQ(archive.FindFile("x", archive.FindFolder("maps\\x")),
              test::NextOf(test::NextOf(test::FirstFile(archive))));
}

TEST(FolderTree, RenameRefusalsChangeNothing) {
    // This name is exactly 255 bytes long, the most a folder's path may have. Renaming "maps" to
    // "mapsmaps" would add 4 bytes and make it 259.
    const std::string deep = "maps\\" + std::string(250, 'd');
    // With 200 bytes and a backslash before the last level, a new last level of 56 bytes makes
    // 257. The name alone would be short enough; the whole path is not.
    const std::string high = std::string(200, 'h') + "\\x";
    const char* const kDevice =
        "Windows cannot hold this name (CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices, "
        "with any extension)";
    struct Case {
        std::vector<std::string> folders;
        std::vector<std::string> rootFiles;
        std::string path, newName;
        std::string reason;
    } cases[] = {
        {{"maps", "levels"}, {}, "maps", "LEVELS", "a folder of that name exists"},
        {{"maps", "levels\\x"}, {}, "maps", "levels", "a folder of that name exists"},
        {{"maps", "a\\b\\levels"}, {}, "maps", "a", "a folder of that name exists"},
        {{"maps"}, {"Levels"}, "maps", "levels", "a file of that name exists"},
        {{"maps"}, {"a"}, "maps", "a\\b", "a file of that name exists"},
        {{"maps"}, {}, "maps", "a\\\\b", "an empty folder level"},
        {{"maps"}, {}, "maps", "..", "'.' and '..' are not allowed as names"},
        {{"maps"}, {}, "maps", "c:", "Windows cannot hold this name (it holds ':')"},
        {{"maps"}, {}, "maps", "date.", "Windows cannot hold this name (it ends in a dot)"},
        {{"maps"}, {}, "maps", "old\\Nul.txt", kDevice},
        {{"maps"}, {}, "maps", "", "the name is empty"},
        {{"maps", deep},
         {},
         "maps",
         "mapsmaps",
         "a folder below would get a whole path longer than 255 bytes"},
        {{high},
         {},
         high,
         std::string(56, 'n'),
         "a folder's whole path may not be longer than 255 bytes"},
        {{"maps"}, {}, "maps", std::string(256, 'n'), "a name may not be longer than 255 bytes"},
        {{"maps"}, {}, "map", "x", "no such folder"},
        {{"maps"}, {}, "", "x", "no such folder"},
    };
    // A clash may come from a record, from a level that is only implied ("a" in "a\\b\\levels"),
    // or from a file standing where the new path needs a folder. Each level of the new name is
    // checked, so "old\\Nul.txt" is refused for its second level. The empty path means the root,
    // which cannot be renamed.
    for (const Case& c : cases) {
        Archive archive;
        MakeFolders(archive, c.folders);
        for (const std::string& file : c.rootFiles) archive.InsertFile(file.c_str(), nullptr);
        const char* reason = RenameFolderTree(archive, c.path, c.newName);
        // RenameFolderTree returns null when it has done the rename. The placeholder matches no
        // reason in the table, so a rename that should have been refused shows up as "(done)".
        EXPECT_STREQ(reason ? reason : "(done)", c.reason.c_str()) << c.path << " -> " << c.newName;
        EXPECT_EQ(FolderNames(archive), c.folders) << c.newName;
    }
}

TEST(FolderTree, RenameRefusesTheFileInTheNewParent) {
    Archive archive;
    auto made = MakeFolders(archive, {"data", "data\\maps"});
    archive.InsertFile("levels", made[0]);
    // The new name is taken relative to the folder's parent, so the clash is with data\levels,
    // found without regard to case.
    EXPECT_STREQ(RenameFolderTree(archive, "data\\maps", "Levels"), "a file of that name exists");
    EXPECT_EQ(RenameFolderTree(archive, "data\\maps", "levels2"), nullptr);
}

TEST(FolderTree, RemoveTakesEverythingBelowAndNoSiblingWithThePrefix) {
    Archive archive;
    auto made = MakeFolders(archive, {"maps", "maps\\x", "Maps\\x\\y", "mapsold", "other", "maps"});
    for (size_t i = 0; i < made.size(); ++i) {
        archive.InsertFile(("f" + std::to_string(i)).c_str(), made[i]);
        archive.InsertFile(("g" + std::to_string(i)).c_str(), made[i]);
    }
    archive.InsertFile("maps", nullptr);
    // The result counts files, not folders: four records match (both "maps", "maps\\x" and
    // "Maps\\x\\y") with two files each. The root's file named "maps" is no folder and stays, so 5
    // of the 13 files are left.
    EXPECT_EQ(RemoveFolderTree(archive, "MAPS"), 8u);
    EXPECT_EQ(FolderNames(archive), (std::vector<std::string>{"mapsold", "other"}));
    EXPECT_EQ(FilePaths(archive), (std::vector<std::string>{"maps", "other\\g4", "other\\f4",
                                                            "mapsold\\g3", "mapsold\\f3"}));
    EXPECT_EQ(archive.FileCount(), 5u);
    EXPECT_EQ(archive.FolderCount(), 2u);
    EXPECT_EQ(archive.FindFile("f3", archive.FindFolder("mapsold")),
              *std::next(archive.Files().begin(), 4));
}

TEST(FolderTree, RemoveOfAnImpliedLevel) {
    Archive archive;
    auto made = MakeFolders(archive, {"a\\b", "a\\c", "ab"});
    archive.InsertFile("f", made[0]);
    archive.InsertFile("f", made[2]);
    // No record is named "a", yet both records below it go. Only one file lay in them, hence 1;
    // "ab" and its own "f" stay.
    EXPECT_EQ(RemoveFolderTree(archive, "a"), 1u);
    EXPECT_EQ(FolderNames(archive), (std::vector<std::string>{"ab"}));
    EXPECT_EQ(FilePaths(archive), (std::vector<std::string>{"ab\\f"}));
    EXPECT_EQ(RemoveFolderTree(archive, "a"), 0u);
}

// Hears an update's changes as paths, and checks that each removed or added level is in its
// parent's children at that moment as the contract says.
struct Recorder : FolderTreeObserver {
    std::vector<std::string> heard;
    // The level must still be linked here, so that its path can be read and the parent still finds
    // it by name, at the same address.
    void Removing(const FolderNode& parent, const FolderNode& child) override {
        EXPECT_EQ(parent.Child(child.Name()), &child);
        heard.push_back("-" + child.Path());
    }
    // Here the level is linked already, so the parent finds it.
    void Added(const FolderNode& parent, const FolderNode& child) override {
        EXPECT_EQ(parent.Child(child.Name()), &child);
        heard.push_back("+" + child.Path());
    }
    void Changed(const FolderNode& node) override { heard.push_back("~" + node.Path()); }
};

// Every node with its path and records, to compare an updated tree with one built anew.
std::vector<std::string> Nodes(const FolderTree& tree) {
    std::vector<std::string> out;
    std::vector<const FolderNode*> pending{&tree.Root()};
    while (!pending.empty()) {
        const FolderNode* node = pending.back();
        // Children are popped last to first, so the order depends only on the tree's shape. Two
        // trees give equal lists only if their siblings stand in the same order.
        pending.pop_back();
        std::string line = node->Path() + ":";
        for (const FolderEntry* entry : node->Entries()) line += std::string(entry->Name()) + ";";
        out.push_back(line);
        for (const FolderNode* child : node->Children()) pending.push_back(child);
    }
    return out;
}

// Only the topmost level of a change is reported: deleting maps\old says nothing of maps\old\deep,
// and respelling "maps" reports that one node although the records below get new names too. A real
// rename is heard as a removal followed by an addition.
TEST(FolderTree, UpdateChangesOnlyTheLevelsAnEditTouchedAndUndoPutsThemBack) {
    struct Case {
        const char* edit;
        std::function<void(Archive&)> run;
        std::vector<std::string> heard;  // the changes, in the order heard
    } cases[] = {
        {"delete a tree", [](Archive& a) { RemoveFolderTree(a, "maps\\old"); }, {"-maps\\old"}},
        {"insert below an implied level",
         [](Archive& a) { a.InsertFolder("far\\away\\new"); },
         {"+far\\away\\new"}},
        {"an implied level gets a record",
         [](Archive& a) { a.InsertFolder("far\\away"); },
         {"~far\\away"}},
        {"rename a level",
         [](Archive& a) { ASSERT_EQ(RenameFolderTree(a, "sounds", "audio"), nullptr); },
         {"-sounds", "+audio"}},
        {"respell a level's case",
         [](Archive& a) { ASSERT_EQ(RenameFolderTree(a, "maps", "MAPS"), nullptr); },
         {"~MAPS"}},
    };
    for (const Case& c : cases) {
        Archive a;
        MakeFolders(
            a, {"maps", "maps\\old", "maps\\old\\deep", "maps\\new", "sounds", "far\\away\\land"});
        FolderTree tree(a);
        const FolderNode* untouched = tree.Find("maps\\new");
        const FolderNode* land = tree.Find("far\\away\\land");
        const std::vector<std::string> before = Nodes(tree);
        c.run(a);
        // The first pass updates the tree after the edit and the second after its undo, which is
        // called at the end of the first. The expected changes are compared in the first pass
        // only.
        for (bool undone : {false, true}) {
            Recorder recorder;
            tree.Update(a, recorder);
            if (!undone) {
                EXPECT_EQ(recorder.heard, c.heard) << c.edit;
            }
            // A tree built anew from the same archive is the measure: however small the update,
            // the result must not differ from it.
            EXPECT_EQ(Nodes(tree), Nodes(FolderTree(a))) << c.edit << (undone ? ", undone" : "");
            EXPECT_EQ(tree.Find("maps\\new"), untouched) << c.edit << ": a node keeps its address";
            EXPECT_EQ(tree.Find("far\\away\\land"), land) << c.edit;
            for (const FolderEntry* entry : a.Folders())
                EXPECT_EQ(tree.NodeOf(entry), tree.Find(entry->Name())) << c.edit;
            if (!undone) {
                ASSERT_TRUE(a.History().Undo()) << c.edit;
            }
        }
        // One undo step takes back the whole edit, even one that removed several records.
        EXPECT_EQ(Nodes(tree), before) << c.edit;
    }
}

}  // namespace
}  // namespace varnex
