// Command maps and command routing.
// A class that handles numbered commands derives from CCmdTarget and fills its map in its
// constructor:
//   OnCommand(ID_EDIT_RENAME_FILE, [this] { OnRenameFile(); });
//   OnUpdateCommand(ID_EDIT_RENAME_FILE, [this](CCmdUI* ui) { ui->Enable(HasSelection()); });
//   OnCommandRange(ID_VIEW_SMALLICON, ID_VIEW_DETAILS, [this](int id) { SetStyle(id); });
// Routing (CFrameWnd::OnCmdMsg): active view -> its document -> frame -> application; the first
// target with a handler wins. A command without a command handler on the route is disabled.
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

/// What OnCmdMsg is asked to do with a command id.
enum class CmdMsg {
    Execute,  ///< carry the command out
    Update,   ///< run the update handler with the CCmdUI
    Probe,    ///< only answer whether a command handler exists
};

/// The state an update handler gives one command; applied to its QAction afterwards.
class CCmdUI {
  public:
    explicit CCmdUI(int id) : m_nID(id) {}
    /// Enables or disables the command.
    void Enable(bool on = true) { m_enabled = on; }
    /// Sets the check mark: 0 none, 1 checked (2, indeterminate, shows as checked).
    void SetCheck(int check = 1) { m_checked = check != 0; }
    /// Sets the radio mark (shown as a checked, exclusive item).
    void SetRadio(bool on = true) {
        m_checked = on;
        m_radio = true;
    }
    /// Replaces the menu text of the command.
    void SetText(const QString& text) { m_text = text; }
    /// Shows or hides the command's menu item and button.
    void SetVisible(bool on) { m_visible = on; }

    int m_nID;
    std::optional<bool> m_enabled;
    std::optional<bool> m_checked;
    bool m_radio = false;
    std::optional<QString> m_text;
    std::optional<bool> m_visible;
};

/// Base of everything that has a command map (views, documents, frames, the application).
class CCmdTarget {
  public:
    using Handler = std::function<void()>;
    using RangeHandler = std::function<void(int)>;
    using UpdateHandler = std::function<void(CCmdUI*)>;

    virtual ~CCmdTarget() = default;

    /// Executes, updates or probes command `id` in this target's own map; true when handled.
    /// Overrides delegate to further targets to form the route.
    virtual bool OnCmdMsg(int id, CmdMsg msg, CCmdUI* ui);

    /// Begins a wait cursor (nests by count).
    void BeginWaitCursor();
    /// Ends one wait-cursor level; extra ends are ignored.
    void EndWaitCursor();
    /// Shows the wait cursor again while the count is positive.
    void RestoreWaitCursor();

  protected:
    /// Maps command `id` to `handler`.
    void OnCommand(int id, Handler handler);
    /// Maps the commands `first`..`last` to `handler`, which receives the id.
    void OnCommandRange(int first, int last, RangeHandler handler);
    /// Maps the update of command `id` to `handler`.
    void OnUpdateCommand(int id, UpdateHandler handler);
    /// Maps the updates of the commands `first`..`last` to `handler` (CCmdUI::m_nID tells which).
    void OnUpdateCommandRange(int first, int last, UpdateHandler handler);

  private:
    struct CommandEntry {
        int first;
        int last;
        RangeHandler handler;
    };
    struct UpdateEntry {
        int first;
        int last;
        UpdateHandler handler;
    };
    std::vector<CommandEntry> m_commands;
    std::vector<UpdateEntry> m_updates;
};
