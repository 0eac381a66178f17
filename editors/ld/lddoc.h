#pragma once
// The document of one ladder program: the edit engine bound to the application, the main window
// and the document's view, the program file, the cross reference written on save, and the inner
// ladders of SFC elements.
#include "app/mdidocbase.h"
#include "editors/ld/ldengine.h"
#include <functional>

class CLDView;

class CLDDoc : public CMDIDocBase, public CLDEditEngine {
    Q_OBJECT
public:
    CLDDoc();
    ~CLDDoc() override;

    // Rebuilds the program's entries of the project's cross reference and writes the table
    // (installed by the tables module; nothing happens while none is installed).
    using CrossRefWriter = std::function<void(CLDData* data, const QString& programFileName)>;
    static void SetCrossRefWriter(CrossRefWriter writer);
    // The IL verifier of the open project (installed by the application).
    using VerifierProvider = std::function<ICompileExecuter*()>;
    static void SetVerifierProvider(VerifierProvider provider);

    CLDView* GetLDView() const;
    CLDData* GetLDData() const { return CLDEditEngine::GetLDData(); }
    void AttachInnerLadder(CLDData* data, int hostKind, CMDIDocBase* owner);
    void ReloadFromFile();

    // CDocument
    void Serialize(CArchive& ar) override;
    BOOL IsModified() override;
    void SetModifiedFlag(BOOL modified = TRUE) override;
    BOOL OnSaveDocument(const QString& path) override;
    void DeleteContents() override;

    // CMDIDocBase
    void InvalidateElements(int reset) override { InvalidateAll(reset); InvalidateView(); }
    BOOL IsProtected() override { return GetLDData()->m_bProtected; }
    void RefreshLayout() override;
    BOOL ShowCheckResult(tagCheckResult* result) override;
    void UpdateFrameTitle() override;

    BOOL InsertElemFromResult(tagCheckResult* result);
    BOOL ModifyElemFromResult(tagCheckResult* result);

    // CLDEditEngine hooks
    void InvalidateView() override;
    void PostWatchListChanged() override;
    ICompileExecuter* GetILVerifier() const override;
    int GetRecordKind() const override;
    void SetDocModified(BOOL modified) override { CDocument::SetModifiedFlag(modified); }
    BOOL GetDocModified() const override { return m_bModified; }

private:
    CMDIDocBase* m_pOwnerDoc = nullptr;
};
