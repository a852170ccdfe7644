/*
 * Checks a table of argument lists against the action, path and error that parsing gives, then
 * looks for key words in the usage text and compares the version text whole.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "varnex/Version.h"

using varnex::CommandLine;
using varnex::ParseCommandLine;
using Action = CommandLine::Action;

namespace {

struct Case {
    std::vector<std::string> args;
    Action action;
    std::string path;
};

TEST(CommandLineTest, ReadsAtMostOneArchivePathOrAnswersHelpAndVersion) {
    // Help and version win over errors: two paths alone are an error, but with --help after them
    // the answer is help. A bare -- ends the options, so --help after it is a path, and a single -
    // is a path too.
    const Case cases[] = {
        {{}, Action::Run, ""},
        {{"game.pak"}, Action::Run, "game.pak"},
        {{"/data/My Game/a.pak"}, Action::Run, "/data/My Game/a.pak"},
        {{"--", "-odd name.pak"}, Action::Run, "-odd name.pak"},
        {{"-"}, Action::Run, "-"},
        {{"--help"}, Action::Help, ""},
        {{"-h"}, Action::Help, ""},
        {{"--version"}, Action::Version, ""},
        {{"a.pak", "b.pak", "--help"}, Action::Help, ""},
        {{"--bogus", "--version"}, Action::Version, ""},
        {{"--", "--help"}, Action::Run, "--help"},
        {{"a.pak", "b.pak"}, Action::Error, ""},
        {{"--bogus"}, Action::Error, ""},
        {{"-x", "a.pak"}, Action::Error, ""},
        {{""}, Action::Error, ""},
    };
    for (const Case& c : cases) {
        const CommandLine line = ParseCommandLine(c.args);
        std::string joined;
        // The brackets tell an empty argument, shown as [], from no arguments, shown as nothing.
        for (const std::string& arg : c.args) joined += "[" + arg + "]";
        SCOPED_TRACE(joined);
        EXPECT_EQ(line.action, c.action);
        EXPECT_EQ(line.path, c.path);
        // An error text must be there exactly when the action is Error.
        EXPECT_EQ(line.error.empty(), c.action != Action::Error);
    }
}

TEST(CommandLineTest, HelpNamesTheCommandLineToolForUseWithoutADesktop) {
    EXPECT_NE(varnex::UsageText().find("varnex-cli"), std::string::npos);
    EXPECT_NE(varnex::UsageText().find("--version"), std::string::npos);
    EXPECT_EQ(varnex::VersionText(), std::string("Varnex Version ") + varnex::VERSION + "\n");
}

}  // namespace
