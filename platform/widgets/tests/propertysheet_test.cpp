/*
 * Runs one set of page-protocol tests against a tabbed sheet and a tree sheet. Pages append
 * "caption:event" entries to a shared list, and the tests compare that list with the exact
 * sequence expected, so a missing, extra or reordered call fails. A small fixture interface hides
 * how each kind of sheet adds pages and reports its selection. Two further tests cover tree
 * categories and pages that are members of their sheet.
 */
#include "platform/widgets/propertysheet.h"
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
// A page that writes its log and can refuse leaving or storing.
class CLogPage : public CPropertyPage {
public:
    CLogPage(const QString& name, QStringList& log) : CPropertyPage(name), m_log(log) {}
    bool OnInitDialog() override { m_log << GetCaption() + ":init"; return true; }
    bool OnSetActive() override { m_log << GetCaption() + ":set"; return true; }
    // Logged before the answer is given, so a refused leave shows up as ":kill" too.
    bool OnKillActive() override { m_log << GetCaption() + ":kill"; return !refuseLeave; }
    bool OnApply() override
    {
        if (refuseApply) {
            m_log << GetCaption() + ":refuse";
            return false;
        }
        m_log << GetCaption() + ":ok";
        return true;
    }
    bool refuseLeave = false;
    bool refuseApply = false;

private:
    // One list serves all pages of a test, so its entries show the order across pages and not just
    // within one.
    QStringList& m_log;
};

// The two sheet kinds behind one interface, so every protocol test runs on both.
struct SheetFixture {
    virtual ~SheetFixture() = default;
    virtual CPageSheet& Sheet() = 0;
    virtual void Add(CPropertyPage* page) = 0;
    // What the user's click on page i in the navigation does.
    virtual void Click(int index) = 0;
    virtual int Shown() = 0;
};

struct TabFixture : SheetFixture {
    CPropertySheet sheet{"sheet"};
    CPageSheet& Sheet() override { return sheet; }
    void Add(CPropertyPage* page) override { sheet.AddPage(page); }
    // Changing the index in code emits the same currentChanged signal as a user's click.
    void Click(int index) override { sheet.GetTabControl()->setCurrentIndex(index); }
    int Shown() override { return sheet.GetTabControl()->currentIndex(); }
};

struct TreeFixture : SheetFixture {
    CTreeSheet sheet{"sheet"};
    // Must stay declared after sheet, because its initializer calls into it.
    QTreeWidgetItem* category = sheet.AddCategory("group");
    CPageSheet& Sheet() override { return sheet; }
    void Add(CPropertyPage* page) override { sheet.AddPage(page, category); }
    void Click(int index) override { sheet.GetTree()->setCurrentItem(sheet.GetPageItem(index)); }
    int Shown() override
    {
        QTreeWidgetItem* item = sheet.GetTree()->currentItem();
        // The page index is read from the item's own data; -1 means that nothing is selected.
        return item ? item->data(0, Qt::UserRole + 1).toInt() : -1;
    }
};

class SheetProtocol : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (GetParam())
            fx = std::make_unique<TreeFixture>();
        else
            fx = std::make_unique<TabFixture>();
        // Added in this order, A, B and C have the indices 0, 1 and 2 in both pages and the sheet.
        for (const char* name : {"A", "B", "C"}) {
            pages.push_back(new CLogPage(name, log));
            fx->Add(pages.back());
        }
    }
    std::unique_ptr<SheetFixture> fx;
    std::vector<CLogPage*> pages;   // children of the sheet
    QStringList log;
};
}

TEST_P(SheetProtocol, UntouchedPagesAreNeverCreatedNorStored)
{
    fx->Sheet().SetStartPage(1);
    fx->Sheet().Create();
    EXPECT_EQ(log, (QStringList{"B:init", "B:set"}));
    EXPECT_FALSE(pages[0]->IsCreated());
    EXPECT_TRUE(pages[1]->IsCreated());
    EXPECT_EQ(fx->Shown(), 1);
    log.clear();
    fx->Sheet().SetButtonsVisible(true);
    fx->Sheet().PressButton(IDOK);
    // The active page must agree to leave before it is stored. A and C were never created, so they
    // get no call at all.
    EXPECT_EQ(log, (QStringList{"B:kill", "B:ok"}));
    EXPECT_EQ(fx->Sheet().result(), IDOK);
}

TEST_P(SheetProtocol, NavigationCreatesOnceAndRefusalKeepsThePage)
{
    fx->Sheet().Create();
    fx->Click(2);
    fx->Click(0);
    fx->Click(2);
    // Click(2) gives A:kill, C:init, C:set; Click(0) gives C:kill, A:set; the second Click(2)
    // gives A:kill, C:set, without another init.
    EXPECT_EQ(log, (QStringList{"A:init", "A:set", "A:kill", "C:init", "C:set", "C:kill", "A:set", "A:kill", "C:set"}));
    log.clear();
    pages[2]->refuseLeave = true;
    fx->Click(1);
    EXPECT_EQ(fx->Sheet().GetActiveIndex(), 2);
    // The click had already moved the tab or tree selection, so a refusal must also move it back
    // to 2.
    EXPECT_EQ(fx->Shown(), 2);
    EXPECT_FALSE(pages[1]->IsCreated());
    EXPECT_FALSE(fx->Sheet().SetActivePage(1));
    // One kill comes from the click and one from SetActivePage; putting the selection back does
    // not ask the page again.
    EXPECT_EQ(log, (QStringList{"C:kill", "C:kill"}));
    // OK asks the refusing page too and stays open.
    log.clear();
    fx->Sheet().SetButtonsVisible(true);
    fx->Sheet().PressButton(IDOK);
    EXPECT_EQ(log, (QStringList{"C:kill"}));
    EXPECT_TRUE(fx->Sheet().isVisible());
}

TEST_P(SheetProtocol, OkStoresCreatedPagesInOrderAndStopsAtARefusal)
{
    fx->Sheet().Create();
    fx->Sheet().SetButtonsVisible(true);
    // Creates C but leaves B uncreated, so OK has just A and C to store.
    fx->Click(2);
    pages[0]->refuseApply = true;
    log.clear();
    fx->Sheet().PressButton(IDOK);
    // The refusing page is shown; the pages after it are not stored.
    EXPECT_EQ(log, (QStringList{"C:kill", "A:refuse", "A:set"}));
    EXPECT_EQ(fx->Sheet().GetActiveIndex(), 0);
    EXPECT_EQ(fx->Shown(), 0);
    EXPECT_TRUE(fx->Sheet().isVisible());
    pages[0]->refuseApply = false;
    log.clear();
    fx->Sheet().PressButton(IDOK);
    // A is now the active page, so it is the one asked to leave; B is skipped.
    EXPECT_EQ(log, (QStringList{"A:kill", "A:ok", "C:ok"}));
    EXPECT_EQ(fx->Sheet().result(), IDOK);
}

TEST_P(SheetProtocol, CancelAndDisabledOk)
{
    fx->Sheet().Create();
    fx->Sheet().SetButtonsVisible(true);
    fx->Sheet().GetButton(IDOK)->setEnabled(false);
    log.clear();
    fx->Sheet().PressButton(IDOK);
    // Goes past the button, so the disabled state has to block this path as well.
    fx->Sheet().accept();   // Enter key
    EXPECT_TRUE(log.isEmpty());
    fx->Sheet().reject();   // Escape
    EXPECT_TRUE(log.isEmpty()) << "the pages edited copies: nothing to take back";
    EXPECT_EQ(fx->Sheet().result(), IDCANCEL);
}

TEST_P(SheetProtocol, ApplyFollowsModifiedPages)
{
    fx->Sheet().Create();
    fx->Sheet().SetButtonsVisible(true);
    fx->Click(1);
    QPushButton* apply = fx->Sheet().GetButton(ID_APPLY_NOW);
    EXPECT_FALSE(apply->isEnabled());
    pages[1]->SetModified();
    EXPECT_TRUE(apply->isEnabled());
    log.clear();
    fx->Sheet().PressButton(ID_APPLY_NOW);
    // Only the modified page is applied; the sheet stays open.
    EXPECT_EQ(log, (QStringList{"B:kill", "B:ok"}));
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_TRUE(fx->Sheet().isVisible());
}

TEST_P(SheetProtocol, DoModalReturnsTheButton)
{
    // Queued beforehand because DoModal blocks; the timer fires once its event loop runs.
    QTimer::singleShot(0, &fx->Sheet(), [&] { fx->Sheet().PressButton(IDOK); });
    EXPECT_EQ(fx->Sheet().DoModal(), IDOK);
    QTimer::singleShot(0, &fx->Sheet(), [&] { fx->Sheet().PressButton(IDCANCEL); });
    EXPECT_EQ(fx->Sheet().DoModal(), IDCANCEL);
}

// false selects the tab sheet and true the tree sheet.
INSTANTIATE_TEST_SUITE_P(TabsAndTree, SheetProtocol, ::testing::Values(false, true));

TEST(TreeSheet, CategoriesGroupPagesAndShowTheirFirstPage)
{
    QStringList log;
    CTreeSheet sheet("系统块");
    QTreeWidgetItem* settings = sheet.AddCategory("系统设置");
    QTreeWidgetItem* other = sheet.AddCategory("other");
    auto* a = new CLogPage("A", log);
    auto* b = new CLogPage("B", log);
    auto* c = new CLogPage("C", log);
    sheet.AddPage(a, settings);
    sheet.AddPage(b, settings);
    sheet.AddPage(c, other);
    EXPECT_EQ(settings->childCount(), 2);
    EXPECT_EQ(sheet.GetPageItem(2)->parent(), other);
    sheet.SetStartPage(1);
    sheet.Create();
    EXPECT_EQ(sheet.GetActivePage(), b);
    sheet.GetTree()->setCurrentItem(other);
    EXPECT_EQ(sheet.GetActivePage(), c);
    // Selecting a category moves the selection on to its first page, here C with index 2.
    EXPECT_EQ(sheet.GetTree()->currentItem(), sheet.GetPageItem(2));
    EXPECT_FALSE(a->IsCreated());
}

TEST(PropertySheet, MemberPagesOutliveNothing)
{
    // Pages that are members of a derived sheet are destroyed before the sheet's base.
    struct CMySheet : CPropertySheet {
        // Declared before the pages that hold a reference to it, so it is destroyed after them.
        QStringList log;
        CLogPage first{"1", log};
        CLogPage second{"2", log};
        CMySheet() { AddPage(&first); AddPage(&second); }
    };
    auto sheet = std::make_unique<CMySheet>();
    sheet->Create();
    EXPECT_EQ(sheet->GetPageCount(), 2);
    EXPECT_EQ(sheet->GetTabControl()->count(), 2);
    // Destroys second, first and log, then the CPropertySheet base. The base must not delete or
    // use the pages again; a crash here is how the test would fail.
    sheet.reset();
    SUCCEED();
}
