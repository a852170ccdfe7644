// The program's numbered strings. A command's string holds its status-bar prompt, a line break
// and its tooltip; CommandPrompt and CommandTip split it.
//   QString title = AfxLoadString(AFX_IDS_APP_TITLE);   // "Varnex"
#pragma once

#include <QString>

/// The string with the given id, or an empty text when there is none.
[[nodiscard]] QString AfxLoadString(int id);

/// The status-bar prompt of a command: its string up to the line break.
[[nodiscard]] QString CommandPrompt(int id);

/// The tooltip of a command: its string after the line break (empty when there is none).
[[nodiscard]] QString CommandTip(int id);

/// The document template's string part `index` (0 window title, 1 document name, 2 new-file
/// name, 3 filter name, 4 filter extension, 5 file type id, 6 file type name).
[[nodiscard]] QString DocString(int index);
