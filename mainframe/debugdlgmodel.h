#pragma once
// The rules of the element write and force dialogs, without windows: the batch dialog's grid
// (write, force, unforce, read all forced) and the set-element dialog's lists and buttons. Both
// build a request map and hand it to the communication library asynchronously; the answer
// reaches the main window as WM_FORCE_RESULT. Refusals are message boxes of the prompt service
// with their string ids.
#include "platform/core/wintypes.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class CFlexGridModel;
class CForceTable;
class CSoftAddrMap;
class IHardwareQueryer;
struct tagSoftAddr;

// What the dialogs need of their surroundings: the table of forced elements, the project's model
// (null without a project) and the window the results go to.
struct tagDebugEnv {
    CForceTable* forceTable = nullptr;
    IHardwareQueryer* hardware = nullptr;
    HWND resultWnd = 0;
    // Where a request goes (op: 1 force, 2 write, 3 unforce); empty: the communication library,
    // asynchronously, answering resultWnd.
    std::function<void(int op, std::unique_ptr<CSoftAddrMap> map)> send;
    // The running program's: the main window's force table and window, the project's model.
    static tagDebugEnv OfApp();
};

// Hands a request to the communication library, asynchronously (op 1 force, 2 write, 3 unforce);
// the answer goes to the window as WM_FORCE_RESULT.
void g_SendDebugRequest(int op, std::unique_ptr<CSoftAddrMap> map, HWND resultWnd);

// The type text of a data-type code: 1 "BOOL", 2/4 "INT", 8/16 "DINT", 32 "REAL" (read back
// with CElemValueText::DataTypeFromText).
QString g_DebugTypeText(int type);

// How a value was refused: the string id of the message and its numbers (the range).
struct tagValueRefusal {
    UINT id = 0;
    QStringList args;
};
// Checks a value for an element of the type. The text is trimmed; on success value holds what is
// sent. radix 10 or 16 (the set-element dialog) or 0 (a batch row: decimal, stored as typed).
bool g_CheckDebugValue(IHardwareQueryer* hardware, const QString& address, int type, const QString& text, int radix,
                       QString& value, tagValueRefusal& refusal);

// The batch dialog (225).
class CDebugModel {
public:
    enum EMode : int { emForce = 1, emWrite = 2, emUnforce = 3, emReadAllForced = 4 };
    enum ECol : int { colBlank = 0, colAddr = 1, colType = 2, colValue = 3, colCheck = 4, colCount = 5 };

    // elems: the caller's elements keyed "0", "1", ... (not owned; none in mode 4).
    CDebugModel(int mode, const CSoftAddrMap* elems, CFlexGridModel& grid, const tagDebugEnv& env);
    ~CDebugModel();
    CDebugModel(const CDebugModel&) = delete;
    CDebugModel& operator=(const CDebugModel&) = delete;

    int Mode() const { return m_nMode; }
    UINT CaptionId() const;
    // Grid set-up and one row per element offered.
    void InitDialog();
    // Editing rules of the grid (also wired into its events by InitDialog).
    bool CanEditCell(int row, int col) const;
    // The list the value cell of a row offers ("ON|OFF" for BOOL rows, none else).
    QString ValueListOfRow(int row) const;
    void AfterValueEdit(int row);
    // A double click on a data row starts editing the current cell (not in mode 4).
    bool OnDblClick();
    // OK: true when the dialog closes; false keeps it open with the offending cell selected.
    bool OnOK();

private:
    bool Offered(const tagSoftAddr& entry) const;
    void AddRow(const tagSoftAddr& entry, const QString& shownAddr);
    void SelectValueCell(int row);

    int m_nMode;
    const CSoftAddrMap* m_pElems;
    CFlexGridModel& m_grid;
    tagDebugEnv m_env;
};

// The set-element dialog (278): one bit element written ON, OFF or toggled, one word element set
// to a typed value in decimal or hexadecimal.
class CDebugNewModel {
public:
    struct tagListItem {
        QString text;
        int data = 0;     // data-type code of a word element
        QString key;      // the key of the entry in the element map
    };
    explicit CDebugNewModel(const tagDebugEnv& env);
    ~CDebugNewModel();
    CDebugNewModel(const CDebugNewModel&) = delete;
    CDebugNewModel& operator=(const CDebugNewModel&) = delete;

    // Keeps a copy of the elements (null: the lists stay as they are) and preselects the entry
    // whose key is the index.
    void SetElements(const CSoftAddrMap* elems, int index);
    const std::vector<tagListItem>& BitItems() const { return m_bitItems; }
    const std::vector<tagListItem>& WordItems() const { return m_wordItems; }

    // The texts of the element boxes (chosen or typed), the radix (0 decimal, 1 hexadecimal),
    // the type text and the value edit.
    QString m_strBitElem;
    QString m_strWordElem;
    int m_nRadix = 0;
    QString m_strType = QStringLiteral("INT");
    QString m_strValue;
    int m_nBitIndex = -1;
    int m_nWordIndex = -1;
    // The last state written to the bit element (toggling starts from OFF, so its first press
    // writes ON).
    bool m_bLastOn = false;
    bool m_bPressed = false;

    // Choosing a word element sets the type from its data-type code.
    void SelectWordItem(int index);
    void SelectBitItem(int index);
    // "写入ON", "写入OFF", "写入ON/OFF取反" and "设置"; true when a request was sent.
    bool WriteOn();
    bool WriteOff();
    bool WriteToggle();
    bool OnSet();
    static QStringList TypeTexts() { return {QStringLiteral("INT"), QStringLiteral("DINT"), QStringLiteral("REAL")}; }

private:
    void FillLists();
    bool WriteBit(bool on);

    tagDebugEnv m_env;
    std::unique_ptr<CSoftAddrMap> m_pElems;
    QString m_strPreselect = QStringLiteral("0");
    std::vector<tagListItem> m_bitItems;
    std::vector<tagListItem> m_wordItems;
};
