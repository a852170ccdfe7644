// "View the selected file": where the copy is written, with which permissions, which names are
// refused, what the desktop is handed, and what the user is told when it fails.
#include <QDesktopServices>
#include <QItemSelectionModel>
#include <QObject>
#include <QUrl>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FrameFixture.h"
#include "archive/Archive.h"
#include "framework/Resource.h"
#include "ui/FileListModel.h"
#include "ui/MainFrame.h"
#include "ui/VarnexView.h"
#include "ui/ViewFileCommand.h"

namespace fs = std::filesystem;
using varnex::test::AddFile;
using varnex::test::ListDir;
using varnex::test::ReadAll;
using varnex::test::TempDir;
using varnex::test::WriteAll;

namespace {

unsigned ModeOf(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

/// Takes the desktop's place for file URLs: records what it was asked to open.
class DesktopProbe : public QObject {
    Q_OBJECT
  public:
    DesktopProbe() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~DesktopProbe() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    std::vector<std::string> opened;

  public slots:
    void open(const QUrl& url) { opened.push_back(url.toLocalFile().toStdString()); }
};

TEST(ExtractForViewingTest, RefusesNamesThatReachOutsideAndWritesNothing) {
    TempDir outer;
    const std::string directory = outer / "view";
    fs::create_directory(directory);
    varnex::Archive archive;
    varnex::FileEntry* file = AddFile(archive, nullptr, "safe.txt", "contents");
    for (const char* name :
         {"..\\evil.txt", "../evil.txt", "sub\\x.txt", "sub/x.txt", "c:x.txt", "..", "."}) {
        archive.RenameFile(file, name);
        std::string error;
        EXPECT_TRUE(ExtractForViewing(archive, *file, directory, &error).empty()) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
    EXPECT_TRUE(ListDir(directory).empty());
    EXPECT_EQ(ListDir(outer.path()), std::vector<std::string>{"view"});
}

TEST(ExtractForViewingTest, WritesTheRestoredContentsWithoutExecuteBits) {
    TempDir directory;
    TempDir elsewhere;
    varnex::Archive archive;
    const std::string text(5000, 'x');
    varnex::FileEntry* packed = AddFile(archive, nullptr, "packed.txt", text, 9);
    ASSERT_TRUE(packed->IsCompressed());
    varnex::FileEntry* plain = AddFile(archive, nullptr, "caf\xe9.cfg", "plain");

    // What stood under the names before is replaced, not written through: an executable copy
    // and a link to a file outside.
    WriteAll(directory / "packed.txt", "old");
    ::chmod((directory / "packed.txt").c_str(), 0755);
    WriteAll(elsewhere / "target", "untouched");
    fs::create_symlink(elsewhere / "target", directory / "caf\xc3\xa9.cfg");

    std::string error;
    const std::string first = ExtractForViewing(archive, *packed, directory.path(), &error);
    EXPECT_EQ(first, directory / "packed.txt") << error;
    EXPECT_EQ(ReadAll(first), text);
    EXPECT_EQ(ModeOf(first), 0600U);

    const std::string second = ExtractForViewing(archive, *plain, directory.path(), &error);
    EXPECT_EQ(second, directory / "caf\xc3\xa9.cfg") << error;  // the name in UTF-8 on disk
    EXPECT_EQ(ReadAll(second), "plain");
    EXPECT_EQ(ModeOf(second), 0600U);  // a file now, not the link
    EXPECT_EQ(ReadAll(elsewhere / "target"), "untouched");
}

TEST(ViewDirectoryTest, OnlyADirectoryOfThisUserAloneIsUsed) {
    TempDir base;
    const std::vector<std::pair<unsigned, bool>> modes = {
        {0700, true}, {0755, false}, {0770, false}, {01777, false}};
    for (const auto& [mode, used] : modes) {
        ::chmod(base.path().c_str(), mode);
        varnex::test::ScopedEnv tmp("TMPDIR", base.path());
        std::string error;
        EXPECT_EQ(ViewDirectory(&error) == base.path(), used) << std::oct << mode;
        EXPECT_EQ(error.empty(), used) << error;
    }
    ::chmod(base.path().c_str(), 0700);
}

class ViewFileTest : public FrameTest {
  protected:
    /// Makes the list's row `row` focused and selected.
    void FocusRow(int row) {
        List()->Selection()->setCurrentIndex(
            List()->Model()->index(row, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        RunIdle();
    }
    DesktopProbe desktop;
};

TEST_F(ViewFileTest, OpensTheFocusedFileFromThePrivateDirectory) {
    StartOn([](varnex::Archive& archive) {
        AddFile(archive, nullptr, "notes.txt", "some notes", 6);
        AddFile(archive, nullptr, "other.txt", "other");
    });
    ASSERT_TRUE(app->PrivateTempDirectory().Ready());
    const std::string privateDir = app->PrivateTempDirectory().Path();
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_VIEW_SELECTED_FILE));  // nothing selected

    FocusRow(0);
    ASSERT_TRUE(Frame()->IsCommandEnabled(ID_VIEW_SELECTED_FILE));
    ASSERT_TRUE(Frame()->SendCommand(ID_VIEW_SELECTED_FILE));
    ASSERT_EQ(desktop.opened.size(), 1U);
    const std::string& path = desktop.opened.front();
    // In a directory of its own inside the private directory.
    EXPECT_EQ(fs::path(path).parent_path().parent_path(), fs::path(privateDir));
    EXPECT_EQ(fs::path(path).filename(), "notes.txt");
    EXPECT_EQ(ReadAll(path), "some notes");
    EXPECT_EQ(ModeOf(path) & 0111, 0U);
    EXPECT_TRUE(prompts.Messages().isEmpty());

    // Several rows selected and the focus on one that is not: nothing to view.
    List()->Selection()->select(List()->Model()->index(0, 0),
                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    List()->Selection()->setCurrentIndex(List()->Model()->index(1, 0),
                                         QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    RunIdle();
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_VIEW_SELECTED_FILE));
}

TEST_F(ViewFileTest, SaysWhyWhenTheFileCannotBeViewed) {
    StartOn([](varnex::Archive& archive) {
        AddFile(archive, nullptr, "damaged.txt", std::string(2000, 'd'), 9);
        AddFile(archive, nullptr, "sub%x.txt", "x");
    });
    // A damaged stream: its end is cut off.
    varnex::FileEntry* damaged = Doc()->archive.FindFile("damaged.txt", nullptr);
    ASSERT_NE(damaged, nullptr);
    varnex::test::ForgeSizes(damaged, damaged->StoredSize() - 20, damaged->OriginalSize());
    // A name read from an archive that holds a separator.
    varnex::FileEntry* unsafe = Doc()->archive.FindFile("sub%x.txt", nullptr);
    Doc()->archive.RenameFile(unsafe, "..\\x.txt");
    Doc()->UpdateAllViews(nullptr);
    const std::vector<std::string> before = ListDir(app->PrivateTempDirectory().Path());

    for (int row = 0; row < 2; ++row) {
        FocusRow(row);
        ASSERT_TRUE(Frame()->SendCommand(ID_VIEW_SELECTED_FILE));
    }
    EXPECT_TRUE(desktop.opened.empty());
    const QStringList messages = prompts.Messages();
    ASSERT_EQ(messages.size(), 2);
    for (const QString& message : messages) {
        EXPECT_TRUE(message.startsWith("ERROR: Cannot view \"")) << message.toStdString();
    }
    EXPECT_EQ(ListDir(app->PrivateTempDirectory().Path()), before);
}

}  // namespace

#include "view_file_test.moc"
