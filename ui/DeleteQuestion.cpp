/*
 * Decides whether a deletion goes ahead, with a Yes/No question when the confirmDelete setting is
 * on. Files and folders word their own question and put it through one shared prompt; for a
 * folder, the files of the whole subtree are counted first. Nothing is deleted here: the caller
 * acts on the returned bool.
 */
#include "ui/DeleteQuestion.h"

#include <QString>

#include "app/NameText.h"
#include "app/VarnexSettings.h"
#include "archive/Archive.h"
#include "archive/FolderTree.h"
#include "framework/Prompts.h"
#include "ui/SizeText.h"
#include "ui/StatusCounts.h"

namespace {

bool Ask(const QString& question) {
    if (!CVarnexSettings::Current().confirmDelete) return true;
    return AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// The files of the folder records at `node` and below, from the engine's count of each folder.
std::size_t CountFilesBelow(const varnex::Archive& archive, const varnex::FolderNode& node) {
    std::size_t count = 0;
    std::vector<const varnex::FolderNode*> pending{&node};
    while (!pending.empty()) {
        // A copy of the pointer, so it stays good when the insert below makes the vector
        // reallocate.
        const varnex::FolderNode* level = pending.back();
        pending.pop_back();
        for (const varnex::FolderEntry* folder : level->Entries())
            count += archive.FileCountIn(folder);
        pending.insert(pending.end(), level->Children().begin(), level->Children().end());
    }
    return count;
}

}  // namespace

bool ConfirmDeleteFiles(const std::vector<const varnex::FileEntry*>& files) {
    // One file is easily put back with Undo; more are easily chosen by mistake.
    if (files.size() <= 1) return true;
    return Ask(QStringLiteral("Delete %1 files?").arg(CountText(files.size())));
}

bool ConfirmDeleteFolder(const varnex::Archive& archive, const varnex::FolderNode& node) {
    // Tested here as well as in Ask, so that the subtree is not walked for a question that is not
    // shown.
    if (!CVarnexSettings::Current().confirmDelete) return true;
    const std::size_t files = CountFilesBelow(archive, node);
    const QString folder = QuotedNameText(node.Path());
    // A folder with subfolders but no files gets the longer question, with a count of 0.
    if (files == 0 && node.Children().empty()) {
        return Ask(QStringLiteral("Delete the folder %1?").arg(folder));
    }
    return Ask(QStringLiteral("Delete the folder %1 and everything in it (%2)?")
                   .arg(folder, files == 1 ? QStringLiteral("1 file")
                                           : QStringLiteral("%1 files").arg(CountText(files))));
}
