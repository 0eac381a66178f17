// The SDO and NMT debugging dialog of the CANopen diagnostics: its node and object lists, its
// buttons, the requests it writes and their result lines over a fake link, and the dialog's
// wiring.
#include "config/canopen/diag/canopendiagdlgs.h"
#include "config/canopen/diag/canopensdodebugmodel.h"
#include "config/canopen/tests/canopendiagfakes.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/testing/testpaths.h"
#include "resources/quillet_strings.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QResource>
#include <QTest>
#include <gtest/gtest.h>

using namespace canopendiag;

namespace {

// Objects of every kind the debugging dialog tells apart: a plain object, a record whose sub 2
// is missing, Integer 8 with formula limits, a real, Unsigned 16 with limits 10..0x64, a
// write-only, a read-only and a constant object, Integer 32, a 64-bit integer and a string.
const char* const kDebugEds =
    "[MandatoryObjects]\nSupportedObjects=2\n1=0x1000\n2=0x1018\n"
    "[OptionalObjects]\nSupportedObjects=2\n1=0x2003\n2=0x2004\n"
    "[ManufacturerObjects]\nSupportedObjects=7\n1=0x6041\n2=0x2000\n3=0x607A\n4=0x2002\n5=0x2001\n6=0x2005\n7=0x2006\n"
    "[1000]\nDataType=0x0007\nAccessType=ro\n"
    "[1018]\nSubNumber=4\n"
    "[1018sub0]\nDataType=0x0005\nAccessType=ro\nDefaultValue=3\n"
    "[1018sub1]\nDataType=0x0007\nAccessType=ro\n"
    "[1018sub3]\nDataType=0x0007\nAccessType=ro\n"
    "[2000]\nDataType=0x0002\nAccessType=rw\nLowLimit=2^3\nHighLimit=$NODEID^2\n"
    "[2001]\nDataType=0x0008\nAccessType=rw\n"
    "[2002]\nDataType=0x0006\nAccessType=rw\nLowLimit=10\nHighLimit=0x64\n"
    "[2003]\nDataType=0x0005\nAccessType=wo\n"
    "[2004]\nDataType=0x0006\nAccessType=const\n"
    "[2005]\nDataType=0x0015\nAccessType=rw\n"
    "[2006]\nDataType=0x0009\nAccessType=rw\n"
    "[6041]\nDataType=0x0006\nAccessType=ro\n"
    "[607A]\nDataType=0x0004\nAccessType=rw\n";

// Every slave's EDS is the one above.
CCanopenSdoDebugModel::EdsSource DebugEds()
{
    auto eds = std::make_shared<CEdsFile>();
    eds->Parse(kDebugEds);
    return [eds](const tagCanSlave&) { return eds; };
}

CanopenData NodeThree()
{
    CanopenData net;
    tagCanSlave s;
    s.byNodeId = 3;
    net.m_slaves.push_back(s);
    return net;
}

struct DebugView : ICanSdoDebugView {
    void Refresh() override {}
    void ShowMessage(const QString& text) override { messages << text; }
    bool Confirm(const QString& text) override
    {
        questions << text;
        return answer;
    }
    void FocusValue() override { ++focus; }
    QStringList messages, questions;
    bool answer = true;
    int focus = 0;
};

// The result lines and questions are compared in Chinese.
void ChineseTables()
{
    quillet_InitStringResources();
    g_SetStringLanguage(QStringLiteral("quillet"), 2052);
}

// Nodes 2 and 3 with the EDS above, node 10 without one; the steady clock in the test's hand.
struct SdoDebug {
    using Model = CCanopenSdoDebugModel;
    explicit SdoDebug(bool noAccessWhileRunning = false)
    {
        ChineseTables();
        CanopenData net;
        net.m_byNodeId = 1;
        net.m_bNoAccessWhileRunning = noAccessWhileRunning;
        for (int id : {2, 10, 3}) {
            tagCanSlave s;
            s.byNodeId = std::uint8_t(id);
            s.strEdsFile = id == 10 ? QString() : QStringLiteral("debug.eds");
            net.m_slaves.push_back(s);
        }
        const CCanopenSdoDebugModel::EdsSource eds = DebugEds();
        model = std::make_unique<Model>(
            net, [eds](const tagCanSlave& s) { return s.strEdsFile.isEmpty() ? nullptr : eds(s); }, link);
        model->SetView(&view);
        model->SetSteadyClock([this] { return now; });
    }
    // Polling on the node of the list's row, whose state register answers the value.
    void Start(int row = 2, const char* state = "5")
    {
        model->SelectNode(row);
        model->StartMonitor();
        model->Client().OnReachable(true);
        model->Client().OnWatchWritten(true);
        Answer({{QStringLiteral("D%1").arg(7800 + model->Nodes()[row].toInt()), QLatin1String(state)}});
        link.calls.clear();
    }
    void Answer(const Values& values) { model->Client().OnValues(true, values); }
    void Select(const char* index, const char* sub = "0")
    {
        model->SelectIndex(int(model->Indexes().indexOf(QLatin1String(index))));
        model->SelectSubIndex(int(model->SubIndexes().indexOf(QLatin1String(sub))));
    }
    // The link takes every register of the request.
    void Ack()
    {
        while (model->Client().Writing())
            model->Client().OnRegisterWritten(emWritten);
    }
    QString Sent() const { return link.calls.filter(QRegularExpression(QStringLiteral("^SD\\d+="))).join(u' '); }
    FakeDiagLink link;
    DebugView view;
    qint64 now = 0;
    std::unique_ptr<Model> model;
};

}  // namespace

TEST(CanopenSdoDebug, NodeAndObjectListsFollowTheEdsAndTheRadixConvertsTheValue)
{
    SdoDebug d;
    CCanopenSdoDebugModel& m = *d.model;
    // Sorted as text: "10" before "2"; node 10 has no EDS, so no objects.
    EXPECT_EQ(m.Nodes(), (QStringList{"10", "2", "3"}));
    EXPECT_EQ(m.NodeSel(), 0);
    EXPECT_TRUE(m.Indexes().isEmpty());
    EXPECT_TRUE(m.SubIndexes().isEmpty());
    m.SelectNode(1);
    EXPECT_EQ(m.Indexes(), (QStringList{"1000", "1018", "2000", "2001", "2002", "2003", "2004", "2005", "2006", "6041", "607A"}));
    EXPECT_EQ(m.IndexSel(), 0);
    const struct {
        const char* index;
        const char* subs;
        const char* sub;
        const char* type;
        int code;
    } objects[] = {
        {"1000", "0", "0", "Unsigned 32", 7},     {"1018", "0 1 3", "0", "Unsigned 8", 5}, {"1018", "0 1 3", "3", "Unsigned 32", 7},
        {"2000", "0", "0", "Integer 8", 2},       {"2001", "0", "0", "Real 32", 8},               {"2002", "0", "0", "Unsigned 16", 6},
        {"607A", "0", "0", "Integer 32", 4},
    };
    for (const auto& o : objects) {
        d.Select(o.index, o.sub);
        EXPECT_EQ(m.SubIndexes().join(u' '), QLatin1String(o.subs)) << o.index;
        EXPECT_EQ(m.DataTypeText(), QLatin1String(o.type)) << o.index << " " << o.sub;
        EXPECT_EQ(m.DataType(), o.code) << o.index << " " << o.sub;
    }
    // A new index starts at its first sub-index.
    d.Select("1018", "3");
    d.Select("2002");
    d.Select("1018");
    EXPECT_EQ(m.SubIndexSel(), 0);

    // The value follows the radix: hexadecimal 0, decimal 1.
    d.Select("2000");
    const struct {
        const char* before;
        int radix;
        const char* after;
    } radix[] = {{"FF", 1, "255"}, {"-1", 0, "FFFFFFFF"}, {"FFFFFFFF", 1, "-1"}, {"12G", 0, "12G"}, {"", 0, ""}};
    for (const auto& r : radix) {
        m.SetValue(QLatin1String(r.before));
        m.SelectRadix(r.radix);
        EXPECT_EQ(m.Value(), QLatin1String(r.after)) << r.before;
        m.SelectRadix(r.radix);  // the same radix again changes nothing
        EXPECT_EQ(m.Value(), QLatin1String(r.after)) << r.before;
    }
    d.Select("2002");
    m.SelectRadix(0);
    m.SetValue(QStringLiteral("FFFF"));
    m.SelectRadix(1);
    EXPECT_EQ(m.Value(), QStringLiteral("65535"));
}

TEST(CanopenSdoDebug, ButtonsFollowPollingTheAccessTypeAndTheNoAccessFlag)
{
    const struct {
        bool flag, polling;
        int node;
        const char* index;
        bool nmt, read, write;
    } cases[] = {
        {false, false, 1, "2000", false, false, false}, {false, true, 1, "2000", true, true, true},
        {false, true, 1, "6041", true, true, false},    {false, true, 1, "2003", true, false, true},
        {false, true, 1, "2004", true, true, false},  // a constant is read, never written
        {false, true, 0, "", true, false, false},  // no EDS: nothing to read or write
        {true, true, 1, "2000", false, false, false},   // no access while running: SDO too
        {true, false, 1, "2000", false, false, false},
    };
    for (const auto& c : cases) {
        SdoDebug d(c.flag);
        if (c.polling)
            d.Start(c.node);
        else
            d.model->SelectNode(c.node);
        if (*c.index)
            d.Select(c.index);
        EXPECT_EQ(d.model->Monitoring(), c.polling);
        EXPECT_EQ(d.model->NmtEnabled(), c.nmt) << c.index << c.flag;
        EXPECT_EQ(d.model->ReadEnabled(), c.read) << c.index << c.flag;
        EXPECT_EQ(d.model->WriteEnabled(), c.write) << c.index << c.flag;
        // A disabled command sends nothing even when called.
        d.model->ReadSdo();
        d.model->SendNmt(emNmtStart);
        if (!c.nmt) {
            EXPECT_EQ(d.Sent(), QString()) << c.index;
        }
    }
}

TEST(CanopenSdoDebug, WritesCheckTheValueAgainstTheTypeAndTheEdsLimitsAndAskFirst)
{
    ChineseTables();
    const struct {
        const char* index;
        int radix;
        const char* value;
        const char* sent;     // the request, or empty
        QString message;
    } cases[] = {
        // -1 into an Integer 8 in decimal: all 32 bits, both sign words; the "^" limits are ignored.
        {"2000", 1, "-1", "SD354=3 SD355=8192 SD356=256 SD357=65535 SD358=65535 SD359=65535 SD360=65535 SD361=256", {}},
        {"2000", 0, "FF", "", g_FormatString(64336, {"FFFFFF80", "7F"})},
        {"2000", 1, "-129", "", g_FormatString(64336, {"-128", "127"})},
        {"2000", 1, "abc", "", g_FormatString(64336, {"-128", "127"})},
        // The EDS narrows Unsigned 16 to 10..0x64.
        {"2002", 1, "5", "", g_FormatString(64336, {"10", "100"})},
        {"2002", 0, "65", "", g_FormatString(64336, {"A", "64"})},
        {"2002", 0, "64", "SD354=3 SD355=8194 SD356=512 SD357=100 SD358=0 SD359=0 SD360=0 SD361=256", {}},
        {"607A", 1, "-2", "SD354=3 SD355=24698 SD356=1024 SD357=65534 SD358=65535 SD359=65535 SD360=65535 SD361=256", {}},
        {"6041", 0, "1", "", g_LoadString(64335)},
        {"2004", 0, "1", "", g_LoadString(64335)},   // a constant is read-only too
        // A real and a 64-bit integer in their own types; a string has no length to write.
        {"2001", 1, "2.5", "SD354=3 SD355=8193 SD356=1024 SD357=0 SD358=16416 SD359=0 SD360=0 SD361=256", {}},
        {"2001", 0, "40200000", "SD354=3 SD355=8193 SD356=1024 SD357=0 SD358=16416 SD359=0 SD360=0 SD361=256", {}},
        {"2001", 1, "2,5", "", g_FieldMessage(g_DialogText(QStringLiteral("数据值")), g_FormatText(g_DialogText(QStringLiteral("“%s”不是 %s 的值：请输入实数（如 2.5），或以 0x 开头的十六进制位值。")), {"2,5", "Real 32"}))},
        {"2005", 1, "-2", "SD354=3 SD355=8197 SD356=2048 SD357=65534 SD358=65535 SD359=65535 SD360=65535 SD361=256", {}},
        {"2005", 1, "9223372036854775808", "", g_FieldMessage(g_DialogText(QStringLiteral("数据值")), g_FormatText(g_DialogText(QStringLiteral("“%s”超出 %s 的范围 %s。")), {"9223372036854775808", "Integer 64", "-9223372036854775808..9223372036854775807"}))},
        {"2006", 0, "1", "", g_LoadString(64333)},
    };
    for (const auto& c : cases) {
        SdoDebug d;
        d.Start();
        d.Select(c.index);
        d.model->SelectRadix(c.radix);
        d.model->SetValue(QLatin1String(c.value));
        d.model->WriteSdo();
        d.Ack();
        EXPECT_EQ(d.Sent(), QLatin1String(c.sent)) << c.index << " " << c.value;
        EXPECT_EQ(d.view.messages, c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.index << " " << c.value;
        EXPECT_EQ(d.view.questions.size(), *c.sent ? 1 : 0) << c.index << " " << c.value;
        EXPECT_EQ(d.model->Request(), *c.sent ? CCanopenSdoDebugModel::emSdoWrite : CCanopenSdoDebugModel::emSdoNone);
        EXPECT_EQ(d.view.focus, c.message.startsWith(g_LoadString(64336).left(3)) || c.message.startsWith(g_DialogText(QStringLiteral("数据值"))) ? 1 : 0)
            << c.value;
    }
    // The question names the node, the object and the value; Cancel sends nothing.
    SdoDebug d;
    d.Start();
    d.Select("2000");
    d.model->SelectRadix(1);
    d.view.answer = false;
    d.model->SetValue(QStringLiteral("-1"));
    d.model->WriteSdo();
    EXPECT_EQ(d.view.questions, QStringList{"站点3，索引0x2000，子索引0x00：确定写入数值-1吗？"});
    EXPECT_EQ(d.Sent(), QString());
    // An empty value: the edit takes the focus, nothing asked or sent.
    d.model->SetValue(QString());
    d.model->WriteSdo();
    EXPECT_EQ(d.view.focus, 1);
    EXPECT_EQ(d.view.questions.size(), 1);
    EXPECT_EQ(d.Sent(), QString());
}

TEST(CanopenSdoDebug, ResultLinesOfReadsAndWrites)
{
    SdoDebug d;
    CCanopenSdoDebugModel& m = *d.model;
    d.Start();
    d.Select("6041");
    m.ReadSdo();
    EXPECT_TRUE(m.Busy());
    d.Ack();
    EXPECT_EQ(d.Sent(), QStringLiteral("SD354=3 SD355=24641 SD356=512 SD361=257"));
    // The result's registers are watched from now on.
    EXPECT_EQ(m.Request(), CCanopenSdoDebugModel::emSdoRead);
    EXPECT_EQ(d.link.watch, (QStringList{"SD357", "SD358", "SD359", "SD360", "SD361"}));
    d.Answer({{"SD357", "567"}, {"SD358", "0"}, {"SD361", "1"}});
    EXPECT_EQ(m.Results().last(), QStringLiteral("读SDO成功:站点3,索引0x6041,子索引0x00,位长度16,值:0x00000237."));
    EXPECT_EQ(m.Value(), QStringLiteral("00000237"));
    EXPECT_EQ(m.Request(), CCanopenSdoDebugModel::emSdoNone);
    // The next tick watches the node again.
    m.Tick();
    EXPECT_EQ(d.link.watch, m.WatchListFor(CCanopenSdoDebugModel::emSdoNone, 3));

    const auto read = [&](const Values& answer) {
        m.ReadSdo();
        d.Ack();
        d.Answer(answer);
        return m.Results().last();
    };
    // In decimal a signed type shows its sign.
    d.Select("607A");
    m.SelectRadix(1);
    EXPECT_EQ(read({{"SD357", "-2"}, {"SD358", "-1"}, {"SD361", "1"}}),
              QStringLiteral("读SDO成功:站点3,索引0x607A,子索引0x00,位长度32,值:0xFFFFFFFE."));
    EXPECT_EQ(m.Value(), QStringLiteral("-2"));
    // Success without a value leaves the edit alone; a failure names the abort code and empties it.
    EXPECT_EQ(read({{"SD357", "0"}, {"SD361", "0"}}), QStringLiteral("读SDO成功:站点3,索引0x607A,子索引0x00,位长度32,值:0x00000000."));
    EXPECT_EQ(m.Value(), QStringLiteral("-2"));
    EXPECT_EQ(read({{"SD357", "17"}, {"SD358", "1538"}, {"SD361", "-32767"}}),
              QStringLiteral("读SDO失败:站点3,索引0x607A,子索引0x00,位长度32,错误码:0x06020011."));
    EXPECT_EQ(m.Value(), QString());
    // A sub-index of a record, padded to two digits.
    d.Select("1018", "3");
    m.SelectRadix(0);
    EXPECT_EQ(read({{"SD357", "16"}, {"SD358", "0"}, {"SD361", "1"}}),
              QStringLiteral("读SDO成功:站点3,索引0x1018,子索引0x03,位长度32,值:0x00000010."));

    // A write to a read-only object the node refuses; the value stays.
    d.Select("2002");
    m.SetValue(QStringLiteral("20"));
    m.WriteSdo();
    d.Ack();
    EXPECT_EQ(d.link.watch, (QStringList{"SD357", "SD358", "SD361"}));
    // The selection moves meanwhile: the line names the object written.
    d.Select("6041");
    d.Answer({{"SD357", "2"}, {"SD358", "1537"}, {"SD361", "-32768"}});
    EXPECT_EQ(m.Results().last(), QStringLiteral("写SDO失败:站点3,索引0x2002,子索引0x00,位长度16,错误码:0x06010002（试图写只读对象）."));
    EXPECT_EQ(m.Value(), QStringLiteral("20"));

    // A register the link refuses ends the request at once, and the line says which and why.
    m.ReadSdo();
    m.Client().OnRegisterWritten(emWritten);
    m.Client().OnRegisterWritten(emRefused);
    EXPECT_EQ(m.Results().last(), QStringLiteral("读SDO失败:站点3,索引0x6041,子索引0x00,位长度16,控制器拒绝写入 SD355（16#6041）."));
    m.ReadSdo();
    m.Client().OnRegisterWritten(emTimedOut);
    EXPECT_EQ(m.Results().last(), QStringLiteral("读SDO失败:站点3,索引0x6041,子索引0x00,位长度16,写入 SD354 时控制器没有及时应答."));
    EXPECT_FALSE(m.Busy());
    m.ClearResults();
    EXPECT_TRUE(m.Results().isEmpty());
}

TEST(CanopenSdoDebug, AnUnfinishedRequestStaysPendingAndFailsAfterFiveSeconds)
{
    SdoDebug d;
    CCanopenSdoDebugModel& m = *d.model;
    d.Start();
    d.Select("6041");
    m.ReadSdo();
    d.Ack();
    // Still running (0x0101), or no status yet: pending, and a second click sends nothing.
    d.now = 4999;
    d.Answer({{"SD357", "0"}, {"SD361", "257"}});
    d.Answer({{"D7803", "5"}});
    d.link.calls.clear();
    m.ReadSdo();
    m.Tick();
    EXPECT_EQ(d.Sent(), QString());
    EXPECT_TRUE(m.Results().isEmpty());
    EXPECT_EQ(m.Request(), CCanopenSdoDebugModel::emSdoRead);
    // A slow transfer that ends in time succeeds.
    d.Answer({{"SD357", "567"}, {"SD358", "0"}, {"SD361", "1"}});
    EXPECT_TRUE(m.Results().last().startsWith(QStringLiteral("读SDO成功")));

    // Five seconds after its registers were written an unfinished read fails ...
    m.ReadSdo();
    d.Ack();
    d.now += 5000;
    d.Answer({{"SD361", "257"}});
    EXPECT_EQ(m.Results().last(), QStringLiteral("读SDO失败:站点3,索引0x6041,子索引0x00,位长度16,控制器在 5 秒内没有完成传送."));
    EXPECT_EQ(m.Request(), CCanopenSdoDebugModel::emSdoNone);
    // ... and a write whose status never comes fails at the tick.
    d.Select("2002");
    m.SetValue(QStringLiteral("20"));
    m.WriteSdo();
    d.Ack();
    d.now += 4999;
    m.Tick();
    EXPECT_EQ(m.Request(), CCanopenSdoDebugModel::emSdoWrite);
    d.now += 1;
    m.Tick();
    EXPECT_EQ(m.Results().last(), QStringLiteral("写SDO失败:站点3,索引0x2002,子索引0x00,位长度16,控制器在 5 秒内没有完成传送."));
    EXPECT_EQ(m.Request(), CCanopenSdoDebugModel::emSdoNone);
    EXPECT_EQ(d.link.watch, m.WatchListFor(CCanopenSdoDebugModel::emSdoNone, 3));
}

TEST(CanopenSdoDebug, OfflineNodesRefuseAndNmtCommandsAskBeforeStoppingOrResetting)
{
    SdoDebug d;
    CCanopenSdoDebugModel& m = *d.model;
    d.Start(2, "255");
    EXPECT_EQ(m.OnlineState(), g_LoadString(64329));
    d.Select("2000");
    m.SetValue(QStringLiteral("1"));
    m.ReadSdo();
    m.WriteSdo();
    m.SendNmt(emNmtStart);
    EXPECT_EQ(d.view.messages, QStringList(3, g_LoadString(64329)));
    EXPECT_EQ(d.Sent(), QString());
    EXPECT_TRUE(d.view.questions.isEmpty());

    d.Answer({{"D7803", "4"}});
    EXPECT_EQ(m.OnlineState(), g_LoadString(63289));
    const struct {
        Command command;
        bool asked;
    } nmt[] = {{emNmtStart, false}, {emNmtStop, true}, {emNmtPreOperational, false}, {emNmtResetNode, true}, {emNmtResetComm, true}};
    for (const auto& n : nmt) {
        d.link.calls.clear();
        d.view.questions.clear();
        d.view.answer = false;
        m.SendNmt(n.command);
        EXPECT_EQ(d.view.questions.size(), n.asked ? 1 : 0) << n.command;
        if (n.asked) {
            EXPECT_EQ(d.Sent(), QString());
            d.view.answer = true;
            m.SendNmt(n.command);
        }
        d.Ack();
        EXPECT_EQ(d.Sent(), QStringLiteral("SD354=3 SD361=%1").arg(int(n.command)));
        EXPECT_EQ(m.Results().last(), g_LoadString(64330));
    }
    EXPECT_EQ(d.view.questions.last(), QStringLiteral("确定复位站点3的通讯吗？"));
    // An NMT command does not wait for an SDO result; a refused register fails it.
    d.Select("6041");
    m.ReadSdo();
    d.Ack();
    d.link.calls.clear();
    m.SendNmt(emNmtStart);
    EXPECT_EQ(d.Sent(), QStringLiteral("SD354=3"));
    m.Client().OnRegisterWritten(emNoLink);
    EXPECT_EQ(m.Results().last(), QStringLiteral("操作失败，请检查重试:写入 SD354 时没有与控制器的连接."));
    EXPECT_EQ(m.Request(), CCanopenSdoDebugModel::emSdoRead);
}

TEST(CanopenSdoDebug, TheWatchedNodesStateErrorStepAndSeventeenNewestEmergencies)
{
    SdoDebug d;
    CCanopenSdoDebugModel& m = *d.model;
    int second = 0;
    m.SetClock([&] { return QDateTime(QDate(2026, 12, 15), QTime(3, 0, second)); });
    d.Start();
    EXPECT_EQ(d.link.watch, (QStringList{"SD348", "SD349", "SD350", "SD351", "SD352", "SD365", "SD366", "D7803"}));
    const auto answer = [&](int node, int code, const char* errNode = "0") {
        d.Answer({{"D7803", "5"}, {"SD348", QString::number(node)}, {"SD349", QString::number(code)}, {"SD350", "17"},
                  {"SD351", "4660"}, {"SD352", "171"}, {"SD365", errNode}, {"SD366", "2"}});
        ++second;
    };
    answer(3, 0x8130, "3");
    EXPECT_EQ(m.OnlineState(), g_LoadString(63288));
    EXPECT_EQ(m.ErrorStep(), QStringLiteral("2"));
    EXPECT_EQ(m.Diagnosis(), QStringLiteral("错误码0x8130"));
    answer(3, 0x8130);
    ASSERT_EQ(m.Emergencies().size(), 1u);
    EXPECT_EQ(m.Emergencies()[0], (CCanopenSdoDebugModel::EmcyRow{"2026/12/15 03:00:00", "0x8130", "0x11", "34_12_AB_00"}));
    EXPECT_EQ(m.ErrorStep(), QString());
    // Another node's emergency is not shown; the same code again after it adds no row.
    answer(2, 0x1000, "2");
    EXPECT_EQ(m.Diagnosis(), QString());
    EXPECT_EQ(m.ErrorStep(), QString());
    answer(3, 0x8130);
    EXPECT_EQ(m.Emergencies().size(), 1u);
    for (int code = 1; code <= 17; ++code)
        answer(3, code);
    ASSERT_EQ(m.Emergencies().size(), 17u);
    EXPECT_EQ(m.Emergencies().front().code, QStringLiteral("0x0001"));
    EXPECT_EQ(m.Emergencies().back().code, QStringLiteral("0x0011"));

    // Another node: rows and texts go at once, and so does the watch list.
    m.SelectNode(1);
    EXPECT_TRUE(m.Emergencies().empty());
    EXPECT_EQ(m.OnlineState(), QStringLiteral("--"));
    EXPECT_EQ(m.Diagnosis(), QString());
    EXPECT_EQ(d.link.watch.last(), QStringLiteral("D7802"));
    // An answer of the list left behind is not taken for this node.
    answer(3, 0x2000);
    EXPECT_TRUE(m.Emergencies().empty());
    EXPECT_EQ(m.OnlineState(), QStringLiteral("--"));
}

TEST(CanopenSdoDebug, PollingStartsOnAReachableControllerAndStopsOnAFailedAnswer)
{
    SdoDebug d;
    CCanopenSdoDebugModel& m = *d.model;
    EXPECT_TRUE(m.CanStart());
    m.StartMonitor();
    m.Client().OnReachable(false);
    EXPECT_FALSE(m.Monitoring());
    EXPECT_EQ(d.view.messages, QStringList{g_LoadString(64326)});
    EXPECT_TRUE(m.Results().isEmpty());

    // The node changes while the controller is asked: the list is of the node chosen last.
    m.StartMonitor();
    m.SelectNode(1);
    m.Client().OnReachable(true);
    EXPECT_TRUE(m.Monitoring());
    EXPECT_EQ(d.link.watch.last(), QStringLiteral("D7802"));
    // A failed read stops polling with a result line, not a message box.
    m.Client().OnValues(false, {});
    EXPECT_FALSE(m.Monitoring());
    EXPECT_EQ(m.Results(), QStringList{g_LoadString(64326)});
    EXPECT_EQ(d.view.messages.size(), 1);
    // So does an empty state value of the watched node.
    m.StartMonitor();
    m.Client().OnReachable(true);
    d.Answer({{"D7802", ""}});
    EXPECT_FALSE(m.Monitoring());
    EXPECT_EQ(m.Results().size(), 2);
    // A stop during a request forgets it.
    d.Start(1);
    d.Select("6041");
    m.ReadSdo();
    d.Ack();
    m.StopMonitor();
    EXPECT_EQ(m.Request(), CCanopenSdoDebugModel::emSdoNone);
    EXPECT_FALSE(m.NmtEnabled() || m.ReadEnabled() || m.WriteEnabled());

    CanopenData empty;
    FakeDiagLink link;
    CCanopenSdoDebugModel none(empty, nullptr, link);
    EXPECT_FALSE(none.CanStart());
    none.StartMonitor();
    EXPECT_TRUE(link.calls.isEmpty());
}

TEST(CanopenSdoDebug, TheDialogWiresItsControlsToTheModel)
{
    CScopedScriptedPrompt prompt;
    auto link = std::make_unique<FakeDiagLink>();
    FakeDiagLink& calls = *link;
    ChineseTables();
    CCanopenSdoDebugDlg dlg(NodeThree(), DebugEds(), nullptr, std::move(link));
    dlg.show();
    EXPECT_EQ(dlg.IndexBox()->count(), 11);
    EXPECT_FALSE(dlg.ReadButton()->isEnabled());
    EXPECT_FALSE(dlg.NmtButton(0)->isEnabled());
    dlg.StartButton()->click();
    dlg.Model().Client().OnReachable(true);
    EXPECT_TRUE(dlg.StopButton()->isVisible());
    EXPECT_FALSE(dlg.StartButton()->isVisible());
    EXPECT_TRUE(dlg.NmtButton(4)->isEnabled());
    dlg.Model().Client().OnValues(true, {{"D7803", "127"}});
    EXPECT_EQ(dlg.StateEdit()->text(), g_LoadString(64328));

    dlg.IndexBox()->setCurrentIndex(dlg.IndexBox()->findText(QStringLiteral("2002")));
    EXPECT_EQ(dlg.findChild<QLineEdit*>(QStringLiteral("DataType"))->text(), QStringLiteral("Unsigned 16"));
    dlg.RadixBox()->setCurrentIndex(1);
    dlg.ValueEdit()->setText(QStringLiteral("50"));
    emit dlg.ValueEdit()->textEdited(QStringLiteral("50"));
    prompt->Answer(IDOK);
    dlg.WriteButton()->click();
    while (dlg.Model().Client().Writing())
        dlg.Model().Client().OnRegisterWritten(emWritten);
    EXPECT_EQ(calls.calls.filter(QStringLiteral("SD357=")), QStringList{"SD357=50"});
    dlg.Model().Client().OnValues(true, {{"SD357", "0"}, {"SD361", "0"}});
    ASSERT_EQ(dlg.ResultList()->count(), 1);
    EXPECT_TRUE(dlg.ResultList()->item(0)->text().startsWith(g_LoadString(64339)));
    EXPECT_TRUE(dlg.ResultList()->item(0)->isSelected());
    dlg.ClearButton()->click();
    EXPECT_EQ(dlg.ResultList()->count(), 0);
    dlg.StopButton()->click();
    EXPECT_TRUE(dlg.StartButton()->isVisible());
    EXPECT_FALSE(dlg.WriteButton()->isEnabled());
    dlg.reject();
    EXPECT_EQ(calls.calls.last(), QStringLiteral("clear"));
}

// In English the shown dialog parts labels from their values: the diagnosis of the node's
// emergency and the line of a read.
TEST(CanopenSdoDebug, EnglishTextsPartTheirLabelsFromTheValues)
{
    CScopedScriptedPrompt prompt;
    auto link = std::make_unique<FakeDiagLink>();
    quillet_InitStringResources();
    const QString bundle = g_TestBinPath(QStringLiteral("languages.rcc"));
    ASSERT_TRUE(QResource::registerResource(bundle));
    g_SetStringLanguage(QStringLiteral("quillet"), 1033);
    {
        CCanopenSdoDebugDlg dlg(NodeThree(), DebugEds(), nullptr, std::move(link));
        dlg.show();
        QTest::mouseClick(dlg.StartButton(), Qt::LeftButton);
        dlg.Model().Client().OnReachable(true);
        dlg.Model().Client().OnWatchWritten(true);
        dlg.Model().Client().OnValues(true, {{"D7803", "5"}, {"SD348", "3"}, {"SD349", QString::number(0x8130)}});
        EXPECT_EQ(dlg.findChild<QLineEdit*>(QStringLiteral("Diagnosis"))->text(), QStringLiteral("Error Code 0x8130"));

        dlg.IndexBox()->setCurrentIndex(dlg.IndexBox()->findText(QStringLiteral("6041")));
        QTest::mouseClick(dlg.ReadButton(), Qt::LeftButton);
        while (dlg.Model().Client().Writing())
            dlg.Model().Client().OnRegisterWritten(emWritten);
        dlg.Model().Client().OnValues(true, {{"SD357", "567"}, {"SD358", "0"}, {"SD361", "1"}});
        ASSERT_EQ(dlg.ResultList()->count(), 1);
        EXPECT_EQ(dlg.ResultList()->item(0)->text(),
                  QStringLiteral("SDO read successfully: Station 3, Index 0x6041, Sub-index 0x00, Bit Length 16, Value: 0x00000237."));
        dlg.reject();
    }
    g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    QResource::unregisterResource(bundle);
}

TEST(CanopenSdoDebug, TheNodeStateFollowsTheMonitoringStartAndIsNotReadWithoutNodeMonitoring)
{
    ChineseTables();
    FakeDiagLink link;
    DebugView view;
    CanopenData net = NodeThree();
    net.m_wMonitorStart = 1000;
    const auto start = [&](CCanopenSdoDebugModel& m) {
        m.SetView(&view);
        m.StartMonitor();
        m.Client().OnReachable(true);
    };
    CCanopenSdoDebugModel moved(net, DebugEds(), link);
    start(moved);
    EXPECT_EQ(link.watch.last(), QStringLiteral("D1003"));
    moved.Client().OnValues(true, {{"D1003", "255"}});
    EXPECT_EQ(moved.OnlineState(), g_LoadString(64329));

    // Without node monitoring: no state register, the state stays "--" and an offline node is
    // not known, but the emergency of the node is shown.
    net.m_bNodeMonitoring = FALSE;
    CCanopenSdoDebugModel unwatched(net, DebugEds(), link);
    start(unwatched);
    EXPECT_EQ(link.watch, (QStringList{"SD348", "SD349", "SD350", "SD351", "SD352", "SD365", "SD366"}));
    unwatched.Client().OnValues(true, {{"SD348", "3"}, {"SD349", "33072"}, {"SD365", "3"}, {"SD366", "2"}, {"D7803", "255"}});
    EXPECT_EQ(unwatched.OnlineState(), QStringLiteral("--"));
    EXPECT_EQ(unwatched.Diagnosis(), QStringLiteral("错误码0x8130"));
    EXPECT_EQ(unwatched.ErrorStep(), QStringLiteral("2"));
    EXPECT_EQ(unwatched.Emergencies().size(), 1u);
    EXPECT_TRUE(unwatched.Monitoring());
}
