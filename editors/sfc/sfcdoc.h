#pragma once
// The document of one SFC program: the chart, every edit as an undoable command, find and
// replace over the element texts, the windows of the elements' inner ladders (which count as part
// of the chart: a dirty inner ladder makes the chart modified, saving the chart saves them) and
// the file. Everything here works without a view; the chart view calls these operations.
#include "app/mdidocbase.h"
#include "editors/sfc/sfcundo.h"
#include "extlib/gorlen/lvtlist.h"
#include <QPointer>
#include <QRect>
#include <functional>
#include <map>
#include <memory>

class CForceTable;
class CLDDoc;
class CSoftAddrMap;
class IHardwareQueryer;
class ISymbolSource;

// What the document needs of its surroundings; the running program's form asks the application,
// tests give their own.
class ISFCDocEnv {
public:
    virtual ~ISFCDocEnv() = default;
    virtual bool ShowSymbol() const = 0;
    // The other form of a text (address ↔ symbol of the global variable table), empty when none.
    virtual QString OtherForm(const QString& text, bool toSymbol) const = 0;
    virtual const ISymbolSource* Symbols() const = 0;
    virtual IHardwareQueryer* Hardware() const = 0;
    virtual void Message(const QString& text) = 0;
    // The palette item names of the instruction pane's SFC category, in palette order.
    virtual QStringList PaletteNames() const = 0;
    // The chart was written under fileName (no folder): its cross-reference entries follow.
    virtual void ChartWritten(const CSFCData& data, const QString& fileName) {}
    // The setting "bShowRetJumpDlg": a new jump or reset asks for its target.
    virtual bool ShowJumpDialog() const { return false; }
    // The controller's forced elements (null when nothing is known of them).
    virtual const CForceTable* ForceTable() const { return nullptr; }
    // Asks the monitoring for a new watch list (the shown steps changed).
    virtual void WatchListChanged() {}
};

class CSFCDoc : public CMDIDocBase, public ISFCCommandHost {
    Q_OBJECT
public:
    CSFCDoc();
    ~CSFCDoc() override;

    // Null: the application's surroundings again.
    void SetEnvironment(ISFCDocEnv* env) { m_pEnv = env; }
    ISFCDocEnv& Env() const;

    CSFCData* GetSFCData() { return &m_data; }
    CSFCElemMap* GetSFCMap() { return &m_data.GetSFCMap(); }
    long GetLastRow() const { return m_data.GetSFCMap().GetLastRow(); }
    long GetLastCol() const { return m_data.GetSFCMap().GetLastCol(); }
    SFCElemPtr GetUpElem(const SFCElemPtr& e) const { return m_data.GetUpElem(e); }
    SFCElemPtr GetDownElem(const SFCElemPtr& e) const { return m_data.GetDownElem(e); }
    UNDO::CommandManager& History() { return m_history; }

    // Runs the command through the history; the document owns it on success.
    bool DoCommand(UNDO::Command* command);
    void UpdateTitleAndViews();
    // Palette index 0 … 5 of a palette item name (the element type it inserts), -1 for others.
    int GetPaletteIndex(const QString& name);
    // The text in the display form of the setting; true when it changed.
    bool TranslateAddressText(QString& text) const;

    // ---- Edits (each one undoable step) ----
    bool ClearElements(CSFCElemList* list);
    // Puts the elements into their cells, replacing what is there; elements outside the grid are
    // dropped from the list first. Returns the number of replaced elements.
    int PlaceElements(CSFCElemList* list);
    bool InsertRow(std::uint32_t row);
    bool DeleteRow(std::uint32_t row);
    void ModifyElement(const SFCElemPtr& oldElem, const SFCElemPtr& newElem);
    void Undo();
    void Redo();
    bool CanUndo() const { return m_history.CanUndo(); }
    bool CanRedo() const { return m_history.CanRedo(); }
    // A new initial step (number 0 … 19) or step from "S<n>"; not yet in the chart.
    SFCElemPtr CreateStepElem(const QString& text, const QString& comment, const tagCoordinate& cell) const;

    // ---- Find and replace (element texts and the instructions of their ladders; lines never match) ----
    // The keys of the elements whose text or ladder matches.
    int FindAll(const QString& text, CKeySet& keys, bool matchCase, bool wholeWord) const;
    // The next match from current in key (row-major) order, wrapping; 0 when nothing matches.
    int FindNext(long& result, const unsigned long& current, const QString& text, bool matchCase, bool wholeWord, bool down,
                 bool stay) const;
    // Replaces in the element's text (one undoable step of the chart) and in its ladder (in the
    // ladder's window, opened for it: one undoable step there). The number of replacements; -1
    // when the text's replacement was refused (its message shown, nothing replaced).
    int ReplaceInElement(std::uint32_t key, const QString& find, const QString& replacement, bool matchCase, bool wholeWord);

    // ---- Inner ladders ----
    // EnumLDHostKind (extlib/gorlen/ldcheckresult.h) of an element type.
    static int GetLDHostKind(int elemType);
    QString GetInnerLadderTitle(const SFCElemPtr& elem) const;
    // Opens (or activates) the ladder window of the element; null when it has no ladder or no
    // window could be made.
    CLDDoc* OpenInnerLadder(const SFCElemPtr& elem);
    CLDDoc* OpenInnerLadderAt(std::uint32_t key);
    // Brings the document's window to the front; false when it has none.
    static bool BringToFront(CDocument* doc);
    // Records an inner-ladder document already attached to the element's ladder.
    void RegisterInnerLadder(const SFCElemPtr& elem, CLDDoc* doc);
    CLDDoc* FindInnerLadder(const SFCElemPtr& elem) const;
    // The cell of the element whose ladder the document edits; false when it is none of ours.
    bool LocateLadderOwner(const CLDDoc* doc, tagCoordinate& cell) const;
    void OnInnerLadderClosed(CLDDoc* doc);
    void CloseAllInnerLadders();
    bool IsAnyInnerLadderDirty() const;
    // The open inner ladders by their elements' keys.
    std::map<int, CDocument*> OpenParts() const override;
    CDocument* OpenPart(int key) override;
    // Text typed in the chart's views or kept in an inner ladder's entry box counts as the
    // chart's; every save of the chart enters it first.
    bool HasTypedEdit() const override;
    bool CommitViewEdits() override;
    // Enters the lines still in the entry boxes of the elements' ladder windows, as each
    // window's own close box does, before a change of the chart closes them (and before a copy of
    // an element is made to replace it, so the line lands in the copy). False when a ladder
    // refuses its line: its box has said why, the line waits in its window and the caller
    // changes nothing.
    bool EnterInnerLadderLines(const CSFCElemList& elems);
    // Of every open ladder window (before Undo and Redo, which may close any of them).
    bool EnterAllInnerLadderLines();
    BOOL DoFileSave() override;
    void MarkInnerLaddersSaved();
    // Every open inner ladder shows a fresh copy of the chart's local variables.
    void SyncInnerLadderLocals();

    // The chart's cursor on element (c, d) with the cursor of its ladder on (a, b); without an
    // element (c < 0) the chart cell (a, b), as the compile page names it.
    BOOL PlaceCursor(int a, int b, int c, int d) override;
    // The chart in front with its cursor on the step or transition whose ladder the part is.
    BOOL ShowPartOwner(const CDocument* part) override;

    // ISFCCommandHost
    CSFCElemMap& CommandMap() override { return m_data.GetSFCMap(); }
    bool CloseInnerLadderWindow(const SFCElemPtr& elem) override;

    // CDocument
    void Serialize(CArchive& ar) override;
    BOOL OnOpenDocument(const QString& path) override;
    BOOL OnSaveDocument(const QString& path) override;
    BOOL IsModified() override;
    void SetModifiedFlag(BOOL modified = TRUE) override;
    void DeleteContents() override;

    // Monitoring watches only the steps of the cells the view shows (rows and columns, inclusive;
    // an empty rectangle when it shows none).
    void SetVisibleCells(const QRect& cells);
    const QRect& GetVisibleCells() const { return m_visibleCells; }
    CSFCElemList GetVisibleSteps() const;
    // The step's watch key and record: the step's address as a bit element (the address of its
    // symbol when the chart shows symbols). False for an element that is not a step.
    bool AddStepToWatchMap(const SFCElemPtr& elem, CSoftAddrMap& map) const;
    QString StepAddress(const SFCElemPtr& elem) const;
    bool IsMonitoring() const { return m_bMonitoring; }
    BOOL FillMonitorBuffer(CMonitElemBuffer* buffer) override;
    BOOL ReadMonitorBuffer(CMonitElemBuffer* buffer) override;
    BOOL RedrawMonitorValues() override;
    BOOL SetMonitorMode(BOOL on) override;

    // CMDIDocBase
    CLVTList* GetLVTList() override { return m_bLVTRead ? &m_lvt : nullptr; }
    void SetAddressingWay(int showSymbol) override;
    BOOL IsProtected() override { return m_data.IsProtected(); }
    BOOL IsReadOnly() override;
    // The instruction pane's SFC palette: insert at the cursor of the chart view, drop at a
    // screen point (sfcview_cmds.cpp).
    BOOL InsertInstruction(const QString& name) override;
    void DropInstruction(const QString& name, int screenX, int screenY) override;
    BOOL CanDropInstruction(const QString& name, int screenX, int screenY) override;

private:
    bool EnterLadderLines(const std::function<bool(const CSFCElemBase*)>& which);
    bool ReplaceInElementText(const SFCElemPtr& elem, const QString& find, const QString& replacement, bool matchCase,
                              bool wholeWord);
    void ReadLocalTable();
    // The local variable pane learns the chart's list and whether it may be changed.
    void ShowLocalsInPane();

    CSFCData m_data;
    UNDO::CommandManager m_history{1000};
    std::map<const CSFCElemBase*, QPointer<CLDDoc>> m_innerLadders;
    std::map<QString, int> m_paletteIndex;
    CLVTList m_lvt;
    bool m_bLVTRead = true;
    bool m_bMonitoring = false;
    bool m_bMonitorValuesChanged = false;
    QRect m_visibleCells;
    ISFCDocEnv* m_pEnv = nullptr;
    std::unique_ptr<ISFCDocEnv> m_pAppEnv;
};
