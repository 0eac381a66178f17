#pragma once
// The cross-reference table and the element usage window: documents over the project's cross
// reference (they hold no data and write nothing) and their views. The usage window's child
// frame puts a cross-reference table under the map in embedded mode (it lists the entries of
// the element of the map's current cell).
#include "app/mdidocbase.h"
#include "tables/tabledocs.h"
#include <memory>

class CCrossRefGrid;
class CUsageGrid;
class CFilterDlg;
class QLabel;
class QLineEdit;

class CCrossRefTblDoc : public CMDIDocBase {
    Q_OBJECT
public:
    BOOL OnNewDocument() override;
    // The entries are the data centre's, read with the project: nothing is read or written here.
    BOOL OnOpenDocument(const QString& path) override;
    BOOL OnSaveDocument(const QString& path) override;
    void Serialize(CArchive&) override {}
    BOOL IsModified() override { return FALSE; }
    BOOL IsReadOnly() override { return TRUE; }
    void SetAddressingWay(int way) override;
};

class CCrossRefTblView : public CTableView {
    Q_OBJECT
public:
    CCrossRefTblView();
    ~CCrossRefTblView() override;
    void OnInitialUpdate() override;
    CGridTable* Table() const override;
    CCrossRefGrid* Rules() const { return m_pRules.get(); }
    // The full table refills itself whenever its window comes to the front.
    void OnActivateView(bool activate);

protected:
    UINT ContextMenuId() const override;
    void focusInEvent(QFocusEvent* event) override;

private:
    std::unique_ptr<CCrossRefGrid> m_pRules;
};

class CCRTUsageDoc : public CCrossRefTblDoc {
    Q_OBJECT
};

class CCRTUsageView : public CTableView {
    Q_OBJECT
public:
    CCRTUsageView();
    ~CCRTUsageView() override;
    void OnInitialUpdate() override;
    CGridTable* Table() const override;
    CUsageGrid* Rules() const { return m_pRules.get(); }
    CFilterDlg* FilterDialog() const { return m_pFilterDlg.get(); }
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Activated: the map anew; deactivated: the current cell kept.
    void OnActivateView(bool activate);
    // The find box's text (Enter).
    void OnFind();
    QLineEdit* FindEdit() const { return m_pFindEdit; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The cross-reference table under the map in the same window.
    CCrossRefGrid* Detail() const;
    std::unique_ptr<CUsageGrid> m_pRules;
    std::unique_ptr<CFilterDlg> m_pFilterDlg;
    QLabel* m_pFindLabel = nullptr;
    QLabel* m_pKindLabel = nullptr;
    QLineEdit* m_pFindEdit = nullptr;
};
