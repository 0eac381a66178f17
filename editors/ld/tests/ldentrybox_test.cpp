// The entry box's popups in the shown view, as a user types: the suggestion list as wide as its
// longest entry, with a scroll bar only past six entries, and never over the operand tip.
#include "editors/ld/ldinputbox.h"
#include "editors/ld/tests/ldcmdfixture.h"
#include "extlib/gorlen/projtables.h"
#include <QLineEdit>
#include <QListWidget>
#include <QResource>
#include <QScrollBar>
#include <QTest>

using namespace ldtest;

namespace {
// Every entry of the list drawn whole: no text wider than the room its row has.
void ExpectEntriesWhole(QListWidget* list)
{
    const QFontMetrics fm(list->font());
    for (int i = 0; i < list->count(); ++i)
        EXPECT_LE(fm.horizontalAdvance(list->item(i)->text()), list->viewport()->width() - 2) << list->item(i)->text().toStdString();
    if (list->count() <= 6) {
        EXPECT_FALSE(list->verticalScrollBar()->isVisible()) << list->count() << " entries";
        EXPECT_LE(list->visualItemRect(list->item(list->count() - 1)).bottom(), list->viewport()->height()) << "every row in view";
    }
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
}
}  // namespace

TEST(LDEntryBox, TheSuggestionListFitsItsEntriesAndLeavesTheOperandTipInView)
{
    for (int language : {2052, 1033}) {
        SCOPED_TRACE(language);
        if (language == 1033) {
            ASSERT_TRUE(QResource::registerResource(g_TestBinPath(QStringLiteral("languages.rcc"))));
        }
        {
            CmdFixture f("NX20", language);
            CGVTItem dest;
            dest.SetSymbol(QStringLiteral("Dest"));
            dest.SetAddress(QStringLiteral("D10"));
            dest.SetComment(QStringLiteral("destination"));
            f.app.GetDataManageCenter()->GetGVTList()->Add(dest);
            f.Load(QStringLiteral("X0 (Y0) / X1 (Y1) / X2 (Y2) / X3 (Y3) / X4 (Y4) / X5 (Y5)"));
            // On the first row the tip has no room above the box and stands below it; lower
            // down it stands above.
            for (std::uint32_t row : {0u, 5u}) {
                SCOPED_TRACE(row);
                f.At(row, 1);
                f.view->setFocus();
                QTest::keyClick(f.view, Qt::Key_M, Qt::ShiftModifier);
                CLDManualInputDlg* box = f.view->GetInputBox();
                ASSERT_TRUE(box->IsOpen());
                QListWidget* list = box->SuggestionList();
                QWidget* tip = box->OperandTip();
                QTest::keyClicks(box->Edit(), QStringLiteral("OVP"));
                ASSERT_TRUE(list->isVisible());
                ASSERT_GE(list->count(), 2);
                ExpectEntriesWhole(list);
                // The operand: the tip comes up, and the variables the list offers stay off it.
                QTest::keyClicks(box->Edit(), QStringLiteral(" De"));
                ASSERT_TRUE(tip->isVisible());
                ASSERT_TRUE(list->isVisible());
                EXPECT_EQ(list->count(), 1);
                ExpectEntriesWhole(list);
                EXPECT_FALSE(list->geometry().intersects(tip->geometry()))
                    << "tip at " << tip->y() << "+" << tip->height() << ", list at " << list->y();
                EXPECT_GE(list->y(), box->Edit()->mapTo(f.view, QPoint(0, box->Edit()->height())).y()) << "not over the edit";
                EXPECT_EQ(tip->y() < box->y(), row > 0) << "above the box where there is room";
                QTest::keyClick(box->Edit(), Qt::Key_Escape);
                ASSERT_FALSE(box->IsOpen());
            }
        }
        if (language == 1033)
            QResource::unregisterResource(g_TestBinPath(QStringLiteral("languages.rcc")));
    }
}
