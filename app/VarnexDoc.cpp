#include "app/VarnexDoc.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <limits>

#include "app/NameText.h"
#include "framework/FrameWnd.h"
#include "framework/ProgressDlg.h"
#include "framework/Prompts.h"
#include "framework/Resource.h"
#include "framework/WaitCursor.h"
#include "framework/WinApp.h"

namespace {

// Archive paths are byte strings in the file system's encoding.
QByteArray NativePath(const QString& path) {
    return QFile::encodeName(path);
}

// The action line for one save stage; other stages leave the line as it was.
void SetSaveAction(unsigned stage, const char* text, QString& action) {
    switch (stage) {
        case varnex::SAVE_STAGE_SORT:
            action = QStringLiteral("sorting archive data");
            break;
        case varnex::SAVE_STAGE_ENTRY: {
            // Called once per file: the name is decoded straight into the line's own buffer,
            // so a save of 100,000 files makes no temporary strings.
            static const QString prefix = QStringLiteral("processing ");
            if (!action.startsWith(prefix)) action = prefix;
            const auto length = static_cast<qsizetype>(text ? std::strlen(text) : 0);
            action.resize(prefix.size() + length);
            DecodeNameText({text, static_cast<size_t>(length)}, action.data() + prefix.size());
            break;
        }
        case varnex::SAVE_STAGE_DIRECTORY:
            action = QStringLiteral("writing directory structure");
            break;
        case varnex::SAVE_STAGE_COPY:
            action = QStringLiteral("copying temporary archive");
            break;
        case varnex::SAVE_STAGE_DELETE:
            action = QStringLiteral("deleting temporary file(s)");
            break;
        default:
            break;
    }
}

}  // namespace

varnex::FolderEntry* CVarnexDoc::SelectedFolderRecord(const std::string& selectedPath) {
    if (selectedFolder != IMPLICIT_FOLDER) return selectedFolder;
    varnex::FolderEntry* made =
        selectedPath.empty() ? nullptr : archive.InsertFolder(selectedPath.c_str());
    if (made == nullptr) return nullptr;
    selectedFolder = made;
    SetModifiedFlag(true);
    return made;
}

void CVarnexDoc::PostUpdateStatus() {
    // During start-up there is no main window yet; the frame posts its own once it exists.
    if (CFrameWnd* frame = AfxGetMainWnd()) frame->PostCommand(ID_UPDATE_STATUS);
}

void CVarnexDoc::DeleteContents() {
    CDocument::DeleteContents();
    archive.Reset();
    selectedFolder = nullptr;
}

bool CVarnexDoc::OnNewDocument() {
    if (!CDocument::OnNewDocument()) return false;
    PostUpdateStatus();
    return true;
}

bool CVarnexDoc::OnOpenDocument(const QString& path) {
    DeleteContents();
    SetModifiedFlag(false);
    if (!archive.Open(NativePath(path).constData())) {
        AfxMessageBox(AFX_IDP_FAILED_TO_OPEN_DOC, MB_ICONEXCLAMATION);
        return false;
    }
    PostUpdateStatus();
    return true;
}

bool CVarnexDoc::OnSaveDocument(const QString& path) {
    CWaitCursor wait;
    CProgressDlg dialog;
    varnex::SaveProgressFn callback = nullptr;
    // An archive without files is written without a progress window.
    if (archive.fileCount != 0 && dialog.Create()) {
        // One step per file and one per other stage, so the bar ends with the last stage.
        const std::uint32_t steps = std::min<std::uint64_t>(
            std::uint64_t(archive.fileCount) + 4, std::numeric_limits<std::uint32_t>::max());
        dialog.SetStage(QStringLiteral("Saving archive"), steps);
        dialog.PumpMessages();
        callback = &CVarnexDoc::OnSaveProgress;
    }
    const bool saved = archive.Save(NativePath(path).constData(), callback, &dialog);
    dialog.DestroyWindow();
    if (!saved) {
        AfxMessageBox(AFX_IDP_FAILED_TO_SAVE_DOC, MB_ICONEXCLAMATION);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

void CVarnexDoc::OnSaveProgress(unsigned stage, const char* text, void* dialog) {
    auto* progress = static_cast<CProgressDlg*>(dialog);
    SetSaveAction(stage, text, progress->m_action);
    progress->StepIt();
    progress->PumpMessages();
}
