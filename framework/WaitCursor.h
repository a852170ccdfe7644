// The application's wait cursor, nested by count. Long handlers write
//   CWaitCursor wait;         // or BeginWaitCursor() ... EndWaitCursor()
// AfxDoWaitCursor(0) shows it again while the count is positive (after event handling may have
// changed the cursor).
#pragma once

/// 1 begins a level, -1 ends one (never below zero), 0 re-shows the cursor while levels are open.
void AfxDoWaitCursor(int code);

/// The number of open wait-cursor levels.
[[nodiscard]] int AfxWaitCursorCount();

/// One wait-cursor level for the lifetime of the object.
class CWaitCursor {
  public:
    CWaitCursor() { AfxDoWaitCursor(1); }
    ~CWaitCursor() { AfxDoWaitCursor(-1); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    /// Shows the wait cursor again.
    void Restore() { AfxDoWaitCursor(0); }
};
