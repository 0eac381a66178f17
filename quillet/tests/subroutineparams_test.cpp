// A call's box shows the binding the controller runs, as a user changes the subroutine it calls:
// SBR_1 takes inA and inB (IN) and gives outQ (OUT = inA AND NOT inB); MAIN calls it with
// inA = X5, inB = X6 and outQ = Y3. When inA is deleted in SBR_1's variable pane and added again
// (the pane then reads inB, inA, outQ), MAIN's box draws inB X6 above inA X5, the compiled program
// runs in nxsim as the box shows (X5 on gives Y3 on), and a reopened MAIN shows it again; with
// inA deleted the box is marked and the compile names the operand that lost its parameter.
// A parameter named as an instruction (marked red in its pane) still takes the value the call
// passes, and the compile names the name in the subroutine.
#include "editors/ld/lddoc.h"
#include "editors/ld/ldgrid.h"
#include "editors/ld/ldview.h"
#include "extlib/gorlen/ldelement.h"
#include "platform/testing/paintrecorder.h"
#include "platform/widgets/modalrunner.h"
#include "quillet/tests/queuedinput.h"
#include "quillet/tests/windowfixture.h"
#include "tables/lvtgrid.h"
#include <QProcess>

using namespace quillettest;

namespace {

struct SubroutineParameters : WindowFixture {
    tagFileProp main, sub;

    void SetUp() override
    {
        WindowFixture::SetUp();
        ASSERT_TRUE(NewProjectIn(0));
        main = Record(emFileLD, emPOUMain);
        sub = Record(emFileLD, emPOUSubroutine);
        ASSERT_EQ(sub.strName, QStringLiteral("SBR_1"));
        Write(main, {"LD X0", "OUT Y0", "END"});
    }
    // The call typed on a rung of its own above END in MAIN's shown ladder (Enter enters it).
    CLDView* TypeCall(const QString& call)
    {
        frame->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame));
        CLDView* view = OpenFocused<CLDView>(main);
        if (!view)
            return nullptr;
        view->SetCursorCell(tagCoordinate(1, 0), TRUE);
        CQueuedInput user;
        user.Type(QStringLiteral("LD X2\n") + call + u'\n');
        user.DismissModal();
        EXPECT_TRUE(testutil::WaitFor([&] { return user.Done(); }, 30000));
        EXPECT_TRUE(user.dismissed.isEmpty()) << user.dismissed.join(u' ').toStdString() << " opened";
        return view;
    }
    static LDElemPtr CallBox(CLDView* view)
    {
        for (const auto& [key, e] : view->GetLDDoc()->GetLDData()->m_mapElems)
            if (e->IsCallIns())
                return e;
        return nullptr;
    }
    // SBR_1's window in front; the grid of its variable pane.
    CFlexGrid* SubroutinePane()
    {
        CView* view = Open(sub.nID);
        if (!view)
            return nullptr;
        for (CView* v : view->GetDocument()->GetViews())
            if (auto* pane = qobject_cast<CLVTView*>(v))
                return pane->GetGrid();
        return nullptr;
    }
    static QStringList Names(CFlexGrid* grid)
    {
        QStringList names;
        for (int r = 1; r < grid->Grid().Rows(); ++r)
            if (!grid->Grid().TextMatrix(r, CLVTGrid::colName).isEmpty())
                names << grid->Grid().TextMatrix(r, CLVTGrid::colName);
        return names;
    }
    // Shift+Delete on the variable's name in the pane deletes its row.
    void DeleteVariable(CFlexGrid* grid, const QString& name)
    {
        const int row = int(Names(grid).indexOf(name)) + 1;
        ASSERT_GT(row, 0) << name.toStdString();
        Click(grid, row, CLVTGrid::colName);
        ASSERT_TRUE(grid->hasFocus());
        QTest::keyClick(frame->windowHandle(), Qt::Key_Delete, Qt::ShiftModifier);
        Settle();
        ASSERT_FALSE(Names(grid).contains(name)) << Names(grid).join(u' ').toStdString();
    }
    // A new BOOL input below the last variable: Down, its name, Enter, "I" for IN in the kind's list.
    void AddInput(CFlexGrid* grid, const QString& name)
    {
        Click(grid, grid->Grid().Rows() - 1, CLVTGrid::colName);
        KeyClick(grid, Qt::Key_Down);
        ASSERT_NO_FATAL_FAILURE(TypeCell(grid, name));
        ASSERT_EQ(grid->Grid().Col(), int(CLVTGrid::colKind));
        KeyChar(grid, u'I');
        Settle();
        ASSERT_FALSE(grid->EditorWidget());
    }
    // The texts the ladder window draws, with their places and colours.
    static QVector<testutil::CTextRecorder::Engine::Text> DrawnTexts(CLDView* view)
    {
        view->update();
        QCoreApplication::processEvents();
        testutil::CTextRecorder screen;
        view->render(&screen);
        return screen.engine.items;
    }
    // Where each text of the ladder window is drawn (the first place of a text drawn twice).
    static std::map<QString, QPointF> Drawn(CLDView* view)
    {
        std::map<QString, QPointF> at;
        for (const auto& item : DrawnTexts(view))
            at.emplace(item.text, item.pos);
        return at;
    }
    // The compiled program run in nxsim with the inputs set: the outputs printed.
    QStringList RunInSim(const QString& set, const QString& print) const
    {
        QProcess sim;
        sim.start(g_TestBinDir() + QStringLiteral("/nxsim"),
                  {"--model", "NX40", "--load", Release(""), "--run", "--sim-time", "--scans", "5", "--set", set, "--print", print});
        EXPECT_TRUE(sim.waitForFinished(60000));
        const QStringList out = QString::fromLocal8Bit(sim.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        EXPECT_EQ(sim.exitCode(), 0) << out.join(u'|').toStdString();
        return out;
    }
};

}  // namespace

TEST_F(SubroutineParameters, TheBoxAndTheControllerFollowTheParametersByTheirNames)
{
    const auto boolean = [](const char* name, int io) { return tagCmpLocal{QString::fromLatin1(name), io, ucode::emVarBool, {}}; };
    Write(sub, {"LD #inA", "ANI #inB", "OUT #outQ", "SRET"}, {boolean("inA", 0), boolean("inB", 0), boolean("outQ", 1)});
    CLDView* view = TypeCall(QStringLiteral("CALL SBR_1 X5 X6 Y3"));
    ASSERT_TRUE(view);
    LDElemPtr box = CallBox(view);
    ASSERT_TRUE(box);
    ASSERT_EQ(box->m_arrFbPinNames, (QStringList{"inA", "inB", "outQ"}));

    // inA deleted in SBR_1's pane and added again: the pane reads inB, inA, outQ.
    CFlexGrid* pane = SubroutinePane();
    ASSERT_TRUE(pane);
    ASSERT_NO_FATAL_FAILURE(DeleteVariable(pane, QStringLiteral("inA")));
    ASSERT_NO_FATAL_FAILURE(AddInput(pane, QStringLiteral("inA")));
    ASSERT_EQ(Names(pane), (QStringList{"inB", "inA", "outQ"}));

    // MAIN's box draws inB X6 above inA X5.
    view = OpenFocused<CLDView>(main);
    ASSERT_TRUE(view);
    box = CallBox(view);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->GetWholeInstruction(), QStringLiteral("CALL SBR_1 X6 X5 Y3"));
    EXPECT_EQ(box->m_arrFbPinNames, (QStringList{"inB", "inA", "outQ"}));
    EXPECT_TRUE(box->m_strCallFault.isEmpty()) << box->m_strCallFault.toStdString();
    {
        const std::map<QString, QPointF> at = Drawn(view);
        for (const char* text : {"inA", "inB", "X5", "X6"})
            ASSERT_TRUE(at.count(QString::fromLatin1(text))) << text << " is not drawn";
        EXPECT_LT(at.at("inB").y(), at.at("inA").y()) << "inB on the box's first row";
        EXPECT_DOUBLE_EQ(at.at("X6").y(), at.at("inB").y());
        EXPECT_DOUBLE_EQ(at.at("X5").y(), at.at("inA").y());
    }

    // F7, and the controller feeds X5 to inA as the box shows: Y3 follows X5 and not X6.
    ASSERT_TRUE(Run(ID_PLC_COMPILE_ALL)) << PageTexts();
    EXPECT_TRUE(ErrorCodes().isEmpty()) << PageTexts();
    EXPECT_EQ(RunInSim(QStringLiteral("X2=1,X5=1"), QStringLiteral("Y3")), QStringList{QStringLiteral("Y3=1")});
    EXPECT_EQ(RunInSim(QStringLiteral("X2=1,X6=1"), QStringLiteral("Y3")), QStringList{QStringLiteral("Y3=0")});

    // MAIN closed and opened again shows the same box.
    frame->CloseDocWindow(main.nID);
    Settle();
    view = OpenFocused<CLDView>(main);
    ASSERT_TRUE(view);
    box = CallBox(view);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->GetWholeInstruction(), QStringLiteral("CALL SBR_1 X6 X5 Y3"));
    EXPECT_EQ(box->m_arrFbPinNames, (QStringList{"inB", "inA", "outQ"}));

    // inA deleted: the box is marked and says why, and the compile names X5 and inA at the call.
    pane = SubroutinePane();
    ASSERT_TRUE(pane);
    ASSERT_NO_FATAL_FAILURE(DeleteVariable(pane, QStringLiteral("inA")));
    view = OpenFocused<CLDView>(main);
    ASSERT_TRUE(view);
    box = CallBox(view);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->GetWholeInstruction(), QStringLiteral("CALL SBR_1 X6 X5 Y3")) << "nothing the user passed is dropped";
    EXPECT_TRUE(box->m_strCallFault.contains(QLatin1String("X5")) && box->m_strCallFault.contains(QLatin1String("inA")))
        << box->m_strCallFault.toStdString();
    {
        // Only inA's pin, its name and its value, is drawn in the fault's colour; the title, the
        // other pins and their values keep theirs.
        std::map<QString, QColor> colour;
        for (const auto& item : DrawnTexts(view))
            colour.emplace(item.text, item.colour);
        for (const char* text : {"inA", "X5", "inB", "X6", "outQ", "Y3"})
            ASSERT_TRUE(colour.count(QString::fromLatin1(text))) << text << " is not drawn";
        EXPECT_EQ(colour.at("inA"), colour.at("X5"));
        EXPECT_NE(colour.at("inA"), colour.at("inB"));
        EXPECT_NE(colour.at("X5"), colour.at("X6"));
        EXPECT_EQ(colour.at("Y3"), colour.at("X6"));
        for (const auto& [text, c] : colour) {
            if (text.startsWith(QLatin1String("CALL"))) {
                EXPECT_EQ(c, colour.at("outQ")) << text.toStdString();
            }
        }
    }
    // (SBR_1's own use of #inA is refused in SBR_1 as well.)
    ASSERT_TRUE(Run(ID_PLC_COMPILE_ALL));
    EXPECT_TRUE(ErrorCodes().contains(QStringLiteral("E2151"))) << PageTexts();
    EXPECT_FALSE(ErrorCodes().contains(QStringLiteral("E0086"))) << "said once, by name: " << PageTexts();
    const QList<tagErrorMessage> page = Page();
    const auto said = std::find_if(page.begin(), page.end(), [](const tagErrorMessage& m) { return m.strCode == u"E2151"; });
    ASSERT_NE(said, page.end());
    EXPECT_TRUE(said->strText.contains(QLatin1String("MAIN")) && said->strText.contains(QLatin1String("X5"))
                && said->strText.contains(QLatin1String("inA")))
        << said->strText.toStdString();
    EXPECT_EQ(said->nRow, int(box->m_nRow));
    EXPECT_EQ(said->nCol, int(box->m_nCol));
}

// "spd" typed as a parameter's name in SBR_1's pane (an instruction's name: marked red); in MAIN
// "CALL SBR_1 77" and Enter keep 77 for spd, and F7 names spd in SBR_1, not MAIN's call.
TEST_F(SubroutineParameters, AParameterNamedAsAnInstructionKeepsItsValueAndIsNamedInItsSubroutine)
{
    Write(sub, {"LD SM0", "MOV K1 D0", "SRET"}, {{QStringLiteral("speed"), 0, ucode::emVarInt, {}}});
    CFlexGrid* pane = SubroutinePane();
    ASSERT_TRUE(pane);
    Click(pane, 1, CLVTGrid::colName);
    ASSERT_NO_FATAL_FAILURE(TypeCell(pane, QStringLiteral("spd")));
    ASSERT_NE(pane->Grid().TextMatrix(1, CLVTGrid::colCheck), QStringLiteral("0")) << "the pane marks the name";

    CLDView* view = TypeCall(QStringLiteral("CALL SBR_1 77"));
    ASSERT_TRUE(view);
    const LDElemPtr box = CallBox(view);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->GetWholeInstruction(), QStringLiteral("CALL SBR_1 77"));
    EXPECT_EQ(box->m_arrFbPinNames, QStringList{QStringLiteral("spd")});

    ASSERT_TRUE(Run(ID_PLC_COMPILE_ALL));
    EXPECT_TRUE(ErrorCodes().contains(QStringLiteral("E2153"))) << PageTexts();
    for (const tagErrorMessage& m : Page()) {
        EXPECT_FALSE(m.strText.startsWith(QLatin1String("MAIN"))) << "the call is right: " << m.strText.toStdString();
        if (m.strCode == u"E2153") {
            EXPECT_TRUE(m.strText.startsWith(QLatin1String("SBR_1")) && m.strText.contains(QLatin1String("spd"))) << m.strText.toStdString();
            EXPECT_EQ(m.strFilePath, sub.strPath);
        }
    }
}

// A rung of "LD SM0" and a call whose box takes two rows, chosen by a click in the margin of its
// first row only, Ctrl+C, then Ctrl+V twice on END: each paste takes the rows the box stands on,
// so the second copy goes in below the first, wires into none of its pins and nothing is refused;
// every contact stands on its box's row and F7 compiles the program.
TEST_F(SubroutineParameters, ACallBoxCopiedByItsFirstRowIsPastedWithTheRowsItTakes)
{
    const auto boolean = [](const char* name, int io) { return tagCmpLocal{QString::fromLatin1(name), io, ucode::emVarBool, {}}; };
    Write(sub, {"LD #inA", "ANI #inB", "OUT #outQ", "SRET"}, {boolean("inA", 0), boolean("inB", 0), boolean("outQ", 1)});
    Write(main, {"LD SM0", "CALL SBR_1 X5 X6 Y3", "END"});
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    CLDView* view = OpenFocused<CLDView>(main);
    ASSERT_TRUE(view);
    const auto elements = [view] {
        std::vector<std::pair<std::uint32_t, QString>> out;
        for (const auto& [key, e] : view->GetLDDoc()->GetLDData()->m_mapElems)
            if (e->m_nType != CLDElement::emHLine && e->m_nType != CLDElement::emVLine)
                out.emplace_back(e->m_nRow, e->GetWholeInstruction());
        return out;
    };
    const auto describe = [&] {
        QStringList out;
        for (const auto& [row, text] : elements())
            out << QStringLiteral("%1 %2").arg(row).arg(text);
        return out.join(u'\n').toStdString();
    };
    LDElemPtr box = CallBox(view);
    ASSERT_TRUE(box);
    ASSERT_EQ(box->m_nHeight, 2) << describe();
    const CLDEditEngine& engine = view->GetLDDoc()->GetEngine();
    const auto endRow = [&] {
        for (const auto& [row, text] : elements())
            if (text == QLatin1String("END"))
                return row;
        return ~0u;
    };
    ASSERT_GT(CLDGrid(engine).Margin(), 0);
    std::int64_t x = CLDGrid(engine).Margin() / 2, y = engine.GetRowTop(0) + CLDGrid::CellHeight() / 2;
    view->LogicalToDevice(x, y);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(int(x), int(y)));
    const auto offered = [&](UINT id) {
        return testutil::WaitFor([&] {
            QAction* a = frame->Actions()->Action(id);
            frame->Actions()->Update(a);
            return a->isEnabled();
        }, 10000);
    };
    ASSERT_TRUE(offered(ID_EDIT_COPY));
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    const std::uint32_t end = endRow();
    QTest::mouseClick(view, Qt::LeftButton, {}, CellPoint(view, end, 0));
    CScopedModalRunner runner;
    (*prompt)->Clear();
    for (int paste = 0; paste < 2; ++paste) {
        ASSERT_TRUE(offered(ID_EDIT_PASTE));
        ASSERT_EQ(view->GetCursorModel().GetCursor().nRow, endRow()) << "paste " << paste << " on END\n" << describe();
        QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    }
    EXPECT_TRUE(runner.Dialogs().isEmpty()) << runner.Dialogs().join(u' ').toStdString() << "\n" << describe();
    EXPECT_TRUE((*prompt)->Records().empty()) << ((*prompt)->Records().empty() ? std::string() : (*prompt)->Records().front().text.toStdString());
    std::vector<std::uint32_t> contacts, calls;
    for (const auto& [row, text] : elements()) {
        if (text == QLatin1String("LD SM0"))
            contacts.push_back(row);
        else if (text.startsWith(QLatin1String("CALL ")))
            calls.push_back(row);
    }
    // Each copy takes the box's two rows, one below the other, and END follows them.
    EXPECT_EQ(contacts, (std::vector<std::uint32_t>{0, end, end + 2})) << describe();
    EXPECT_EQ(calls, contacts) << describe();
    EXPECT_EQ(endRow(), end + 4) << describe();

    ASSERT_TRUE(Run(ID_PLC_COMPILE_ALL)) << PageTexts();
    EXPECT_TRUE(ErrorCodes().isEmpty()) << PageTexts();
}
