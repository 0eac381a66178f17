// Instructions entered into the ladder of the shown main window as a user enters them: RET, which
// ends a step ladder, typed on a cell and taken from the instruction pane, is written as RET.
#include "app/panes/instructionbar.h"
#include "app/panes/instructiontree.h"
#include "app/panes/projecttreeview.h"
#include "quillet/tests/windowfixture.h"
#include <QTest>

namespace {

struct LadderEntry : quillettest::WindowFixture {
    LadderEntry() { picturePrefix = QStringLiteral("ladder-entry"); }
    CTreeCtrlView* InstructionPane() const
    {
        auto* pane = qobject_cast<CInstructionBar*>(frame->GetPane(ID_VIEW_INSTRUCTIONBAR));
        return pane ? pane->GetView() : nullptr;
    }
    // The pane's item of the instruction, scrolled into view; null when the pane has none.
    QTreeWidgetItem* PaneItem(const QString& name) const
    {
        CTreeCtrlView* tree = InstructionPane();
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->childCount() == 0 && CInstructionTreeCtrl::InstructionName((*it)->text(0)) == name) {
                tree->expandItem((*it)->parent());
                tree->scrollToItem(*it);
                return *it;
            }
        return nullptr;
    }
    static QStringList Instructions(CLDView* view)
    {
        QStringList out;
        for (const auto& [key, e] : view->GetLDDoc()->GetLDData()->m_mapElems)
            if (e->m_nType != CLDElement::emHLine && e->m_nType != CLDElement::emVLine)
                out << e->GetWholeInstruction();
        return out;
    }
};

}  // namespace

// In a main program written as a step ladder: "RET" typed on a cell and Enter writes RET (not
// SRET, which merely contains the word), and RET double-clicked in the instruction pane opens the
// entry box with RET, whose Enter writes it too.
TEST_F(LadderEntry, RetTypedOrTakenFromThePaneIsWrittenAsRet)
{
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp main = Record(emFileLD, emPOUMain);
    Write(main, {"LD SM2", "SET S0", "STL S0", "LD X1", "SET S20", "STL S20", "OUT Y0", "LD X2", "SET S0", "RET", "END"});
    CLDView* view = OpenFocused<CLDView>(main);
    ASSERT_TRUE(view);
    Settle();
    const QStringList before = Instructions(view);
    ASSERT_EQ(before.count(QStringLiteral("RET")), 1);

    // Typed on the empty row in front of END's rung.
    const LDElemPtr end = [&] {
        for (const auto& [key, e] : view->GetLDDoc()->GetLDData()->m_mapElems)
            if (e->GetWholeInstruction() == QStringLiteral("END"))
                return e;
        return LDElemPtr();
    }();
    ASSERT_TRUE(end);
    view->SetCursorCell(tagCoordinate(end->m_nRow, 0), TRUE);
    quillettest::KeyChar(view, u'R');
    CLDManualInputDlg* box = view->GetInputBox();
    ASSERT_TRUE(box->IsOpen());
    quillettest::KeyText(box->Edit(), QStringLiteral("ET"));
    ASSERT_TRUE(box->SuggestionList()->isVisible());
    EXPECT_TRUE(box->SuggestionList()->item(0)->text().startsWith(QStringLiteral("RET"))) << "the word typed leads the list";
    quillettest::KeyClick(box->Edit(), Qt::Key_Return);
    Settle();
    EXPECT_FALSE(box->IsOpen()) << "one Enter writes it";
    QStringList now = Instructions(view);
    EXPECT_EQ(now.count(QStringLiteral("RET")), 2) << now.join(u',').toStdString();
    EXPECT_EQ(now.count(QStringLiteral("SRET")), 0);

    // From the instruction pane.
    view->SetCursorCell(tagCoordinate(end->m_nRow, 0), TRUE);
    CTreeCtrlView* tree = InstructionPane();
    ASSERT_TRUE(tree);
    ASSERT_TRUE(testutil::WaitFor([&] { return PaneItem(QStringLiteral("RET")) != nullptr; }, 5000));
    QTreeWidgetItem* ret = PaneItem(QStringLiteral("RET"));
    const QPoint at = tree->visualItemRect(ret).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    Settle();
    ASSERT_TRUE(box->IsOpen()) << "no application instruction dialog with an empty name";
    EXPECT_EQ(box->Edit()->text(), QStringLiteral("RET"));
    ASSERT_EQ(QApplication::focusWidget(), box->Edit());
    Picture(QStringLiteral("ret-from-the-pane"));
    quillettest::KeyClick(box->Edit(), Qt::Key_Return);
    Settle();
    EXPECT_FALSE(box->IsOpen());
    now = Instructions(view);
    EXPECT_EQ(now.count(QStringLiteral("RET")), 3) << now.join(u',').toStdString();
    EXPECT_EQ(now.count(QStringLiteral("SRET")), 0);
}
