/*
 * Runs one real application object inside a test and reads its document, main window and recent
 * files. SetUp redirects TMPDIR and TMP and empties the stored settings, so anything start-up
 * should find there must be stored between SetUp and Start. Start makes the application that the
 * accessors read, and exited_ keeps TearDown from running an exit that the test has already run.
 */
#include "AppFixture.h"

#include <QCoreApplication>
#include <QSettings>

#include "framework/DocTemplate.h"
#include "framework/FrameWnd.h"
#include "framework/ProgressDlg.h"
#include "framework/RecentFileList.h"
#include "framework/Resource.h"

namespace {

QSettings Profile() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope,
                     QStringLiteral("Corvane Software Development"), QStringLiteral("Varnex"));
}

}  // namespace

void AppTest::SetUp() {
    tmpDir_.emplace("TMPDIR", systemTemp_.path());
    tmp_.emplace("TMP", systemTemp_.path());
    Profile().clear();
}

void AppTest::TearDown() {
    if (app && !exited_) Exit();
    app.reset();
    // Deletions deferred while the application was torn down still wait in the queue and run here.
    Drain();
    // An observer may capture the test object, as the one in DocumentTest does, so it must not
    // outlive the test.
    CProgressDlg::SetPumpObserver(nullptr);
    tmp_.reset();
    tmpDir_.reset();
}

bool AppTest::Start(const QStringList& args) {
    app = std::make_unique<CVarnexApp>();
    app->m_arguments = QStringList{QStringLiteral("varnex")} + args;
    exited_ = false;
    return app->InitInstance();
}

int AppTest::Exit() {
    exited_ = true;
    return app->ExitInstance();
}

// Handling an event can post another, hence three rounds. processEvents leaves deferred deletions
// waiting when no event loop runs, so they are sent explicitly.
void AppTest::Drain() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

CVarnexDoc* AppTest::Doc() const {
    if (!app || app->GetDocTemplate() == nullptr) return nullptr;
    return dynamic_cast<CVarnexDoc*>(app->GetDocTemplate()->GetDocument());
}

CMainFrame* AppTest::Frame() const {
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}

QStringList AppTest::RecentFiles() const {
    return app && app->GetRecentFileList() ? app->GetRecentFileList()->Files() : QStringList();
}

void AppTest::StoreRecentFiles(const QStringList& paths) {
    CRecentFileList list(RECENT_FILE_COUNT);
    // Added from last to first, so that paths[0] is the most recent addition.
    for (auto it = paths.rbegin(); it != paths.rend(); ++it) list.Add(*it);
    QSettings settings = Profile();
    list.WriteList(settings);
}

std::vector<std::string> AppTest::PrivateDirs() const {
    std::vector<std::string> dirs;
    for (const std::string& name : varnex::test::ListDir(systemTemp_.path())) {
        if (name.rfind("Pak", 0) == 0) dirs.push_back(name);
    }
    return dirs;
}

std::string AppTest::MakeArchive(const std::string& name, int files, int folders) {
    varnex::Archive archive;
    for (int i = 0; i < folders; ++i) archive.InsertFolder(("dir" + std::to_string(i)).c_str());
    for (int i = 0; i < files; ++i) {
        const std::string file = "f" + std::to_string(i);
        // The first file holds "data of f0", 10 bytes, so an archive of three files holds 30.
        EXPECT_NE(varnex::test::AddFile(archive, nullptr, file.c_str(), "data of " + file),
                  nullptr);
    }
    const std::string path = data_ / name;
    EXPECT_TRUE(archive.Save(path.c_str(), nullptr, nullptr)) << archive.LastError();
    return path;
}
