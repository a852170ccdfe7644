// Saving over an archive that another program replaced or changed since the editor read it
// asks first: overwrite, Save As, or cancel. An archive nobody touched is saved without a word.
#include <fcntl.h>
#include <unistd.h>

#include "AppFixture.h"

using varnex::test::AddFile;
using varnex::test::ReadAll;

namespace {

enum class Change { None, Replaced, InPlace };

// Another program's edit: a save of its own (a new file in place of the old), or bytes written
// into the very file the editor read.
void ChangeElsewhere(const std::string& path, Change change) {
    if (change == Change::None) return;
    varnex::Archive other;
    ASSERT_TRUE(other.Open(path.c_str()));
    AddFile(other, nullptr, "theirs", "the other program's work");
    if (change == Change::Replaced) {
        ASSERT_TRUE(other.Save(path.c_str(), nullptr, nullptr)) << other.LastError();
        return;
    }
    const std::string copy = path + ".other";
    ASSERT_TRUE(other.Save(copy.c_str(), nullptr, nullptr)) << other.LastError();
    const std::string bytes = ReadAll(copy);
    ASSERT_EQ(unlink(copy.c_str()), 0);
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
}

bool Holds(const std::string& path, const char* name) {
    varnex::Archive archive;
    return archive.Open(path.c_str()) && archive.FindFile(name, nullptr) != nullptr;
}

class ChangedArchiveTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(Start());
        Drain();
    }
};

TEST_F(ChangedArchiveTest, SavingOverAnotherProgramsChangesAsksFirst) {
    struct Case {
        Change change;
        int answer;
    } cases[] = {
        {Change::None, 0},           {Change::Replaced, IDYES},
        {Change::Replaced, IDNO},    {Change::Replaced, IDCANCEL},
        {Change::InPlace, IDYES},    {Change::InPlace, IDNO},
        {Change::InPlace, IDCANCEL},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("change " + std::to_string(int(c.change)) + ", answer " +
                     std::to_string(c.answer));
        const std::string name = "shared" + std::to_string(++round) + ".pak";
        const std::string path = MakeArchive(name, 2);
        const std::string elsewhere = DataPath("elsewhere" + std::to_string(round) + ".pak");
        ASSERT_NE(app->OpenDocumentFile(Q(path)), nullptr);
        AddFile(Doc()->archive, nullptr, "mine", "the editor's work");
        Doc()->SetModifiedFlag(true);
        ChangeElsewhere(path, c.change);
        const std::string theirs = ReadAll(path);
        prompts.asked.clear();
        if (c.answer != 0) prompts.answers.push_back(c.answer);
        if (c.answer == IDNO) prompts.files.push_back(Q(elsewhere));

        const bool saved = Doc()->DoFileSave();

        const QStringList messages = prompts.Messages();
        if (c.change == Change::None) {
            EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
        } else {
            ASSERT_EQ(messages.size(), 1) << messages.join("|").toStdString();
            EXPECT_TRUE(messages[0].startsWith(Q(name) + " was changed by another program"))
                << messages[0].toStdString();
            EXPECT_EQ(prompts.asked[0].type & MB_TYPEMASK, MB_YESNOCANCEL);
        }
        EXPECT_EQ(saved, c.answer != IDCANCEL);
        EXPECT_EQ(Doc()->IsModified(), c.answer == IDCANCEL);
        const bool overwritten = c.answer == 0 || c.answer == IDYES;
        EXPECT_EQ(Holds(path, "mine"), overwritten);
        if (!overwritten) {
            EXPECT_EQ(ReadAll(path), theirs);
        }
        EXPECT_EQ(Holds(elsewhere, "mine"), c.answer == IDNO);
        const std::string now = c.answer == IDNO ? elsewhere : path;
        EXPECT_EQ(Doc()->GetPathName(), Q(now));

        if (saved) {
            // What was just saved is the archive as the editor knows it: no question again.
            prompts.asked.clear();
            Doc()->SetModifiedFlag(true);
            EXPECT_TRUE(Doc()->DoFileSave());
            EXPECT_TRUE(prompts.Messages().isEmpty()) << prompts.Messages().join("|").toStdString();
        }
        Doc()->SetModifiedFlag(false);
    }
}

}  // namespace
