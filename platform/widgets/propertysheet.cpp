/*
 * Runs a dialog of pages that are built on first activation and asked before they are left or
 * stored. SetActivePage is the centre: it asks the old page, builds and asks the new one, then
 * moves m_active and has the derived sheet show the page. User clicks come in the other way, from
 * the tab or tree signals, and m_navigating keeps the sheet's own navigation changes from being
 * taken for clicks. Sheet and pages hold plain pointers to each other, which both destructors cut.
 */
#include "platform/widgets/propertysheet.h"
#include "platform/core/strings.h"
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

// ---- Page -------------------------------------------------------------------------------------------

CPropertyPage::CPropertyPage(const QString& caption, QWidget* parent) : QWidget(parent), m_caption(caption) {}

CPropertyPage::~CPropertyPage()
{
    if (m_sheet) {
        auto& pages = m_sheet->m_pages;
        auto it = std::find(pages.begin(), pages.end(), this);
        if (it != pages.end()) {
            // Later pages move down one place, so m_active follows its page: with page 3 active,
            // removing page 1 makes it 2. Removing the active page itself leaves none active (-1).
            const int index = int(it - pages.begin());
            pages.erase(it);
            if (m_sheet->m_active == index)
                m_sheet->m_active = -1;
            else if (m_sheet->m_active > index)
                --m_sheet->m_active;
        }
    }
}

void CPropertyPage::SetCaption(const QString& caption)
{
    m_caption = caption;
    setWindowTitle(caption);
}

void CPropertyPage::SetModified(bool changed)
{
    m_modified = changed;
    if (m_sheet)
        m_sheet->UpdateApplyButton();
}

void CPropertyPage::EnsureCreated()
{
    if (m_created)
        return;
    // Set before the call, so that coming back here while OnInitDialog runs does not build the
    // controls twice.
    m_created = true;
    OnInitDialog();
}

// ---- Sheet ------------------------------------------------------------------------------------------

CPageSheet::CPageSheet(const QString& caption, QWidget* parent, int startPage) : QDialog(parent), m_startPage(startPage)
{
    setWindowTitle(caption);
    auto* lay = new QVBoxLayout(this);
    m_body = new QWidget(this);
    lay->addWidget(m_body, 1);
    m_buttons = new QDialogButtonBox(this);
    m_ok = m_buttons->addButton(QDialogButtonBox::Ok);
    m_cancel = m_buttons->addButton(QDialogButtonBox::Cancel);
    m_apply = m_buttons->addButton(QDialogButtonBox::Apply);
    m_ok->setText(g_DialogText(QStringLiteral("确定")));
    m_cancel->setText(g_DialogText(QStringLiteral("取消")));
    m_apply->setText(g_DialogText(QStringLiteral("应用(&A)")));
    m_apply->setEnabled(false);
    m_ok->setDefault(true);
    lay->addWidget(m_buttons);
    // The lambdas call the virtual handlers, so a derived sheet's override is reached from the
    // button too.
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_apply, &QPushButton::clicked, this, [this] { OnApplyNow(); });
}

CPageSheet::~CPageSheet()
{
    // Pages that are child widgets are deleted later, by the QWidget destructor, when m_pages no
    // longer exists; the null pointer keeps their destructors away from it. Pages that are members
    // of a derived sheet are gone already and have removed themselves.
    for (CPropertyPage* p : m_pages)
        p->m_sheet = nullptr;
}

CPropertyPage* CPageSheet::GetPage(int index) const
{
    // An index of -1 gives null too, which is how GetActivePage reports that no page is active
    // yet.
    return index >= 0 && index < GetPageCount() ? m_pages[size_t(index)] : nullptr;
}

int CPageSheet::GetPageIndex(const CPropertyPage* page) const
{
    auto it = std::find(m_pages.begin(), m_pages.end(), page);
    return it == m_pages.end() ? -1 : int(it - m_pages.begin());
}

int CPageSheet::AddPageObject(CPropertyPage* page)
{
    // Null returns -1 and a page already added returns its old index. AddPage in the derived
    // sheets tells a new page by an index not below the earlier count.
    if (!page || GetPageIndex(page) >= 0)
        return GetPageIndex(page);
    page->m_sheet = this;
    m_pages.push_back(page);
    return GetPageCount() - 1;
}

bool CPageSheet::SetActivePage(int index)
{
    CPropertyPage* target = GetPage(index);
    if (!target)
        return false;
    // Showing the active page again asks it nothing and leaves the navigation untouched.
    if (index == m_active)
        return true;
    CPropertyPage* current = GetActivePage();
    if (current && !current->OnKillActive()) {
        // The tab or tree has already moved to the clicked entry, so a refusal has to move it
        // back.
        ShowPageInNavigation(m_active);
        return false;
    }
    // The controls must exist before OnSetActive can fill them. The target counts as created from
    // here on, even when it then refuses to be shown, so OK will call its OnApply.
    target->EnsureCreated();
    if (!target->OnSetActive()) {
        ShowPageInNavigation(m_active);
        return false;
    }
    m_active = index;
    ShowPageInNavigation(index);
    return true;
}

void CPageSheet::NavigationRequest(int index)
{
    // The signal came from the sheet's own change to the navigation, not from the user; acting on
    // it would run the page protocol a second time.
    if (m_navigating)
        return;
    SetActivePage(index);
}

void CPageSheet::ActivateStartPage()
{
    if (m_active >= 0 || m_pages.empty())
        return;
    // A start page of 7 in a sheet of 3 pages opens page 2. The clamp needs at least one page,
    // hence the test above.
    SetActivePage(std::clamp(m_startPage, 0, GetPageCount() - 1));
}

void CPageSheet::showEvent(QShowEvent* e)
{
    ActivateStartPage();
    // The keys start in the page shown, at its first field, unless the sheet put them elsewhere:
    // the buttons come first in the order of the keys, being made before any page (a page makes
    // its fields when it is first shown, so they stand wherever that put them in the chain).
    if (CPropertyPage* page = GetActivePage(); page && !focusWidget()) {
        // The focus chain is a ring, so the walk ends on coming back to the sheet when the page
        // has no field that fits.
        for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
            if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(page)) {
                w->setFocus(Qt::TabFocusReason);
                break;
            }
    }
    QDialog::showEvent(e);
}

int CPageSheet::DoModal()
{
    // showEvent asks for this as well, but the call does nothing once a page is active.
    ActivateStartPage();
    return exec();
}

void CPageSheet::Create(QWidget* parent, bool child)
{
    // Qt::Widget drops the window flag, which embeds the sheet in the parent; passing the present
    // flags keeps it a window of its own. setParent hides the widget, so show() has to follow.
    if (parent)
        setParent(parent, child ? Qt::Widget : windowFlags());
    SetButtonsVisible(false);
    ActivateStartPage();
    show();
}

QPushButton* CPageSheet::GetButton(int id) const
{
    switch (id) {
    case IDOK: return m_ok;
    case IDCANCEL: return m_cancel;
    case ID_APPLY_NOW: return m_apply;
    default: return nullptr;
    }
}

void CPageSheet::SetButtonsVisible(bool visible) { m_buttons->setVisible(visible); }

void CPageSheet::PressButton(int id)
{
    QPushButton* b = GetButton(id);
    // Visibility is tested relative to the sheet, so a button can be pressed while the sheet
    // itself is not on screen.
    if (!b || !b->isEnabled() || b->isHidden() || !m_buttons->isVisibleTo(this))
        return;
    b->click();
}

void CPageSheet::OnOK()
{
    // accept() leads here without a click on the button, so a disabled OK has to be checked here
    // too.
    if (!m_ok->isEnabled())
        return;
    if (CPropertyPage* active = GetActivePage(); active && !active->OnKillActive())
        return;
    for (int i = 0; i < GetPageCount(); ++i) {
        CPropertyPage* p = m_pages[size_t(i)];
        if (!p->IsCreated())
            continue;
        // Pages store one after the other and nothing is taken back: when page 1 of 0 to 2
        // refuses, page 0 has stored its values and page 2 is not asked.
        if (!p->OnApply()) {
            if (i != m_active) {
                // Show the refusing page without asking the page that is shown now again.
                p->OnSetActive();
                m_active = i;
                ShowPageInNavigation(i);
            }
            return;
        }
        p->m_modified = false;
    }
    // EndDialog goes through done(), because accept() is overridden to call OnOK and would come
    // back here.
    EndDialog(IDOK);
}

void CPageSheet::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CPageSheet::OnApplyNow()
{
    if (CPropertyPage* active = GetActivePage(); active && !active->OnKillActive())
        return;
    for (int i = 0; i < GetPageCount(); ++i) {
        CPropertyPage* p = m_pages[size_t(i)];
        // Unlike OK, Apply passes over created pages without a modified mark.
        if (!p->IsCreated() || !p->IsModified())
            continue;
        if (!p->OnApply()) {
            if (i != m_active) {
                p->OnSetActive();
                m_active = i;
                ShowPageInNavigation(i);
            }
            UpdateApplyButton();
            return;
        }
        // Written directly rather than through SetModified, so the button is worked out once at
        // the end and not for each page.
        p->m_modified = false;
    }
    UpdateApplyButton();
}

void CPageSheet::UpdateApplyButton()
{
    // One marked page is enough to enable Apply; a sheet without pages leaves it disabled.
    const bool any = std::any_of(m_pages.begin(), m_pages.end(), [](CPropertyPage* p) { return p->IsModified(); });
    m_apply->setEnabled(any);
}

// ---- Tabs -------------------------------------------------------------------------------------------

CPropertySheet::CPropertySheet(const QString& caption, QWidget* parent, int startPage)
    : CPageSheet(caption, parent, startPage)
{
    auto* lay = new QVBoxLayout(Body());
    lay->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget(Body());
    lay->addWidget(m_tabs);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) { NavigationRequest(index); });
}

int CPropertySheet::AddPage(CPropertyPage* page)
{
    const int before = GetPageCount();
    const int index = AddPageObject(page);
    if (index >= before) {
        // Adding the first tab makes it current and emits currentChanged. Without the guard that
        // would activate page 0 at once, before the chosen start page had its turn.
        const QScopedValueRollback guard(m_navigating, true);
        m_tabs->addTab(page, page->GetCaption());
    }
    return index;
}

void CPropertySheet::ShowPageInNavigation(int index)
{
    const QScopedValueRollback guard(m_navigating, true);
    // The index is -1 while no page is active, as when the start page refuses; the tabs then stay
    // where they are.
    if (index >= 0)
        m_tabs->setCurrentIndex(index);
}

// ---- Tree -------------------------------------------------------------------------------------------

namespace {
// Only page items carry this role, which is how the selection handler tells them from categories.
constexpr int kPageIndexRole = Qt::UserRole + 1;
}

CTreeSheet::CTreeSheet(const QString& caption, QWidget* parent, int startPage) : CPageSheet(caption, parent, startPage)
{
    auto* lay = new QHBoxLayout(Body());
    lay->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeWidget(Body());
    m_tree->header()->hide();
    m_tree->setColumnCount(1);
    m_tree->setFixedWidth(200);
    m_stack = new QStackedWidget(Body());
    lay->addWidget(m_tree);
    lay->addWidget(m_stack, 1);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (m_navigating || !item)
            return;
        // A category shows its first page.
        QTreeWidgetItem* pageItem = item;
        // Goes down through first children until it meets a page item, so a category holding a
        // category opens the first page inside the inner one.
        while (pageItem && !pageItem->data(0, kPageIndexRole).isValid())
            pageItem = pageItem->childCount() ? pageItem->child(0) : nullptr;
        if (!pageItem) {
            ShowPageInNavigation(GetActiveIndex());
            return;
        }
        const int index = pageItem->data(0, kPageIndexRole).toInt();
        // SetActivePage returns early for the page already active and does not touch the tree.
        // When a category was clicked, the selection must therefore be moved from it to the page's
        // item here.
        if (!SetActivePage(index) || pageItem != item)
            ShowPageInNavigation(GetActiveIndex());
    });
}

QTreeWidgetItem* CTreeSheet::AddCategory(const QString& text, QTreeWidgetItem* parent, const QIcon& icon)
{
    const QScopedValueRollback guard(m_navigating, true);
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    item->setText(0, text);
    item->setIcon(0, icon);
    item->setExpanded(true);
    return item;
}

int CTreeSheet::AddPage(CPropertyPage* page, QTreeWidgetItem* category, const QIcon& icon)
{
    const int before = GetPageCount();
    const int index = AddPageObject(page);
    // A null page or one added before stops here, so it gets no second item in the tree.
    if (index < before)
        return index;
    const QScopedValueRollback guard(m_navigating, true);
    m_stack->addWidget(page);
    auto* item = category ? new QTreeWidgetItem(category) : new QTreeWidgetItem(m_tree);
    item->setText(0, page->GetCaption());
    item->setIcon(0, icon);
    item->setData(0, kPageIndexRole, index);
    if (category)
        category->setExpanded(true);
    m_items.push_back(item);
    return index;
}

void CTreeSheet::SetNavigationWidth(int pixels) { m_tree->setFixedWidth(std::max(0, pixels)); }

QTreeWidgetItem* CTreeSheet::GetPageItem(int index) const
{
    return index >= 0 && index < int(m_items.size()) ? m_items[size_t(index)] : nullptr;
}

void CTreeSheet::ShowPageInNavigation(int index)
{
    // setCurrentItem emits currentItemChanged, which the handler ignores while the guard is up.
    // With no page at the index, both the stack and the tree stay as they are.
    const QScopedValueRollback guard(m_navigating, true);
    if (CPropertyPage* p = GetPage(index)) {
        m_stack->setCurrentWidget(p);
        m_tree->setCurrentItem(GetPageItem(index));
    }
}
