// Numbered resources of the editor: command ids, string ids and window ids.
// Menus, toolbar buttons and shortcuts all issue these ids through CFrameWnd::GetAction; the
// text of each id (prompt, line break, tooltip) comes from AfxLoadString (StringTable.h).
#pragma once

// Document template resource (menu, shortcuts, icon and the document string).
inline constexpr int IDR_MAINFRAME = 128;

// Status-bar indicator strings.
inline constexpr int ID_INDICATOR_FILES = 130;
inline constexpr int ID_INDICATOR_FOLDERS = 131;
inline constexpr int ID_INDICATOR_BYTES = 132;

// Application commands (menu, toolbar, posted).
inline constexpr int ID_EDIT_INSERT_FOLDER = 32771;
inline constexpr int ID_EDIT_RENAME_FOLDER = 32772;
inline constexpr int ID_EDIT_DELETE_FOLDER = 32773;
inline constexpr int ID_EDIT_RENAME_FILE = 32774;
inline constexpr int ID_EDIT_DELETE_FILES = 32775;
inline constexpr int ID_EDIT_SELECT_ALL_FILES = 32776;
inline constexpr int ID_IMPORT = 32777;
inline constexpr int ID_UPDATE_STATUS = 32778;
inline constexpr int ID_EXPORT = 32779;
inline constexpr int ID_SETTINGS = 32781;
inline constexpr int ID_VIEW_SELECTED_FILE = 32785;
inline constexpr int ID_EDIT_MOVE = 32786;
inline constexpr int ID_CHECK_ARCHIVE_FILE = 32787;  // posted when the main window turns active
inline constexpr int ID_GO_PARENT_FOLDER = 32788;
inline constexpr int ID_PROPERTIES = 32810;
inline constexpr int ID_TEST_ARCHIVE = 32811;
inline constexpr int ID_VIEW_PREVIEW = 32812;
inline constexpr int ID_UPDATE_FROM_FOLDER = 32820;
inline constexpr int ID_EDIT_OPEN_WITH = 32830;

// Framework strings.
inline constexpr int AFX_IDS_APP_TITLE = 57344;
inline constexpr int AFX_IDS_IDLEMESSAGE = 57345;
inline constexpr int AFX_IDP_FAILED_TO_OPEN_DOC = 61697;
inline constexpr int AFX_IDP_FAILED_TO_SAVE_DOC = 61698;
inline constexpr int AFX_IDP_ASK_TO_SAVE = 61700;

// Framework commands.
inline constexpr int ID_FILE_NEW = 57600;
inline constexpr int ID_FILE_OPEN = 57601;
inline constexpr int ID_FILE_CLOSE = 57602;
inline constexpr int ID_FILE_SAVE = 57603;
inline constexpr int ID_FILE_SAVE_AS = 57604;
inline constexpr int ID_FILE_MRU_FILE1 = 57616;
inline constexpr int ID_FILE_MRU_LAST = 57631;  // sixteen ids reserved; eight are used
inline constexpr int ID_EDIT_COPY = 57634;
inline constexpr int ID_EDIT_CUT = 57635;
inline constexpr int ID_EDIT_FIND = 57636;
inline constexpr int ID_EDIT_PASTE = 57637;
inline constexpr int ID_EDIT_UNDO = 57643;
inline constexpr int ID_EDIT_REDO = 57644;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_NEXT_PANE = 57680;
inline constexpr int ID_PREV_PANE = 57681;
inline constexpr int ID_VIEW_TOOLBAR = 59392;
inline constexpr int ID_VIEW_STATUS_BAR = 59393;
inline constexpr int ID_VIEW_SMALLICON = 59408;
inline constexpr int ID_VIEW_LARGEICON = 59409;
inline constexpr int ID_VIEW_LIST = 59410;
inline constexpr int ID_VIEW_DETAILS = 59411;

// Window ids.
inline constexpr int AFX_IDW_TOOLBAR = 59392;
inline constexpr int AFX_IDW_STATUS_BAR = 59393;
inline constexpr int AFX_IDW_PANE_FIRST = 59648;

// Number of entries of the recent-file list.
inline constexpr int RECENT_FILE_COUNT = 8;
