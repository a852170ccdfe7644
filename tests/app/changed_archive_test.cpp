// Another program at work on the open archive. One that replaced the file (a save of its own)
// is asked about before a save writes over it: overwrite, Save As, or cancel (the default). One
// that rewrote the very file the editor reads from (`cp`, `cp -p`) has taken the bytes the
// archive's entries point at: nothing read from it is written or shown, a save is refused with
// the file left as it is, and the editor offers to reload it. An archive nobody touched is saved
// without a word.
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QItemSelectionModel>
#include <QObject>
#include <QUrl>

#include <unistd.h>

#include "AppFixture.h"
#include "framework/DocTemplate.h"
#include "framework/Resource.h"
#include "ui/FileListModel.h"
#include "ui/VarnexView.h"

using varnex::test::AddFile;
using varnex::test::ReadAll;

namespace {

enum class Change { None, Replaced, InPlace, InPlaceKeepingTimes };

constexpr const char* kChangedText =
    "The archive was changed on disk by another program since it was opened. Its files can no "
    "longer be read from it.";

// Another program's edit: a save of its own (a new file in place of the old), or bytes written
// into the very file the editor read, as `cp` does, and `cp -p`, which sets the modification
// time back.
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
    varnex::test::RewriteInPlace(path, bytes, change == Change::InPlaceKeepingTimes);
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

TEST_F(ChangedArchiveTest, SavingOverAReplacedArchiveAsksFirstWithCancelAsTheDefault) {
    struct Case {
        Change change;
        int answer;
    } cases[] = {
        {Change::None, 0},
        {Change::Replaced, IDYES},
        {Change::Replaced, IDNO},
        {Change::Replaced, IDCANCEL},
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
            // Enter answers Cancel: neither overwriting nor a Save As.
            EXPECT_EQ(prompts.asked[0].type & MB_DEFMASK, MB_DEFBUTTON3);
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

class ChangedInPlaceTest : public ChangedArchiveTest {
  protected:
    /// Opens a new archive of two files, stores "mine" in it, renames "f1", and lets another
    /// program change the file in place; returns its path.
    std::string OpenAndChange(Change change) {
        const std::string path = MakeArchive("game" + std::to_string(++round_) + ".pak", 2);
        EXPECT_NE(app->OpenDocumentFile(Q(path)), nullptr);
        Drain();
        AddFile(Doc()->archive, nullptr, "mine", "the editor's work");
        EXPECT_TRUE(Doc()->archive.RenameFile(Doc()->archive.FindFile("f1", nullptr), "renamed"));
        Doc()->UpdateAllViews(nullptr);
        Doc()->SetModifiedFlag(true);
        Drain();
        ChangeElsewhere(path, change);
        prompts.asked.clear();
        return path;
    }

    /// True when the last question was the offer to reload, after `lead` when given.
    void ExpectOfferToReload(const QString& lead) const {
        ASSERT_FALSE(prompts.asked.empty());
        const CScriptedPrompts::Asked& asked = prompts.asked.back();
        const QString start = lead.isEmpty() ? QString(kChangedText) : lead + "\n\n" + kChangedText;
        EXPECT_TRUE(asked.text.startsWith(start)) << asked.text.toStdString();
        EXPECT_EQ(asked.type & MB_TYPEMASK, MB_RELOADCANCEL);
        EXPECT_EQ(asked.type & MB_DEFMASK, MB_DEFBUTTON2);  // Enter keeps the changes
    }

    int round_ = 0;
};

TEST_F(ChangedInPlaceTest, SaveIsRefusedLeavingTheFileAsItIsAndReloadReadsItAgain) {
    struct Case {
        Change change;
        bool saveAs;
        int answer;
    } cases[] = {
        {Change::InPlace, false, IDCANCEL},
        {Change::InPlaceKeepingTimes, false, IDCANCEL},
        {Change::InPlaceKeepingTimes, true, IDCANCEL},
        {Change::InPlaceKeepingTimes, false, IDRELOAD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("change " + std::to_string(int(c.change)) + (c.saveAs ? ", Save As" : "") +
                     ", answer " + std::to_string(c.answer));
        const std::string path = OpenAndChange(c.change);
        const std::string theirs = ReadAll(path);
        const std::string elsewhere = DataPath("elsewhere.pak");
        prompts.answers.push_back(c.answer);

        const bool saved = c.saveAs ? Doc()->DoSave(Q(elsewhere)) : Doc()->DoFileSave();

        EXPECT_FALSE(saved);
        ASSERT_EQ(prompts.Messages().size(), 1) << prompts.Messages().join("|").toStdString();
        ExpectOfferToReload("Failed to save document.");
        EXPECT_EQ(ReadAll(path), theirs);  // byte for byte
        EXPECT_FALSE(varnex::test::Exists(elsewhere));
        EXPECT_EQ(Doc()->GetPathName(), Q(path));
        const bool reloaded = c.answer == IDRELOAD;
        EXPECT_EQ(Doc()->IsModified(), !reloaded);
        EXPECT_EQ(Doc()->archive.FindFile("mine", nullptr) != nullptr, !reloaded);
        EXPECT_EQ(Doc()->archive.FindFile("theirs", nullptr) != nullptr, reloaded);
        EXPECT_FALSE(Doc()->archive.SourceChanged() && reloaded);
        if (reloaded) {
            EXPECT_EQ(Frame()->GetRightPane()->GetAllFiles().size(), 3u);  // f0, f1, theirs
            varnex::DataBuffer buffer;
            EXPECT_TRUE(
                Doc()->archive.ReadEntry(Doc()->archive.FindFile("theirs", nullptr), &buffer))
                << Doc()->archive.LastError();
        }
        Doc()->SetModifiedFlag(false);
    }
}

// What was stored in this window since the last save is exported; what lies in the changed
// file is not, and the report says why.
TEST_F(ChangedInPlaceTest, ExportWritesOnlyTheFilesStoredSinceTheLastSave) {
    OpenAndChange(Change::InPlaceKeepingTimes);
    const std::string target = DataPath("out");
    ASSERT_TRUE(QDir().mkpath(Q(target)));
    (void)Frame()->ExportArchive(Q(target) + "/", false, true, QString());
    EXPECT_EQ(varnex::test::ListDir(target), std::vector<std::string>{"mine"});
    EXPECT_EQ(ReadAll(target + "/mine"), "the editor's work");
    EXPECT_TRUE(prompts.Messages().join("|").contains(kChangedText))
        << prompts.Messages().join("|").toStdString();
    Doc()->SetModifiedFlag(false);
}

TEST_F(ChangedInPlaceTest, ViewOfAFileInTheChangedArchiveOffersToReloadInstead) {
    DesktopProbe desktop;
    OpenAndChange(Change::InPlaceKeepingTimes);
    CVarnexView* list = Frame()->GetRightPane();
    ASSERT_NE(list, nullptr);
    for (const char* name : {"f0", "mine"}) {
        SCOPED_TRACE(name);
        int row = -1;
        for (int r = 0; r < list->Model()->rowCount(); ++r) {
            if (list->Model()->index(r, 0).data().toString() == name) row = r;
        }
        ASSERT_GE(row, 0);
        list->Selection()->setCurrentIndex(
            list->Model()->index(row, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        prompts.asked.clear();
        desktop.opened.clear();
        prompts.answers.push_back(IDCANCEL);
        ASSERT_TRUE(Frame()->SendCommand(ID_VIEW_SELECTED_FILE));
        if (std::string(name) == "mine") {
            // Stored in this window: still shown.
            EXPECT_TRUE(prompts.asked.empty()) << prompts.Messages().join("|").toStdString();
            ASSERT_EQ(desktop.opened.size(), 1u);
            EXPECT_EQ(ReadAll(desktop.opened[0]), "the editor's work");
        } else {
            EXPECT_TRUE(desktop.opened.empty());
            ASSERT_EQ(prompts.asked.size(), 1u);
            ExpectOfferToReload(QString());
        }
    }
    Doc()->SetModifiedFlag(false);
}

// The window turning active looks at the file; the offer is made once for a change, not again
// each time the window is activated (closing the question itself activates it).
TEST_F(ChangedInPlaceTest, ActivatingTheWindowOffersToReloadOnceForAChange) {
    const std::string path = MakeArchive("watched.pak", 1);
    ASSERT_NE(app->OpenDocumentFile(Q(path)), nullptr);
    Drain();
    prompts.asked.clear();
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(Frame(), &activate);
    Drain();
    EXPECT_TRUE(prompts.asked.empty()) << prompts.Messages().join("|").toStdString();

    Doc()->SetModifiedFlag(true);
    ChangeElsewhere(path, Change::InPlaceKeepingTimes);
    prompts.answers.push_back(IDCANCEL);
    for (int round = 0; round < 2; ++round) {
        QApplication::sendEvent(Frame(), &activate);
        Drain();
    }
    ASSERT_EQ(prompts.asked.size(), 1u) << prompts.Messages().join("|").toStdString();
    ExpectOfferToReload(QString());
    EXPECT_TRUE(Doc()->IsModified());

    // Reload, on the next change.
    ASSERT_TRUE(Doc()->GetDocTemplate()->ReloadDocument(Doc()));
    ChangeElsewhere(path, Change::InPlace);
    prompts.asked.clear();
    prompts.answers.push_back(IDRELOAD);
    QApplication::sendEvent(Frame(), &activate);
    Drain();
    ASSERT_EQ(prompts.asked.size(), 1u) << prompts.Messages().join("|").toStdString();
    EXPECT_FALSE(Doc()->archive.SourceChanged());
    EXPECT_NE(Doc()->archive.FindFile("theirs", nullptr), nullptr);
    EXPECT_FALSE(Doc()->IsModified());
}

}  // namespace

#include "changed_archive_test.moc"
