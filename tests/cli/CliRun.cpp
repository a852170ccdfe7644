/*
 * Runs varnex-cli as a child process, collects what it wrote, and builds and reads test archives
 * in this process through the archive library. The Windows and POSIX halves each have a StartCli
 * that redirects the child's output and a WaitFor that turns its end into an exit code, -1 if
 * there is none. Output goes to files in a TempDir, read after the child has ended, or through a
 * pipe or terminal. Those must be drained before the wait, with this process's copy of the writing
 * end closed first, or one side waits for the other forever.
 */
#include "tests/cli/CliRun.h"

#ifdef _WIN32
#include <windows.h>

#include <filesystem>
#include <mutex>
#else
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif

#include <cstdlib>

#include <algorithm>

#include "archive/ArchivePath.h"
#include "tests/archive/TestUtil.h"

namespace varnex::test {

#ifdef _WIN32
namespace {

// One argument as CommandLineToArgvW splits a command line: backslashes double only where a
// quote follows them.
std::wstring Quoted(const std::wstring& arg) {
    std::wstring out = L"\"";
    // Backslashes are held back in this count until the next character shows whether they must be
    // doubled.
    size_t slashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        // Before a quote, n backslashes become 2n + 1, the last of which escapes the quote: \" is
        // written as \\\". Before another character they stay as they are.
        out.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
        slashes = 0;
        out += c;
    }
    out.append(2 * slashes, L'\\');
    return out + L"\"";
}

// Takes a UTF-8 path and returns INVALID_HANDLE_VALUE on failure, which StartCli checks. The
// handle starts out not inheritable.
HANDLE CreateOutput(const std::string& path) {
    return CreateFileW(std::filesystem::u8path(path).wstring().c_str(), GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Starts varnex-cli with stdout and stderr on the handles given; the process, or null. They are
// inheritable only while this child starts, one start at a time: a child started meanwhile on
// another thread would get them too, and keep another run's files open or its pipe unbroken.
HANDLE StartCli(const std::vector<std::string>& args, HANDLE out, HANDLE err) {
    const std::wstring program = std::filesystem::u8path(VARNEX_CLI_PATH).wstring();
    std::wstring line = Quoted(program);
    for (const std::string& arg : args)
        line += L" " + Quoted(std::filesystem::u8path(arg).wstring());
    STARTUPINFOW start{};
    start.cb = sizeof start;
    // Without this flag the three handles below would be ignored.
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = INVALID_HANDLE_VALUE;
    start.hStdOutput = out;
    start.hStdError = err;
    PROCESS_INFORMATION process{};
    if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) return nullptr;
    static std::mutex starting;
    std::lock_guard<std::mutex> lock(starting);
    const bool inheritable = SetHandleInformation(out, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) &&
                             SetHandleInformation(err, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    // TRUE passes on every inheritable handle of this process, hence the lock. CreateProcessW may
    // write to the command line, so it gets the string's own buffer.
    const bool started =
        inheritable && CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &start, &process);
    // Cleared after a failed start too, before the lock is released.
    SetHandleInformation(out, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err, HANDLE_FLAG_INHERIT, 0);
    if (!started) return nullptr;
    // Only the process handle goes to the caller, and WaitFor closes it.
    CloseHandle(process.hThread);
    return process.hProcess;
}

// The tool's text streams end lines with CR LF on Windows; the tests compare lines.
std::string Lines(std::string text) {
    // Compacts in place: `kept` never passes `i`, so no unread character is overwritten. "a\r\nb"
    // shrinks from 4 to 3 characters, while a CR without LF after it stays.
    size_t kept = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            text[kept++] = text[i];
    text.resize(kept);
    return text;
}

// Takes over the handle and closes it. A null one, from a failed start, gives -1.
int WaitFor(HANDLE process) {
    DWORD code = DWORD(-1);
    if (!process) return -1;
    if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(process, &code))
        code = DWORD(-1);
    CloseHandle(process);
    return int(code);
}

CliResult Run(const std::vector<std::string>& args, bool textOut) {
    TempDir dir;
    HANDLE out = CreateOutput(dir / "out"), err = CreateOutput(dir / "err");
    HANDLE process = StartCli(args, out, err);
    // The child holds its own copies; the files must be closed before they are read.
    for (HANDLE h : {out, err})
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    CliResult result;
    // The wait comes before the files are read, since the child may still be writing until then.
    result.code = WaitFor(process);
    result.out = ReadAll(dir / "out");
    if (textOut) result.out = Lines(result.out);
    result.err = Lines(ReadAll(dir / "err"));
    return result;
}

}  // namespace

CliResult RunCli(const std::vector<std::string>& args) {
    return Run(args, true);
}

CliResult RunCliForBytes(const std::vector<std::string>& args) {
    return Run(args, false);
}

CliResult RunCliPausedAfterFirstLine(const std::vector<std::string>& args,
                                     const std::function<void()>& meanwhile) {
    TempDir dir;
    CliResult result;
    HANDLE reader = nullptr, writer = nullptr;
    if (!CreatePipe(&reader, &writer, nullptr, 4096)) return result;  // a pipe of one page
    HANDLE err = CreateOutput(dir / "err");
    HANDLE process = StartCli(args, writer, err);
    // While this copy is open the pipe never breaks, and the loop below would not end after the
    // child has gone. If the start failed, closing it ends the loop at once.
    CloseHandle(writer);
    if (err != INVALID_HANDLE_VALUE) CloseHandle(err);
    char buffer[4096];
    bool paused = false;
    for (DWORD n = 0; ReadFile(reader, buffer, sizeof buffer, &n, nullptr) && n > 0;) {
        result.out.append(buffer, n);
        // The search covers all output so far, since a line may arrive in several pieces. Nothing
        // is read during `meanwhile`, so a child with more to write than the pipe holds has to
        // wait. Output without a newline never triggers it.
        if (!paused && result.out.find('\n') != std::string::npos) {
            paused = true;
            meanwhile();
        }
    }
    CloseHandle(reader);
    result.code = WaitFor(process);
    result.out = Lines(result.out);
    result.err = Lines(ReadAll(dir / "err"));
    return result;
}
#else
namespace {

// Starts varnex-cli with stdout to `outPath` and stderr to `errFd` (or `errPath` when negative).
pid_t StartCli(const std::vector<std::string>& args, const std::string& outPath,
               const std::string& errPath, int errFd) {
    // The pointers refer to the strings in `args`, which outlive the call. execv wants char* but
    // does not change the text, and needs the null at the end.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(VARNEX_CLI_PATH));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = errFd >= 0 ? errFd : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // _exit rather than exit, so that the forked copy of the test process runs no exit
        // handlers and flushes no buffers a second time. A failed redirection therefore shows as
        // code 127, like a failed execv.
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// A failed fork must not reach waitpid, where -1 means any child. A child ended by a signal gives
// -1 as well.
int WaitFor(pid_t pid) {
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return -1;
}

}  // namespace

CliResult RunCli(const std::vector<std::string>& args) {
    TempDir dir;
    std::string outPath = dir / "out", errPath = dir / "err";
    CliResult result;
    result.code = WaitFor(StartCli(args, outPath, errPath, -1));
    result.out = ReadAll(outPath);
    result.err = ReadAll(errPath);
    return result;
}

// No line ends are converted on this side, so RunCli already keeps stdout byte for byte.
CliResult RunCliForBytes(const std::vector<std::string>& args) {
    return RunCli(args);
}

CliResult RunCliOnTerminal(const std::vector<std::string>& args) {
    TempDir dir;
    CliResult result;
    // O_NOCTTY keeps the terminal from becoming the controlling one of the test process, and
    // O_CLOEXEC keeps this side out of the tool.
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return result;
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 200;
    termios mode{};
    // Raw output: the bytes arrive as the tool wrote them, without "\n" turned into "\r\n".
    if (slave >= 0 && tcgetattr(slave, &mode) == 0) {
        mode.c_oflag &= ~tcflag_t(OPOST);
        tcsetattr(slave, TCSANOW, &mode);
    }
    if (slave < 0 || ioctl(slave, TIOCSWINSZ, &size) != 0) {
        close(master);
        return result;
    }
    // stderr goes to the terminal descriptor, so the empty path is not used; stdout still goes to
    // a file.
    pid_t pid = StartCli(args, dir / "out", "", slave);
    // An open copy here would count as a holder of that side, and the read loop would never end.
    close(slave);
    // Read until the last holder of the terminal's other side is gone (EIO), so that the
    // child never blocks on a full terminal buffer.
    char buffer[4096];
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) result.err.append(buffer, n);
    close(master);
    result.code = WaitFor(pid);
    result.out = ReadAll(dir / "out");
    return result;
}

CliResult RunCliPausedAfterFirstLine(const std::vector<std::string>& args,
                                     const std::function<void()>& meanwhile) {
    TempDir dir;
    CliResult result;
    int out[2];
    // O_CLOEXEC closes both ends at execv, but not the copy dup2 makes at 1, so the tool holds the
    // pipe only as its stdout.
    if (pipe2(out, O_CLOEXEC) != 0) return result;
    (void)fcntl(out[1], F_SETPIPE_SZ, 4096);  // the smallest a pipe can be
    pid_t pid = fork();
    if (pid == 0) {
        int err = open((dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err < 0 || dup2(out[1], 1) < 0 || dup2(err, 2) < 0) _exit(127);
        std::vector<char*> argv{const_cast<char*>(VARNEX_CLI_PATH)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // Otherwise read would never report the end of the output, as this process could still write.
    close(out[1]);
    char buffer[4096];
    bool paused = false;
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
        result.out.append(buffer, size_t(n));
        if (!paused && result.out.find('\n') != std::string::npos) {
            paused = true;
            meanwhile();
        }
    }
    close(out[0]);
    result.code = WaitFor(pid);
    result.err = ReadAll(dir / "err");
    return result;
}
#endif

bool MakeArchive(const std::string& path, const std::vector<std::string>& folders,
                 const std::vector<FileSpec>& files, uint32_t signature) {
    Archive archive;
    for (const std::string& name : folders) {
        if (!archive.InsertFolder(name.c_str())) return false;
    }
    for (const FileSpec& entry : files) {
        std::string folderName, name;
        SplitArchivePath(entry.path, &folderName, &name);
        FolderEntry* folder = nullptr;
        if (!folderName.empty()) {
            // Looked up first, so that a folder from the list or from an earlier file is used
            // again. Files without a folder part keep the null folder.
            folder = archive.FindFolder(folderName.c_str());
            if (!folder) folder = archive.InsertFolder(folderName.c_str());
        }
        if (!AddFile(archive, folder, name.c_str(), entry.content, entry.compress ? 9 : -2)) {
            return false;
        }
    }
    // Set before Save, which writes the archive out. An earlier failure returns before anything is
    // written to `path`.
    archive.SetSignature(signature);
    return archive.Save(path.c_str(), nullptr, nullptr);
}

std::vector<std::string> ArchiveFilePaths(const std::string& path) {
    Archive archive;
    if (!archive.Open(path.c_str())) return {"<unreadable>"};
    std::vector<std::string> paths = FilePaths(archive);
    // Sorted so that callers can compare with a fixed list, whatever the order of the tables.
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::vector<std::string> ArchiveFolders(const std::string& path) {
    Archive archive;
    // The marker keeps an archive that fails to open from passing for one without folders.
    if (!archive.Open(path.c_str())) return {"<unreadable>"};
    std::vector<std::string> names = FolderNames(archive);
    std::sort(names.begin(), names.end());
    return names;
}

std::string ArchiveContents(const std::string& path, const std::string& filePath) {
    Archive archive;
    if (!archive.Open(path.c_str())) return "<unreadable>";
    const FileEntry* file = FindFileByPath(archive, filePath);
    return file ? Contents(archive, file) : "<missing>";
}

}  // namespace varnex::test
