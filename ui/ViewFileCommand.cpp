#include "ui/ViewFileCommand.h"

#include <sys/stat.h>
#include <unistd.h>

#include "archive/Archive.h"
#include "archive/Codepage.h"
#include "archive/EntryStream.h"
#include "archive/NameRules.h"
#include "framework/ProgressDlg.h"
#include "framework/Prompts.h"
#include "framework/WorkerJob.h"
#include "transfer/TransferObserver.h"

namespace {

// Viewed files are read by other programs, never run: no execute bits, and only for this user.
constexpr unsigned kViewedFileMode = 0600;

}  // namespace

std::string ExtractForViewing(varnex::Archive& archive, const varnex::FileEntry& file,
                              const std::string& directory, std::string* error) {
    if (const char* why = varnex::CheckFileName(file.CName())) {
        *error = why;
        return {};
    }
    const std::string path = directory + '/' + varnex::Cp1252ToUtf8(file.CName());
    // A fresh file: whatever stood under the name before (an older copy, a link) is not reused.
    if (!varnex::DeletePath(path)) {
        *error = "cannot replace " + path + " (" + varnex::SystemErrorText() + ")";
        return {};
    }
    // Streamed window by window: a large entry never needs memory of its own size.
    if (!varnex::WriteEntryToDiskFile(archive, file, path, kViewedFileMode, error)) return {};
    return path;
}

std::string ViewDirectory(std::string* error) {
    const std::string directory = varnex::TempDirectory();
    struct stat info {};
    if (::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        *error = "the temporary directory " + directory + " is missing";
        return {};
    }
    if (info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
        *error = "the temporary directory " + directory + " is shared with other users";
        return {};
    }
    return directory;
}

std::string ExtractWithProgress(varnex::Archive& archive, const varnex::FileEntry& file,
                                const std::string& directory, std::string* error) {
    CProgressDlg progress;
    if (!progress.Create()) return ExtractForViewing(archive, file, directory, error);
    std::string path;
    CWorkerJob job(progress);
    job.Run([&] {
        job.SetStage(QString::fromUtf8(varnex::STAGE_EXPORTING), 1);
        job.SetAction(QString::fromStdString(varnex::Cp1252ToUtf8(file.CName())));
        path = ExtractForViewing(archive, file, directory, error);
        job.StepIt();
    });
    progress.DestroyWindow();
    return path;
}
