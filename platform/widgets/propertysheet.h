#pragma once
// Property sheets: a dialog of pages with OK, Cancel and Apply. CPropertySheet shows the pages as
// tabs, CTreeSheet in a navigation tree beside them; both follow one page protocol:
//
//  - A page object exists from the sheet's construction, but its controls are built only when it
//    is first shown (OnInitDialog, once). IsCreated() tells whether that happened; the sheets'
//    OK processing visits created pages only, so a page the user never opened is neither checked
//    nor stored.
//  - Leaving a page asks its OnKillActive; false keeps the page (the page has told the user why).
//    Showing a page calls OnSetActive; false leaves the previous page shown.
//  - OK: OnKillActive of the active page, then OnApply of every created page in page order; a
//    page whose OnApply returns false is shown and the sheet stays open. Then the sheet ends with
//    IDOK. Cancel ends with IDCANCEL: the pages edit copies, so there is nothing to take back.
//    Sheets with their own OK order override CPageSheet::OnOK.
//  - Apply (enabled by a page's SetModified) applies the modified created pages and stays open.
#include "platform/core/wintypes.h"
#include <QDialog>
#include <QIcon>
#include <vector>

class CPageSheet;
class QDialogButtonBox;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

// The Apply button of a sheet.
enum : int { ID_APPLY_NOW = 0x3021 };

class CPropertyPage : public QWidget {
    Q_OBJECT
public:
    explicit CPropertyPage(const QString& caption = {}, QWidget* parent = nullptr);
    ~CPropertyPage() override;

    QString GetCaption() const { return m_caption; }
    void SetCaption(const QString& caption);
    // True once the page was shown for the first time and OnInitDialog ran.
    bool IsCreated() const { return m_created; }
    // The sheet the page was added to (null before).
    CPageSheet* GetSheet() const { return m_sheet; }

    // Builds the page's controls; called once, on first activation.
    virtual bool OnInitDialog() { return true; }
    virtual bool OnSetActive() { return true; }
    virtual bool OnKillActive() { return true; }
    // Called by OK and Apply for created pages: the page stores what it shows; false refuses (the
    // page is shown, the sheet stays).
    virtual bool OnApply() { return true; }

    // Marks the page changed; the sheet's Apply button follows the pages' marks.
    void SetModified(bool changed = true);
    bool IsModified() const { return m_modified; }

private:
    friend class CPageSheet;
    void EnsureCreated();

    QString m_caption;
    CPageSheet* m_sheet = nullptr;
    bool m_created = false;
    bool m_modified = false;
};

class CPageSheet : public QDialog {
    Q_OBJECT
public:
    ~CPageSheet() override;

    // Pages are not owned by the sheet object itself: a page that is a member of a derived
    // sheet is destroyed with it; a page allocated with new becomes a child widget of the sheet
    // and is deleted with it.
    int GetPageCount() const { return int(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    int GetPageIndex(const CPropertyPage* page) const;
    CPropertyPage* GetActivePage() const { return GetPage(m_active); }
    int GetActiveIndex() const { return m_active; }
    // Index of the page shown first by DoModal/Create.
    void SetStartPage(int index) { m_startPage = index; }
    // Leaves the active page (its OnKillActive may refuse) and shows another; false when refused.
    bool SetActivePage(int index);
    bool SetActivePage(CPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }

    // Runs the sheet modally: IDOK or IDCANCEL.
    int DoModal();
    // Shows the sheet without blocking. `child`: embedded in `parent` as a plain child widget.
    // Modeless sheets have no OK/Cancel/Apply buttons, as is customary.
    void Create(QWidget* parent = nullptr, bool child = false);
    // IDOK, IDCANCEL or ID_APPLY_NOW; null for other ids.
    QPushButton* GetButton(int id) const;
    void SetButtonsVisible(bool visible);
    // Acts as if the user pressed the button (nothing when it is disabled or hidden).
    void PressButton(int id);
    void EndDialog(int result) { done(result); }

    // Default OK, Cancel and Apply processing (see the top of this file).
    virtual void OnOK();
    virtual void OnCancel();
    virtual void OnApplyNow();

    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

protected:
    explicit CPageSheet(const QString& caption, QWidget* parent, int startPage);
    // Appends the page; derived sheets place its widget in their navigation.
    int AddPageObject(CPropertyPage* page);
    // The area between the top of the sheet and its buttons, where a derived sheet lays out its
    // navigation and pages.
    QWidget* Body() const { return m_body; }
    // Shows page `index` in the navigation (no page protocol).
    virtual void ShowPageInNavigation(int index) = 0;
    // The navigation's request to show a page (a click on a tab or a tree item).
    void NavigationRequest(int index);
    void UpdateApplyButton();
    // A sheet run through the modal runner (exec, not DoModal) shows its start page too.
    void showEvent(QShowEvent* e) override;
    bool m_navigating = false;

private:
    friend class CPropertyPage;
    void ActivateStartPage();

    std::vector<CPropertyPage*> m_pages;
    int m_active = -1;
    int m_startPage = 0;
    QWidget* m_body;
    QDialogButtonBox* m_buttons;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QPushButton* m_apply;
};

// Pages as tabs.
class CPropertySheet : public CPageSheet {
    Q_OBJECT
public:
    explicit CPropertySheet(const QString& caption = {}, QWidget* parent = nullptr, int startPage = 0);
    int AddPage(CPropertyPage* page);
    QTabWidget* GetTabControl() const { return m_tabs; }

protected:
    void ShowPageInNavigation(int index) override;

private:
    QTabWidget* m_tabs;
};

// Pages beside a navigation tree; pages are grouped under category nodes.
class CTreeSheet : public CPageSheet {
    Q_OBJECT
public:
    explicit CTreeSheet(const QString& caption = {}, QWidget* parent = nullptr, int startPage = 0);
    // A node that groups pages (null parent: a top-level node).
    QTreeWidgetItem* AddCategory(const QString& text, QTreeWidgetItem* parent = nullptr, const QIcon& icon = {});
    // Adds the page under `category` (null: at the top level).
    int AddPage(CPropertyPage* page, QTreeWidgetItem* category = nullptr, const QIcon& icon = {});
    void SetNavigationWidth(int pixels);
    QTreeWidget* GetTree() const { return m_tree; }
    QTreeWidgetItem* GetPageItem(int index) const;

protected:
    void ShowPageInNavigation(int index) override;

private:
    QTreeWidget* m_tree;
    QStackedWidget* m_stack;
    std::vector<QTreeWidgetItem*> m_items;
};
