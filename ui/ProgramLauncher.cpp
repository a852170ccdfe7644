#include "ui/ProgramLauncher.h"

#include <QFileInfo>
#include <QProcess>

#include "framework/WinApp.h"

namespace {

const QString kSettingsSection = QStringLiteral("Settings");
const QString kViewCommandEntry = QStringLiteral("ViewCommand");
const QString kOpenWithSection = QStringLiteral("OpenWith");
const QString kPathToken = QStringLiteral("%f");

}  // namespace

QString ViewCommandSetting() {
    const CWinApp* app = AfxGetApp();
    return app != nullptr ? app->GetProfileString(kSettingsSection, kViewCommandEntry).trimmed()
                          : QString();
}

QString OpenWithSetting(const QString& extension) {
    const CWinApp* app = AfxGetApp();
    if (app == nullptr || extension.isEmpty()) return {};
    return app->GetProfileString(kOpenWithSection, extension.toLower()).trimmed();
}

bool RememberOpenWith(const QString& extension, const QString& command) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr || extension.isEmpty()) return false;
    return app->WriteProfileString(kOpenWithSection, extension.toLower(), command.trimmed());
}

QStringList ProgramArguments(const QString& commandLine, const QString& path) {
    QStringList arguments = QProcess::splitCommand(commandLine);
    if (arguments.isEmpty()) return {};
    bool placed = false;
    // The program itself is never the path's place.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (!arguments[i].contains(kPathToken)) continue;
        arguments[i].replace(kPathToken, path);
        placed = true;
    }
    if (!placed) arguments.append(path);
    return arguments;
}

bool StartProgram(const QString& commandLine, const QString& path, QString* error) {
    QStringList arguments = ProgramArguments(commandLine, path);
    if (arguments.isEmpty()) {
        *error = QStringLiteral("no program was given");
        return false;
    }
    const QString program = arguments.takeFirst();
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(QFileInfo(path).absolutePath());
    if (!process.startDetached()) {
        *error = QStringLiteral("\"%1\" could not be started").arg(program);
        return false;
    }
    return true;
}
