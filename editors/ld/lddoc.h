#pragma once
// The document of one ladder program: it owns the edit engine and connects the engine's hooks to
// the application, the main window and the document's view; it reads and writes the program
// file, writes the cross reference on save, and hosts the inner ladders of SFC elements.
#include "app/mdidocbase.h"
#include "editors/ld/ldengine.h"
#include "extlib/gorlen/lvtlist.h"
#include <functional>
#include <memory>

class CLDView;

class CLDDoc : public CMDIDocBase {
    Q_OBJECT
public:
    CLDDoc();
    ~CLDDoc() override;

    CLDEditEngine& GetEngine() const { return *m_pEngine; }
    CLDData* GetLDData() const { return m_pEngine->GetLDData(); }
    int GetHostKind() const { return m_pEngine->GetHostKind(); }
    CLDView* GetLDView() const;
    void AttachInnerLadder(CLDData* data, int hostKind, CMDIDocBase* owner);
    // The chart document an inner ladder belongs to (null for a program of its own).
    CMDIDocBase* GetOwnerDoc() const { return m_pOwnerDoc; }
    CMDIDocBase* GetPartOwner() const override { return m_pOwnerDoc; }
    void ReloadFromFile();

    // CDocument
    void Serialize(CArchive& ar) override;
    BOOL IsModified() override;
    void SetModifiedFlag(BOOL modified = TRUE) override;
    BOOL OnSaveDocument(const QString& path) override;
    void DeleteContents() override;
    // An inner ladder is saved with its chart.
    BOOL CanSave() override { return m_pOwnerDoc ? m_pOwnerDoc->CanSave() : CMDIDocBase::CanSave(); }
    BOOL DoFileSave() override;

    // CMDIDocBase
    // An inner ladder's title carries " *" while its edits are not saved with the chart, and the
    // chart's title follows at once.
    void UpdateFrameTitle() override;
    // The program's local variables; null when the file's table did not read (it is then kept
    // as it was and cannot be edited).
    CLVTList* GetLVTList() override { return m_bLVTRead ? &m_lvt : nullptr; }
    void InvalidateElements(int reset) override;
    BOOL IsProtected() override { return GetLDData()->m_bProtected; }
    void RefreshLayout() override;
    BOOL ShowCheckResult(tagCheckResult* result) override;
    void SetZoom(int percent) override;
    void SetAddressingWay(int showSymbol) override;
    // The operands in the form the symbolic-addressing setting asks for (after a load).
    void ShowOperandsAsSet();
    BOOL CanDropInstruction(const QString& text, int x, int y) override;
    void DropInstruction(const QString& text, int x, int y) override;
    BOOL InsertInstruction(const QString& text) override;
    QString GetSearchText() override;
    // Print and preview of the program through its view (the panes of its window ask for them).
    void PrintPreview() override;
    void Print() override;

    // ---- Monitoring (lddoc_monitor.cpp) ----
    // The elements of the cells the view shows go into the watch buffer / take their values from
    // it; a hidden or empty view contributes nothing (0).
    BOOL FillMonitorBuffer(CMonitElemBuffer* buffer) override;
    BOOL ReadMonitorBuffer(CMonitElemBuffer* buffer) override;
    BOOL RedrawMonitorValues() override;
    BOOL SetMonitorMode(BOOL on) override;
    // Every element is verified again before its next fill / forgets its monitored addresses.
    void MarkAllForRecheck();
    void ClearAllAddrLists();

    // Every call's box follows the parameters its subroutine has now (CLDEditEngine::
    // FollowCallParameters); unless always, only when some program's variables changed since the
    // last time.
    void FollowCallParameters(bool always);

    BOOL InsertElemFromResult(tagCheckResult* result);
    BOOL ModifyElemFromResult(tagCheckResult* result);

private:
    class CDocEngine;
    friend class CDocEngine;
    void InvalidateView();

    std::unique_ptr<CLDEditEngine> m_pEngine;  // a CDocEngine
    CMDIDocBase* m_pOwnerDoc = nullptr;
    CLVTList m_lvt;
    bool m_bLVTRead = true;
    bool m_bMonitorValuesChanged = true;  // a read brought values the view has not painted yet
    quint64 m_nCallsFollowed = ~quint64(0);  // the variable changes told when the calls last followed
};
