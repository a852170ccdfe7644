/*
 * Maps numeric ids to fixed English texts and cuts the compound ones into parts. AfxLoadString
 * does the lookup, and the other functions split its result at line breaks, so an unknown id
 * reaches their callers as an empty text, not as an error. Command strings hold a prompt and a
 * tooltip; the IDR_MAINFRAME string holds seven parts that are addressed by position.
 */
#include "framework/StringTable.h"

#include <QStringList>

#include <unordered_map>

#include "framework/Resource.h"

namespace {

// Built on the first call and kept until the program ends, so a lookup made during static
// initialization of another file still finds it filled. The values point to string literals, which
// need no owner. An id listed twice would keep just one of its texts.
const std::unordered_map<int, const char*>& Table() {
    static const std::unordered_map<int, const char*> table = {
        {IDR_MAINFRAME, "Varnex\n\nPAK Archive\nPAK Archives (*.pak)\n.pak\nPakFile\nPAK Archive"},
        {ID_INDICATOR_FILES, "0,000,000 File(s)"},
        {ID_INDICATOR_FOLDERS, "0,000,000 Folder(s)"},
        {ID_INDICATOR_BYTES, "0,000,000 KByte(s)"},
        {ID_EDIT_INSERT_FOLDER, "Insert a new Folder\nInsert Folder"},
        {ID_EDIT_RENAME_FOLDER, "Rename the selected Folder\nRename Folder"},
        {ID_EDIT_DELETE_FOLDER, "Delete the selected Folder\nDelete Folder"},
        {ID_EDIT_RENAME_FILE, "Rename the selected File\nRename File"},
        {ID_EDIT_DELETE_FILES, "Delete the selected File(s)\nDelete File(s)"},
        {ID_EDIT_SELECT_ALL_FILES, "Select all Files in this Folder\nSelect All Files"},
        {ID_IMPORT, "Import Files into the Archive\nImport..."},
        {ID_EXPORT, "Export Files from the Archive\nExport..."},
        {ID_SETTINGS, "Change Program settings\nSettings..."},
        {ID_VIEW_SELECTED_FILE, "View the selected file\nView"},
        {ID_EDIT_OPEN_WITH, "Open the selected file with a program of your choice\nOpen With"},
        {ID_EDIT_MOVE, "Move the selected file(s) or folder\nMove"},
        {ID_GO_PARENT_FOLDER, "Select the folder above the selected one\nParent Folder"},
        {ID_EDIT_FIND, "Find files by name, type and size in the whole archive\nFind"},
        {ID_PROPERTIES, "Show the properties of the focused file or of the archive\nProperties"},
        {ID_TEST_ARCHIVE, "Check that every file of the archive can be read\nTest Archive"},
        {ID_UPDATE_FROM_FOLDER,
         "Make an archive folder hold what a folder on disk holds\nUpdate from Folder"},
        {ID_VIEW_PREVIEW, "Show or hide the preview of the focused file\nPreview"},
        {AFX_IDS_APP_TITLE, "Varnex"},
        {AFX_IDS_IDLEMESSAGE, "Varnex - Ready"},
        {AFX_IDP_FAILED_TO_OPEN_DOC, "Failed to open document."},
        {AFX_IDP_FAILED_TO_SAVE_DOC, "Failed to save document."},
        {AFX_IDP_ASK_TO_SAVE, "Save changes to %1?"},
        {ID_FILE_NEW, "Create a new document\nNew"},
        {ID_FILE_OPEN, "Open an existing document\nOpen"},
        {ID_FILE_CLOSE, "Close the active document\nClose"},
        {ID_FILE_SAVE, "Save the active document\nSave"},
        {ID_FILE_SAVE_AS, "Save the active document with a new name\nSave As"},
        {ID_EDIT_COPY, "Copy the selection and put it on the Clipboard\nCopy"},
        {ID_EDIT_CUT, "Cut the selection and put it on the Clipboard\nCut"},
        {ID_EDIT_PASTE, "Insert Clipboard contents\nPaste"},
        {ID_EDIT_UNDO, "Undo the last action\nUndo"},
        {ID_EDIT_REDO, "Redo the previously undone action\nRedo"},
        {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
        {ID_APP_EXIT, "Quit the application; prompts to save documents\nExit"},
        {ID_NEXT_PANE, "Switch to the next window pane\nNext Pane"},
        {ID_PREV_PANE, "Switch back to the previous window pane\nPrevious Pane"},
        {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar"},
        {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},
        {ID_VIEW_SMALLICON, "Display items by using small icons.\nSmall Icons"},
        {ID_VIEW_LARGEICON, "Display items by using large icons.\nLarge Icons"},
        {ID_VIEW_LIST, "Displays items in a list.\nList"},
        {ID_VIEW_DETAILS, "Displays detailed information about each item in the window.\nDetails"},
    };
    return table;
}

}  // namespace

QString AfxLoadString(int id) {
    // The whole reserved range, 57616 to 57631, shares one text and is answered before the table
    // is searched. That text has no line break, so CommandTip gives an empty tooltip for these
    // ids.
    if (id >= ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_LAST)
        return QStringLiteral("Open this document");
    const auto& table = Table();
    const auto it = table.find(id);
    // The literals are decoded as UTF-8, so text beyond ASCII must be stored in that encoding.
    return it == table.end() ? QString() : QString::fromUtf8(it->second);
}

QString CommandPrompt(int id) {
    // Section 0 is the whole string when it has no line break: ID_FILE_NEW gives "Create a new
    // document", AFX_IDS_APP_TITLE gives "Varnex".
    return AfxLoadString(id).section(QLatin1Char('\n'), 0, 0);
}

QString CommandTip(int id) {
    const QString text = AfxLoadString(id);
    const qsizetype lineBreak = text.indexOf(QLatin1Char('\n'));
    // Cuts at the first break only, so later breaks would stay in the tooltip. For ID_FILE_NEW the
    // break is at 21 and the text from 22 on is "New".
    return lineBreak < 0 ? QString() : text.mid(lineBreak + 1);
}

QString DocString(int index) {
    // The split keeps empty parts, which the numbering relies on: part 1 is empty, part 3 is "PAK
    // Archives (*.pak)" and part 4 is ".pak". An index outside 0 to 6 gives an empty text.
    return AfxLoadString(IDR_MAINFRAME).split(QLatin1Char('\n')).value(index);
}
