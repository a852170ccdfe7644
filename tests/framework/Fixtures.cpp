/*
 * Runs a small document/view program inside each test. SetUp builds the application object, which
 * registers a template for document, frame and view, and then makes an untitled document in a
 * shown frame. The document's New, Open and Save overrides append to one shared call log, which
 * SetUp clears before and again after this start, so a test begins with an empty log. TearDown
 * destroys the application first and drains events afterwards, so deletions deferred by then are
 * still carried out.
 */
#include "Fixtures.h"

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QSplitter>
#include <QUuid>

#include "framework/DocTemplate.h"
#include "framework/Resource.h"

QStringList& CallLog() {
    static QStringList log;
    return log;
}

void TestDoc::DeleteContents() {
    contents.clear();
}

bool TestDoc::OnNewDocument() {
    CallLog() << QStringLiteral("doc:new");
    return CDocument::OnNewDocument();
}

bool TestDoc::OnOpenDocument(const QString& path) {
    CallLog() << QStringLiteral("doc:open");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray data = file.readAll();
    // The prefix check comes before DeleteContents, so a refused file leaves contents and the
    // modified flag as they were.
    if (!data.startsWith("DOC")) return false;
    DeleteContents();
    SetModifiedFlag(false);
    contents = data;
    return true;
}

bool TestDoc::OnSaveDocument(const QString& path) {
    // Counts attempts, not successes: a save that fails further down has already been added.
    ++saves;
    CallLog() << QStringLiteral("doc:save");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (failSave) {
        file.write("DO");  // a file at the target, as another program may make one meanwhile
        return false;
    }
    // An empty document is written as the bare prefix, because OnOpenDocument would refuse an
    // empty file.
    file.write(contents.isEmpty() ? QByteArray("DOC") : contents);
    SetModifiedFlag(false);
    return true;
}

TestView::TestView() : edit(new QLineEdit(this)) {
    SetControl(edit);
}

void TestView::OnInitialUpdate() {
    ++initialUpdates;
    CView::OnInitialUpdate();
}

TestView* TestFrame::Pane(int index) const {
    return index < static_cast<int>(GetViews().size()) ? static_cast<TestView*>(GetViews()[index])
                                                       : nullptr;
}

bool TestFrame::OnCreateClient(CCreateContext& context) {
    auto* splitter = new QSplitter(this);
    CView* left = CreateView(context, context.m_newView);
    // The right pane has its own factory, while the left one uses the view class given by the
    // template.
    CView* right = CreateView(context, [] { return new TestView; });
    if (left == nullptr || right == nullptr) return false;
    left->setObjectName(QStringLiteral("leftView"));
    right->setObjectName(QStringLiteral("rightView"));
    splitter->addWidget(left);
    splitter->addWidget(right);
    setCentralWidget(splitter);
    return true;
}

TestApp::TestApp(const QString& registryKey) {
    SetRegistryKey(registryKey);
    LoadStdProfileSettings(8);
    AddDocTemplate(CSingleDocTemplate::Make<TestDoc, TestFrame, TestView>(IDR_MAINFRAME));
    OnCommand(ID_FILE_NEW, [this] { OnFileNew(); });
    OnCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
}

void FrameworkTest::SetUp() {
    CallLog().clear();
    // A settings organisation of its own keeps each test's recent list apart.
    app = std::make_unique<TestApp>(QUuid::createUuid().toString(QUuid::WithoutBraces));
    app->OnFileNew();
    ASSERT_NE(Frame(), nullptr);
    Frame()->show();
    CallLog().clear();
}

void FrameworkTest::TearDown() {
    app.reset();
    Drain();
}

TestDoc* FrameworkTest::Doc() const {
    return static_cast<TestDoc*>(app->GetDocTemplate()->GetDocument());
}

TestFrame* FrameworkTest::Frame() const {
    return static_cast<TestFrame*>(AfxGetMainWnd());
}

QString FrameworkTest::MakeDocFile(const QString& name, const QByteArray& body) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(body);
    return path;
}

void FrameworkTest::Drain() {
    QCoreApplication::processEvents();
    // processEvents alone can leave deferred deletions waiting, so they are sent explicitly; the
    // null receiver means for all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
