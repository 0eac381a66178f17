// Window → 窗口管理 on the shown main window: a titled list of the open windows in which the user
// chooses windows to close (every modified one asks before any is saved or closed; Cancel keeps
// them all), saves a chosen window's document, and brings one to the front. Window → 全部关闭 and
// 关闭所有－保留当前 ask the same way.
#include "app/dialogs/windowsdlg.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldview.h"
#include "editors/text/ilview.h"
#include "editors/text/textctrl.h"
#include "extlib/gorlen/ildata.h"
#include "mainframe/tests/showndialog.h"
#include "quillet/tests/shownmodals.h"
#include "quillet/tests/windowfixture.h"
#include "resources/icons/iconset.h"
#include <QImage>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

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

    // An instruction list program with a line typed at its top and not saved.
    struct Typed {
        tagFileProp record;
        QPointer<CILView> view;
        QString title;   // its window's title, "*" and all
    };
    Typed TypeInto(const tagFileProp& record, const QString& line)
    {
        Typed t{record, qobject_cast<CILView*>(Open(record.nID)), {}};
        if (!t.view)
            return t;
        CGCMTextCtrl* ctrl = t.view->GetCtrl();
        ctrl->setFocus();
        ctrl->SetCaret(0);
        KeyText(ctrl, line);
        KeyClick(ctrl, Qt::Key_Return);
        Settle();
        t.title = frame->GetActiveChild()->windowTitle();
        return t;
    }
    static QString FileText(const QString& path)
    {
        CILData data;
        return data.OpenFile(path) ? data.GetText() : QString();
    }
    static bool HoldsX3(const QString& text) { return text.contains(QRegularExpression(QStringLiteral("LD\\s+X3"))); }
    // The save question's answer for the program it names: Yes for MAIN, the other for the rest.
    static void Answer(QWidget& w, const QString& main, int other)
    {
        auto* box = qobject_cast<QMessageBox*>(&w);
        ASSERT_TRUE(box) << w.metaObject()->className();
        const int answer = box->text().contains(main) ? IDYES : other;
        QAbstractButton* b = frametest::ButtonByText(*box, g_MessageBoxButtonText(answer));
        ASSERT_TRUE(b);
        QTest::mouseClick(b, Qt::LeftButton);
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
    QStringList shown, afterClose, afterCloseMain, afterSave;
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
        // Closed alone, MAIN goes without a question.
        Choose(*dlg, {main.strName});
        QTest::mouseClick(dlg->CloseButton(), Qt::LeftButton);
        afterCloseMain = Rows(*dlg);
        Choose(*dlg, {sbrTitle});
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
    EXPECT_TRUE(afterClose.contains(main.strName)) << "Cancel at SBR_1's question keeps every chosen window";
    EXPECT_TRUE(afterClose.contains(sbrTitle)) << "the window kept at its save question stays";
    EXPECT_EQ(afterClose.size(), 4);
    EXPECT_FALSE(afterCloseMain.contains(main.strName)) << afterCloseMain.join(u',').toStdString();
    EXPECT_EQ(afterCloseMain.size(), 3);
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{AFX_IDP_ASK_TO_SAVE}) << "only the modified window asked";
    EXPECT_TRUE(saveOffered);
    EXPECT_FALSE(ladder->GetLDDoc()->IsModified()) << "Save saved the chosen window's program";
    EXPECT_TRUE(afterSave.contains(sbr.strName) && !afterSave.contains(sbrTitle)) << afterSave.join(u',').toStdString();
    EXPECT_EQ(tableIcon, g_ProjectTreeIcon(8).pixmap(16, 16).toImage());
    EXPECT_EQ(frame->GetActiveView(), ladder);
    EXPECT_FALSE(Titles().contains(main.strName));
}

// MAIN and SBR_1, each with a line typed, chosen in Window → 窗口管理 and closed with 关闭窗口:
// both are asked before either is saved or closed. Yes at MAIN's question and Cancel at SBR_1's
// leave both windows open with their lines and every file of the project as it was; Yes and No
// then save MAIN's line, leave SBR_1's file as it was, and close both.
TEST_F(WindowList, CloseWindowsAsksEveryQuestionBeforeItSavesOrClosesAny)
{
    ASSERT_TRUE(NewProjectIn(1));
    const Typed main = TypeInto(Record(emFileIL, emPOUMain), QStringLiteral("LD X3"));
    const Typed sbr = TypeInto(Record(emFileIL, emPOUSubroutine), QStringLiteral("LD X3"));
    ASSERT_TRUE(main.view && sbr.view);
    ASSERT_TRUE(main.view->GetDocument()->IsModified() && sbr.view->GetDocument()->IsModified());
    const QString folder = QFileInfo(app->GetProjectPath()).absolutePath();
    const auto before = FolderFiles(folder);
    const QByteArray sbrBefore = Bytes(sbr.record.strPath);

    // The list's Close Windows clicked from the event loop, so that the questions it brings are
    // shown and answered in turn; the rows it leaves, then OK.
    const auto closeBoth = [&](int sbrAnswer, QStringList& rows) {
        CShownPrompts shown;
        return WhileShown([&] { EXPECT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_WINDOW_MANAGER)); },
                          [&](QWidget& w, int) {
                              auto* dlg = qobject_cast<CWindowsDlg*>(&w);
                              if (!dlg) {
                                  Answer(w, main.record.strName, sbrAnswer);
                                  return;
                              }
                              Choose(*dlg, {main.title, sbr.title});
                              w.setProperty("keep", true);
                              QTimer::singleShot(0, dlg, [&rows, dlg] {
                                  QTest::mouseClick(dlg->CloseButton(), Qt::LeftButton);
                                  rows = Rows(*dlg);
                                  EXPECT_TRUE(frametest::ClickButton(*dlg, g_DialogText(QStringLiteral("确定"))));
                              });
                          });
    };
    const QStringList questions{g_FormatString(AFX_IDP_ASK_TO_SAVE, {main.record.strName}),
                                g_FormatString(AFX_IDP_ASK_TO_SAVE, {sbr.record.strName})};

    QStringList rows;
    QStringList seen = closeBoth(IDCANCEL, rows);
    ASSERT_EQ(seen.size(), 3) << seen.join(u'\n').toStdString();
    EXPECT_EQ(seen.front(), QStringLiteral("CWindowsDlg"));
    EXPECT_EQ(QStringList(seen.mid(1)), questions);
    EXPECT_TRUE(rows.contains(main.title) && rows.contains(sbr.title)) << rows.join(u',').toStdString();
    EXPECT_TRUE(FolderFiles(folder) == before) << "Cancel wrote a file";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(main.view && main.view->GetDocument()) << "MAIN's window was closed";
    ASSERT_TRUE(sbr.view && sbr.view->GetDocument()) << "SBR_1's window was closed";
    EXPECT_TRUE(main.view->GetDocument()->IsModified() && sbr.view->GetDocument()->IsModified());
    EXPECT_TRUE(HoldsX3(main.view->GetCtrl()->GetText()));
    EXPECT_TRUE(HoldsX3(sbr.view->GetCtrl()->GetText()));

    seen = closeBoth(IDNO, rows);
    EXPECT_EQ(QStringList(seen.mid(1)), questions);
    EXPECT_FALSE(rows.contains(main.title) || rows.contains(sbr.title)) << rows.join(u',').toStdString();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(main.view);
    EXPECT_FALSE(sbr.view);
    EXPECT_TRUE(HoldsX3(FileText(main.record.strPath))) << FileText(main.record.strPath).toStdString();
    EXPECT_EQ(Bytes(sbr.record.strPath), sbrBefore);
}

// Window → 全部关闭, and 关闭所有－保留当前 with the monitor table in front, over MAIN and SBR_1
// each with a line typed: Yes at the first question, Cancel at the second leaves both windows
// open with their lines, and writes nothing.
TEST_F(WindowList, CancelAtCloseAllOrCloseOthersKeepsBothProgramsAsTyped)
{
    ASSERT_TRUE(NewProjectIn(1));
    const Typed main = TypeInto(Record(emFileIL, emPOUMain), QStringLiteral("LD X3"));
    const Typed sbr = TypeInto(Record(emFileIL, emPOUSubroutine), QStringLiteral("LD X3"));
    ASSERT_TRUE(main.view && sbr.view);
    const QString folder = QFileInfo(app->GetProjectPath()).absolutePath();
    const auto before = FolderFiles(folder);
    for (const UINT command : {UINT(ID_WINDOW_CLOSE_ALL), UINT(ID_WINDOW_CLOSE_OTHERS)}) {
        SCOPED_TRACE(command);
        if (command == ID_WINDOW_CLOSE_OTHERS) {
            ASSERT_TRUE(Open(Record(emFileElemMon, emPOUNone).nID));
        }
        QStringList seen;
        {
            CShownPrompts shown;
            int asked = 0;
            seen = WhileShown([&] { EXPECT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), command)); },
                              [&](QWidget& w, int) {
                                  auto* box = qobject_cast<QMessageBox*>(&w);
                                  ASSERT_TRUE(box);
                                  QAbstractButton* b = frametest::ButtonByText(*box, g_MessageBoxButtonText(asked++ == 0 ? IDYES : IDCANCEL));
                                  ASSERT_TRUE(b);
                                  QTest::mouseClick(b, Qt::LeftButton);
                              });
        }
        EXPECT_EQ(seen.size(), 2) << seen.join(u'\n').toStdString();
        EXPECT_TRUE(FolderFiles(folder) == before) << "Cancel wrote a file";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(main.view && main.view->GetDocument()) << "MAIN's window was closed";
        ASSERT_TRUE(sbr.view && sbr.view->GetDocument()) << "SBR_1's window was closed";
        EXPECT_TRUE(main.view->GetDocument()->IsModified() && sbr.view->GetDocument()->IsModified());
        EXPECT_TRUE(HoldsX3(main.view->GetCtrl()->GetText()));
        EXPECT_TRUE(HoldsX3(sbr.view->GetCtrl()->GetText()));
        EXPECT_TRUE(Titles().contains(main.title) && Titles().contains(sbr.title)) << Titles().join(u',').toStdString();
    }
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
