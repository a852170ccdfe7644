/*
 * Remembers which program opens which kind of file, and starts it. The choices live in
 * CVarnexSettings: the functions that change them load the settings from the application, alter
 * one entry and save the whole set. A launch goes one of two ways: StartProgram runs a command
 * line whose arguments ProgramArguments has built, or OpenWithDesktopChooser passes an open
 * descriptor to the desktop portal over D-Bus. Both report failure through `error`, which is left
 * alone on success.
 */
#include "ui/ProgramLauncher.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QVariantMap>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "app/VarnexSettings.h"
#include "framework/WinApp.h"

namespace {

const QString kPathToken = QStringLiteral("%f");
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");

}  // namespace

QString ViewCommandSetting() {
    const CWinApp* app = AfxGetApp();
    // Trimmed so that a setting of nothing but blanks counts as empty.
    return app != nullptr ? CVarnexSettings::Load(*app).viewCommand.trimmed() : QString();
}

QString OpenWithSetting(const QString& extension) {
    if (extension.isEmpty()) return {};
    const CVarnexSettings settings = CVarnexSettings::Current();
    // RememberOpenWith stores its keys in lower case, so the lookup has to lower the extension as
    // well.
    const auto kept = settings.openWith.find(extension.toLower());
    return kept != settings.openWith.end() ? kept->second : QString();
}

bool RememberOpenWith(const QString& extension, const QString& command) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr || extension.isEmpty()) return false;
    // Starts from the stored settings, because Save writes the whole set and the other choices
    // must survive.
    CVarnexSettings settings = CVarnexSettings::Load(*app);
    if (command.trimmed().isEmpty()) {
        settings.openWith.erase(extension.toLower());
    } else {
        settings.openWith[extension.toLower()] = command.trimmed();
    }
    return settings.Save(*app);
}

QStringList RecentCommands() {
    return CVarnexSettings::Current().recentCommands;
}

bool NoteRecentCommand(const QString& command) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr || command.trimmed().isEmpty()) return false;
    CVarnexSettings settings = CVarnexSettings::Load(*app);
    // Removing before prepending keeps a command in the list once: noting b in [a, b, c] gives [b,
    // a, c].
    settings.recentCommands.removeAll(command.trimmed());
    settings.recentCommands.prepend(command.trimmed());
    // Drops the oldest commands beyond the cap.
    settings.recentCommands = settings.recentCommands.mid(0, CVarnexSettings::kRecentCommands);
    return settings.Save(*app);
}

QStringList ProgramArguments(const QString& commandLine, const QString& path) {
    // The line is split before the path goes in, so blanks or quotes in the path cannot divide it:
    // "view -r %f" with "/tmp/a b.txt" gives three arguments, the last being the whole path.
    QStringList arguments = QProcess::splitCommand(commandLine);
    if (arguments.isEmpty()) return {};
    bool placed = false;
    // The program itself is never the path's place.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        // The token may be part of an argument, as in "--file=%f".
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
    // A detached program outlives the local QProcess, so returning from here does not end it.
    // Success means only that it was started, not how it finishes.
    if (!process.startDetached()) {
        *error = QStringLiteral("\"%1\" could not be started").arg(program);
        return false;
    }
    return true;
}

bool DesktopChooserAvailable() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    if (names == nullptr) return false;
    // A portal that is not running yet but can be activated counts too, since the bus starts it on
    // the first call.
    return names->isServiceRegistered(kPortalService).value() ||
           names->activatableServiceNames().value().contains(kPortalService);
}

bool OpenWithDesktopChooser(const QString& path, QString* error) {
    // The portal takes the file itself, open for writing so the program chosen may save it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, and a file
    // that cannot be written fails here as well.
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const QDBusUnixFileDescriptor handle(fd);  // holds a duplicate
    ::close(fd);
    QDBusInterface portal(kPortalService, QStringLiteral("/org/freedesktop/portal/desktop"),
                          QStringLiteral("org.freedesktop.portal.OpenURI"),
                          QDBusConnection::sessionBus());
    // "ask" has the portal show its chooser even when a default program is set for the type.
    const QVariantMap options{{QStringLiteral("ask"), true}, {QStringLiteral("writable"), true}};
    const QDBusMessage reply =
        portal.call(QStringLiteral("OpenFile"), QString(), QVariant::fromValue(handle), options);
    // The reply says only that the portal accepted the request; the user's choice comes later and
    // is not waited for.
    if (reply.type() == QDBusMessage::ErrorMessage) {
        *error = reply.errorMessage();
        return false;
    }
    return true;
}
