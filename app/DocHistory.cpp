// The document's Undo and Redo: the archive's edit history stepped back or forth, the views
// shown again in place and the modified flag taken from whether the saved state is reached.
#include "app/VarnexDoc.h"
#include "framework/Resource.h"
#include "framework/WaitCursor.h"

void CVarnexDoc::MapHistoryCommands() {
    OnCommand(ID_EDIT_UNDO, [this] { StepHistory(true); });
    OnCommand(ID_EDIT_REDO, [this] { StepHistory(false); });
    OnUpdateCommand(ID_EDIT_UNDO, [this](CCmdUI* ui) {
        UpdateHistoryCommand(ui, QStringLiteral("&Undo"), archive.History().UndoName());
    });
    OnUpdateCommand(ID_EDIT_REDO, [this](CCmdUI* ui) {
        UpdateHistoryCommand(ui, QStringLiteral("&Redo"), archive.History().RedoName());
    });
}

void CVarnexDoc::UpdateHistoryCommand(CCmdUI* ui, const QString& verb, const std::string& name) {
    ui->Enable(!name.empty());
    ui->SetText(name.empty() ? verb : verb + QLatin1Char(' ') + QString::fromStdString(name));
}

bool CVarnexDoc::StepHistory(bool back) {
    CWaitCursor wait;
    varnex::EditHistory& history = archive.History();
    if (!(back ? history.Undo() : history.Redo())) return false;
    SetModifiedFlag(!history.AtSavedState());
    // The tree finds its selected path again, which refills the list; the list keeps the rows
    // that are still there selected.
    UpdateAllViews(nullptr, HINT_HISTORY);
    PostUpdateStatus();
    return true;
}
