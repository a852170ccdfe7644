#include "ui/DragData.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <QUrl>

#include <cstdlib>

#include <dirent.h>

#include "archive/Archive.h"
#include "archive/FolderTree.h"
#include "framework/FrameWnd.h"
#include "framework/ProgressDlg.h"
#include "framework/Prompts.h"
#include "framework/WinApp.h"
#include "framework/WorkerJob.h"
#include "transfer/DiskNames.h"
#include "transfer/ExportEngine.h"
#include "transfer/dialogs/ProgressObserver.h"
#include "ui/ViewFileCommand.h"

namespace {

const QString kUriListFormat = QStringLiteral("text/uri-list");

// The names directly in `directory`, as paths.
std::vector<std::string> TopEntries(const std::string& directory) {
    std::vector<std::string> paths;
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) return paths;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") paths.push_back(directory + '/' + name);
    }
    ::closedir(dir);
    return paths;
}

// Names what the drop left out, once the drop is over: a message box inside the drop
// target's request would hold the other program up.
void ReportLater(const varnex::ExportEngine& engine) {
    QString text = QString::fromStdString(engine.LastError());
    if (text.isEmpty()) text = QString::fromStdString(engine.FailureMessage());
    if (text.isEmpty()) return;
    QTimer::singleShot(0, [text] { AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION); });
}

// The copies of drags that are over: a drop target may still read them for a while after the
// drop, so they go when the next drag begins (the rest with the private directory at exit).
std::vector<std::string>& FinishedCopies() {
    static std::vector<std::string> directories;
    return directories;
}

void RemoveFinishedCopies() {
    for (const std::string& directory : FinishedCopies()) {
        QDir(QFile::decodeName(directory.c_str())).removeRecursively();
    }
    FinishedCopies().clear();
}

}  // namespace

QStringList DroppedDiskPaths(const QMimeData* data, const varnex::Archive* own) {
    const auto* entries = qobject_cast<const CArchiveDragData*>(data);
    if (entries != nullptr && entries->Source() == own) return {};
    if (data == nullptr || !data->hasUrls()) return {};
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) return {};
        paths << url.toLocalFile();
    }
    return paths;
}

const QString CArchiveDragData::kEntriesFormat =
    QStringLiteral("application/x-varnex-archive-entries");

CArchiveDragData::CArchiveDragData(varnex::Archive& archive,
                                   std::vector<const varnex::FileEntry*> files)
    : m_archive(archive) {
    m_files.reserve(files.size());
    for (const varnex::FileEntry* file : files) m_files.push_back(archive.IdOf(file));
    RemoveFinishedCopies();
}

CArchiveDragData::CArchiveDragData(varnex::Archive& archive, std::string folderPath)
    : m_archive(archive), m_folderPath(std::move(folderPath)), m_isFolder(true) {
    RemoveFinishedCopies();
}

CArchiveDragData::~CArchiveDragData() {
    if (!m_directory.empty()) FinishedCopies().push_back(m_directory);
}

QStringList CArchiveDragData::formats() const {
    return {kEntriesFormat, kUriListFormat};
}

bool CArchiveDragData::hasFormat(const QString& mimeType) const {
    return formats().contains(mimeType);
}

QVariant CArchiveDragData::retrieveData(const QString& mimeType, QMetaType) const {
    if (mimeType == kEntriesFormat) return QByteArray(m_isFolder ? "folder" : "files");
    if (mimeType != kUriListFormat) return {};
    if (!m_extracted) Extract();
    // Bytes in either case: QMimeData turns them into URLs for those who ask for a list.
    return m_uriList;
}

std::vector<const varnex::FileEntry*> CArchiveDragData::Files() const {
    // The archive may have changed since the drag began: only files it still holds go out.
    std::vector<const varnex::FileEntry*> files;
    for (const varnex::FileId id : m_files) {
        if (const varnex::FileEntry* file = m_archive.Resolve(id)) files.push_back(file);
    }
    return files;
}

void CArchiveDragData::Extract() const {
    m_extracted = true;
    std::string error;
    const std::string base = ViewDirectory(&error);
    if (base.empty()) return;
    std::string pattern = base + "/drag-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return;
    m_directory = pattern;

    varnex::ExportSelection selection;
    varnex::ExportScope scope = varnex::ExportScope::SelectedFiles;
    if (m_isFolder) {
        if (m_folderPath.empty() || !m_archive.HasFolderAtOrBelow(m_folderPath)) return;
        scope = varnex::ExportScope::FolderTree;
        selection.folder = m_archive.FindFolder(m_folderPath.c_str());
        selection.folderIsImplicit = selection.folder == nullptr;
        selection.folderPath = m_folderPath;
    } else {
        selection.files = Files();
    }
    varnex::ExportOptions options;
    options.targetDir = m_directory;
    options.useFolderNames = m_isFolder;  // the folder arrives with everything below it

    // Written on the job thread however small: the window's thread must not wait on the disk.
    // The progress window shows only for a drag that takes a while.
    CProgressDlg progress;
    if (!progress.Create(AfxGetMainWnd(), kProgressDelayMs)) return;
    progress.EnableCancel();
    CWorkerJob job(progress);
    CProgressObserver observer(job);
    varnex::ExportEngine engine(m_archive, observer, varnex::ParallelTransferSettings());
    bool finished = false;
    job.Run([&] { finished = engine.Run(scope, selection, options); });
    progress.DestroyWindow();
    ReportLater(engine);
    if (!finished) return;  // cancelled: the target gets nothing rather than a part

    // The folder is handed over as its own directory, the files as what was written of them.
    std::vector<std::string> paths;
    if (m_isFolder) {
        const std::string folder =
            varnex::JoinDiskPath(m_directory, varnex::DiskNameOf(m_folderPath));
        if (varnex::KindOf(folder) == varnex::DiskKind::Directory) paths.push_back(folder);
    } else {
        paths = TopEntries(m_directory);
    }
    for (const std::string& path : paths) {
        m_uriList += QUrl::fromLocalFile(QFile::decodeName(path.c_str())).toEncoded() + "\r\n";
    }
}
