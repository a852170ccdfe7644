// varnex-cli: the archive engine for scripts and machines without a display.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "cli/Commands.h"
#include "cli/Common.h"
#include "platform/Arguments.h"
#include "platform/HeapPolicy.h"
#include "varnex/Version.h"

namespace {

constexpr const char* HELP_HINT = "Run 'varnex-cli --help' for more information.\n";

// The first argument that is not an option names the verb; one the tool does not have is named,
// with the verbs it has, rather than left to a general complaint about extra arguments.
bool CheckVerb(CLI::App& app, int argc, char** argv) {
    int first = 1;
    while (first < argc && argv[first][0] == '-') ++first;
    if (first == argc) return true;
    std::string verbs;
    for (const CLI::App* verb : app.get_subcommands([](CLI::App*) { return true; })) {
        if (verb->get_name() == argv[first]) return true;
        verbs += (verbs.empty() ? "" : ", ") + verb->get_name();
    }
    varnex::cli::PrintError(argv[first], "unknown command; the commands are " + verbs);
    std::fputs(HELP_HINT, stderr);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace varnex::cli;
    varnex::platform::Utf8Arguments(&argc, &argv);
    varnex::KeepFreedMemoryForReuse();
    varnex::BackHeapWithLargePages();
    CLI::App app("Reads and edits the .pak archives of the game.", "varnex-cli");
    app.set_version_flag("--version", varnex::VERSION);
    app.require_subcommand(1);
    // Options are "-x" and "--x" on every system: on Windows "/x" would otherwise be an option too,
    // and an archive path such as "/maps" or "//" (the root) would be taken for one.
    app.allow_windows_style_options(false);
    app.footer(
        "Options may stand before or after the arguments; '--' ends them, so that a path "
        "may begin with '-'. Exit codes: 0 done; 1 done, but some entries failed or a "
        "name was refused (each is named on stderr); 2 could not run.");
    int exitCode = EXIT_DONE;
    RegisterInfo(app, exitCode);
    RegisterList(app, exitCode);
    RegisterTest(app, exitCode);
    RegisterMkdir(app, exitCode);
    RegisterRm(app, exitCode);
    RegisterRename(app, exitCode);
    RegisterMv(app, exitCode);
    RegisterExtract(app, exitCode);
    RegisterCat(app, exitCode);
    RegisterAdd(app, exitCode);
    RegisterDiff(app, exitCode);
    RegisterSync(app, exitCode);
    if (!CheckVerb(app, argc, argv)) return EXIT_FAILED;
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& done) {
        return app.exit(done);
    } catch (const CLI::ParseError& error) {
        // An option no verb knows is often a path that begins with '-': say so, rather than
        // that the path the option stood for is missing.
        for (const std::string& left : app.remaining(true)) {
            if (left == "--") break;
            if (left.size() < 2 || left[0] != '-') continue;
            PrintError(left, "unknown option; a path that begins with '-' goes after '--'");
            std::fputs(HELP_HINT, stderr);
            return EXIT_FAILED;
        }
        // The text may quote an argument, which may hold anything.
        std::string text = "varnex-cli: " + EscapeControls(error.what()) + "\n" + HELP_HINT;
        std::fputs(text.c_str(), stderr);
        return EXIT_FAILED;
    }
    return exitCode;
}
