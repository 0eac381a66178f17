#pragma once
// Base of every document of the environment: ties the document to its project-file record,
// gives it its title and save behaviour, and declares the operations through which the main
// window and the panes drive open documents without knowing their class.
#include "extlib/gorlen/ldcheckresult.h"
#include "platform/widgets/docview.h"
#include <QStringList>
#include <map>

class CLVTList;
class ILVTPane;
class CMonitElemBuffer;

class CMDIDocBase : public CDocument {
    Q_OBJECT
public:
    CMDIDocBase();
    ~CMDIDocBase() override;

    // Virtual operations.
    virtual BOOL InitDocument() { return TRUE; }
    virtual CLVTList* GetLVTList() { return nullptr; }
    virtual int GetPOUKind();
    virtual BOOL RedrawMonitorValues() { return TRUE; }
    virtual BOOL FillMonitorBuffer(CMonitElemBuffer*) { return FALSE; }
    virtual BOOL ReadMonitorBuffer(CMonitElemBuffer*) { return TRUE; }
    virtual void InvalidateElements(int) {}
    virtual void UpdateFrameTitle();
    virtual void SetAddressingWay(int) {}
    virtual void SetZoom(int percent);
    virtual BOOL SetMonitorMode(BOOL) { return TRUE; }
    virtual BOOL SetOnlineModifyMode(BOOL on);
    virtual void DropInstruction(const QString&, int, int) {}
    // Inserts an instruction chosen in the instruction pane; FALSE when the document takes none
    // (the pane then says so).
    virtual BOOL InsertInstruction(const QString&) { return FALSE; }
    virtual BOOL CanDropInstruction(const QString&, int, int) { return FALSE; }
    virtual void PrintPreview() {}
    virtual void Print() {}
    virtual BOOL IsReadOnly();
    virtual BOOL CanSave();
    virtual void SetPassword(const QString&) {}
    virtual BOOL IsProtected() { return FALSE; }
    virtual void RefreshLayout() {}
    virtual BOOL ShowCheckResult(tagCheckResult*) { return TRUE; }
    // Insert/overwrite of the document's own text editor: -1 when it has none (the main window's
    // insert mode applies), 1 insert, 0 overwrite; the toggle switches it.
    virtual int GetEditInsertMode() { return -1; }
    virtual void ToggleEditInsertMode() {}
    // The text the find sheet opens with for this document (the ladder: the operand at the cursor).
    virtual QString GetSearchText() { return {}; }
    // Replaces the whole text (or appends to it) as one step the user can undo; FALSE when the
    // document has no text that can take it.
    virtual BOOL ApplyGeneratedText(const QString&, BOOL /*replaceAll*/) { return FALSE; }
    // Puts the cursor at a place a message or the cross reference names (the arguments of
    // IProgramPositioner::PlaceCursor) for documents the editors' positioner does not know;
    // FALSE when the document has no such place.
    virtual BOOL PlaceCursor(int /*a*/, int /*b*/, int /*c*/, int /*d*/) { return FALSE; }
    // The document this one is a part of (a chart's inner ladder: the chart); null for a document
    // of its own. Commands about the program (compile, locate) act on the owner.
    virtual CMDIDocBase* GetPartOwner() const { return nullptr; }
    // Brings the document to the front with its cursor on the element whose part the given
    // document is; FALSE when it is none of its parts.
    virtual BOOL ShowPartOwner(const CDocument* /*part*/) { return FALSE; }

    // The document's parts open in windows of their own (a chart's inner ladders), by the keys
    // OpenPart opens them with, so that the document read anew opens them again.
    virtual std::map<int, CDocument*> OpenParts() const { return {}; }
    // Opens (or brings to the front) the window of the part with the key; null when there is no
    // such part.
    virtual CDocument* OpenPart(int /*key*/) { return nullptr; }

    // Commits the value typed into a focused field of the document's views (also while a box or
    // dialog over the main window has the keys), and enters the text they keep typed. Every path
    // that saves or closes the document calls it first: its own close box, the window list's
    // close and save, closing the project or the program, a chart closing its inner ladders. A
    // document with parts in windows of their own (a chart's inner ladders) commits theirs too.
    // False after the box that says which typed text was refused.
    virtual bool CommitViewEdits();
    // Whether a focused field of the document's views holds text typed and not yet committed, or
    // one of its views keeps typed text (in any of the document's parts): the document then
    // shows itself unsaved and may be saved.
    virtual bool HasTypedEdit() const;

    // Set while the document's monitored elements must be written to the watch buffer again.
    void SetMonitorListDirty(BOOL dirty) { m_bMonitorListDirty = dirty; }
    BOOL IsMonitorListDirty() const { return m_bMonitorListDirty; }

    int GetFileID() const { return m_nFileID; }
    void SetFileID(int id);
    // The document's local-variable pane (the first of its views that is one); null when none.
    ILVTPane* GetLVTView() const;
    // Makes the pane refill itself from its list.
    void RefreshLVTView();
    QString GetDocTitle() const { return m_strTitleText; }

    // Whether a checked element may stand in this document (host kind: EnumLDHostKind). On an
    // error the message text goes to outText and, with showBox, into a message box; returns 0.
    // The rules are the check result's own (tagCheckResult::CheckPlacement).
    BOOL GetCheckResultText(const tagCheckResult& result, BOOL showBox, int hostKind, QString& outText);

    // Framework operations.
    void SetTitle(const QString& title) override;
    void SetPathName(const QString& path, BOOL addToMRU = TRUE) override;
    BOOL OnOpenDocument(const QString& path) override;
    BOOL SaveModified() override;
    // The save question of SaveModified without its answer carried out: 0 when nothing is to be
    // saved (typed values committed first), else IDYES, IDNO or IDCANCEL.
    int AskToSave();
    // The name the save question gives the document.
    virtual QString SaveQuestionName();
    BOOL DoFileSave() override;
    // The document's file has gone from its place (deleted or moved outside the program): a save
    // writes it anew from what the window holds. A link that leads nowhere has not gone.
    bool IsFileGone() const;
    // Writes every document whose file has gone, as a save of the project or of all windows
    // does, and tells in one box which files were written again; false (told why) when one
    // could not be written.
    // alsoWritten: further files the save writes anew (the project file), named in the same box.
    static bool SaveGoneFiles(const QList<CMDIDocBase*>& docs, const QStringList& alsoWritten = {});

protected:
    int m_nFileID = -1;
    QString m_strTitleText;
    BOOL m_bMonitorListDirty = TRUE;
};
