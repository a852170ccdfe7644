#pragma once
// Which program opens a copy taken out of the archive, and starting it: a command line is split
// into arguments and run directly, never through a shell, so no name can smuggle in a command.
#include <QString>
#include <QStringList>

/// The command line View runs ("Settings", "ViewCommand"); empty leaves it to the desktop.
[[nodiscard]] QString ViewCommandSetting();
/// The program kept for files ending in `extension` ("OpenWith", the extension in lower case);
/// empty when none was chosen to be kept, or for a name without an extension.
[[nodiscard]] QString OpenWithSetting(const QString& extension);
/// Keeps `command` for files ending in `extension`; an empty command forgets the choice.
bool RememberOpenWith(const QString& extension, const QString& command);
/// The command lines Open With ran, the newest first.
[[nodiscard]] QStringList RecentCommands();
/// Puts `command` first among the recent command lines.
bool NoteRecentCommand(const QString& command);

/// The program and its arguments to run `commandLine` on `path`: every "%f" stands for the
/// path, and without one the path is the last argument; the path is always one argument.
/// Empty when the command line names no program.
[[nodiscard]] QStringList ProgramArguments(const QString& commandLine, const QString& path);
/// Starts `commandLine` on `path` in the path's directory, without waiting for it; false with
/// `error` saying why when it names no program or cannot be started.
bool StartProgram(const QString& commandLine, const QString& path, QString* error);

/// True when the desktop offers its own chooser of programs (the XDG desktop portal runs or can
/// be started on the session bus).
[[nodiscard]] bool DesktopChooserAvailable();
/// Hands `path` to the desktop's chooser, which lets the user pick a program and opens the file
/// with it; false with `error` saying why when the desktop refused.
bool OpenWithDesktopChooser(const QString& path, QString* error);
