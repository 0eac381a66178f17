#pragma once
// The EtherCAT document (a slave, an axis or a group, by its id) and its view: a page list on the
// left, the page shown on the right. Pages are made on first show and re-read at every show (the
// identity page only once). Pages come from a factory by number, so that a module adds a page by
// registering it; a number without a page shows a note that it is not available.
#include "app/docclasses.h"
#include "config/ethercat/document/ethercatdocmodel.h"
#include "config/ethercat/document/itemhistory.h"
#include <array>
#include <functional>
#include <memory>

class CCustomListCtrl;
class CEtherCATView;

class CEtherCATDoc : public CMDIDocBase {
    Q_OBJECT
public:
    CEtherCATDoc();
    ~CEtherCATDoc() override;
    BOOL InitDocument() override;
    void UpdateFrameTitle() override;
    QString SaveQuestionName() override;
    BOOL DoFileSave() override;
    void RefreshLayout() override;
    void Serialize(CArchive&) override {}

    CEtherCATView* GetEtherCATView() const;
    CEtherCATDocModel& Model();
    tagEtherCATSlave* GetSlave() { return &Model().Slave(); }
    const tagEtherCATCfg* GetSlaveConfig() { return &Model().SlaveConfig(); }
    // The master the document works on: the open project's system block's, or the one given
    // (a document outside a project); null without either.
    tagEtherCATMaster* Master() const;
    void UseMaster(tagEtherCATMaster* master) { m_pMaster = master; }
    int GetMasterCycleTime() const;
    tagEtherCATAxis* GetAxis();
    tagEtherCATAxisGroup* GetAxisGroup();
    bool IsLocalEncoderUsed(int device) const;
    // The slave pages call this after every edit of the working copy.
    void SetDocModified();
    static void SetDataModified();
    // The axis and group pages call this after every change they wrote into the master's record:
    // the project is modified, the change is a step of the document's undo (the keys typed into
    // one edit one step), and the document shows "*" while its item differs from the saved one.
    void ItemEdited();
    // Undo and Redo of an axis or group document (Edit menu, Ctrl+Z, Ctrl+Y).
    bool KeepsHistory() const { return m_history != nullptr; }
    bool CanUndo() const { return m_history && m_history->CanUndo(); }
    bool CanRedo() const { return m_history && m_history->CanRedo(); }
    void Undo();
    void Redo();
    // The page list again (an axis's type changed).
    void RefreshAxisPageList();
    bool IsOpened() const { return m_bOpened; }

private:
    // The history of the item the document shows (axis and group documents), kept on its number.
    CItemHistory* History();
    void ShowItemChange();

    CEtherCATDocModel m_model{0};
    bool m_bOpened = false;
    tagEtherCATMaster* m_pMaster = nullptr;
    std::unique_ptr<CItemHistory> m_history;
    int m_nHistoryItem = -1;
};

// A page of the view. OnInitialUpdate reloads the page from the document.
class CEtherCATPage : public QWidget {
    Q_OBJECT
public:
    CEtherCATPage(CEtherCATDoc& doc, QWidget* parent) : QWidget(parent), m_doc(doc) {}
    virtual void OnInitialUpdate() = 0;
    CEtherCATDoc& Doc() const { return m_doc; }

private:
    CEtherCATDoc& m_doc;
};
using EtherCATPageFactory = std::function<CEtherCATPage*(CEtherCATDoc& doc, QWidget* parent)>;
void g_RegisterEtherCATPage(int page, EtherCATPageFactory factory);
CEtherCATPage* g_CreateEtherCATPage(int page, CEtherCATDoc& doc, QWidget* parent);

class CEtherCATView : public CView {
    Q_OBJECT
public:
    CEtherCATView();
    void OnInitialUpdate() override;
    CEtherCATDoc* Doc() const;

    void ShowPage(int page);
    void FillPageList();
    void RefreshDcPage();
    void ReloadCurrentPage() { ShowPage(m_nCurrentPage); }
    int CurrentPage() const { return m_nCurrentPage; }
    CEtherCATPage* Page(int page) const;
    CCustomListCtrl* PageList() const { return m_list; }

protected:
    // Ctrl+Z and Ctrl+Y on an axis or group page are the document's, also in an edit.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CCustomListCtrl* m_list;
    QWidget* m_area;
    bool m_bAxisPagesShown = false;
    bool m_bSwitching = false;
    int m_nCurrentPage = 0;
    std::array<CEtherCATPage*, ecatdoc::kPageCount> m_pages{};
};

void g_RegisterEtherCATClasses();
