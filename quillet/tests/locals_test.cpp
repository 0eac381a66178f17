// Local variables in the whole environment: a program's "#" variables are coloured and checked in
// the IL editor, offered by the ladder's entry box, kept through the symbol switch and watched at
// their addresses, whichever program window is active; the edit keys typed in the variable pane
// act on the pane.
#include "editors/text/ilview.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldentry.h"
#include "editors/ld/ldinputbox.h"
#include "editors/ld/ldview.h"
#include "editors/text/textctrl.h"
#include "editors/text/textdoc.h"
#include "editors/text/textlexer.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/ldelement.h"
#include "extlib/gorlen/lvtlist.h"
#include "extlib/gorlen/projtables.h"
#include "extlib/gorlen/resourcecenter.h"
#include "quillet/tests/projectfixture.h"
#include "quillet/tests/queuedinput.h"
#include "platform/widgets/commandactions.h"
#include "platform/widgets/flexgrid.h"
#include "resources/quillet_ids.h"
#include "tables/tabledocs.h"
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

namespace {

using S = QsciScintillaBase;

// #start (BOOL), #count (INT) and #total (DINT) in the programs of the tests.
const QVector<tagCmpLocal> kLocals = {{QStringLiteral("start"), 3, ucode::emVarBool, QStringLiteral("起动")},
                                      {QStringLiteral("count"), 3, ucode::emVarInt, {}},
                                      {QStringLiteral("total"), 3, ucode::emVarDint, {}}};

struct Locals : quillettest::ProjectFixture {
    // The main program written with the locals and opened in its window; its view.
    template <class View> View* OpenMain(int editor, const QStringList& lines)
    {
        EXPECT_TRUE(NewProjectIn(editor, QStringLiteral("NX20")));
        const tagFileProp main = Record(editor == 1 ? emFileIL : emFileLD, emPOUMain);
        Write(main, lines, kLocals);
        frame->resize(1280, 800);
        frame->show();
        app->OpenProjectFile(main.nID);
        QCoreApplication::processEvents();
        return qobject_cast<View*>(frame->GetActiveView());
    }
    // A global symbol for D0.
    void NameD0(const QString& symbol)
    {
        CGVTItem item;
        item.SetName(symbol);
        item.SetAddress(QStringLiteral("D0"));
        item.SetDataType(2 | 4);
        app->GetDataManageCenter()->GetGVTList()->Add(item);
    }
};

void Key(QWidget* w, QChar c)
{
    QKeyEvent press(QEvent::KeyPress, int(c.toUpper().unicode()), {}, QString(c));
    QApplication::sendEvent(w, &press);
}

}  // namespace

TEST_F(Locals, TheILEditorColoursAndChecksThemLikeTheCompiler)
{
    CILView* view = OpenMain<CILView>(1, {"LD #start", "END"});
    ASSERT_TRUE(view);
    const struct {
        const char* line;
        bool valid;
        int style;            // of the operand
        const char* message;  // part of the message of a refused line
    } cases[] = {
        {"LD #start", true, emStyleLocal, nullptr},       {"MOV #count D0", true, emStyleLocal, nullptr},
        {"DMOV #total D10", true, emStyleLocal, nullptr}, {"LD #nothing", false, emStyleError, "#nothing"},
        {"LD #Start", true, emStyleError, nullptr},     // the check ignores the case, the colour does not
        {"OUT #count", false, emStyleLocal, "#count"},  // a word where a bit is wanted
    };
    CGCMTextCtrl* ctrl = view->GetCtrl();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        QString message;
        tagCheckResult result;
        EXPECT_EQ(view->VerifyLine(QString::fromLatin1(c.line), message, result) != FALSE, c.valid) << message.toStdString();
        if (c.message) {
            EXPECT_TRUE(message.contains(QLatin1String(c.message))) << message.toStdString();
        }
        ctrl->SetTextQuiet(QByteArray(c.line));
        view->ColouriseAll();
        const int operand = int(QByteArray(c.line).indexOf('#'));
        EXPECT_EQ(int(ctrl->SendScintilla(S::SCI_GETSTYLEAT, operand + 1)), c.style);
    }
    // Added to a monitor table, a local is watched at the address its table gives it.
    std::map<QString, quint32> watched;
    ASSERT_EQ(view->CollectMonitorElements(QStringLiteral("MOV #count D0"), &watched), 2);
    EXPECT_EQ(watched.count(QStringLiteral("count")) + watched.count(QStringLiteral("V0")), 1u);
}

TEST_F(Locals, TheLadderEntryListOffersThemAndTheSymbolSwitchKeepsThem)
{
    CLDView* view = OpenMain<CLDView>(0, {"LD #start", "MOV #count D0", "END"});
    ASSERT_TRUE(view);
    NameD0(QStringLiteral("speed"));
    // What the entry box lists for a typed word.
    const struct {
        const char* typed;
        QStringList entries;  // first words of the entries, in order
    } lists[] = {
        {"MOV #", {"#start", "#count", "#total"}},
        {"MOV #co", {"#count"}},
        {"MOV sp", {"speed"}},
        {"MOV t", {"#total", "#start", "#count"}},
    };
    view->SetCursorCell(tagCoordinate(5, 0), TRUE);
    for (const auto& l : lists) {
        SCOPED_TRACE(l.typed);
        const QString typed = QString::fromLatin1(l.typed);
        Key(view, typed[0]);
        CLDManualInputDlg* box = view->GetInputBox();
        ASSERT_TRUE(box->IsOpen());
        for (QChar c : typed.mid(1))
            Key(box->Edit(), c);
        QStringList shown;
        for (int i = 0; box->SuggestionList()->isVisible() && i < box->SuggestionList()->count(); ++i)
            shown << box->SuggestionList()->item(i)->text().section(u' ', 0, 0);
        EXPECT_EQ(shown, l.entries);
        box->Close();
    }
    // Both forms of the operands: the global switches, the local keeps its name and stays valid,
    // also in a window that is not the active one.
    CLDDoc* doc = view->GetLDDoc();
    auto mov = [doc] { return quillettest::LadderInstruction(*doc->GetLDData(), QStringLiteral("MOV")); };
    app->OpenProjectFile(Record(emFileLD, emPOUSubroutine).nID);
    ASSERT_NE(frame->GetActiveView(), view) << "another program is in front";
    doc->SetAddressingWay(1);
    EXPECT_EQ(mov(), QStringLiteral("MOV #count speed"));
    doc->SetAddressingWay(0);
    EXPECT_EQ(mov(), QStringLiteral("MOV #count D0"));
}

// Rungs of local names typed as fast as a user types, without the "#": Enter takes the name the
// list offers for the word typed in full and enters the line at once, so the next line's keys go
// to the next element; the names that start with a typed word are offered in table order.
TEST_F(Locals, NamesTypedAtSpeedTakeTheirHashAndEnterTheirLine)
{
    EXPECT_TRUE(NewProjectIn(0, QStringLiteral("NX20")));
    const tagFileProp main = Record(emFileLD, emPOUMain);
    Write(main, {"END"},
          {{QStringLiteral("inA"), 3, ucode::emVarBool, {}},
           {QStringLiteral("inB"), 3, ucode::emVarBool, {}},
           {QStringLiteral("outQ"), 3, ucode::emVarBool, {}}});
    frame->resize(1280, 800);
    frame->show();
    app->OpenProjectFile(main.nID);
    QCoreApplication::processEvents();
    auto* view = qobject_cast<CLDView*>(frame->GetActiveView());
    ASSERT_TRUE(view);
    view->SetCursorCell(tagCoordinate(0, 0), TRUE);
    view->setFocus();
    quillettest::CQueuedInput user;
    user.Type(QStringLiteral("LD in"));
    ASSERT_TRUE(testutil::WaitFor([&] { return user.Done(); }, 30000));
    QListWidget* list = view->GetInputBox()->SuggestionList();
    ASSERT_TRUE(list->isVisible());
    EXPECT_TRUE(list->currentItem()->text().startsWith(QLatin1String("#inA "))) << list->currentItem()->text().toStdString();
    user.Type(QStringLiteral("A\nAND inB\nOUT outQ\n"));
    ASSERT_TRUE(testutil::WaitFor([&] { return user.Done(); }, 30000));
    QStringList elements;
    for (const auto& [key, e] : view->GetLDDoc()->GetLDData()->m_mapElems)
        if (e->m_nType != CLDElement::emHLine && e->m_nType != CLDElement::emVLine)
            elements << QStringLiteral("%1,%2 %3").arg(e->m_nRow).arg(e->m_nCol).arg(e->GetWholeInstruction());
    EXPECT_TRUE(elements.contains(QStringLiteral("0,0 LD #inA"))) << elements.join(u'\n').toStdString();
    EXPECT_TRUE(elements.contains(QStringLiteral("0,1 LD #inB"))) << elements.join(u'\n').toStdString();
    EXPECT_EQ(elements.filter(QStringLiteral("OUT #outQ")).size(), 1) << elements.join(u'\n').toStdString();
    EXPECT_FALSE(view->GetInputBox()->IsOpen());
}

// "MOV count D10" typed with the local count named without its "#" before the last operand: Enter
// takes it with its "#", as it takes the word typed last. The IL editor's check of the same line
// says that a local variable is written with "#" rather than calling it unknown.
TEST_F(Locals, ALocalNamedWithoutItsHashBeforeTheLastOperandIsTakenWithIt)
{
    auto* view = OpenMain<CLDView>(0, {"END"});
    ASSERT_TRUE(view);
    view->SetCursorCell(tagCoordinate(0, 0), TRUE);
    view->setFocus();
    quillettest::CQueuedInput user;
    user.Type(QStringLiteral("LD start\nMOV count D10\n"));
    ASSERT_TRUE(testutil::WaitFor([&] { return user.Done(); }, 30000));
    QStringList elements;
    for (const auto& [key, e] : view->GetLDDoc()->GetLDData()->m_mapElems)
        if (e->m_nType != CLDElement::emHLine && e->m_nType != CLDElement::emVLine)
            elements << e->GetWholeInstruction();
    EXPECT_TRUE(elements.contains(QStringLiteral("MOV #count D10"))) << elements.join(u'\n').toStdString();
    EXPECT_FALSE(view->GetInputBox()->IsOpen());

    tagCheckResult r;
    ASSERT_TRUE(app->GetILVerifier());
    EXPECT_FALSE(app->GetILVerifier()->Verify(QStringLiteral("MOV count D10"), r, 0, 0));
    EXPECT_EQ(r.m_arrErrCode.value(0), QStringLiteral("E2119"));
}

// Delete and Ctrl+Z typed in a program window's variable pane act on the pane, as its Edit menu
// does: the program below keeps its elements. Back in the program, Delete deletes there.
TEST_F(Locals, EditKeysInTheVariablePaneActOnThePaneNotOnTheProgram)
{
    CLDView* view = OpenMain<CLDView>(0, {"LD X5", "OUT Y5", "END"});
    ASSERT_TRUE(view);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    CLVTView* pane = nullptr;
    for (CView* v : view->GetDocument()->GetViews())
        if (auto* lvt = qobject_cast<CLVTView*>(v))
            pane = lvt;
    ASSERT_TRUE(pane);
    CFlexGrid* grid = pane->GetGrid();
    ASSERT_EQ(grid->Grid().TextMatrix(1, 1), QStringLiteral("start"));
    const auto elements = [view] { return view->GetLDDoc()->GetLDData()->m_mapElems.size(); };
    view->SetCursorCell(tagCoordinate(0, 0), TRUE);
    const size_t before = elements();

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(1, 1).center());
    ASSERT_TRUE(grid->hasFocus());
    QTest::keyClick(frame->windowHandle(), Qt::Key_Delete);
    EXPECT_EQ(grid->Grid().TextMatrix(1, 1), QString());
    EXPECT_EQ(elements(), before) << "the contact under the program's cursor stays";
    QAction* undo = frame->Actions()->Action(ID_EDIT_UNDO);
    frame->Actions()->Update(undo);
    EXPECT_TRUE(undo->isEnabled()) << "the Edit menu undoes the pane's edit";
    QTest::keyClick(frame->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(grid->Grid().TextMatrix(1, 1), QStringLiteral("start"));
    EXPECT_EQ(elements(), before);

    view->setFocus();
    ASSERT_TRUE(testutil::WaitFor([view] { return view->hasFocus(); }, 5000));
    QTest::keyClick(frame->windowHandle(), Qt::Key_Delete);
    EXPECT_LT(elements(), before);
    EXPECT_EQ(grid->Grid().TextMatrix(1, 1), QStringLiteral("start"));
}
