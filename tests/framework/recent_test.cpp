// The recent-file list: order, limit, storage and the File menu entries.
#include <QAction>
#include <QSettings>

#include "Fixtures.h"
#include "framework/RecentFileList.h"
#include "framework/Resource.h"

// Keeps file paths newest first up to a fixed limit, stores them under numbered keys and shows
// them as menu entries. Add and Remove change only the list in memory; WriteList brings those
// changes into the stored list, and ReadList loads it. Because another editor may have written in
// between, a write merges with what is stored instead of replacing it. The storage tests share one
// settings file that outlasts a run, so each clears it first.
TEST(RecentFileListTest, KeepsTheMostRecentFirstWithoutDuplicates) {
    CRecentFileList list(3);
    // The list goes a; b a; a b; c a b; d c a. The second "/a.pak" moves the entry to the front,
    // which is why b is the one to fall off the end.
    for (const char* path : {"/a.pak", "/b.pak", "/a.pak", "/c.pak", "/d.pak"}) {
        list.Add(QString::fromLatin1(path));
    }
    EXPECT_EQ(list.Files(), (QStringList{"/d.pak", "/c.pak", "/a.pak"}));
    list.Remove(1);
    // An index past the end is ignored.
    list.Remove(7);
    EXPECT_EQ(list.Files(), (QStringList{"/d.pak", "/a.pak"}));
}

TEST(RecentFileListTest, StoredUnderFileOneToEight) {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "recent-test", "Varnex");
    settings.clear();
    CRecentFileList list(8);
    // Ten paths go into eight places, so f9 comes first, f2 is last, and f1 and f0 are dropped.
    for (int i = 0; i < 10; ++i) list.Add(QStringLiteral("/f%1.pak").arg(i));
    list.WriteList(settings);
    EXPECT_EQ(settings.value("Recent File List/File1").toString(), "/f9.pak");
    EXPECT_EQ(settings.value("Recent File List/File8").toString(), "/f2.pak");
    EXPECT_FALSE(settings.contains("Recent File List/File9"));

    CRecentFileList shorter(8);
    shorter.ReadList(settings);
    while (shorter.GetCount() > 1) shorter.Remove(1);
    // The removed paths are still stored at this moment. The write has to treat them as removed
    // here, not as another editor's additions to keep.
    shorter.WriteList(settings);  // unused keys go
    EXPECT_FALSE(settings.contains("Recent File List/File2"));
    CRecentFileList read(8);
    read.ReadList(settings);
    EXPECT_EQ(read.Files(), QStringList{"/f9.pak"});
}

// Two editors read the same list at start and each writes its own at its end: the one that ends
// last keeps what the other wrote, with its own additions and removals made on it.
TEST(RecentFileListTest, TwoEditorsThatEndOneAfterTheOtherKeepBothTheirChanges) {
    using Ops = std::vector<QString>;  // "+path" adds, "-path" removes
    struct Case {
        const char* label;
        QStringList start;
        // `start` and `stored` are newest first; the operations run from left to right.
        Ops first, last;  // the editor that writes first, and the one that writes last
        QStringList stored;
    };
    // Only an editor's own changes count, not all it has read. In the third case the last editor
    // still lists "/gone.pak" but never touched it, so it must not bring it back. In the limit
    // case the first stores b, a, 1; c then goes in front and pushes out 1.
    const Case cases[] = {
        {"each opens its own",
         {"/old.pak"},
         {"+/a.pak"},
         {"+/b.pak"},
         {"/b.pak", "/a.pak", "/old.pak"}},
        {"both open the same", {"/old.pak"}, {"+/a.pak"}, {"+/a.pak"}, {"/a.pak", "/old.pak"}},
        {"a failed open removes it in the first",
         {"/gone.pak", "/old.pak"},
         {"-/gone.pak"},
         {"+/b.pak"},
         {"/b.pak", "/old.pak"}},
        {"a failed open removes it in the last",
         {"/gone.pak", "/old.pak"},
         {"+/a.pak"},
         {"-/gone.pak"},
         {"/a.pak", "/old.pak"}},
        {"the first's older entry comes up again in the last",
         {"/x.pak", "/y.pak"},
         {"+/a.pak"},
         {"+/y.pak"},
         {"/y.pak", "/a.pak", "/x.pak"}},
        {"the limit holds", {"/1", "/2", "/3"}, {"+/a", "+/b"}, {"+/c"}, {"/c", "/b", "/a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, "recent-test", "Varnex");
        settings.clear();
        CRecentFileList seed(3);
        seed.ReadList(settings);
        // Added from the back, because each Add goes to the front; the list ends up in the order
        // of `start`.
        for (auto it = c.start.rbegin(); it != c.start.rend(); ++it) seed.Add(*it);
        seed.WriteList(settings);

        CRecentFileList first(3), last(3);
        // Both read before either writes, so the last editor knows nothing of the first one's
        // changes until its own write.
        first.ReadList(settings);
        last.ReadList(settings);
        const auto apply = [](CRecentFileList& list, const Ops& ops) {
            for (const QString& op : ops) {
                const QString path = op.mid(1);
                if (op.startsWith('+')) {
                    list.Add(path);
                } else {
                    // Remove takes a position, so the path is looked up in the list as it is after
                    // the operations before it.
                    list.Remove(static_cast<int>(list.Files().indexOf(path)));
                }
            }
        };
        apply(first, c.first);
        apply(last, c.last);
        first.WriteList(settings);
        last.WriteList(settings);
        CRecentFileList read(3);
        read.ReadList(settings);
        EXPECT_EQ(read.Files(), c.stored);
        EXPECT_EQ(last.Files(), c.stored) << "the editor that wrote shows what it wrote";
    }
}

TEST(RecentFileListTest, MenuTextShortensThePathButNeverTheName) {
    // The limit is 30 characters. Leading folders give way to "..." until the rest fits:
    // "/.../battle/data/mission01.pak" is exactly 30, and keeping "games/" would make it 36. If
    // even "/.../" and the name are too long, the name stands alone, uncut although it may pass
    // the limit, as the 35 characters of the third case do.
    const std::vector<std::pair<QString, QString>> cases = {
        {"/home/u/a.pak", "/home/u/a.pak"},
        {"/home/user/games/battle/data/mission01.pak", "/.../battle/data/mission01.pak"},
        {"/home/user/a_really_long_archive_name_here.pak", "a_really_long_archive_name_here.pak"},
        {"/x/abcdefghijklmnopqrstuvwxyz.pak", "abcdefghijklmnopqrstuvwxyz.pak"},
        {"/x/abcdefghijklmnopqrstuvw.pak", "/x/abcdefghijklmnopqrstuvw.pak"},  // 30: whole
        {"relative/dir/with/many/levels/file.pak", ".../with/many/levels/file.pak"},
    };
    for (const auto& [path, shown] : cases) {
        const QString result = CRecentFileList::AbbreviateName(path);
        EXPECT_EQ(result, shown) << path.toStdString();
        EXPECT_TRUE(result.endsWith(path.section('/', -1)));
    }
    CRecentFileList list(8);
    list.Add(QStringLiteral("/x/R&D.pak"));
    // A single & marks the shortcut key in a menu text, here the digit; one that belongs to the
    // name is doubled so that it shows as itself.
    EXPECT_EQ(list.GetMenuText(0), "&1 /x/R&&D.pak");
}

class RecentMenuTest : public FrameworkTest {};

TEST_F(RecentMenuTest, EntriesShowInTheFileMenuAndAnEmptyListIsGrayed) {
    std::vector<QAction*> actions;
    for (int i = 0; i < RECENT_FILE_COUNT; ++i) {
        // The entries have consecutive command ids, so the offset is also the position in the
        // list.
        actions.push_back(Frame()->GetAction(ID_FILE_MRU_FILE1 + i));
    }
    // The entries take their text and state from the list only here, so it is called again after
    // the two adds.
    Frame()->UpdateCmdUI();
    // With no files the first entry stays as a grayed placeholder and the others are hidden.
    EXPECT_EQ(actions[0]->text(), "Recent File");
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[0]->isVisible());
    EXPECT_FALSE(actions[1]->isVisible());

    app->GetRecentFileList()->Add(MakeDocFile("one.pak"));
    app->GetRecentFileList()->Add(MakeDocFile("two.pak"));
    Frame()->UpdateCmdUI();
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[0]->text().startsWith("&1 ")) << actions[0]->text().toStdString();
    // Compares only the end, since the folders of a long path may be shortened but the name stays
    // whole.
    EXPECT_TRUE(actions[0]->text().endsWith("two.pak"));
    EXPECT_TRUE(actions[1]->text().endsWith("one.pak"));
    EXPECT_FALSE(actions[2]->isVisible());

    // The second entry is the older file, so this shows that an entry opens the path at its own
    // position.
    actions[1]->trigger();
    EXPECT_EQ(Doc()->GetTitle(), "one.pak");
}

TEST(RecentStorageTest, ListIsWrittenAtExitAndReadAtStart) {
    CScriptedPrompts prompts;
    QTemporaryDir dir;
    const QString key = QStringLiteral("recent-exit-test");
    {
        TestApp app(key);
        // The test creates no such file, so neither adding nor reading back may depend on its
        // being there.
        app.AddToRecentFileList(dir.filePath("kept.pak"));
        // Adding has stored nothing yet; the write comes with ExitInstance.
        EXPECT_TRUE(app.GetProfileString("Recent File List", "File1").isEmpty());
        app.ExitInstance();
    }
    // A second application under the same key finds the list again only through the settings.
    TestApp app(key);
    EXPECT_EQ(app.GetRecentFileList()->Files(), QStringList{dir.filePath("kept.pak")});
    EXPECT_EQ(app.GetProfileString("Recent File List", "File1"), dir.filePath("kept.pak"));
    EXPECT_TRUE(app.WriteProfileInt("Settings.Export", "UseFolderNames", 1));
    EXPECT_EQ(app.GetProfileInt("Settings.Export", "UseFolderNames", 0), 1);
    // A key never written gives the caller's default.
    EXPECT_EQ(app.GetProfileInt("Settings.Export", "Missing", 7), 7);
}
