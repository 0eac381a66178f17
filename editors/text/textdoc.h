#pragma once
// The documents of program texts: the text document base owns the data object of its file
// (gorlen's CILData or CDBData) and moves text and markers between it and its view's control;
// the control holds the working text, the data object is brought up to date when the document is
// saved. The instruction-list document (file type 0) shows a placeholder in place of a protected
// program and keeps the operands in the symbol/address form of the setting "bShowSymbol"; the
// data-block document (file type 4) is locked while monitoring or online modification is on.
#include "app/mdidocbase.h"
#include "extlib/gorlen/lvtlist.h"
#include <memory>

class CGCMTextCtrl;
class CGCMTextView;
class CTextBaseData;
class CILData;
class CDBData;
class CILView;
class CDBView;

class CTextDoc : public CMDIDocBase {
    Q_OBJECT
public:
    // Largest program text file a document reads; a larger file is refused like a damaged one.
    static constexpr qint64 nMaxFileBytes = 64ll * 1024 * 1024;

    CTextDoc();
    ~CTextDoc() override;

    CTextBaseData* GetData() const { return m_pData.get(); }
    CGCMTextView* GetTextView() const;

    virtual CGCMTextCtrl* GetTextCtrl() const;
    // Moves text and markers into the control (toControl) or from it into the data object.
    virtual void ExchangeText(BOOL toControl, BOOL isProtected) {}
    virtual void SetTextReadOnly(BOOL readOnly);
    // Why a key that would change the text is not taken now (the document is read-only).
    virtual QString ReadOnlyCause();
    virtual BOOL IsTextModified();
    // The view exists and its control is set up: the document puts its text into it.
    virtual void OnViewReady(CGCMTextView* view);

    // CDocument / CMDIDocBase
    BOOL OnOpenDocument(const QString& path) override;
    // The control's state counts as saved only once the file was written.
    BOOL OnSaveDocument(const QString& path) override;
    BOOL IsModified() override;
    void SetModifiedFlag(BOOL modified = TRUE) override;
    BOOL SetMonitorMode(BOOL on) override;
    BOOL SetOnlineModifyMode(BOOL on) override;
    void SetPassword(const QString& password) override;
    BOOL IsProtected() override;
    int GetEditInsertMode() override;
    void ToggleEditInsertMode() override;

protected:
    std::unique_ptr<CTextBaseData> m_pData;
    bool m_bLoaded = false;  // the data object holds what the file held, not yet in the control
};

class CILDoc : public CTextDoc {
    Q_OBJECT
public:
    CILDoc();
    ~CILDoc() override;

    CILData* GetILData() const;
    CILView* FindILView() const;

    void ExchangeText(BOOL toControl, BOOL isProtected) override;
    void SetTextReadOnly(BOOL readOnly) override;
    void OnViewReady(CGCMTextView* view) override;

    void Serialize(CArchive& ar) override;
    void DeleteContents() override;
    // The project record's kind; for a program outside a project the kind its header names.
    int GetPOUKind() override;
    void SetAddressingWay(int symbol) override;
    void DropInstruction(const QString& name, int x, int y) override;
    BOOL InsertInstruction(const QString& name) override;
    BOOL CanDropInstruction(const QString& name, int x, int y) override;
    // The program's local variables; null when the file's table did not read (it is then kept
    // as it was and cannot be edited).
    CLVTList* GetLVTList() override { return m_bLVTRead ? &m_lvt : nullptr; }

private:
    CLVTList m_lvt;
    bool m_bLVTRead = true;
};

// Rebuilds an instruction-list program's entries of the project's cross reference and writes the
// table, after the program was written (provided through the application's service registry by
// the module that keeps the cross reference; nothing happens while none is provided).
class IILCrossRefBuilder {
public:
    virtual ~IILCrossRefBuilder() = default;
    virtual void BuildILCrossRef(CILData* data, const QString& programFileName) = 0;
};

class CDBDoc : public CTextDoc {
    Q_OBJECT
public:
    CDBDoc();
    ~CDBDoc() override;

    CDBData* GetDBData() const;
    CDBView* FindDBView() const;

    void ExchangeText(BOOL toControl, BOOL isProtected) override;
    void OnViewReady(CGCMTextView* view) override;
    void Serialize(CArchive& ar) override;
    void DeleteContents() override;
    BOOL IsReadOnly() override;
    QString ReadOnlyCause() override;
    void SetZoom(int percent) override;
    BOOL ApplyGeneratedText(const QString& text, BOOL replaceAll) override;
};
