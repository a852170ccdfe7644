#include "tests/cli/CliRun.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "archive/ArchivePath.h"
#include "tests/archive/TestUtil.h"

namespace varnex::test {

CliResult RunCli(const std::vector<std::string>& args) {
    TempDir dir;
    std::string outPath = dir / "out", errPath = dir / "err";
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(VARNEX_CLI_PATH));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    CliResult result;
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        result.code = WEXITSTATUS(status);
    }
    result.out = ReadAll(outPath);
    result.err = ReadAll(errPath);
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
    archive.signature = signature;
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
