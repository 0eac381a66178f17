// Dragging from the instruction pane with the mouse, as the window system delivers it (through the
// window, past grabs): a module onto a slot of the expansion module list, an instruction onto the
// ladder. The item lands, and afterwards the next click reaches the menu bar; a drag given up with
// Escape places nothing and leaves the mouse free too.
#include "platform/core/services.h"
#include "app/panes/instructionbar.h"
#include "app/panes/instructiontree.h"
#include "app/panes/projecttreeview.h"
#include "config/sysblock/modlistmodel.h"
#include "config/sysblock/modlistview.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldoperanddlgs.h"
#include "editors/ld/ldview.h"
#include "quillet/tests/projectfixture.h"
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

namespace {
struct PaneDrag : quillettest::ProjectFixture {
    void SetUp() override
    {
        ProjectFixture::SetUp();
        ASSERT_TRUE(NewProjectIn(0));
        frame->resize(1200, 760);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame->GetWindow()));
    }
    CTreeCtrlView* PaneView() const
    {
        auto* pane = qobject_cast<CInstructionBar*>(frame->GetPane(ID_VIEW_INSTRUCTIONBAR));
        return pane ? pane->GetView() : nullptr;
    }
    // The centre of the pane's item whose text starts with the name, in the viewport.
    QPoint PaneItem(const QString& name) const
    {
        CTreeCtrlView* view = PaneView();
        for (QTreeWidgetItemIterator it(view); *it; ++it)
            if ((*it)->childCount() == 0 && CInstructionTreeCtrl::InstructionName((*it)->text(0)) == name) {
                view->scrollToItem(*it);
                return view->visualItemRect(*it).center();
            }
        return {};
    }
    // Press on the item, move in steps a hand would make, release over the target.
    void Drag(const QPoint& from, QWidget* target, const QPoint& to, bool escape = false)
    {
        QWidget* source = PaneView()->viewport();
        QTest::mousePress(source, Qt::LeftButton, {}, from);
        const QPoint start = source->mapToGlobal(from), end = target->mapToGlobal(to);
        for (int i = 1; i <= 12; ++i) {
            const QPoint at = start + (end - start) * i / 12;
            QTest::mouseMove(frame->GetWindow(), frame->GetWindow()->mapFromGlobal(at));
        }
        if (escape)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : source, Qt::Key_Escape);
        QTest::mouseRelease(target, Qt::LeftButton, {}, to);
        QCoreApplication::processEvents();
    }
    // A click on the menu bar's first menu opens it; Escape closes it again.
    bool ClickReachesTheMenu()
    {
        QMenuBar* bar = frame->GetWindow()->findChild<QMenuBar*>();
        if (!bar || bar->actions().isEmpty())
            return false;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions().first()).center());
        const bool open = testutil::WaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }, 2000);
        if (QWidget* popup = QApplication::activePopupWidget())
            QTest::keyClick(popup, Qt::Key_Escape);
        QCoreApplication::processEvents();
        return open && !QWidget::mouseGrabber();
    }
};
}  // namespace

TEST_F(PaneDrag, AModuleDraggedFromThePaneLandsInTheSlotAndTheMouseIsFreeAfterwards)
{
    auto* list = qobject_cast<CModListDoc*>(app->OpenProjectFile(-1, emFileModList));
    ASSERT_TRUE(list);
    frame->ActivateDocumentWindow(list);
    QCoreApplication::processEvents();
    CModListView* view = list->GetModListView();
    ASSERT_TRUE(view && view->Model());
    ASSERT_TRUE(testutil::WaitFor([&] { return !PaneItem(QStringLiteral("NX-4AD")).isNull(); }, 5000));

    // Given up with Escape: nothing placed, the mouse free.
    Drag(PaneItem(QStringLiteral("NX-4AD")), view, view->Model()->SlotRect(2).center(), true);
    EXPECT_TRUE(view->Model()->IsSlotEmpty(2));
    EXPECT_FALSE(QWidget::mouseGrabber());
    EXPECT_FALSE(PaneView()->IsDragging());

    Drag(PaneItem(QStringLiteral("NX-4AD")), view, view->Model()->SlotRect(2).center());
    EXPECT_FALSE(view->Model()->IsSlotEmpty(2)) << "the module lands in the slot under the pointer";
    EXPECT_TRUE(list->IsModified());
    EXPECT_TRUE(ClickReachesTheMenu());

    // Refused (the slot is taken) and dropped on nothing: the mouse is free each time.
    const auto before = view->Model()->Map().size();
    Drag(PaneItem(QStringLiteral("NX-4DA")), view, view->Model()->SlotRect(2).center());
    Drag(PaneItem(QStringLiteral("NX-4DA")), view, QPoint(4, 4));
    EXPECT_EQ(view->Model()->Map().size(), before);
    EXPECT_TRUE(ClickReachesTheMenu());
}

TEST_F(PaneDrag, AnInstructionDraggedOntoTheLadderIsPlacedAndTheMouseIsFreeAfterwards)
{
    // The contact's element dialog, answered with X3.
    CScopedModalRunner runner([](QDialog& d) {
        auto* dlg = dynamic_cast<CLDSimpleWizardDlg*>(&d);
        if (!dlg)
            return int(QDialog::Rejected);
        dlg->KindCombo()->setCurrentText(QStringLiteral("X"));
        dlg->NumberEdit()->setText(QStringLiteral("3"));
        dlg->accept();
        return dlg->result();
    });
    auto* doc = qobject_cast<CLDDoc*>(app->OpenProjectFile(Record(emFileLD, emPOUMain).nID));
    ASSERT_TRUE(doc);
    frame->ActivateDocumentWindow(doc);
    QCoreApplication::processEvents();
    auto* view = qobject_cast<CLDView*>(frame->GetActiveView());
    ASSERT_TRUE(view);
    ASSERT_TRUE(testutil::WaitFor([&] { return !PaneItem(QStringLiteral("LD")).isNull(); }, 5000));

    // The first cell of the first row, right of the power rail.
    QPoint cell;
    for (int x = 2; x < view->width() / 2 && cell.isNull(); x += 4)
        if (view->CanDropInstruction(QStringLiteral("LD"), view->mapToGlobal(QPoint(x, 12)).x(), view->mapToGlobal(QPoint(x, 12)).y()))
            cell = QPoint(x + 8, 12);
    ASSERT_FALSE(cell.isNull());
    Drag(PaneItem(QStringLiteral("LD")), view, cell);
    EXPECT_EQ(runner.Dialogs(), QStringList{QStringLiteral("CLDSimpleWizardDlg")});
    EXPECT_EQ(quillettest::LadderInstruction(*doc->GetLDData(), QStringLiteral("LD")), "LD X3");
    EXPECT_TRUE(ClickReachesTheMenu());
}

TEST_F(PaneDrag, TheModuleListsMenuAndClosePromptNameIt)
{
    auto* list = qobject_cast<CModListDoc*>(app->OpenProjectFile(-1, emFileModList));
    ASSERT_TRUE(list);
    frame->ActivateDocumentWindow(list);
    QCoreApplication::processEvents();
    // The frame's Edit menu while the list is in front.
    QMenuBar* bar = frame->GetWindow()->findChild<QMenuBar*>();
    ASSERT_TRUE(bar);
    QStringList edit;
    for (QAction* top : bar->actions())
        if (top->menu() && top->text().startsWith(QStringLiteral("编辑")))
            for (QAction* a : top->menu()->actions())
                if (!a->isSeparator())
                    edit << a->text();
    EXPECT_EQ(edit, (QStringList{"配置(&S)", "删除所选模块(&D)", "全部删除(&A)"}));

    ASSERT_TRUE(list->GetModListView()->InsertModule(QStringLiteral("NX-4AD")));
    ASSERT_TRUE(list->IsModified());
    // The window closed as its close button does; "No" keeps the system block as it was.
    (*prompt)->Answer(IDNO);
    QMdiSubWindow* child = frame->GetWindow()->findChild<QMdiArea*>()->activeSubWindow();
    ASSERT_TRUE(child);
    child->close();
    QCoreApplication::processEvents();
    ASSERT_FALSE((*prompt)->Records().empty());
    const QString asked = (*prompt)->Records().back().text;
    EXPECT_TRUE(asked.contains(QStringLiteral("扩展模块配置"))) << asked.toStdString();
    EXPECT_FALSE(asked.contains(g_LoadString(AFX_IDS_UNTITLED))) << asked.toStdString();
}
