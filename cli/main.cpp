// varnex-cli: the archive engine for scripts and machines without a display.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "cli/Commands.h"

namespace {

constexpr const char* VERSION = "1.1.0";

}  // namespace

int main(int argc, char** argv) {
    using namespace varnex::cli;
    CLI::App app("Reads and edits the .pak archives of the game.", "varnex-cli");
    app.set_version_flag("--version", VERSION);
    app.require_subcommand(1);
    int exitCode = EXIT_DONE;
    RegisterInfo(app, exitCode);
    RegisterList(app, exitCode);
    RegisterTest(app, exitCode);
    RegisterMkdir(app, exitCode);
    RegisterRm(app, exitCode);
    RegisterRename(app, exitCode);
    RegisterExtract(app, exitCode);
    RegisterAdd(app, exitCode);
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& done) {
        return app.exit(done);
    } catch (const CLI::ParseError& error) {
        std::fprintf(stderr, "varnex-cli: %s\nRun 'varnex-cli --help' for more information.\n",
                     error.what());
        return EXIT_FAILED;
    }
    return exitCode;
}
