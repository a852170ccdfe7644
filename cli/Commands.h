#pragma once
// The verbs of varnex-cli. Each Register function adds one sub-command to the tool; its callback
// leaves the process exit code in `exitCode`.
#include <string>

namespace CLI {
class App;
}

namespace varnex::cli {

/// Exit codes: done; done but some entries failed (a refused name among them); could not run.
inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_PARTIAL = 1;
inline constexpr int EXIT_FAILED = 2;

void RegisterInfo(CLI::App& app, int& exitCode);
void RegisterList(CLI::App& app, int& exitCode);
void RegisterTest(CLI::App& app, int& exitCode);
void RegisterMkdir(CLI::App& app, int& exitCode);
void RegisterRm(CLI::App& app, int& exitCode);
void RegisterRename(CLI::App& app, int& exitCode);
void RegisterMv(CLI::App& app, int& exitCode);
void RegisterExtract(CLI::App& app, int& exitCode);
void RegisterCat(CLI::App& app, int& exitCode);
void RegisterAdd(CLI::App& app, int& exitCode);
void RegisterDiff(CLI::App& app, int& exitCode);
void RegisterSync(CLI::App& app, int& exitCode);

/// Prints "varnex-cli: <file>: <reason>" to stderr.
void PrintError(const std::string& file, const std::string& reason);

}  // namespace varnex::cli
