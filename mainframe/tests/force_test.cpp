// Writing and forcing elements: the main window's handling of the results and its force table,
// the batch and set-element dialogs' rules, and both against nxsim started as a process (the
// controller's force table equals the one the environment shows).
#include "frametestutil.h"
#include "forcetestutil.h"
#include "simprocess.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/projtables.h"
#include "extlib/gorlen/resourcecenter.h"
#include "extlib/tavrin/communicater.h"
#include "mainframe/debugdlg.h"
#include "mainframe/debugdlgmodel.h"
#include "platform/testing/testutil.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/flexgridmodel.h"
#include "platform/widgets/modalrunner.h"
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace frametest;

namespace {

tagSoftAddr Elem(const char* addr, int type, const char* value = "", int exclude = 0)
{
    return forcetest::Elem(QString::fromLatin1(addr), type, QString::fromLatin1(value), exclude);
}
using forcetest::Input;

// "addr=value" of a map's entries in key order, "!" before an entry with its request flag set.
QStringList Entries(const CSoftAddrMap& map)
{
    QStringList out;
    for (const auto& [key, rec] : map.GetItems())
        out << (rec->bRequest ? QStringLiteral("!") : QString()) + rec->strAddr + u'=' + rec->strValue;
    return out;
}

QStringList ForcedOf(const CForceTable& table)
{
    QStringList out;
    for (const auto& [key, rec] : table.GetElemMap().GetItems())
        out << rec->strAddr + u'=' + rec->strValue;
    out.sort();
    return out;
}

struct Sent {
    int op = 0;
    std::unique_ptr<CSoftAddrMap> map;
};

// Report texts of the communication page, oldest first.
QStringList CommTexts()
{
    QStringList out;
    for (int i = 0; i < CErrorCenter::Instance()->GetPageCount(emPageComm); ++i) {
        tagErrorMessage m;
        if (CErrorCenter::Instance()->GetMessageW(i, emPageComm, m))
            out << m.strCode + u' ' + m.strText;
    }
    return out;
}

struct ForceFixture : FrameFixture {
    std::vector<Sent> sent;
    CForceTable table;
    void SetUp() override
    {
        FrameFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartApp());
        ASSERT_TRUE(NewProject());
        CErrorCenter::Instance()->ClearAllMessage();
    }
    // The dialogs' surroundings with the project's model, this table and a recorder of requests.
    tagDebugEnv Env()
    {
        tagDebugEnv env;
        env.forceTable = &table;
        env.hardware = app->GetHardwareQueryer();
        env.send = [this](int op, std::unique_ptr<CSoftAddrMap> map) { sent.push_back({op, std::move(map)}); };
        return env;
    }
    static QStringList Rows(const CFlexGridModel& g)
    {
        QStringList rows;
        for (int r = 1; r < g.Rows(); ++r)
            rows << g.TextMatrix(r, CDebugModel::colAddr) + u' ' + g.TextMatrix(r, CDebugModel::colType) + u' '
                        + g.TextMatrix(r, CDebugModel::colValue);
        return rows;
    }
    // Posts a result as the library does and lets the frame handle it.
    void Deliver(int result, int cmd, std::initializer_list<tagSoftAddr> done, std::initializer_list<tagSoftAddr> failed = {})
    {
        auto res = std::make_unique<tagCommunicateResult>();
        res->nResult = result;
        res->nCmd = cmd;
        res->pMap = std::make_unique<CSoftAddrMap>();
        for (const tagSoftAddr& e : done)
            res->pMap->AddElem(e);
        if (failed.size()) {
            res->pFailed = std::make_unique<CSoftAddrMap>();
            for (const tagSoftAddr& e : failed)
                res->pFailed->AddElem(e);
        }
        const WPARAM w = reinterpret_cast<WPARAM>(res->pFailed.get());
        const int before = CErrorCenter::Instance()->GetPageCount(emPageComm);
        ASSERT_TRUE(PostMessage(frame->GetSafeHwnd(), WM_FORCE_RESULT, w, std::move(res)));
        // Commands outside the table are not reported: their wait is short.
        testutil::WaitFor([&] { return CErrorCenter::Instance()->GetPageCount(emPageComm) > before; }, cmd == 123 ? 300 : 10000);
    }
};

}  // namespace

// ---- Results of force, unforce and write ---------------------------------------------------------

TEST_F(ForceFixture, ResultsKeepTheForceTableInStepAndNameTheElements)
{
    CForceTable& forced = *frame->GetForceTable();
    // A force of Y10 (Y8 on the link): the table gains it, the report shows the screen's numbering.
    Deliver(1, 121, {Elem("Y8", emGCMDataBool, "ON")});
    EXPECT_EQ(ForcedOf(forced), QStringList{"Y8=ON"});
    EXPECT_EQ(CommTexts().value(0), QStringLiteral("W2001 强制通讯命令执行正确，强制的元件为【Y10】"));

    // Two of three refused: only the one that took effect is forced; both lists are named.
    Deliver(1, 125, {Elem("M1", emGCMDataBool, "ON")}, {Elem("M2", emGCMDataBool, "ON"), Elem("D3", emGCMDataInt, "5")});
    EXPECT_EQ(ForcedOf(forced), (QStringList{"M1=ON", "Y8=ON"}));
    EXPECT_EQ(CommTexts().value(1),
              QStringLiteral("W2001 强制通讯命令执行正确，强制成功的元件【M1】，强制失败的元件【M2,D3】"));

    // A failed unforce leaves the table; the report names the operation and every element.
    Deliver(2, 122, {Elem("M1", emGCMDataBool)}, {Elem("X10", emGCMDataBool)});
    EXPECT_EQ(ForcedOf(forced), (QStringList{"M1=ON", "Y8=ON"}));
    EXPECT_EQ(CommTexts().value(2), QStringLiteral("W2002 取消强制通讯命令执行错误，取消强制的元件为【M1,X12】"));

    // A time-out of a write.
    Deliver(3, 124, {Elem("D100", emGCMDataInt, "7")});
    EXPECT_EQ(CommTexts().value(3), QStringLiteral("W2003 写入通讯命令超时，写入的元件为【D100】"));

    // An unforce that took effect; a command outside the table is freed without a report.
    Deliver(1, 126, {Elem("Y8", emGCMDataBool)});
    EXPECT_EQ(ForcedOf(forced), QStringList{"M1=ON"});
    Deliver(1, 123, {Elem("M1", emGCMDataBool)});
    EXPECT_EQ(CommTexts().size(), 5);
    EXPECT_EQ(ForcedOf(forced), QStringList{"M1=ON"});
}

TEST_F(ForceFixture, SymbolsReplaceAddressesWhenTheSettingAsksForThem)
{
    CGVTItem lamp;
    lamp.SetName(QStringLiteral("Lamp"));
    lamp.SetAddress(QStringLiteral("Y10"));
    app->GetDataManageCenter()->GetGVTList()->Add(lamp);
    CSoftAddrMap map;
    map.AddElem(Elem("Y8", emGCMDataBool));
    map.AddElem(Elem("D0", emGCMDataInt));
    EXPECT_EQ(frame->FormatElemList(&map, TRUE), QStringLiteral("Y10,D0"));
    CResourceCenter::Instance()->SetInt(QStringLiteral("bShowSymbol"), 1);
    EXPECT_EQ(frame->FormatElemList(&map, TRUE), QStringLiteral("Lamp,D0"));
    EXPECT_EQ(frame->FormatElemList(nullptr, TRUE), QString());
    CResourceCenter::Instance()->SetInt(QStringLiteral("bShowSymbol"), 0);
}

// ---- The batch dialog ---------------------------------------------------------------------------

TEST_F(ForceFixture, BatchDialogOffersWhatEachModeAllows)
{
    // Forced in the controller (link numbering): X8 (X10 on screen), M0, D10.
    table.AddForceAddr(Elem("X8", emGCMDataBool, "ON"));
    table.AddForceAddr(Elem("M0", emGCMDataBool, "ON"));
    table.AddForceAddr(Elem("D10", emGCMDataInt, "5"));
    const auto input = Input({Elem("X10", emGCMDataBool, "ON"), Elem("M0", emGCMDataBool, "ON"), Elem("D10", emGCMDataInt, "5"),
                              Elem("K5", emGCMDataInt, "", 1), Elem("SD300", emGCMDataInt, "0"), Elem("SM0", emGCMDataBool, "ON"),
                              Elem("T0", emGCMDataBool, "OFF"), Elem("M7", emGCMDataBool, "OFF", 1)});
    const struct {
        int mode;
        QStringList rows;
        bool valueShown, checkShown;
    } cases[] = {
        // Force: inputs yes, system and timer contacts no, reserved and excluded never; bits offer their opposite.
        {CDebugModel::emForce, {"X10 BOOL OFF", "M0 BOOL OFF", "D10 INT 5"}, true, true},
        // Write: no inputs; SM0 is read-only in this model.
        {CDebugModel::emWrite, {"M0 BOOL OFF", "D10 INT 5", "T0 BOOL ON"}, true, true},
        // Unforce: what is forced, with its present state.
        {CDebugModel::emUnforce, {"X10 BOOL ON", "M0 BOOL ON", "D10 INT 5"}, false, true},
    };
    for (const auto& c : cases) {
        CFlexGridModel grid;
        CDebugModel m(c.mode, input.get(), grid, Env());
        m.InitDialog();
        EXPECT_EQ(Rows(grid), c.rows) << c.mode;
        EXPECT_EQ(grid.ColHidden(CDebugModel::colValue), !c.valueShown) << c.mode;
        EXPECT_TRUE(grid.ColHidden(CDebugModel::colBlank));
        EXPECT_EQ(grid.FixedCols(), 2);
        EXPECT_EQ(grid.CellChecked(1, CDebugModel::colCheck), int(CFlexGridModel::Checked));
    }
    // Read all forced: the table's own elements in its order, in screen numbering, nothing editable.
    CFlexGridModel grid;
    CDebugModel all(CDebugModel::emReadAllForced, nullptr, grid, Env());
    all.InitDialog();
    EXPECT_EQ(Rows(grid), (QStringList{"M0 BOOL ON", "X10 BOOL ON", "D10 INT 5"}));
    EXPECT_TRUE(grid.ColHidden(CDebugModel::colCheck));
    EXPECT_EQ(all.CaptionId(), 62348u);
    EXPECT_FALSE(all.CanEditCell(1, CDebugModel::colValue));
    EXPECT_FALSE(all.OnDblClick());
    EXPECT_TRUE(all.OnOK());
    EXPECT_TRUE(sent.empty());
}

TEST_F(ForceFixture, BatchDialogEditingRules)
{
    const auto input = Input({Elem("M0", emGCMDataBool, "OFF"), Elem("D0", emGCMDataReal, "0"), Elem("D2", emGCMDataInt, "0")});
    CFlexGridModel grid;
    CDebugModel m(CDebugModel::emWrite, input.get(), grid, Env());
    m.InitDialog();
    EXPECT_EQ(m.CaptionId(), 62345u);
    EXPECT_FALSE(m.CanEditCell(1, CDebugModel::colAddr));
    EXPECT_FALSE(m.CanEditCell(1, CDebugModel::colType));
    EXPECT_TRUE(m.CanEditCell(1, CDebugModel::colValue));
    EXPECT_FALSE(m.CanEditCell(0, CDebugModel::colValue));
    EXPECT_EQ(m.ValueListOfRow(1), QStringLiteral("ON|OFF"));
    EXPECT_EQ(m.ValueListOfRow(2), QString());
    // The BOOL cell's editor offers ON and OFF.
    ASSERT_TRUE(grid.EditCell(1, CDebugModel::colValue));
    EXPECT_EQ(grid.ComboList(), QStringLiteral("ON|OFF"));
    grid.CancelEdit();
    // Numbers are trimmed; a REAL is written back as the single-precision number it becomes.
    const struct {
        int row;
        const char* typed;
        const char* shown;
    } edits[] = {{2, " 1.10 ", "1.1"}, {2, "0.1", "0.1"}, {3, " 12 ", "12"}, {3, "abc ", "abc "}};
    for (const auto& e : edits) {
        ASSERT_TRUE(grid.EditCell(e.row, CDebugModel::colValue));
        grid.SetEditText(QString::fromLatin1(e.typed));
        ASSERT_TRUE(grid.CommitEdit());
        EXPECT_EQ(grid.TextMatrix(e.row, CDebugModel::colValue), QString::fromLatin1(e.shown)) << e.typed;
    }
    // A double click edits the current cell; the check box toggles.
    grid.Select(3, CDebugModel::colValue);
    EXPECT_TRUE(m.OnDblClick());
    grid.CancelEdit();
    EXPECT_TRUE(grid.ToggleCheck(3, CDebugModel::colCheck));
    EXPECT_EQ(grid.CellChecked(3, CDebugModel::colCheck), int(CFlexGridModel::Unchecked));
}

TEST_F(ForceFixture, BatchDialogValueChecksKeepItOpenOnTheRow)
{
    const struct {
        const char* addr;
        int type;
        const char* value;
        UINT id;          // 0: accepted
        const char* text; // the message
    } cases[] = {
        {"D0", emGCMDataInt, "  ", 62919, "第1行：输入值不能为空，请重新输入"},
        {"D0", emGCMDataInt, "1.5", 62915, "第1行：输入值的类型不正确，请重新输入"},
        {"D0", emGCMDataDInt, "1.5", 62915, nullptr},
        {"D0", emGCMDataInt, "1e2", 62915, nullptr},
        {"D0", emGCMDataInt, "40000", 62921, "第1行：请输入-32768~32767之间的整数"},
        {"D0", emGCMDataInt, "-32768", 0, nullptr},
        {"D0", emGCMDataDInt, "3000000000", 62923, nullptr},
        {"D0", emGCMDataDInt, "-2147483648", 0, nullptr},
        {"D0", emGCMDataReal, "1.5", 0, nullptr},
        {"D0", emGCMDataReal, "x", 62915, nullptr},
        {"SD52", emGCMDataInt, "24", 62884, "第1行：请输入一个0~23之间的整数"},
        {"SD52", emGCMDataInt, "23", 0, nullptr},
    };
    for (const auto& c : cases) {
        (*prompt)->Clear();
        sent.clear();
        const auto input = Input({Elem(c.addr, c.type, "0")});
        CFlexGridModel grid;
        CDebugModel m(CDebugModel::emWrite, input.get(), grid, Env());
        m.InitDialog();
        ASSERT_EQ(grid.Rows(), 2) << c.addr;
        grid.SetTextMatrix(1, CDebugModel::colValue, QString::fromLatin1(c.value));
        grid.Select(1, CDebugModel::colAddr);
        const bool closed = m.OnOK();
        EXPECT_EQ(closed, c.id == 0) << c.value;
        if (c.id) {
            ASSERT_EQ((*prompt)->Records().size(), 1u) << c.value;
            EXPECT_EQ((*prompt)->Records()[0].id, c.id) << c.value;
            if (c.text) {
                EXPECT_EQ((*prompt)->Records()[0].text, QString::fromUtf8(c.text));
            }
            EXPECT_EQ(grid.Col(), int(CDebugModel::colValue)) << "the offending cell is selected";
            EXPECT_TRUE(sent.empty());
        } else {
            ASSERT_EQ(sent.size(), 1u) << c.value;
            EXPECT_EQ(Entries(*sent[0].map), QStringList{QString::fromLatin1(c.addr) + u'=' + QString::fromLatin1(c.value)});
        }
    }
}

TEST_F(ForceFixture, BatchDialogSendsOneRequestPerOk)
{
    // Force: request flags set, octal numbering converted, the later of two equal rows stands.
    auto input = Input({Elem("Y10", emGCMDataBool, "OFF"), Elem("D5", emGCMDataInt, "1"), Elem("D5", emGCMDataInt, "2")});
    CFlexGridModel grid;
    CDebugModel force(CDebugModel::emForce, input.get(), grid, Env());
    force.InitDialog();
    ASSERT_TRUE(force.OnOK());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].op, int(CDebugModel::emForce));
    EXPECT_EQ(Entries(*sent[0].map), (QStringList{"!Y8=ON", "!D5=2"}));

    // Write: no request flags; unforce: no values checked.
    sent.clear();
    CFlexGridModel g2;
    CDebugModel write(CDebugModel::emWrite, input.get(), g2, Env());
    write.InitDialog();
    ASSERT_TRUE(write.OnOK());
    EXPECT_EQ(Entries(*sent.at(0).map), (QStringList{"Y8=ON", "D5=2"}));
    sent.clear();
    table.AddForceAddr(Elem("D5", emGCMDataInt, "2"));
    CFlexGridModel g3;
    CDebugModel unforce(CDebugModel::emUnforce, input.get(), g3, Env());
    unforce.InitDialog();
    ASSERT_TRUE(unforce.OnOK());
    EXPECT_EQ(sent.at(0).op, int(CDebugModel::emUnforce));
    EXPECT_EQ(Entries(*sent.at(0).map), (QStringList{"D5="})) << "an unforce carries no value";

    // Every row unchecked, or nothing offered: nothing is sent and the dialog closes.
    sent.clear();
    CFlexGridModel g4;
    CDebugModel none(CDebugModel::emForce, input.get(), g4, Env());
    none.InitDialog();
    for (int r = 1; r < g4.Rows(); ++r)
        g4.SetCellChecked(r, CDebugModel::colCheck, CFlexGridModel::Unchecked);
    EXPECT_TRUE(none.OnOK());
    const auto refused = Input({Elem("K1", emGCMDataInt, "", 1), Elem("SD300", emGCMDataInt), Elem("SM0", emGCMDataBool)});
    CFlexGridModel g5;
    CDebugModel empty(CDebugModel::emForce, refused.get(), g5, Env());
    empty.InitDialog();
    EXPECT_EQ(g5.Rows(), 1);
    EXPECT_TRUE(empty.OnOK());
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE((*prompt)->Records().empty());
}

TEST_F(ForceFixture, ForcingBeyondTheControllersSlotsIsRefusedWithTheRoomLeft)
{
    // 127 bits forced: two new bits are each offered, together they do not fit.
    for (int i = 0; i < 127; ++i)
        table.AddForceAddr(Elem(qPrintable(QStringLiteral("M%1").arg(i)), emGCMDataBool, "ON"));
    const auto input = Input({Elem("M0", emGCMDataBool, "ON"), Elem("M200", emGCMDataBool), Elem("M201", emGCMDataBool)});
    CFlexGridModel grid;
    CDebugModel m(CDebugModel::emForce, input.get(), grid, Env());
    m.InitDialog();
    ASSERT_EQ(grid.Rows(), 4);
    EXPECT_FALSE(m.OnOK());
    ASSERT_EQ((*prompt)->Ids(), std::vector<UINT>{62706});
    EXPECT_EQ((*prompt)->Records()[0].text, QStringLiteral("位元件最多能够强制128个（还可强制1个），操作取消"));
    EXPECT_EQ(grid.Row(), 3);
    EXPECT_TRUE(sent.empty());

    // Registers: 16 slots, a DINT takes two.
    (*prompt)->Clear();
    for (int i = 0; i < 15; ++i)
        table.AddForceAddr(Elem(qPrintable(QStringLiteral("D%1").arg(i)), emGCMDataInt, "1"));
    const auto words = Input({Elem("D100", emGCMDataDInt, "1")});
    CFlexGridModel g2;
    CDebugModel w(CDebugModel::emForce, words.get(), g2, Env());
    w.InitDialog();
    EXPECT_EQ(g2.Rows(), 1) << "a DINT does not fit into the one register slot left";
    const auto word = Input({Elem("D100", emGCMDataInt, "1")});
    CFlexGridModel g3;
    CDebugModel w3(CDebugModel::emForce, word.get(), g3, Env());
    w3.InitDialog();
    ASSERT_EQ(g3.Rows(), 2);
    table.AddForceAddr(Elem("D15", emGCMDataInt, "1"));  // forced meanwhile by another window
    EXPECT_FALSE(w3.OnOK());
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{62707});
    EXPECT_EQ((*prompt)->Records()[0].text, QStringLiteral("数据寄存器最多能够强制16个（还可强制0个），操作取消"));
}

// ---- The set-element dialog ---------------------------------------------------------------------

TEST_F(ForceFixture, SetElementDialogListsWritesAndSets)
{
    const auto input = Input({Elem("x10", emGCMDataBool, "ON"), Elem("M3", emGCMDataBool, "ON"), Elem("M3", emGCMDataBool, "ON"),
                              Elem("D10", emGCMDataDInt, "70000"), Elem("K5", emGCMDataInt, "", 1), Elem("SD300", emGCMDataInt),
                              Elem("D20", emGCMDataReal, "1.5"), Elem("Q9", emGCMDataBool)});
    CDebugNewModel m(Env());
    m.SetElements(input.get(), 6);
    auto texts = [](const std::vector<CDebugNewModel::tagListItem>& items) {
        QStringList out;
        for (const auto& it : items)
            out << it.text;
        return out;
    };
    // Inputs cannot be written; a bit listed once; constants, reserved and unknown elements left out.
    EXPECT_EQ(texts(m.BitItems()), QStringList{"M3"});
    EXPECT_EQ(texts(m.WordItems()), (QStringList{"D10", "D20"}));
    EXPECT_EQ(m.m_strWordElem, QStringLiteral("D20")) << "the operand asked for is preselected";
    EXPECT_EQ(m.m_strType, QStringLiteral("REAL"));
    EXPECT_EQ(m.m_strValue, QStringLiteral("70000")) << "the value of the first word element";
    m.SelectWordItem(0);
    EXPECT_EQ(m.m_strType, QStringLiteral("DINT"));

    // Bits: ON, OFF, and the toggle from the state last written.
    EXPECT_TRUE(m.WriteOff());
    EXPECT_TRUE(m.WriteToggle());
    EXPECT_TRUE(m.WriteToggle());
    m.m_strBitElem = QStringLiteral("Y17");
    EXPECT_TRUE(m.WriteOn());
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(Entries(*sent[0].map), QStringList{"!M3=OFF"});
    EXPECT_EQ(Entries(*sent[1].map), QStringList{"!M3=ON"});
    EXPECT_EQ(Entries(*sent[2].map), QStringList{"!M3=OFF"});
    EXPECT_EQ(Entries(*sent[3].map), QStringList{"!Y15=ON"}) << "octal on screen, decimal on the link";
    // An element that is not one: nothing sent, nothing shown.
    for (const char* bad : {"Q9", "X0", "", "M99999"}) {
        m.m_strBitElem = QString::fromLatin1(bad);
        EXPECT_FALSE(m.WriteOn()) << bad;
    }
    EXPECT_EQ(sent.size(), 4u);
    EXPECT_TRUE((*prompt)->Records().empty());

    // Words: the radix chosen reads the value; INT and DINT go as decimal text.
    sent.clear();
    const struct {
        const char* elem;
        const char* type;
        int radix;
        const char* value;
        const char* entry;  // sent, or the message
        UINT id;
    } sets[] = {
        {"D10", "INT", 1, "FF", "D10=255", 0},
        {"D10", "INT", 0, "-5", "D10=-5", 0},
        {"D10", "DINT", 1, "7FFFFFFF", "D10=2147483647", 0},
        {"D10", "REAL", 0, "2.5", "D10=2.500000", 0},
        {"D10", "INT", 0, "40000", "请输入一个-32768~32767之间的整数", 62884},
        {"SD52", "INT", 0, "99", "请输入一个0~23之间的整数", 62884},
        {"D10", "INT", 0, "1.5", "输入值的类型不正确，请重新输入", 62915},
        {"D10", "INT", 1, "XYZ", "输入值的类型不正确，请重新输入", 62915},
        {"D10", "INT", 0, "", "输入值不能为空，请重新输入", 62919},
        {"Q1", "INT", 0, "5", nullptr, 0},
    };
    for (const auto& s : sets) {
        (*prompt)->Clear();
        sent.clear();
        m.m_strWordElem = QString::fromLatin1(s.elem);
        m.m_strType = QString::fromLatin1(s.type);
        m.m_nRadix = s.radix;
        m.m_strValue = QString::fromLatin1(s.value);
        const bool ok = m.OnSet();
        if (!s.entry) {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(sent.empty());
            EXPECT_TRUE((*prompt)->Records().empty());
        } else if (s.id) {
            EXPECT_FALSE(ok) << s.value;
            ASSERT_EQ((*prompt)->Ids(), std::vector<UINT>{s.id}) << s.value;
            EXPECT_EQ((*prompt)->Records()[0].text, QString::fromUtf8(s.entry));
            EXPECT_TRUE(sent.empty());
        } else {
            EXPECT_TRUE(ok) << s.value;
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(Entries(*sent[0].map), QStringList{QString::fromUtf8(s.entry)});
        }
    }
}

TEST_F(ForceFixture, TheFrameKeepsOneSetElementDialog)
{
    const auto input = Input({Elem("M3", emGCMDataBool, "ON"), Elem("D10", emGCMDataInt, "12")});
    frame->ShowSetElementDlg(0, input.get());
    QPointer<CDebugNewDlg> first = frame->GetSetElementDlg();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->WordCombo()->currentText(), QStringLiteral("D10"));
    EXPECT_EQ(first->ValueEdit()->text(), QStringLiteral("12"));
    // "关闭" hides it; the next call replaces it.
    first->Button(2)->click();
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(frame->GetSetElementDlg(), first.data());
    frame->ShowSetElementDlg(0, input.get());
    EXPECT_NE(frame->GetSetElementDlg(), first.data());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    // A click elsewhere hands it new elements; Enter destroys it through the frame.
    CDebugNewDlg* dlg = frame->GetSetElementDlg();
    const auto other = Input({Elem("D30", emGCMDataInt, "4"), Elem("D31", emGCMDataDInt, "5")});
    dlg->SetElements(other.get(), 1);
    EXPECT_EQ(dlg->WordCombo()->currentText(), QStringLiteral("D31"));
    EXPECT_EQ(dlg->TypeCombo()->currentText(), QStringLiteral("DINT"));
    dlg->SetElements(nullptr, 0);
    EXPECT_EQ(dlg->WordCombo()->count(), 2) << "without elements the lists stay";
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(dlg, &enter);
    EXPECT_EQ(frame->GetSetElementDlg(), nullptr);
}

// The batch dialog shown: its rows are cleared and ticked with the mouse and Space, and OK sends
// the rows ticked.
TEST_F(ForceFixture, BatchDialogRowsAreTickedByMouseAndSpace)
{
    auto input = Input({Elem("Y10", emGCMDataBool, "OFF"), Elem("D5", emGCMDataInt, "1"), Elem("D6", emGCMDataInt, "2")});
    CDebugDlg dlg(CDebugModel::emWrite, input.get(), nullptr, Env());
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    auto* grid = dlg.findChild<CFlexGrid*>();
    ASSERT_TRUE(grid);
    grid->SyncLayout();
    const CFlexGridModel& g = grid->Grid();
    ASSERT_EQ(g.Rows(), 4);
    ASSERT_TRUE(grid->CellRect(1, CDebugModel::colCheck).isValid());
    // A click clears Y10; Space on D5's box clears it, a second Space ticks it again, a third clears it.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(1, CDebugModel::colCheck).center());
    EXPECT_EQ(g.CellChecked(1, CDebugModel::colCheck), CFlexGridModel::Unchecked);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(2, CDebugModel::colCheck).center());
    EXPECT_EQ(g.CellChecked(2, CDebugModel::colCheck), CFlexGridModel::Unchecked);
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(g.CellChecked(2, CDebugModel::colCheck), CFlexGridModel::Checked);
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(g.CellChecked(2, CDebugModel::colCheck), CFlexGridModel::Unchecked);
    EXPECT_FALSE(g.IsEditing());
    QPushButton* ok = testutil::ButtonNamed(&dlg, dlgtext::T("确定"));
    ASSERT_TRUE(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Entries(*sent[0].map), (QStringList{"D6=2"}));
}

// Force and Write used by keys alone: Enter on the grid's last row presses OK, a value typed in
// a cell is taken by the first Enter, Tab past the last cell and Ctrl+Tab from any cell reach the
// buttons.
TEST_F(ForceFixture, ForceAndWriteAreConfirmedByKeys)
{
    {
        auto input = Input({Elem("X4", emGCMDataBool, "ON")});
        CDebugDlg dlg(CDebugModel::emForce, input.get(), nullptr, Env());
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        dlg.Grid()->setFocus();
        QTest::keyClick(dlg.Grid(), Qt::Key_Return);
        ASSERT_EQ(sent.size(), 1u) << "Enter on the only row confirms the force";
        EXPECT_TRUE(Entries(*sent[0].map).join(u',').contains(QStringLiteral("X4="))) << Entries(*sent[0].map).join(u',').toStdString();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    sent.clear();
    auto input = Input({Elem("D5", emGCMDataInt, "1"), Elem("D6", emGCMDataInt, "2")});
    CDebugDlg dlg(CDebugModel::emWrite, input.get(), nullptr, Env());
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    CFlexGrid* grid = dlg.Grid();
    CFlexGridModel& g = grid->Grid();
    grid->setFocus();
    g.SetRowCol(1, CDebugModel::colValue);
    // Enter on the first row moves down; typing opens the cell, Enter takes the value and stays.
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(g.Row(), 2);
    QTest::keyClick(grid, Qt::Key_7);
    ASSERT_TRUE(g.IsEditing());
    QTest::keyClick(grid->EditorWidget(), Qt::Key_7);
    QTest::keyClick(grid->EditorWidget(), Qt::Key_Return);
    EXPECT_FALSE(g.IsEditing());
    EXPECT_TRUE(sent.empty()) << "the Enter that takes a typed value does not confirm yet";
    EXPECT_EQ(g.TextMatrix(2, CDebugModel::colValue), QStringLiteral("77"));
    // Ctrl+Tab from a middle cell and Tab past the last cell both reach the buttons.
    g.SetRowCol(1, CDebugModel::colValue);
    QTest::keyClick(grid, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_FALSE(grid->hasFocus()) << "Ctrl+Tab leaves the grid";
    grid->setFocus();
    g.SetRowCol(g.Rows() - 1, g.Cols() - 1);
    for (int i = 0; i < 2 * g.Cols() && grid->hasFocus(); ++i)
        QTest::keyClick(grid, Qt::Key_Tab);
    auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
    ASSERT_TRUE(button) << "Tab past the last cell reaches a button";
    QPushButton* ok = testutil::ButtonNamed(&dlg, dlgtext::T("确定"));
    if (button != ok)
        QTest::keyClick(button, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), ok);
    QTest::keyClick(ok, Qt::Key_Space);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Entries(*sent[0].map), (QStringList{"D5=1", "D6=77"}));
}
