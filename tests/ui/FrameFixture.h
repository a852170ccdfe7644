// The editor started on an archive built in the test, with its window active, for tests that
// drive the main frame and its panes with keys and commands.
#pragma once

#include <QString>

#include <functional>
#include <ostream>
#include <string>

#include "AppFixture.h"

class CLeftView;
class CVarnexView;

/// Shows texts readably in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

class FrameTest : public AppTest {
  protected:
    /// Saves the archive `build` fills as `name`, starts the editor on it and activates the
    /// main window.
    void StartOn(const std::function<void(varnex::Archive&)>& build,
                 const std::string& name = "test.pak");
    /// The folder tree.
    [[nodiscard]] CLeftView* Tree() const;
    /// The file list.
    [[nodiscard]] CVarnexView* List() const;
    /// Presses `key` in the main window, as the window system delivers it.
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const;
    /// Lets the event loop wait once, so idle work (command states) runs.
    static void RunIdle();
};
