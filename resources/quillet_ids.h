#pragma once
// The numbered resources of Tessaly Quillet: command ids, numbered texts of the string tables
// (resources/strings/quillet/), menu, dialog and bitmap ids. The numbers are fixed (menus,
// string tables, stored settings and the help mapping use them); code names them here and uses
// the names. Window messages are in platform/core/messages.h and the framework's own texts in
// platform/core/strings.h, where the libraries reach them too.
//
// A command id can stand in two context menus with two meanings (33126, 33137-33139); each
// meaning has its own name with the one number.
#include "platform/core/wintypes.h"

// ---- Commands ---------------------------------------------------------------------------------
enum : UINT {
    // Framework commands.
    ID_FILE_CLOSE = 57602,
    ID_FILE_SAVE = 57603,
    ID_FILE_PRINT_SETUP = 57606,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_DIRECT = 57608,
    ID_FILE_PRINT_PREVIEW = 57609,
    ID_FILE_MRU_FIRST = 57616,       // the recent projects, 16 ids
    ID_FILE_MRU_FILE12 = 57627,      // the last the update rule serves
    ID_FILE_MRU_LAST = 57631,
    ID_EDIT_CLEAR = 57632,
    ID_EDIT_CLEAR_ALL = 57633,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_FIND = 57636,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_REPLACE = 57641,
    ID_EDIT_SELECT_ALL = 57642,
    ID_EDIT_UNDO = 57643,
    ID_EDIT_REDO = 57644,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_HELP_FINDER = 57669,
    ID_HELP = 57670,
    ID_CONTEXT_HELP = 57671,
    ID_VIEW_TOOLBAR = 59392,         // the standard toolbar
    ID_INDICATOR_SCRL = 59139,       // status pane: line and column of a text view
    ID_INDICATOR_OVR = 59140,        // status pane: insert / overwrite

    // Status panes of the main window.
    ID_INDICATOR_MODEM = 62854,
    ID_INDICATOR_PLC_STATE = 62752,
    ID_INDICATOR_VERSION = 64347,
    ID_INDICATOR_SCAN_TIME = 64348,
    ID_INDICATOR_FAULT = 64349,

    // Project and files.
    ID_PROJECT_NEW = 32858,
    ID_PROJECT_OPEN = 32859,
    ID_PROJECT_CLOSE = 32860,
    ID_PROJECT_SAVE = 32861,
    ID_PROJECT_SAVE_AS = 32862,
    ID_PROJECT_IMPORT = 33127,       // a project of the earlier format
    ID_PROJECT_CHANGE_PLC_TYPE = 33104,
    ID_PROJECT_PASSWORD = 33126,     // project pane: set the project password
    ID_PROGRAM_IMPORT = 33031,
    ID_PROGRAM_EXPORT = 33032,
    ID_FILE_SAVE_ALL = 33008,

    // View.
    ID_VIEW_CUSTOMIZE = 32770,
    ID_VIEW_USER_TOOLBAR_FIRST = 32793,
    ID_VIEW_USER_TOOLBAR_LAST = 32802,
    ID_VIEW_WORKSPACEBAR = 32803,    // project pane
    ID_VIEW_OUTPUTBAR = 32804,
    ID_VIEW_INSTRUCTIONBAR = 33037,
    ID_VIEW_COMPILE_TOOLBAR = 32854,
    ID_VIEW_LD_TOOLBAR = 32917,
    ID_VIEW_BOOKMARK_TOOLBAR = 32959,
    ID_VIEW_PLC_TOOLBAR = 32972,
    ID_VIEW_SFC_TOOLBAR = 33011,
    ID_VIEW_ZOOM_TOOLBAR = 33016,
    ID_VIEW_HIDE_OUTPUT = 32974,
    ID_VIEW_SYMBOL = 32938,          // symbolic addressing
    ID_VIEW_ZOOM_COMBO = 32997,
    ID_VIEW_LINE_NUMBERS = 33055,
    ID_ZOOM_50 = 32874,
    ID_ZOOM_75 = 32875,
    ID_ZOOM_100 = 32876,
    ID_ZOOM_125 = 32877,
    ID_ZOOM_150 = 32878,
    ID_ZOOM_175 = 32879,
    ID_ZOOM_200 = 32880,
    ID_APP_LOOK = 32984,             // the visual styles up to ID_APP_LOOK_FLAT; this one is classic
    ID_APP_LOOK_OFFICE_XP = 32985,
    ID_APP_LOOK_OFFICE_2003 = 32986,
    ID_APP_LOOK_WINDOWS_XP = 32987,
    ID_APP_LOOK_FLAT = 32988,
    ID_CONVERT_TO_IL = 32867,
    ID_CONVERT_TO_LD = 32868,
    ID_CONVERT_TO_SFC = 32869,

    // Edit and window.
    ID_EDIT_GOTO = 32866,
    ID_EDIT_FIND_IN_PROJECT = 33097,
    ID_EDIT_TOGGLE_INSERT = 33098,
    ID_EDIT_ELEMENT_COMMENT = 33114,
    ID_WINDOW_MANAGER = 32823,
    ID_WINDOW_CLOSE_ALL = 32989,
    ID_WINDOW_CLOSE_OTHERS = 33015,
    ID_WINDOW_OPEN_FOLDER = 33217,
    ID_MDI_NEW_HORZ_TAB_GROUP = 33137,
    ID_MDI_NEW_VERT_TAB_GROUP = 33138,
    ID_MDI_MOVE_TO_NEXT_GROUP = 33139,
    ID_MDI_MOVE_TO_PREV_GROUP = 33140,
    ID_MDI_CANCEL = 33141,
    ID_BOOKMARK_TOGGLE = 32918,
    ID_BOOKMARK_NEXT = 32919,
    ID_BOOKMARK_PREV = 32916,
    ID_BOOKMARK_CLEAR_ALL = 32990,
    ID_COMMENT_HIDE = 33123,
    ID_COMMENT_SHOW_2_LINES = 33124,
    ID_COMMENT_SHOW_4_LINES = 33125,

    // PLC.
    ID_PLC_RUN = 32843,
    ID_PLC_STOP = 32844,
    ID_PLC_RESET = 32888,
    ID_PLC_COMPILE = 32992,
    ID_PLC_COMPILE_ALL = 32993,
    ID_PLC_UPLOAD = 32881,
    ID_PLC_DOWNLOAD = 32882,
    ID_PLC_COMPARE = 32883,
    ID_PLC_CLEAR_ELEMENTS = 32885,
    ID_PLC_CLEAR_PROGRAM = 32886,
    ID_PLC_FORMAT = 32887,
    ID_PLC_CLEAR_DATA_BLOCK = 32978,
    ID_PLC_RESTORE_DEFAULTS = 33009,
    ID_PLC_CLEAR_ERRORS = 33071,
    ID_PLC_INFORMATION = 32889,
    ID_PLC_CLOCK = 32890,
    ID_PLC_MONITOR = 32893,
    ID_PLC_ONLINE_MODIFY = 32899,
    ID_PLC_READ_DATA_BLOCK = 33024,
    ID_PLC_DOWNLOAD_PASSWORD = 33100,
    ID_PLC_UPLOAD_PASSWORD = 33101,
    ID_PLC_CLOCK_PASSWORD = 33102,
    ID_PLC_STORAGE_CARD = 33115,
    ID_PLC_STORAGE_CARD_PASSWORD = 33121,
    ID_PLC_CLEAR_STORAGE_CARD_PASSWORD = 33122,
    ID_PLC_FIRMWARE_UPGRADE = 33132,
    ID_PLC_DOWNLOAD_FPGA = 33133,
    ID_PLC_CURRENT_FAULTS = 33194,
    ID_PLC_FAULT_HISTORY = 33195,
    ID_PACKAGE_GENERATE = 33126,     // executable package
    ID_PACKAGE_DOWNLOAD = 33131,
    ID_INVERTER_CLEAR_ERRORS = 33116,
    ID_INVERTER_INFORMATION = 33118,

    // Debug.
    ID_DEBUG_WRITE = 32966,
    ID_DEBUG_FORCE = 32895,
    ID_DEBUG_UNFORCE = 32896,
    ID_DEBUG_UNFORCE_ALL = 32897,
    ID_DEBUG_READ_ALL_FORCED = 32898,
    ID_DEBUG_WRITE_ALL = 33017,
    ID_DEBUG_WRITE_ELEMENT = 33149,  // toolbar: write an element
    ID_ADD_TO_MONITOR_FIRST = 33074, // "add to monitor table": the first eight tables
    ID_ADD_TO_MONITOR_LAST = 33081,

    // Tools, link and help.
    ID_TOOLS_INSTRUCTION_WIZARD = 33019,
    ID_TOOLS_OPTIONS = 33022,
    ID_TOOLS_POWER_CALCULATOR = 33103,
    ID_TOOLS_QEL = 33119,
    ID_TOOLS_TIMING_MONITOR = 33196,
    ID_TOOLS_TRAJECTORY_MONITOR = 33197,
    ID_GPRS_CONFIG = 33129,
    ID_CLEAR_LOCAL_PASSWORDS = 33051,
    ID_LINK_SETTINGS = 32892,
    ID_LINK_DISCONNECT = 33092,
    ID_SERIAL_SETTINGS = 33166,
    ID_MODEM_DIAL = 33088,
    ID_MODEM_HANGUP = 33090,
    ID_MODEM_INIT = 33106,
    ID_HELP_TOPICS = 33052,

    // Ladder.
    ID_LD_NO_CONTACT = 32931,
    ID_LD_NC_CONTACT = 32932,
    ID_LD_RISING_CONTACT = 32933,
    ID_LD_FALLING_CONTACT = 32934,
    ID_LD_STEP_POINT = 32926,
    ID_LD_COMPARE_CONTACT = 32927,
    ID_LD_COIL = 32840,
    ID_LD_APP_INSTRUCTION = 32841,
    ID_LD_SUBROUTINE_CALL = 33029,
    ID_LD_HLINE = 32937,
    ID_LD_VLINE = 32935,
    ID_LD_INVERTER = 32929,
    ID_LD_DELETE_VLINE = 32930,
    ID_LD_RISING_PULSE = 33167,
    ID_LD_FALLING_PULSE = 33168,
    ID_LD_INVERT = 33099,
    ID_LD_BLOCK_COMMENT = 32954,
    ID_LD_INSERT_COLUMN = 33155,
    ID_LD_DELETE_COLUMN = 33156,
    ID_LD_ADD_ROW = 33013,
    ID_LD_OPTIMIZE_DISPLAY = 33020,
    ID_LD_LOCATE_SFC_ELEM = 33050,
    ID_ROW_INSERT = 32864,
    ID_ROW_INSERT_BELOW = 33218,
    ID_ROW_DELETE = 32865,
    ID_CURSOR_DOWN = 32955,
    ID_CURSOR_UP = 32956,
    ID_CURSOR_LEFT = 32957,
    ID_CURSOR_RIGHT = 32958,
    ID_CURSOR_HOME = 33042,
    ID_CURSOR_END = 33043,
    ID_CURSOR_TOP = 33044,
    ID_CURSOR_BOTTOM = 33045,

    // SFC.
    ID_START_POINT = 32768,
    ID_ZOOM_SCALE = 32771,
    ID_SFC_INITIAL_STEP = 32845,
    ID_SFC_STEP = 32846,
    ID_SFC_TRANSITION = 32847,
    ID_SFC_JUMP = 32848,
    ID_SFC_SEL_BRANCH = 32849,
    ID_SFC_SEL_MERGE = 32850,
    ID_SFC_PAR_BRANCH = 32851,
    ID_SFC_PAR_MERGE = 32852,
    ID_SFC_LADDER_BLOCK = 32853,
    ID_SFC_RESET = 32947,
    ID_SFC_HLINE = 32948,
    ID_SFC_VLINE = 32949,
    ID_SFC_LINE_RIGHT_UP = 32950,
    ID_SFC_LINE_RIGHT_DOWN = 32951,
    ID_SFC_MODIFY = 32952,
    ID_SFC_INNER_LADDER = 32953,
    ID_SFC_PROPERTIES = 33187,

    // Tables.
    ID_TABLE_ROW_INSERT = 33109,
    ID_TABLE_ROW_DELETE = 33110,
    ID_TABLE_ROW_ADD = 33111,
    ID_SERIES_FILL = 33082,
    ID_COPY_FILL = 33083,
    ID_AUTO_FILL = 33200,
    ID_GVT_EXPORT = 33093,
    ID_GVT_IMPORT = 33094,
    ID_MON_EXPORT = 33095,
    ID_MON_IMPORT = 33096,
    ID_XREF_LOCATE = 32983,
    ID_XREF_REGENERATE = 33113,
    ID_USAGE_FILTER = 33087,
    ID_DEBUG_OPEN = 33198,           // debug context menu: open the element's program
    ID_DEBUG_SETTINGS = 33189,
    ID_DEBUG_DELETE = 33188,

    // Output pane.
    ID_OUTPUT_CLEAR = 32975,
    ID_OUTPUT_GOTO = 32996,
    ID_OUTPUT_HIDE = 33035,

    // Project tree.
    ID_ITEM_OPEN = 32920,
    ID_INSERT_SUBROUTINE = 32921,
    ID_INSERT_INTERRUPT = 32922,
    ID_DELETE_FILE = 32923,
    ID_FILE_PROPERTIES = 32925,
    ID_INSERT_MONITOR_TABLE = 33072,
    ID_ITEM_RENAME = 33073,
    ID_FILE_ENCRYPT = 33086,
    ID_CONFIG_OPEN = 33150,
    ID_CONFIG_ADD = 33151,
    ID_CONFIG_ENCRYPT = 33152,
    ID_CONFIG_DELETE = 33153,
    ID_CAM_TYPE_GENERAL = 33137,
    ID_CAM_TYPE_FLYING_SHEAR = 33138,
    ID_CAM_TYPE_CHASING_CUT = 33139,
    ID_CAM_ADD = 33192,
    ID_CAM_DELETE = 33193,
    ID_CAM_ADD_POINT = 33135,
    ID_CAM_DELETE_POINT = 33136,
    ID_ETHERCAT_ADD_DEVICE = 33169,
    ID_ETHERCAT_DELETE_ALL = 33171,
    ID_ETHERCAT_IMPORT_XML = 33173,
    ID_ITEM_MOVE_UP = 33142,
    ID_ITEM_MOVE_DOWN = 33143,
    ID_ITEM_COPY = 33144,
    ID_ITEM_PASTE = 33145,
    ID_ITEM_DELETE = 33146,
    ID_AXIS_ADD = 33175,
    ID_AXIS_DELETE_ALL = 33176,
    ID_AXIS_COPY = 33177,
    ID_AXIS_PASTE = 33178,
    ID_AXIS_DELETE = 33179,
    ID_AXIS_GROUP_ADD = 33180,
    ID_AXIS_GROUP_DELETE_ALL = 33181,
    ID_AXIS_GROUP_COPY = 33182,
    ID_AXIS_GROUP_PASTE = 33183,
    ID_AXIS_GROUP_DELETE = 33184,
    ID_MODULE_CONFIGURE = 33134,
    ID_CANOPEN_IMPORT_EDS = 33162,
    ID_CANOPEN_REMOVE_EDS = 33163,
};

// ---- Menus, templates and context menus --------------------------------------------------------
enum : UINT {
    IDR_MAINFRAME = 128,             // also the no-project menu and the product name string
    IDR_LDTYPE = 130,                // the menu of the program documents
    IDR_POPUP_TOOLBAR = 131,         // the toolbars popup of the View menu and the toolbar area
    IDR_MENU_MDI_TABS_DROP = 133,    // a document tab let go over the document area
    IDR_SFCTYPE = 181,
    IDR_ILTYPE = 182,
    IDR_DBTYPE = 183,
    IDR_GVTTYPE = 184,
    IDR_XREFTYPE = 185,
    IDR_MONTYPE = 186,
    IDR_GRAPHICMONTYPE = 417,
    IDR_CONFIGTYPE = 456,            // expansion modules, EtherCAT and CANopen documents
    IDR_MENU_TABLE_EDIT = 190,
    IDR_MENU_SFC_CONTEXT = 206,
    IDR_MENU_LD_CONTEXT = 209,
    IDR_MENU_DEBUG_CONTEXT = 224,
    IDR_MENU_MON_CONTEXT = 235,
    IDR_OUTPUT_MENU = 245,
    IDR_MENU_MDI_TABS = 247,
    IDR_MENU_LD_EDIT = 263,
    IDR_MENU_IL_CONTEXT = 264,
    IDR_MENU_SFC_DEBUG = 271,
    IDR_MENU_IL_DEBUG = 305,
    IDR_MENU_TREE_PROJECT = 346,
    IDR_MENU_TREE_PROGRAMS = 347,
    IDR_MENU_TREE_FILE = 348,
    IDR_MENU_TREE_OPEN = 349,
    IDR_MENU_TREE_MONITORS = 375,
    IDR_MENU_TREE_MONITOR = 376,
    IDR_MENU_XREF = 394,
    IDR_MENU_DEBUG_TABLE = 412,
    IDR_MENU_MODLIST_CONTEXT = 458,
    IDR_MENU_TREE_CAM_CHANNEL = 472,
    IDR_MENU_TREE_COMM = 483,
    IDR_MENU_TREE_ETHERCAT = 484,
    IDR_MENU_TREE_SLAVE = 487,
    IDR_MENU_TREE_AXES = 488,
    IDR_MENU_TREE_AXIS = 489,
    IDR_MENU_TREE_GROUPS = 490,
    IDR_MENU_TREE_GROUP = 491,
    IDR_MENU_TREE_CAMS = 521,
};

// ---- Toolbars, bitmaps and icons ----------------------------------------------------------------
enum : UINT {
    IDR_TOOLBAR_BOOKMARK = 252,
    IDR_TOOLBAR_COMPILE = 254,
    IDR_TOOLBAR_PLC = 250,
    IDR_TOOLBAR_ZOOM = 248,
    IDB_LD_INSTRUCTIONS = 316,       // image lists of the instruction trees
    IDB_SFC_ELEMENTS = 433,
    IDB_IL_INSTRUCTIONS = 435,
    IDB_SPECIAL_MODULES = 457,
    IDI_MAIN_PROGRAM = 359,          // icons of the program kinds, 359 + EnumPOUKind
    IDI_SUBROUTINE = 360,
    IDI_INTERRUPT = 361,
};

// ---- Dialogs ----------------------------------------------------------------------------------
enum : UINT {
    IDD_PROJ_PROPERTY = 192,
    IDD_LD_INSTRUCTION = 201,        // the help topic of the ladder's instruction dialogs
    IDD_LD_SIMPLE_WIZARD = 202,
    IDD_PASSWORD = 213,
    IDD_FILE_PROPERTY = 261,
    IDD_INT_LIST = 262,
    IDD_OPTIONS = 290,
    IDD_LD_CALL = 295,
    IDD_PROGRAM_EXPORT = 319,
    IDD_PROGRAM_IMPORT = 321,
    IDD_FREE_PORT = 326,
    IDD_MODBUS = 327,
    IDD_PROJ_CRYPT = 429,
    IDD_PORT_PROTOCOL = 504,         // the help topic of the port protocol dialogs
    IDD_PROGRAM_PORT = 510,
    IDD_LD_ELEM_SELECT = 574,
};

// ---- Numbered texts -----------------------------------------------------------------------------
enum : UINT {
    // Main window: title, toolbars, panes and status.
    IDS_PRODUCT_NAME = 128,
    IDS_TOOLBAR_STANDARD = 101,
    IDS_TOOLBAR_COMPILE = 62169,
    IDS_TOOLBAR_LD = 62170,
    IDS_TOOLBAR_SFC = 62171,
    IDS_TOOLBAR_BOOKMARK = 62553,
    IDS_TOOLBAR_PLC = 62554,
    IDS_TOOLBAR_ZOOM = 62555,
    IDS_PANE_PROJECT = 63024,
    IDS_PANE_INSTRUCTIONS = 63026,
    IDS_PANE_OUTPUT = 63028,
    IDS_INSERT = 63031,
    IDS_OVERWRITE = 63032,
    IDS_LEAVE_ONLINE_MODIFY = 63030,
    IDS_RUN = 63033,
    IDS_FIND_SHEET = 62757,
    IDS_LANGUAGE_CHANGED_RESTART = 63167,
    IDS_REDIAL = 62924,
    IDS_CLOSE = 63217,
    IDS_CANCEL = 63218,

    // Project commands and the project file.
    IDS_PROJECT_MODIFIED_SAVE = 62173,
    IDS_SAVE_PROJECT_FAILED = 62200,
    IDS_OPEN_FILE_FAILED = 62201,
    IDS_DELETE_FILE_QUESTION = 62202,
    IDS_DELETE_FILE_NAMED = 64940,   // 62202 naming what goes
    IDS_PROJECT_FROM_NEWER_VERSION = 62203,
    IDS_OPEN_PROJECT_FAILED = 62204,
    IDS_LOAD_MODEL_FAILED = 62730,
    IDS_PROJECT_FILE_FILTER = 62732,
    IDS_FILE_NOT_FOUND = 62800,
    IDS_OLD_PROJECT_UPGRADE = 62817,
    IDS_SAVE_PROJECT_FAILED_REASON = 62899,
    IDS_CREATE_PROJECT_FAILED = 62900,
    IDS_OPEN_PROJECT_FAILED_2 = 62901,
    IDS_MODEL_CHANGE_RELEASE_NOT_CLEARED = 63075,
    IDS_MODEL_CHANGE_CANCELLED = 63076,
    IDS_FILE_NOT_WRITABLE = 63109,
    IDS_PASSWORD_WORD_PROJECT = 63363,
    IDS_PROJECT_PASSWORD_WRONG = 63364,
    IDS_PROJECT_FILE_FORMAT_ERROR = 63365,
    // A project that cannot be opened, named with the reason (before the open one is closed).
    IDS_OPEN_PROJECT_NOT_FOUND = 63640,
    IDS_OPEN_PROJECT_NOT_A_FILE = 63641,
    IDS_OPEN_PROJECT_NOT_READABLE = 63642,
    IDS_OPEN_PROJECT_IN_USE = 63643,
    // A project open in another window is not replaced (its file); a new project that could not
    // take the place of the one it replaces (the project file, the cause).
    IDS_PROJECT_REPLACE_IN_USE = 63644,
    IDS_PROJECT_NOT_REPLACED = 63645,
    // Save As refuses to write over a project open in another window (its file).
    IDS_SAVE_AS_PROJECT_IN_USE = 63646,
    // A project that came into the folder of a new project while a question was open (folder, project file).
    IDS_NEW_PROJECT_FOLDER_TAKEN = 63660,
    // A folder that holds files of a project but no project file, which a new project would
    // write over (folder, the files).
    IDS_NEW_PROJECT_OVER_PARTS = 63668,
    // A document's file changed outside the program (name, file); files of open windows deleted or moved (the list).
    IDS_DOCUMENT_CHANGED_ON_DISK = 63661,
    IDS_DOCUMENTS_GONE_FROM_DISK = 63662,
    // The project file changed outside the program (file).
    IDS_PROJECT_CHANGED_ON_DISK = 63663,
    // Closing a window whose file was deleted or moved outside the program (name, file, name).
    IDS_ASK_TO_SAVE_GONE_FILE = 63664,
    // The project open in this window, found at the place its folder was moved to (its path
    // there, the path it was opened from).
    IDS_PROJECT_OPEN_HERE_MOVED = 63670,
    // A Save As that made the new project without some of its files (the project, the files with
    // their causes); the files a save wrote again from their windows because they had gone.
    IDS_SAVE_AS_NOT_COPIED = 63671,
    IDS_FILES_WRITTEN_AGAIN = 63672,
    // A program or table the tree did not add (its name, the file, the cause); a new project not
    // made because its folder cannot be written (the folder, the cause).
    IDS_ADD_FILE_FAILED = 63673,
    IDS_NEW_PROJECT_NOT_WRITABLE = 63674,
    // A program or table added under a name past files lying in the project's folders (its name,
    // the files); a program imported onto such a file, refused (its name, the file).
    IDS_ADDED_PAST_FOREIGN_FILES = 63800,
    IDS_IMPORT_TARGET_NOT_OURS = 63801,
    // A file chosen for a project import that is a project of this program (the file), or cannot be
    // read as an earlier project (the file, the cause); an import that could not copy some of the
    // files the project lists (the project, the files with their causes).
    IDS_IMPORT_CURRENT_FORMAT = 63802,
    IDS_IMPORT_NOT_READ = 63803,
    IDS_IMPORT_NOT_COPIED = 63804,
    // The project file, asked about as changed outside, gone or unusable when the answer came (the
    // file, the cause); the project file deleted outside while the project stays open (the file).
    IDS_PROJECT_KEPT_FILE_UNUSABLE = 63805,
    IDS_PROJECT_FILE_GONE = 63806,
    // Why a program's or table's file was not renamed: another file stands at the new name (its
    // path), or the file itself is gone (its path).
    IDS_RENAME_TARGET_TAKEN = 63807,
    IDS_RENAME_SOURCE_GONE = 63808,
    // The folder of the project a new project, upload or import replaces, moved or deleted while
    // its question was open (the folder).
    IDS_REPLACED_FOLDER_GONE = 63809,
    // A document not read anew from its file (its name, the refusal that names the file and the
    // cause); a download not sent because files changed on disk after the compile (the list); a
    // save refused because the project's folder is no longer there (the folder).
    IDS_RELOAD_REFUSED = 63675,
    IDS_DOWNLOAD_DISK_CHANGED = 63676,
    IDS_PROJECT_FOLDER_GONE = 63677,
    IDS_SYSTEM_BLOCK_REFUSED = 63324,       // a file that could not be read: "读取文件失败：%s"
    // A file not saved (file, cause) alone or as part of the project, not opened (file, cause),
    // and the causes.
    IDS_SAVE_FILE_FAILED = 63590,
    IDS_SAVE_PROJECT_FILE_FAILED = 63591,
    IDS_OPEN_DOCUMENT_FAILED = 63592,
    IDS_FILE_ERR_DISK_FULL = 63593,
    IDS_FILE_ERR_TOO_LARGE_FOR_SYSTEM = 63594,
    IDS_FILE_ERR_NO_PERMISSION = 63595,
    IDS_FILE_ERR_READ_ONLY_FS = 63596,
    IDS_FILE_ERR_IS_FOLDER = 63597,
    IDS_FILE_ERR_LINK_LOOP = 63598,
    IDS_FILE_ERR_NOT_REGULAR = 63599,
    IDS_FILE_ERR_LEADS_OUT = 63600,
    IDS_FILE_ERR_MISSING = 63601,
    IDS_FILE_ERR_NOT_WRITTEN = 63602,
    IDS_FILE_ERR_EMPTY = 63603,
    IDS_FILE_ERR_NOT_PROGRAM = 63604,
    IDS_FILE_ERR_NEWER = 63605,
    IDS_FILE_ERR_TOO_LARGE = 63606,
    IDS_FILE_ERR_PROTECTED_DAMAGED = 63607,
    IDS_FILE_ERR_SYSTEM = 63608,
    IDS_PROJECT_RECORD_REFUSED = 63609,
    IDS_FILE_ERR_NOT_FOLDER = 63610,
    IDS_FILE_ERR_WRITING_WITH_IT = 63611,
    // The system block not saved (reason) / not read (file, reason, kept copy): the reasons
    // below, the parts named by IDS_SYSTEM_BLOCK_PARTS.
    IDS_SYSTEM_BLOCK_NOT_STORED = 63470,
    IDS_SYSTEM_BLOCK_NOT_READ = 63471,
    IDS_SYSTEM_BLOCK_NOT_READ_NO_COPY = 63472,
    IDS_SYSBLOCK_PART_TOO_LARGE = 63473,
    IDS_SYSBLOCK_TOO_LARGE = 63474,
    IDS_SYSBLOCK_PART_UNREADABLE = 63475,
    IDS_SYSBLOCK_NO_FILE = 63476,
    IDS_SYSBLOCK_NOT_RECORD = 63477,
    IDS_SYSBLOCK_NEWER = 63478,
    IDS_SYSBLOCK_PART_DAMAGED = 63479,
    IDS_SYSBLOCK_DAMAGED = 63480,
    IDS_SYSTEM_BLOCK_PARTS = 63481,
    IDS_OLD_MODEL_NOT_SUPPORTED = 63379,
    IDS_IMPORT_PROJECT_FILTER = 63380,
    IDS_IMPORT_PROJECT_OPEN_QUESTION = 63381,

    // Project property dialog and options.
    IDS_SELECT_PLC_TYPE = 62175,
    IDS_SELECT_DEFAULT_EDITOR = 62176,
    IDS_REPLACE_EXISTING = 62199,
    IDS_ENTER_PROJECT_NAME = 62776,
    IDS_SELECT_PROJECT_FOLDER = 62777,
    IDS_PROJECT_NAME_INVALID = 62778,
    IDS_PROJECT_NAME_REFUSED = 64948,   // 62778 naming the name and why
    IDS_NAME_LEADING_DOT = 64949,
    IDS_NAME_BAD_CHARACTER = 64950,
    IDS_NAME_TOO_LONG = 64951,          // field, limit, length typed
    IDS_FIELD_PROJECT_NAME = 64952,
    IDS_FIELD_NAME = 64953,
    IDS_TREE_NAME_REFUSED = 64954,      // a name typed in the project tree, and why it is refused
    IDS_FOLDER_HOLDS_PROJECT = 62780,
    IDS_MODEL_NO_ENCRYPTION = 62867,
    IDS_FILE_READ_ONLY_OR_IN_USE = 62914,
    IDS_EDITOR_LD = 63113,
    IDS_EDITOR_IL = 63114,
    IDS_EDITOR_SFC = 63115,
    IDS_ALIGN_SCREEN_EDGE = 63116,
    IDS_ALIGN_GIVEN_COLUMN = 63117,
    IDS_ALIGN_COLUMN_INVALID = 63118,
    IDS_CAPTION_NEW_PROJECT = 63162,
    IDS_CAPTION_PROJECT_PROPERTIES = 63163,
    IDS_CAPTION_UPLOAD_PROJECT = 63164,
    IDS_OPERATION_CANCELLED = 63165,
    IDS_CREATE_FOLDER_FAILED = 63166,
    IDS_MODEL_CHANGE_RESETS_SYSTEM_BLOCK = 63245,
    IDS_CAPTION_IMPORT_PROJECT = 63378,
    IDS_NO_MODEL_LIBRARY = 64177,

    // Passwords and protection.
    IDS_ENCRYPT_PROGRAM_NOTE = 62838,
    IDS_DECRYPT_PROGRAM_NOTE = 62839,
    IDS_PASSWORD_INCORRECT = 62842,
    IDS_CAPTION_ENCRYPT_PROGRAM = 62903,
    IDS_CAPTION_DECRYPT_PROGRAM = 62904,
    IDS_ENTER_PASSWORD = 62905,
    IDS_ENTER_CONFIRMATION = 62906,
    IDS_CONFIRMATION_MISMATCH = 62907,
    IDS_SAVE_PROGRAM_FAILED = 62908,
    IDS_ENCRYPT_PROGRAM_FAILED = 62909,
    IDS_PROGRAM_ENCRYPTED = 62910,
    IDS_PASSWORD_CHECK_ERROR = 62911,
    IDS_DECRYPT_PROGRAM_FAILED = 62912,
    IDS_PROGRAM_DECRYPTED = 62913,
    IDS_ENTER_PASSWORD_FOR = 63119,
    IDS_PASSWORD_INVALID_CHARACTERS = 63241,
    IDS_REMOVE_PROJECT_PASSWORD = 63362,

    // Project records: default names and files.
    IDS_SYSTEM_BLOCK = 62187,
    IDS_CROSS_REFERENCE_TABLE = 62188,
    IDS_GLOBAL_VARIABLE_TABLE = 62190,
    IDS_FOLDER_DATA = 62216,
    IDS_INVERTER_LIBRARY_TABLE = 62802,
    IDS_INVERTER_LIBRARY_FILE = 62803,
    IDS_MONITOR_TABLE_PREFIX = 62834,
    IDS_ELEMENT_USAGE_TABLE = 62837,
    IDS_TRAJECTORY_CHART = 63277,
    IDS_CANOPEN_CONFIGURATION = 63343,
    IDS_EXPANSION_MODULES = 63425,
    IDS_ELECTRONIC_CAM = 63428,
    IDS_MAIN_PROGRAM_NAME = 64178,
    IDS_SUBROUTINE_PREFIX = 64179,
    IDS_INTERRUPT_PREFIX = 64180,
    IDS_GVT_FILE = 64181,
    IDS_DB_FILE = 64182,
    IDS_SYSTEM_BLOCK_FILE = 64183,
    IDS_XREF_FILE = 64184,
    IDS_DATA_BLOCK = 64186,

    // Project tree.
    IDS_TREE_MONITOR_TABLES = 62189,
    IDS_TREE_PROGRAMS = 62191,
    IDS_TREE_PROJECT = 62192,
    IDS_TREE_XREF_TABLES = 62836,
    IDS_TREE_TRAJECTORY_CHARTS = 63286,
    IDS_TREE_RETENTION = 63348,
    IDS_TREE_OUTPUT_TABLE = 63349,
    IDS_TREE_INPUT_FILTERS = 63350,
    IDS_TREE_TIME_SETTINGS = 63351,
    IDS_TREE_INPUT_POINTS = 63352,
    IDS_TREE_ADVANCED = 63353,
    IDS_TREE_INTERRUPT_PRIORITIES = 63355,
    IDS_TREE_LEFT_MODULES = 63357,
    IDS_TREE_INVERTER = 63358,
    IDS_TREE_WIZARDS = 63359,
    IDS_TREE_PLC_LINK = 63360,
    IDS_TREE_LINK_SETTINGS = 63361,
    IDS_TREE_COMMUNICATION = 64189,
    IDS_TREE_COM0 = 64190,
    IDS_TREE_COM1 = 64191,
    IDS_TREE_COM2 = 64192,
    IDS_TREE_MODBUS = 64220,
    IDS_TREE_ETHERNET = 64221,
    IDS_TREE_AXES = 64288,
    IDS_TREE_AXIS_GROUPS = 64289,
    IDS_TOO_MANY_SUBROUTINES = 62570,
    IDS_TOO_MANY_INTERRUPTS = 62571,
    IDS_GENERATE_WIZARD_INSTRUCTION = 62721,
    IDS_INVALID_CHARACTERS = 62787,
    IDS_TOO_MANY_MONITOR_TABLES = 62833,
    IDS_RENAME_FAILED = 63157,
    IDS_MONITOR_NAME_EMPTY = 63159,
    IDS_MONITOR_NAME_EXISTS = 63160,
    IDS_MON_VALUE_REFUSED = 64810,    // a typed new value the element cannot take
    IDS_MON_INPUT_IS_FORCED = 64811,  // a new value typed for an input while monitoring
    IDS_TABLE_CLIP_NOTHING = 64812,   // a paste with nothing a table takes on the clipboard
    IDS_TABLE_CLIP_DAMAGED = 64813,   // table rows on the clipboard that do not read
    IDS_TABLE_IMPORT_REFUSED = 65120,        // a CSV file an import refuses: the file and why
    IDS_TABLE_PASTE_CELLS_LEFT = 65121,      // pasted texts no cell took (the rest went in)
    IDS_TABLE_PASTE_NOTHING_TAKEN = 65122,   // a paste no cell took anything of
    IDS_TABLE_PASTE_CELL_LEFT = 65123,       // one such text: row, column, text
    IDS_TABLE_PASTE_COLUMN_OUTSIDE = 65124,  // a column hidden or right of the table's last
    IDS_MON_ROW_REFUSED = 65125,             // a write or force refused: the row and why
    IDS_MON_WRITE_EMPTY_ROW = 65126,         // Write on a row with nothing in it
    IDS_MON_FORCE_EMPTY_ROW = 65127,         // Force on a row with nothing in it
    IDS_MON_WRITE_NO_VALUE = 65128,          // Write on an element without a new value
    IDS_MON_FORCE_NO_VALUE = 65129,          // Force on an element without a new value
    IDS_MON_GROUP_KIND = 65130,              // what a bit group (K2M10) is, in a range message
    // What is compiled, sent and compared.
    IDS_DOWNLOAD_OTHER_MODEL = 65300,          // a download file refused as made for another model
    IDS_DOWNLOAD_FILE_OF_MODEL = 65301,        // the same, with the file and the model it names
    IDS_DOWNLOAD_LATER_FORM = 65302,           // the same, a file of a later form
    IDS_UPLOAD_FORBIDDEN_BY_DOWNLOAD = 65303,  // an upload the last download forbade
    IDS_COMPARE_SAME = 65304,                  // every part compared is the last compile's
    IDS_COMPARE_DIFFER = 65305,                // the parts that differ, and what was compared
    IDS_COMPARE_PROGRAM_ONLY = 65306,          // a controller that tells its program alone
    IDS_RELEASE_UNRECORDED = 65307,            // compiled files without the record of their compile
    IDS_RELEASE_OTHER_MODEL = 65308,           // compiled for another model
    IDS_RELEASE_OTHER_PROJECT = 65309,         // compiled from another project
    IDS_RELEASE_FILES_CHANGED = 65310,         // changed after their compile
    IDS_RELEASE_COMPILED_FIRST = 65311,        // ... so the download compiles first
    IDS_PENDING_ENTRY_REFUSED = 65312,         // a typed text refused when a command entered it
    IDS_KEY_WHILE_TASK = 65313,                // a command's key while another command runs
    IDS_PACKAGE_FORBIDS_UPLOAD = 65314,        // a package download forbade uploads
    IDS_PACKAGE_CHOOSE_AGAIN = 65315,          // a package not written: another file may be chosen
    IDS_READONLY_KEY_NOTICE = 65316,          // the notice of a key typed into a program monitoring keeps (kReadOnlyKeyNotice)
    IDS_RENAME_FAILED_2 = 63161,
    IDS_MODIFY_WIZARD_PARAMETERS = 63284,
    // The instruction guides.
    IDS_SELECT_WIZARD = 62722,
    IDS_WIZARD_SELECTED = 62791,
    IDS_CANNOT_LOAD_LIBRARY = 63219,
    IDS_WIZARD_NEEDS_SUBROUTINES = 63222,
    IDS_READ_GUIDE_PROGRAM_FAILED = 63287,
    IDS_COMM_LOCKED_ONLINE = 63394,
    IDS_CAM_TYPE_CHANGE_CLEARS = 63439,
    IDS_MAXIMUM_REACHED = 63450,
    IDS_DELETE_ALL_QUESTION = 64265,
    IDS_CONFIG_FILE_MISSING = 64267,

    // Program properties and interrupts.
    IDS_PROGRAM_NAME_EMPTY = 62934,
    IDS_PROGRAM_NAME_INVALID = 62935,
    IDS_PROGRAM_NAME_TAKEN = 62936,
    IDS_NOT_SET = 62937,
    IDS_INTERRUPT_ITEM = 62938,
    IDS_COLUMN_INTERRUPT_NO = 62992,
    IDS_COLUMN_INTERRUPT_EVENT = 62993,
    IDS_COLUMN_INTERRUPT_ROUTINE = 62994,

    // Program export and import.
    IDS_IMPORT_DONE = 62822,
    IDS_EXPORT_DONE = 62823,
    IDS_EXPORT_COLUMNS = 62927,
    IDS_KIND_SUBROUTINE = 62928,
    IDS_KIND_INTERRUPT = 62929,
    IDS_EXPORT_NAME_INVALID = 62930,
    IDS_EXPORT_FAILED = 62931,
    IDS_EXPORT_NOTHING_SELECTED = 62932,
    IDS_EXPORT_OVERWRITE = 62933,
    IDS_IMPORT_COLUMNS = 62982,
    IDS_IMPORT_NOTHING_SELECTED = 62983,
    IDS_IMPORT_NAME_INVALID = 62984,
    IDS_IMPORT_UNKNOWN_PROGRAM = 62985,
    IDS_IMPORT_OVERWRITE = 62986,
    IDS_IMPORT_DAMAGED = 62987,
    IDS_IMPORT_WRITE_FAILED = 62988,
    IDS_IMPORT_TOO_MANY = 62989,
    IDS_IMPORT_NAME_RULES = 62990,

    // Output and instruction panes.
    IDS_OUTPUT_COMPILE = 62763,
    IDS_OUTPUT_CONVERT = 62764,
    IDS_OUTPUT_COMMUNICATION = 62765,
    IDS_OUTPUT_FIND = 62850,
    IDS_OUTPUT_QUICK_MONITOR = 64297,
    IDS_MODULE_TREE = 64232,
    IDS_DEFAULT_FONT = 63108,

    // CANopen configuration.
    IDS_CANOPEN_DEBUGGING = 64298,
    IDS_CANOPEN_BUS_MONITOR = 64299,
    IDS_CANOPEN_MASTER = 64300,
    IDS_CANOPEN_DEVICE_LIST = 64301,
    IDS_CANOPEN_SLAVE = 64302,
    IDS_CANOPEN_PDO_REPEAT = 64321,
    IDS_CANOPEN_TYPE_UNSUPPORTED = 63332,
    IDS_DELETE_FILE_FAILED = 64264,
    IDS_EDS_IMPORT_FAILED = 62862,
};

// ---- Write and force of elements ---------------------------------------------------------------
enum : UINT {
    IDD_DEBUG = 225,                 // the batch dialog: write, force, unforce, read all forced
    IDD_DEBUG_NEW = 278,             // the set-element dialog
    IDS_DEBUG_GRID_TITLES = 62309,
    IDS_DEBUG_CAPTION_WRITE = 62345,
    IDS_DEBUG_CAPTION_FORCE = 62346,
    IDS_DEBUG_CAPTION_UNFORCE = 62347,
    IDS_DEBUG_CAPTION_READ_ALL = 62348,
    IDS_FORCE_BITS_FULL = 62706,
    IDS_FORCE_WORDS_FULL = 62707,
    IDS_VALUE_RANGE = 62884,
    IDS_VALUE_WRONG_TYPE = 62915,
    IDS_VALUE_ROW = 62918,
    IDS_VALUE_EMPTY = 62919,
    IDS_VALUE_INT_RANGE = 62921,
    IDS_VALUE_DINT_RANGE = 62923,
    IDS_OP_UNFORCE = 63048,
    IDS_OP_FORCE = 63049,
    IDS_OP_WRITE = 63050,
    IDS_OP_UNFORCE_ALL = 63052,
    IDS_OP_READ_FORCE_TABLE = 63058,
};
