#include "tests/cli/CliRun.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include <algorithm>

#include "archive/ArchivePath.h"
#include "tests/archive/TestUtil.h"

namespace varnex::test {

namespace {

// Starts varnex-cli with stdout to `outPath` and stderr to `errFd` (or `errPath` when negative).
pid_t StartCli(const std::vector<std::string>& args, const std::string& outPath,
               const std::string& errPath, int errFd) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(VARNEX_CLI_PATH));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = errFd >= 0 ? errFd : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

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

CliResult RunCliOnTerminal(const std::vector<std::string>& args) {
    TempDir dir;
    CliResult result;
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
    pid_t pid = StartCli(args, dir / "out", "", slave);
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
            folder = archive.FindFolder(folderName.c_str());
            if (!folder) folder = archive.InsertFolder(folderName.c_str());
        }
        if (!AddFile(archive, folder, name.c_str(), entry.content, entry.compress ? 9 : -2)) {
            return false;
        }
    }
    archive.SetSignature(signature);
    return archive.Save(path.c_str(), nullptr, nullptr);
}

std::vector<std::string> ArchiveFilePaths(const std::string& path) {
    Archive archive;
    if (!archive.Open(path.c_str())) return {"<unreadable>"};
    std::vector<std::string> paths = FilePaths(archive);
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::vector<std::string> ArchiveFolders(const std::string& path) {
    Archive archive;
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
