/*
 * Moves the settings between memory and the application's profile. Load starts from an object
 * holding the defaults and checks or tidies each value as it reads it; Save writes the same keys
 * back, so a key or format changed in one needs the same change in the other. Current reads the
 * profile again at each call, so callers keep the result if they need one steady set of values.
 * The open-with programs have a section of their own, with the file extension as the entry name.
 */
#include "app/VarnexSettings.h"

#include "framework/WinApp.h"

namespace {

const QString kSection = QStringLiteral("Settings");
const QString kCompressionLevel = QStringLiteral("CompressionLevel");
const QString kConfirmDelete = QStringLiteral("ConfirmDelete");
const QString kViewCommand = QStringLiteral("ViewCommand");
const QString kRestoreWindow = QStringLiteral("RestoreWindow");
const QString kRecentCommandsEntry = QStringLiteral("RecentCommands");
const QString kOpenWithSection = QStringLiteral("OpenWith");

}  // namespace

CVarnexSettings CVarnexSettings::Load(const CWinApp& app) {
    CVarnexSettings settings;
    const int level = app.GetProfileInt(kSection, kCompressionLevel, kDefaultCompressionLevel);
    // A level out of range gives the default, not the nearest limit: a stored 12 becomes 6, not 9.
    settings.compressionLevel = level >= 0 && level <= 9 ? level : kDefaultCompressionLevel;
    settings.confirmDelete = app.GetProfileInt(kSection, kConfirmDelete, 1) != 0;
    settings.viewCommand = app.GetProfileString(kSection, kViewCommand).trimmed();
    settings.restoreWindow = app.GetProfileInt(kSection, kRestoreWindow, 1) != 0;
    // An emptied entry is a forgotten one.
    for (const QString& extension : app.GetProfileEntries(kOpenWithSection)) {
        const QString command = app.GetProfileString(kOpenWithSection, extension).trimmed();
        // Save looks extensions up in lower case, so the key must be lowered here too. Entries
        // that differ only in case end as one, the last read winning.
        if (!command.isEmpty()) settings.openWith[extension.toLower()] = command;
    }
    // One command line a line: a command line holds no line break.
    settings.recentCommands = app.GetProfileString(kSection, kRecentCommandsEntry)
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                  .mid(0, kRecentCommands);
    return settings;
}

CVarnexSettings CVarnexSettings::Current() {
    const CWinApp* app = AfxGetApp();
    return app != nullptr ? Load(*app) : CVarnexSettings();
}

bool CVarnexSettings::Save(CWinApp& app) const {
    // Every value is written even after a failure, so one bad write loses no more than itself.
    bool ok = app.WriteProfileInt(kSection, kCompressionLevel, compressionLevel);
    // The write stands left of && so that it runs even when ok is already false.
    ok = app.WriteProfileInt(kSection, kConfirmDelete, confirmDelete ? 1 : 0) && ok;
    ok = app.WriteProfileString(kSection, kViewCommand, viewCommand.trimmed()) && ok;
    ok = app.WriteProfileInt(kSection, kRestoreWindow, restoreWindow ? 1 : 0) && ok;
    ok = app.WriteProfileString(kSection, kRecentCommandsEntry,
                                recentCommands.join(QLatin1Char('\n'))) &&
         ok;
    // Extensions dropped from openWith still have their old entry in the profile. Writing an empty
    // string there makes the next Load pass over them.
    for (const QString& extension : app.GetProfileEntries(kOpenWithSection)) {
        if (openWith.count(extension.toLower()) == 0) {
            ok = app.WriteProfileString(kOpenWithSection, extension, QString()) && ok;
        }
    }
    for (const auto& [extension, command] : openWith) {
        ok = app.WriteProfileString(kOpenWithSection, extension, command.trimmed()) && ok;
    }
    return ok;
}
