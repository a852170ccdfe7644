#include "app/VarnexSettings.h"

#include "framework/WinApp.h"

namespace {

const QString kSection = QStringLiteral("Settings");
const QString kCompressionLevel = QStringLiteral("CompressionLevel");
const QString kConfirmDelete = QStringLiteral("ConfirmDelete");
const QString kViewCommand = QStringLiteral("ViewCommand");
const QString kRestoreWindow = QStringLiteral("RestoreWindow");

}  // namespace

CVarnexSettings CVarnexSettings::Load(const CWinApp& app) {
    CVarnexSettings settings;
    const int level = app.GetProfileInt(kSection, kCompressionLevel, kDefaultCompressionLevel);
    settings.compressionLevel = level >= 0 && level <= 9 ? level : kDefaultCompressionLevel;
    settings.confirmDelete = app.GetProfileInt(kSection, kConfirmDelete, 0) != 0;
    settings.viewCommand = app.GetProfileString(kSection, kViewCommand).trimmed();
    settings.restoreWindow = app.GetProfileInt(kSection, kRestoreWindow, 1) != 0;
    return settings;
}

CVarnexSettings CVarnexSettings::Current() {
    const CWinApp* app = AfxGetApp();
    return app != nullptr ? Load(*app) : CVarnexSettings();
}

bool CVarnexSettings::Save(CWinApp& app) const {
    // Every value is written even after a failure, so one bad write loses no more than itself.
    bool ok = app.WriteProfileInt(kSection, kCompressionLevel, compressionLevel);
    ok = app.WriteProfileInt(kSection, kConfirmDelete, confirmDelete ? 1 : 0) && ok;
    ok = app.WriteProfileString(kSection, kViewCommand, viewCommand.trimmed()) && ok;
    ok = app.WriteProfileInt(kSection, kRestoreWindow, restoreWindow ? 1 : 0) && ok;
    return ok;
}
