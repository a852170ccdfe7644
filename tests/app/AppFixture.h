// A started editor for tests: the real application object with scripted prompts, its own
// system temporary directory (TMPDIR) and a clean settings store, driven without an event loop.
#pragma once

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../archive/TestUtil.h"
#include "app/VarnexApp.h"
#include "app/VarnexDoc.h"
#include "framework/ScriptedPrompts.h"
#include "ui/MainFrame.h"

class AppTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    /// Makes the application and runs its start-up with `args` after the program name.
    bool Start(const QStringList& args = {});
    /// Runs the application's exit; returns its exit code.
    int Exit();
    /// Handles waiting events: posted commands, deferred deletions.
    static void Drain();

    /// The one document, or none.
    [[nodiscard]] CVarnexDoc* Doc() const;
    /// The main frame, or none.
    [[nodiscard]] CMainFrame* Frame() const;
    /// The recent-file list as the application holds it.
    [[nodiscard]] QStringList RecentFiles() const;
    /// Writes the recent-file list into the settings, for the next start.
    static void StoreRecentFiles(const QStringList& paths);
    /// Entries of the system temporary directory that look like private directories.
    [[nodiscard]] std::vector<std::string> PrivateDirs() const;

    /// Writes an archive with `files` files ("f0".."fN" in the root) and `folders` folders.
    std::string MakeArchive(const std::string& name, int files, int folders = 0);
    /// A path inside the test's data directory.
    [[nodiscard]] std::string DataPath(const std::string& name) const { return data_ / name; }

    CScriptedPrompts prompts;
    std::unique_ptr<CVarnexApp> app;

  private:
    varnex::test::TempDir systemTemp_;  // what TMPDIR names while the test runs
    varnex::test::TempDir data_;        // archives and other files of the test
    std::optional<varnex::test::ScopedEnv> tmpDir_;
    std::optional<varnex::test::ScopedEnv> tmp_;
    bool exited_ = false;
};

/// The path as Qt text.
inline QString Q(const std::string& path) {
    return QString::fromStdString(path);
}
