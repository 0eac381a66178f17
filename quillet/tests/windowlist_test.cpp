// Window → 窗口管理 on the shown main window: a titled list of the open windows in which the user
// chooses windows to close (a modified one asks first and stays when kept), saves a chosen
// window's document, and brings one to the front.
#include "app/dialogs/windowsdlg.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldview.h"
#include "mainframe/tests/showndialog.h"
#include "quillet/tests/windowfixture.h"
#include "resources/icons/iconset.h"
#include <QImage>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

using namespace quillettest;

namespace {

struct WindowList : WindowFixture {
    // The row of the list that shows a window of that title.
    static QListWidgetItem* Row(CWindowsDlg& dlg, const QString& title)
    {
        const QList<QListWidgetItem*> rows = dlg.List()->findItems(title, Qt::MatchExactly);
        return rows.isEmpty() ? nullptr : rows.front();
    }
    static void Choose(CWindowsDlg& dlg, const QStringList& titles)
    {
        dlg.List()->clearSelection();
        Qt::KeyboardModifiers modifiers;
        for (const QString& t : titles) {
            QListWidgetItem* row = Row(dlg, t);
            ASSERT_TRUE(row) << t.toStdString();
            QTest::mouseClick(dlg.List()->viewport(), Qt::LeftButton, modifiers, dlg.List()->visualItemRect(row).center());
            modifiers = Qt::ControlModifier;
        }
    }
    static QStringList Rows(CWindowsDlg& dlg)
    {
        QStringList out;
        for (int i = 0; i < dlg.List()->count(); ++i)
            out << dlg.List()->item(i)->text();
        return out;
    }
    QStringList Titles() const
    {
        QStringList out;
        for (CChildFrame* c : frame->GetAllChildFrames())
            if (!c->isHidden())
                out << c->windowTitle();
        return out;
    }
};

}  // namespace

TEST_F(WindowList, TheWindowListClosesSavesAndActivatesTheChosenWindows)
{
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp main = Record(emFileLD, emPOUMain), sbr = Record(emFileLD, emPOUSubroutine),
                      irq = Record(emFileLD, emPOUInterrupt), table = Record(emFileElemMon, emPOUNone);
    for (const tagFileProp& f : {main, sbr, irq, table})
        ASSERT_TRUE(Open(f.nID));
    auto* ladder = qobject_cast<CLDView*>(Open(sbr.nID));
    ASSERT_TRUE(ladder);
    ladder->setFocus();
    TypeLadderLine(ladder, QStringLiteral("LD X1"));
    ASSERT_TRUE(ladder->GetLDDoc()->IsModified());
    const QString sbrTitle = frame->GetActiveChild()->windowTitle();
    ASSERT_TRUE(Open(table.nID));

    QString title;
    QStringList shown, afterClose, afterSave;
    QImage tableIcon;
    bool saveOffered = false;
    CScopedModalRunner runner([&](QDialog& d) {
        auto* dlg = qobject_cast<CWindowsDlg*>(&d);
        if (!dlg)
            return 0;
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        title = d.windowTitle();
        shown = Rows(*dlg);
        // The window in front is chosen; Activate takes one window only.
        EXPECT_EQ(dlg->List()->selectedItems().size(), 1);
        // MAIN and the modified SBR_1 chosen and closed: SBR_1 asks, is kept, and stays chosen.
        Choose(*dlg, {main.strName, sbrTitle});
        EXPECT_FALSE(dlg->ActivateButton()->isEnabled());
        (*prompt)->Answer(IDCANCEL);
        QTest::mouseClick(dlg->CloseButton(), Qt::LeftButton);
        afterClose = Rows(*dlg);
        // SBR_1 saved from the list, then brought to the front.
        saveOffered = dlg->SaveButton()->isEnabled();
        QTest::mouseClick(dlg->SaveButton(), Qt::LeftButton);
        afterSave = Rows(*dlg);
        // Each row has the icon of its node in the project tree, the monitor table's too.
        if (QListWidgetItem* row = Row(*dlg, table.strName))
            tableIcon = row->icon().pixmap(16, 16).toImage();
        QTest::mouseClick(dlg->ActivateButton(), Qt::LeftButton);
        return d.result();
    });
    (*prompt)->Clear();
    ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_WINDOW_MANAGER));
    Settle();
    ASSERT_EQ(runner.Dialogs(), QStringList{QStringLiteral("CWindowsDlg")});
    EXPECT_EQ(title, g_DialogText(QStringLiteral("窗口管理")));
    EXPECT_EQ(shown.size(), 4) << shown.join(u',').toStdString();
    EXPECT_FALSE(afterClose.contains(main.strName)) << afterClose.join(u',').toStdString();
    EXPECT_TRUE(afterClose.contains(sbrTitle)) << "the window kept at its save question stays";
    EXPECT_EQ(afterClose.size(), 3);
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{AFX_IDP_ASK_TO_SAVE}) << "only the modified window asked";
    EXPECT_TRUE(saveOffered);
    EXPECT_FALSE(ladder->GetLDDoc()->IsModified()) << "Save saved the chosen window's program";
    EXPECT_TRUE(afterSave.contains(sbr.strName) && !afterSave.contains(sbrTitle)) << afterSave.join(u',').toStdString();
    EXPECT_EQ(tableIcon, g_ProjectTreeIcon(8).pixmap(16, 16).toImage());
    EXPECT_EQ(frame->GetActiveView(), ladder);
    EXPECT_FALSE(Titles().contains(main.strName));
}

// The window list over the main window with a ladder, a modified subroutine and a monitor table
// open, in each language.
using WindowListPictures = PicturesIn<WindowList>;

TEST_P(WindowListPictures, TheListOfOpenWindows)
{
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp main = Record(emFileLD, emPOUMain), sbr = Record(emFileLD, emPOUSubroutine),
                      table = Record(emFileElemMon, emPOUNone);
    ASSERT_TRUE(Open(main.nID));
    auto* ladder = qobject_cast<CLDView*>(Open(sbr.nID));
    ASSERT_TRUE(ladder);
    ladder->setFocus();
    TypeLadderLine(ladder, QStringLiteral("LD X1"));
    ASSERT_TRUE(Open(table.nID));
    bool shown = false;
    CScopedModalRunner runner([&](QDialog& d) {
        if (!qobject_cast<CWindowsDlg*>(&d))
            return 0;
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        SaveLanguagePicture(d, pictures, QStringLiteral("window-list-") + lang);
        shown = true;
        return int(QDialog::Rejected);
    });
    ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_WINDOW_MANAGER));
    Settle();
    EXPECT_TRUE(shown);
}
INSTANTIATE_TEST_SUITE_P(Languages, WindowListPictures, ::testing::Values(2052, 1033));
