// The CANopen diagnostic register client as tables: keys, request orders, sign words, length
// codes, radix conversions and limits, state texts, the emergency fields, and the bus monitor's
// load, colours, emergency rows and configuration error over a fake link (the SDO and NMT
// debugging dialog: canopensdodebug_test.cpp).
#include "config/canopen/diag/canopenbusmonmodel.h"
#include "config/canopen/diag/canopendiagdlgs.h"
#include "config/canopen/tests/canopendiagfakes.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/quillet_strings.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace canopendiag;

namespace {

// Takes the place of the monitor's window. Messages are collected in order, so a test can check
// both their text and how many have come so far.
struct MonitorView : ICanBusMonitorView {
    void Refresh() override { ++refreshes; }
    void ShowMessage(const QString& text) override { messages << text; }
    int refreshes = 0;
    QStringList messages;
};

// With the defaults the PDO counts towards the synchronous load; each of the last three arguments
// can take it out again. The load is worked out from the total bits, as the single mapping entry
// is left at its default.
tagCanPdo SyncPdo(bool receive, int bits, int transType = 1, bool enable = true, bool mapped = true)
{
    tagCanPdo p;
    p.bEnable = enable;
    p.wCommIndex = receive ? 0x1400 : 0x1800;
    p.byTransType = std::uint8_t(transType);
    p.byTotalBits = std::uint8_t(bits);
    if (mapped)
        p.arrMapping.resize(1);
    return p;
}

// 500 kbit/s, SYNC every 10 ms, node 2 with the given PDOs and node 3 without any.
CanopenData Network(std::vector<tagCanPdo> rx, std::vector<tagCanPdo> tx = {})
{
    CanopenData d;
    // The master is node 1, but its state is read at offset 0 of the state registers, while slaves
    // 2 and 3 use their node ids as offsets. In the model's rows the master is first, then the
    // slaves in this order.
    d.m_byNodeId = 1;
    d.m_byBaud = 2;
    d.m_bSyncProducer = TRUE;
    d.m_dwSyncPeriod = 10;
    tagCanSlave a;
    a.byNodeId = 2;
    a.listRxPdo = std::move(rx);
    a.listTxPdo = std::move(tx);
    tagCanSlave b;
    b.byNodeId = 3;
    d.m_slaves = {a, b};
    return d;
}

}  // namespace

// Checks the small conversions on their own, without a link or a model.
TEST(CanopenDiagRules, KeysStatesAndEmergencyFields)
{
    // The prefix is the character with code 4, not the digit "4".
    EXPECT_EQ(MakeWatchKey(QStringLiteral("SD347")), QString(QChar(4)) + QStringLiteral("SD347"));
    EXPECT_EQ(StateRegister(7800, 0), QStringLiteral("D7800"));
    EXPECT_EQ(StateRegister(7800, 3), QStringLiteral("D7803"));
    // The states lie where the master's settings put them, and nowhere without node monitoring.
    CanopenData net;
    // A network with nothing set already has node monitoring on and its states from 7800.
    EXPECT_EQ(StateBase(net), 7800);
    net.m_wMonitorStart = 1000;
    EXPECT_EQ(StateBase(net), 1000);
    net.m_bNodeMonitoring = FALSE;
    // The start register is still 1000 here; switching the monitoring off outweighs it.
    EXPECT_EQ(StateBase(net), std::nullopt);
    // A number without a state text, an empty value and a text that is no number all end in the
    // same "--".
    const struct {
        const char* value;
        int id;  // 0: "--"
    } states[] = {{"0", 64327}, {"4", 63289}, {"5", 63288}, {"127", 64328}, {"255", 64329}, {"3", 0}, {"", 0}, {"x", 0}};
    for (const auto& s : states)
        EXPECT_EQ(StateText(QString::fromLatin1(s.value)), s.id ? g_LoadString(UINT(s.id)) : QStringLiteral("--")) << s.value;

    EXPECT_EQ(EmcyTimeText(QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9))), QStringLiteral("2026/03/05 07:08:09"));
    EXPECT_EQ(ErrorRegisterText(0x11), QStringLiteral("0x11"));
    EXPECT_EQ(ErrorRegisterText(1), QStringLiteral("0x01"));
    EXPECT_EQ(EmcyCodeText(0x8130), QStringLiteral("0x8130"));
    // -32464 + 65536 = 33072, which is 0x8130, so both readings of the word must give the same
    // text.
    EXPECT_EQ(EmcyCodeText(-32464), QStringLiteral("0x8130"));  // a word read as a signed number
    // Each word gives its low byte first: 0x1234 becomes 34_12 and 0x00AB becomes AB_00. A word
    // that was not read counts as zero.
    EXPECT_EQ(ManufacturerField(0x1234, 0x00AB), QStringLiteral("34_12_AB_00"));
    EXPECT_EQ(ManufacturerField(std::nullopt, std::nullopt), QStringLiteral("00_00_00_00"));
    EXPECT_EQ(ManufacturerField(-1, std::nullopt), QStringLiteral("FF_FF_00_00"));
}

TEST(CanopenDiagRules, StatusWordsLengthCodesLimitsAndRadix)
{
    // 0x0101 and 0x0100 are the command words that a read and a write request put into SD361;
    // while they still stand there the request is running. 0x0000 and 0x0001 are good ends, the
    // second with a value to fetch. -32767 is 0x8001 read as a signed number, so the last two rows
    // must agree.
    const struct {
        int sd361;
        bool running, ok, value;
    } statuses[] = {{0x0000, false, true, false}, {0x0001, false, true, true},   {0x0101, true, false, false},
                    {0x0100, true, false, false}, {0x8001, false, false, false}, {-32767, false, false, false}};
    for (const auto& s : statuses) {
        const SdoStatus st = StatusOf(s.sd361);
        EXPECT_EQ(st.running, s.running) << s.sd361;
        EXPECT_EQ(st.ok, s.ok) << s.sd361;
        EXPECT_EQ(st.valuePresent, s.value) << s.sd361;
    }

    // The limits are 32-bit patterns, with negative ones sign-extended: -128 for type 2 is
    // 0xFFFFFF80.
    const struct {
        int type, length;
        std::uint32_t low, high;
    } types[] = {{2, 1, 0xFFFFFF80u, 0x7F},   {3, 2, 0xFFFF8000u, 0x7FFF}, {4, 4, 0x80000000u, 0x7FFFFFFFu},
                 {5, 1, 0, 0xFF},             {6, 2, 0, 0xFFFF},           {7, 4, 0, 0xFFFFFFFFu}};
    for (const auto& t : types) {
        // Starts at 1, which is no limit in the table, so a call that leaves them untouched fails
        // the comparison.
        std::uint32_t low = 1, high = 1;
        EXPECT_EQ(LengthCode(t.type), t.length) << t.type;
        ASSERT_TRUE(LimitsOf(t.type, low, high)) << t.type;
        EXPECT_EQ(low, t.low) << t.type;
        EXPECT_EQ(high, t.high) << t.type;
    }
    std::uint32_t low = 0, high = 0;
    // A real, a 64-bit integer and a boolean have their lengths but no 32-bit limits; a string none.
    EXPECT_EQ(LengthCode(8), 4);
    // The 64-bit type is the one case here with a length above 4, where a write request has to
    // fill four data words.
    EXPECT_EQ(LengthCode(0x15), 8);
    EXPECT_EQ(LengthCode(1), 1);
    EXPECT_EQ(LengthCode(9), 0);
    EXPECT_FALSE(LimitsOf(8, low, high));
    // Those take a value in their own type, in either radix.
    const struct {
        // For a real, decimal text is the number and hexadecimal text its bit pattern: "2.5" and
        // "40200000" meet in the same value. For type 0x12 the sign is bit 39, so ten F digits
        // read as -1. All 64 bits set print as -1 for type 0x15 but as 18446744073709551615 for
        // type 0x1B.
        const char* text;
        int radix, type;
        std::optional<std::uint64_t> value;
        const char* hex;
        const char* dec;
    } typed[] = {
        {"2.5", 10, 8, 0x40200000u, "40200000", "2.5"},
        {"40200000", 16, 8, 0x40200000u, "40200000", "2.5"},
        {"2,5", 10, 8, std::nullopt, "", ""},
        {"-1", 10, 0x15, ~0ull, "FFFFFFFFFFFFFFFF", "-1"},
        {"FFFFFFFFFF", 16, 0x12, 0xFFFFFFFFFFull, "FFFFFFFFFF", "-1"},
        {"18446744073709551615", 10, 0x1B, ~0ull, "FFFFFFFFFFFFFFFF", "18446744073709551615"},
        {"$NODEID+1", 10, 0x15, std::nullopt, "", ""},
    };
    for (const auto& t : typed) {
        const std::optional<std::uint64_t> parsed = ParseTypedValue(QString::fromLatin1(t.text), t.radix, t.type);
        EXPECT_EQ(parsed, t.value) << t.text;
        // A refused text has no value to format, so its last two columns stay empty.
        if (!parsed)
            continue;
        EXPECT_EQ(FormatTypedValue(*parsed, 16, t.type), QString::fromLatin1(t.hex)) << t.text;
        EXPECT_EQ(FormatTypedValue(*parsed, 10, t.type), QString::fromLatin1(t.dec)) << t.text;
    }

    // Values as typed, in a radix, against the limits of a type.
    const struct {
        // Parsing knows nothing of the type, the range check does. "FF" in hexadecimal is 255 and
        // so too large for type 2, although it would fit one byte; -1 must be typed as FFFFFFFF.
        // 4294967296 needs a 33rd bit and is refused while parsing, before any range is looked at.
        const char* text;
        int radix, type;
        std::optional<std::uint32_t> value;
        bool inRange;
        const char* hex;
        const char* dec;
    } values[] = {
        {"-1", 10, 2, 0xFFFFFFFFu, true, "FFFFFFFF", "-1"},
        {"FF", 16, 2, 0xFFu, false, "FF", "255"},
        {"7F", 16, 2, 0x7Fu, true, "7F", "127"},
        {"-129", 10, 2, 0xFFFFFF7Fu, false, "FFFFFF7F", "-129"},
        {"65535", 10, 6, 0xFFFFu, true, "FFFF", "65535"},
        {"10000", 16, 6, 0x10000u, false, "10000", "65536"},
        {"4294967295", 10, 7, 0xFFFFFFFFu, true, "FFFFFFFF", "4294967295"},
        {"4294967296", 10, 7, std::nullopt, false, "", ""},
        {"12G", 16, 7, std::nullopt, false, "", ""},
        {"", 10, 7, std::nullopt, false, "", ""},
    };
    for (const auto& v : values) {
        const std::optional<std::uint32_t> parsed = ParseValue(QString::fromLatin1(v.text), v.radix);
        EXPECT_EQ(parsed, v.value) << v.text;
        if (!parsed)
            continue;
        // Asserted, because with stale limits the range check below would say nothing.
        ASSERT_TRUE(LimitsOf(v.type, low, high));
        // The type is passed along since the same pattern orders differently with and without a
        // sign: 0xFFFFFFFF lies between the limits of type 2 only when it is compared as -1.
        EXPECT_EQ(InRange(*parsed, low, high, v.type), v.inRange) << v.text;
        EXPECT_EQ(FormatValue(*parsed, 16, v.type), QString::fromLatin1(v.hex)) << v.text;
        EXPECT_EQ(FormatValue(*parsed, 10, v.type), QString::fromLatin1(v.dec)) << v.text;
    }
    // The limits a refusal names for Integer 8 in hexadecimal.
    ASSERT_TRUE(LimitsOf(2, low, high));
    // The low limit keeps all eight digits in hexadecimal; it is not cut to the one byte of the
    // type, which matches what a user has to type.
    EXPECT_EQ(FormatValue(low, 16, 2) + u' ' + FormatValue(high, 16, 2), QStringLiteral("FFFFFF80 7F"));
}

TEST(CanopenDiagRules, RequestsWriteTheirParametersInOrderAndTheCommandLast)
{
    // Turns a request into one line of register=value pairs in decimal, so a single comparison
    // covers the registers, their values and their order.
    const auto text = [](const std::vector<Write>& w) {
        QStringList out;
        for (const Write& x : w)
            out << x.first + u'=' + QString::number(x.second);
        return out.join(u' ');
    };
    // 24641 is 0x6041. SD356 holds the length code in its high byte and the subindex in its low
    // byte: type 6 has length 2, so 2 × 256 + 0 = 512, and subindex 1 gives 513 below. SD361
    // closes with 257, or 0x0101, so the parameters stand before the command arrives.
    EXPECT_EQ(text(SdoReadRequest(3, 0x6041, 0, 6)), QStringLiteral("SD354=3 SD355=24641 SD356=512 SD361=257"));
    EXPECT_EQ(text(SdoReadRequest(3, 0x6041, 1, 6)), QStringLiteral("SD354=3 SD355=24641 SD356=513 SD361=257"));
    // -1 into an Integer 8: all 32 bits set, both sign words too.
    EXPECT_EQ(text(SdoWriteRequest(2, 0x2000, 0, 2, 0xFFFFFFFFu)),
              QStringLiteral("SD354=2 SD355=8192 SD356=256 SD357=65535 SD358=65535 SD359=65535 SD360=65535 SD361=256"));
    // The value is split with its low word first: 0x2345 is 9029 and the high word is 1. As it is
    // positive, the two sign words are 0. SD356 is 4 × 256 = 1024.
    EXPECT_EQ(text(SdoWriteRequest(2, 0x607A, 0, 4, 0x00012345u)),
              QStringLiteral("SD354=2 SD355=24698 SD356=1024 SD357=9029 SD358=1 SD359=0 SD360=0 SD361=256"));
    // Above 4 bytes the two further words are the value's high half.
    EXPECT_EQ(text(SdoWriteRequest(2, 0x2215, 0, 0x15, 0x0001000200030004ull)),
              QStringLiteral("SD354=2 SD355=8725 SD356=2048 SD357=4 SD358=3 SD359=2 SD360=1 SD361=256"));
    // The codes run from 258 to 262, above the 256 and 257 of the SDO requests. Only the node and
    // the command are written, as there is no object or value to name.
    const struct {
        Command command;
        const char* code;
    } nmt[] = {{emNmtStart, "258"}, {emNmtStop, "259"}, {emNmtPreOperational, "260"}, {emNmtResetNode, "261"}, {emNmtResetComm, "262"}};
    for (const auto& n : nmt)
        EXPECT_EQ(text(NmtRequest(4, n.command)), QStringLiteral("SD354=4 SD361=") + QLatin1String(n.code));
}

// The link only records what it is asked to do. The test gives the answers itself through the
// client's On... calls, which lets it choose their order and hold one back.
TEST(CanopenDiagClient, PollsOnlyAReachableControllerOneReadAtATimeAndStopsOnAFailedAnswer)
{
    FakeDiagLink link;
    MonitorView view;
    CCanBusMonitorModel model(Network({}), link);
    model.SetView(&view);
    // Not reachable: a message and no polling.
    model.StartMonitor();
    model.Client().OnReachable(false);
    // The reachability question is the only call so far: neither the watch list nor a read may go
    // out after a negative answer.
    EXPECT_FALSE(model.Monitoring());
    EXPECT_EQ(view.messages, QStringList{g_LoadString(64326)});
    EXPECT_EQ(link.calls, QStringList{"reachable?"});

    link.calls.clear();
    model.StartMonitor();
    model.Client().OnReachable(true);
    EXPECT_TRUE(model.Monitoring());
    // The first read follows the watch list at once and does not wait for the answer to it.
    EXPECT_EQ(link.calls, (QStringList{"reachable?", "watch", "read"}));
    // Ten special registers come first, then one state register for the master and one for each
    // slave.
    EXPECT_EQ(link.watch, (QStringList{"SD347", "SD348", "SD349", "SD350", "SD351", "SD352", "SD362", "SD363", "SD365",
                                       "SD366", "D7800", "D7802", "D7803"}));
    // A tick while the read is out sends nothing more; after its answer the next tick reads.
    model.Tick();
    // Still the three calls from the start.
    EXPECT_EQ(link.calls.size(), 3);
    model.Client().OnWatchWritten(true);
    // This answer frees the client for the next read.
    model.Client().OnValues(true, {{"SD347", "12"}});
    model.Tick();
    EXPECT_EQ(link.calls.last(), QStringLiteral("read"));
    EXPECT_EQ(link.calls.size(), 4);
    EXPECT_EQ(model.ActualLoadText(), QStringLiteral("12%"));

    // A failed read stops polling and tells; so does a failed watch write, even after a stop.
    model.Client().OnValues(false, {});
    EXPECT_FALSE(model.Monitoring());
    // The 12% of the last good answer must not stay on show once polling has ended.
    EXPECT_EQ(model.ActualLoadText(), QStringLiteral("--"));
    EXPECT_EQ(model.ActualLoadColour(), emGrey);
    // The first message came from the unreachable controller, the second from the failed read.
    EXPECT_EQ(view.messages.size(), 2);
    // The write of the watch list can be answered after polling has stopped, and its failure is
    // reported all the same.
    model.Client().OnWatchWritten(false);
    EXPECT_EQ(view.messages.size(), 3);
    // With polling stopped a tick must not read, so the count stays at four.
    model.Tick();
    EXPECT_EQ(link.calls.size(), 4);

    // An empty load stops polling; an answer without the load changes nothing.
    model.StartMonitor();
    model.Client().OnReachable(true);
    model.Client().OnValues(true, {{"D7802", "5"}});
    // 5 is a known state, yet without SD347 in the answer it is not taken over.
    EXPECT_EQ(model.Nodes()[1].state, QStringLiteral("--"));
    // A load that is present but empty is treated as a failure, unlike one that is absent.
    model.Client().OnValues(true, {{"SD347", ""}});
    EXPECT_FALSE(model.Monitoring());
    EXPECT_EQ(view.messages.size(), 4);

    // Closing forgets the list; a late answer is dropped.
    model.Close();
    EXPECT_EQ(link.calls.last(), QStringLiteral("clear"));
    // A failed answer would add a message on an open monitor; after closing the count has to stay
    // at four.
    model.Client().OnValues(false, {});
    EXPECT_EQ(view.messages.size(), 4);
}

TEST(CanopenDiagClient, ARequestIsWrittenRegisterByRegisterAndStopsAtTheFirstRefusal)
{
    FakeDiagLink link;
    // Only the end of a request matters here, so the other notifications are left empty. One
    // result is expected for each request, not for each register.
    struct Host : ICanDiagClientHost {
        void PollingChanged(bool) override {}
        void ValuesArrived(const Values&) override {}
        void LinkFailed() override {}
        void RequestWritten(const RegisterWrite& last) override { results << last.Ok(); }
        QList<bool> results;
    } host;
    CCanDiagClient client(link, host);
    ASSERT_TRUE(client.WriteRequest(NmtRequest(3, emNmtStop)));
    // The refused request must leave no trace: the call list below still holds the first write
    // alone.
    EXPECT_FALSE(client.WriteRequest(NmtRequest(3, emNmtStart)));  // one request at a time
    EXPECT_EQ(link.calls, QStringList{"SD354=3"});
    // Each confirmation sends the next register, so no two writes are under way together.
    client.OnRegisterWritten(emWritten);
    EXPECT_EQ(link.calls, (QStringList{"SD354=3", "SD361=259"}));
    client.OnRegisterWritten(emWritten);
    // The confirmation of the last register ends the request with one good result.
    EXPECT_EQ(host.results, QList<bool>{true});

    link.calls.clear();
    ASSERT_TRUE(client.WriteRequest(SdoReadRequest(3, 0x6041, 0, 6)));
    client.OnRegisterWritten(emWritten);
    // The second of four registers is refused. SD356 and the command in SD361 are then not sent,
    // so no command goes out with half its parameters.
    client.OnRegisterWritten(emRefused);
    EXPECT_EQ(link.calls, (QStringList{"SD354=3", "SD355=24641"}));
    EXPECT_EQ(host.results, (QList<bool>{true, false}));
    // The refusal has to end the request, or the client would go on counting as busy.
    EXPECT_FALSE(client.Writing());
}

TEST(CanopenBusMonitor, TheoreticalLoadOfTheSynchronousPdos)
{
    // At 500 kbit/s a SYNC period of 10 ms holds 5000 bits. 4.30% is 215 of them, and the 1.08%
    // that is left without any counting PDO is 54. The third network has four PDOs that must add
    // nothing, which is why it shows the same figure as the empty one.
    const struct {
        const char* what;
        CanopenData net;
        const char* text;
        LoadColour colour;
    } cases[] = {
        {"two synchronous PDOs", Network({SyncPdo(true, 16)}, {SyncPdo(false, 32)}), "4.30%", emGreen},
        {"none", Network({}), "1.08%", emGreen},
        {"types 254 and 255, disabled, unmapped",
         Network({SyncPdo(true, 16, 254), SyncPdo(true, 16, 255), SyncPdo(true, 16, 1, false), SyncPdo(true, 16, 1, true, false)}),
         "1.08%", emGreen},
        {"types 0 and 240 count", Network({SyncPdo(true, 16, 0)}, {SyncPdo(false, 32, 240)}), "4.30%", emGreen},
    };
    for (const auto& c : cases) {
        FakeDiagLink link;
        CCanBusMonitorModel model(c.net, link);
        EXPECT_EQ(model.SyncLoadText(), QLatin1String(c.text)) << c.what;
        EXPECT_EQ(model.SyncLoadColour(), c.colour) << c.what;
    }
    FakeDiagLink link;
    CanopenData net = Network({SyncPdo(true, 16)});
    // Neither the master nor a slave produces SYNC now, so there is no cycle to load and the PDO
    // adds nothing.
    net.m_bSyncProducer = FALSE;
    EXPECT_EQ(CCanBusMonitorModel(net, link).SyncLoadText(), QStringLiteral("0%"));
    net.m_bSyncProducer = TRUE;
    // With a period of 0 there is nothing to divide by, so the text shows no number.
    net.m_dwSyncPeriod = 0;
    EXPECT_EQ(CCanBusMonitorModel(net, link).SyncLoadText(), QStringLiteral("--"));
    // 1 ms at 10 kbit/s with 64 bits: 172 × 100 / 10 = 1720 %.
    net = Network({SyncPdo(true, 64)});
    net.m_byBaud = 8;
    net.m_dwSyncPeriod = 1;
    CCanBusMonitorModel heavy(net, link);
    // The load is not capped at 100%, so a bus planned far too full shows by how much.
    EXPECT_EQ(heavy.SyncLoadText(), QStringLiteral("1720.00%"));
    EXPECT_EQ(heavy.SyncLoadColour(), emRed);
    // An unknown baud index runs at 1000 kbit/s.
    net.m_byBaud = 42;
    // The same 172 bits in 1 ms at 1000 kbit/s: 172 × 100 / 1000 = 17.2%.
    EXPECT_EQ(CCanBusMonitorModel(net, link).SyncLoadText(), QStringLiteral("17.20%"));
}

TEST(CanopenBusMonitor, LoadColoursStatesAndTheConfigurationError)
{
    FakeDiagLink link;
    CCanBusMonitorModel model(Network({}), link);
    // The load is shown only while polling, so the monitor has to be started and the controller
    // reported as reachable first.
    model.StartMonitor();
    model.Client().OnReachable(true);
    // Both sides of each border: green up to 50, yellow up to 75, orange up to 90 and red above.
    const struct {
        const char* load;
        LoadColour colour;
    } loads[] = {{"0", emGreen}, {"50", emGreen}, {"51", emYellow}, {"75", emYellow}, {"76", emOrange}, {"90", emOrange}, {"91", emRed}};
    for (const auto& l : loads) {
        model.Client().OnValues(true, {{"SD347", l.load}});
        EXPECT_EQ(model.ActualLoadText(), QLatin1String(l.load) + u'%');
        EXPECT_EQ(model.ActualLoadColour(), l.colour) << l.load;
    }
    model.Client().OnValues(true, {{"SD347", "3"}, {"D7800", "5"}, {"D7802", "127"}, {"D7803", "3"},
                                   {"SD365", "2"}, {"SD366", "4"}, {"SD362", "2"}, {"SD363", "1537"}});
    ASSERT_EQ(model.Nodes().size(), 3u);
    // The master's row takes D7800, the slaves' rows D7802 and D7803. The 3 of the last one has no
    // state text.
    EXPECT_EQ(model.Nodes()[0].state, g_LoadString(63288));
    EXPECT_EQ(model.Nodes()[1].state, g_LoadString(64328));
    EXPECT_EQ(model.Nodes()[2].state, QStringLiteral("--"));
    EXPECT_EQ(model.ConfigErrorNode(), QStringLiteral("2"));
    EXPECT_EQ(model.ConfigErrorStep(), QStringLiteral("4"));
    // SD363 is the high word and SD362 the low one: 1537 is 0x0601 and 2 is 0x0002, together
    // 06010002.
    EXPECT_EQ(model.ConfigErrorCode(), QStringLiteral("06010002"));
    // Only the high word: the low one reads 0000. A node of 0: no error, the fields empty.
    model.Client().OnValues(true, {{"SD347", "3"}, {"SD365", "2"}, {"SD363", "1537"}});
    EXPECT_EQ(model.ConfigErrorCode(), QStringLiteral("06010000"));
    // SD366 is absent from this answer. The step 4 of the answer before must not linger.
    EXPECT_EQ(model.ConfigErrorStep(), QString());
    model.Client().OnValues(true, {{"SD347", "3"}, {"SD365", "0"}, {"SD366", "4"}, {"SD362", "2"}});
    // The three texts are joined, so the check fails if even one of them is not empty.
    EXPECT_EQ(model.ConfigErrorNode() + model.ConfigErrorStep() + model.ConfigErrorCode(), QString());
    // An answer after a stop shows its states but not the load.
    model.StopMonitor();
    // This differs from an answer without the load during polling, which leaves the states as they
    // were.
    model.Client().OnValues(true, {{"SD347", "40"}, {"D7803", "4"}});
    EXPECT_EQ(model.ActualLoadText(), QStringLiteral("--"));
    EXPECT_EQ(model.ActualLoadColour(), emGrey);
    EXPECT_EQ(model.Nodes()[2].state, g_LoadString(63289));
    // Without slaves only the master's row.
    CanopenData alone = Network({});
    alone.m_slaves.clear();
    CCanBusMonitorModel single(alone, link);
    // Skips the ten special registers at the head of the list and leaves the state registers.
    EXPECT_EQ(single.WatchList().mid(10), QStringList{"D7800"});

    // The states follow the master's monitoring start; without node monitoring none is read.
    CanopenData moved = Network({});
    moved.m_wMonitorStart = 1000;
    // The offsets stay 0, 2 and 3; only the base moves.
    EXPECT_EQ(CCanBusMonitorModel(moved, link).WatchList().mid(10), (QStringList{"D1000", "D1002", "D1003"}));
    moved.m_bNodeMonitoring = FALSE;
    CCanBusMonitorModel unwatched(moved, link);
    EXPECT_EQ(unwatched.WatchList().size(), 10);
    unwatched.StartMonitor();
    unwatched.Client().OnReachable(true);
    // Offers a state at the set start as well as at the default one; with the monitoring off
    // neither may reach the row.
    unwatched.Client().OnValues(true, {{"SD347", "3"}, {"D1002", "5"}, {"D7802", "5"}});
    EXPECT_EQ(unwatched.Nodes()[1].state, QStringLiteral("--"));
}

TEST(CanopenBusMonitor, EmergencyRowsAddNewOnesOnlyAndKeepTheEightNewest)
{
    FakeDiagLink link;
    CCanBusMonitorModel model(Network({}), link);
    // The clock reads this variable by reference, and each answer moves it on by one, so a row's
    // time tells which answer made it.
    int second = 0;
    model.SetClock([&] { return QDateTime(QDate(2026, 12, 15), QTime(2, 0, second)); });
    model.StartMonitor();
    model.Client().OnReachable(true);
    // The fixed registers give 17 = 0x11 for the error register, and 4660 = 0x1234 and 171 =
    // 0x00AB for the manufacturer's field.
    const auto answer = [&](int node, int code) {
        model.Client().OnValues(true, {{"SD347", "1"}, {"SD348", QString::number(node)}, {"SD349", QString::number(code)},
                                       {"SD350", "17"}, {"SD351", "4660"}, {"SD352", "171"}});
        ++second;
    };
    answer(0, 0x1000);  // no emergency yet
    // A node without a code is no emergency either, just like the code without a node before it.
    answer(3, 0);
    EXPECT_TRUE(model.Emergencies().empty());
    answer(3, 0x8130);
    // The same node and code again: no second row, and the first keeps its time. Two answers came
    // before it, hence second 02 below.
    answer(3, 0x8130);
    ASSERT_EQ(model.Emergencies().size(), 1u);
    EXPECT_EQ(model.Emergencies()[0], (CCanBusMonitorModel::EmcyRow{"2026/12/15 02:00:02", "3", "0x8130", "0x11", "34_12_AB_00"}));
    // A, B, A: three rows; a new code of the same node, and the same code of another node, add one.
    answer(3, 0x1000);
    // Only the newest row counts for the comparison, so a code that returns after another one gets
    // a row again.
    answer(3, 0x8130);
    answer(2, 0x8130);
    // Three rows of node 3 and one of node 2.
    EXPECT_EQ(model.Emergencies().size(), 4u);
    // Without SD350 the error register stays empty.
    model.Client().OnValues(true, {{"SD347", "1"}, {"SD348", "5"}, {"SD349", "1"}});
    EXPECT_EQ(model.Emergencies().back().errorRegister, QString());
    // Missing manufacturer words show as zeros, while the missing error register shows as empty.
    EXPECT_EQ(model.Emergencies().back().manufacturer, QStringLiteral("00_00_00_00"));
    // Fills the list from five rows to eight, with nothing dropped yet.
    for (int code = 2; code <= 4; ++code)
        answer(4, code);
    ASSERT_EQ(model.Emergencies().size(), 8u);
    EXPECT_EQ(model.Emergencies().front().code, QStringLiteral("0x8130"));
    answer(4, 5);  // the ninth drops the oldest
    ASSERT_EQ(model.Emergencies().size(), 8u);
    // The row dropped was the first 0x8130, so the 0x1000 that came second now leads.
    EXPECT_EQ(model.Emergencies().front().code, QStringLiteral("0x1000"));
    EXPECT_EQ(model.Emergencies().back().code, QStringLiteral("0x0005"));
}

// The emergency the controller holds keeps the time it was first seen in every monitor opened
// later; another one in between makes its return a new emergency.
TEST(CanopenBusMonitor, AnEmergencySeenAgainKeepsTheTimeItCame)
{
    // Lives longer than the monitors, each of which is made anew in rowsOf; it alone carries the
    // times from one to the next.
    CCanEmcyLog log;
    int minute = 0;
    const auto rowsOf = [&](std::initializer_list<int> codes) {
        FakeDiagLink link;
        CCanBusMonitorModel model(Network({}), link);
        model.SetEmcyLog(&log);
        model.SetClock([&] { return QDateTime(QDate(2026, 12, 15), QTime(2, minute, 0)); });
        model.StartMonitor();
        model.Client().OnReachable(true);
        for (int code : codes) {
            model.Client().OnValues(true, {{"SD347", "1"}, {"SD348", "3"}, {"SD349", QString::number(code)}, {"SD350", "17"}});
            // Runs on across the calls, so the minute in a row tells in which answer the emergency
            // was first seen.
            ++minute;
        }
        QStringList rows;
        // The last eight characters of the time are hours, minutes and seconds; the date is the
        // same throughout.
        for (const CCanBusMonitorModel::EmcyRow& r : model.Emergencies())
            rows << r.time.right(8) + u' ' + r.code;
        return rows;
    };
    EXPECT_EQ(rowsOf({0x8130}), QStringList{"02:00:00 0x8130"});
    // Seen at minute 1 by a new monitor, but shown with minute 0 from the log.
    EXPECT_EQ(rowsOf({0x8130}), QStringList{"02:00:00 0x8130"});
    // -32464 is 0x8130 as a signed word and must be recognised as the same emergency, so it keeps
    // 02:00 although it arrives at minute 2. The new code follows at minute 3.
    EXPECT_EQ(rowsOf({-32464, 0x1000}), (QStringList{"02:00:00 0x8130", "02:03:00 0x1000"}));
    // 0x1000 came in between, so this 0x8130 counts as new and takes minute 4.
    EXPECT_EQ(rowsOf({0x8130}), QStringList{"02:04:00 0x8130"});
}
