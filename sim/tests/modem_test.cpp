// The simulated modem in front of the controller: AT commands, dialling, data mode, the escape
// and a lost carrier, driven with its own clock.
#include "sim/devices/modem/nxmodem.h"
#include <gtest/gtest.h>

namespace {
// One modem with both ends of its line. The callbacks set in the constructor hold this object's
// address, so a copy would still write into the original's buffers.
struct ModemLine {
    CNxModem modem;
    QByteArray toPc, toController;
    // Moves only when a test adds to it, so guard times are exact and need no real waiting.
    qint64 now = 10000;
    ModemLine()
    {
        modem.Attach([this](const QByteArray& b) { toPc += b; }, [this](const QByteArray& b) { toController += b; });
    }
    // The PC types a line; what the modem answered.
    QByteArray Send(const QByteArray& line)
    {
        // Only toPc starts afresh for each line; toController keeps growing through a test.
        toPc.clear();
        modem.FromLine(line, now);
        return toPc;
    }
    QString Operator(const QString& command)
    {
        QString said;
        EXPECT_TRUE(modem.HandleCommand(command.split(QLatin1Char(' ')), [&](const QString& s) { said = s; }));
        return said;
    }
};
}  // namespace

TEST(SimModem, AnswersCommandsAndKeepsItsSettings)
{
    ModemLine m;
    EXPECT_EQ(m.Send("ATE0\r"), QByteArray("ATE0\r\r\nOK\r\n")) << "echoed until ATE0 takes effect";
    struct Case {
        const char* line;
        const char* answer;
    } cases[] = {
        {"ATL0\r", "\r\nOK\r\n"},
        {"at&f\r", "\r\nOK\r\n"} /* factory settings echo again */,
        {"ATE0\r", "ATE0\r\r\nOK\r\n"},
        {"ATS0=1\r", "\r\nOK\r\n"},
        {"AT&W\r", "\r\nOK\r\n"},
        {"ATS0=300\r", "\r\nERROR\r\n"},
        {"ATQQ\r", "\r\nERROR\r\n"},
        {"\x01\x02garbage\r", ""},
        {"junkATZ\r", "\r\nOK\r\n"} /* noise before AT is ignored */,
    };
    // The order matters, as all lines go to one modem: AT&F turns the echo back on, so the ATE0
    // after it is echoed again.
    for (const Case& c : cases)
        EXPECT_EQ(m.Send(c.line), QByteArray(c.answer)) << c.line;
    // The refused ATS0=300 left s0 at the 1 set before it.
    EXPECT_EQ(m.Operator(QStringLiteral("modem state")), QStringLiteral("modem state command echo 0 s0 1 saved-s0 1"));
    // Refused commands are logged too, in upper case and without leading noise; a line with no AT
    // in it leaves no entry.
    EXPECT_EQ(m.Operator(QStringLiteral("modem log")),
              QStringLiteral("modem log ATE0|ATL0|AT&F|ATE0|ATS0=1|AT&W|ATS0=300|ATQQ|ATZ"));

    m.Operator(QStringLiteral("modem refuse ATL0"));
    EXPECT_EQ(m.Send("ATL0\r"), QByteArray("\r\nERROR\r\n"));
    m.Operator(QStringLiteral("modem accept"));
    EXPECT_EQ(m.Send("ATL0\r"), QByteArray("\r\nOK\r\n"));
    // Called directly because Operator expects every command to be accepted.
    EXPECT_FALSE(m.modem.HandleCommand({QStringLiteral("modem"), QStringLiteral("explode")}, [](const QString&) {}));
}

TEST(SimModem, DialsCarriesDataEscapesAndLosesTheCarrier)
{
    ModemLine m;
    m.Send("ATE0\r");
    m.Operator(QStringLiteral("modem no-dialtone"));
    EXPECT_EQ(m.Send("ATD8001\r"), QByteArray("\r\nNO DIALTONE\r\n"));
    m.Operator(QStringLiteral("modem dialtone"));
    EXPECT_EQ(m.Send("ATD8001;ATH\r"), QByteArray("\r\nERROR\r\n")) << "only a dial string";
    EXPECT_EQ(m.Send("ATDT 8001\r"), QByteArray("\r\nCONNECT 9600\r\n"));
    ASSERT_TRUE(m.modem.Online());

    // Data passes, "+" inside data included; the controller is heard.
    m.now += 10;
    EXPECT_EQ(m.Send("AT+++x"), QByteArray());
    EXPECT_EQ(m.toController, QByteArray("AT+++x"));

    // The escape: silence, "+++", silence.
    m.now += CNxModem::kGuardMs;
    EXPECT_EQ(m.Send("+++"), QByteArray());
    // One millisecond short of the closing silence, so still online; the next Tick, at exactly
    // kGuardMs, completes the escape.
    m.modem.Tick(m.now + CNxModem::kGuardMs - 1);
    EXPECT_TRUE(m.modem.Online());
    m.now += CNxModem::kGuardMs;
    m.modem.Tick(m.now);
    EXPECT_EQ(m.toPc, QByteArray("\r\nOK\r\n"));
    EXPECT_FALSE(m.modem.Online());
    EXPECT_TRUE(m.modem.CallUp());
    EXPECT_EQ(m.toController, QByteArray("AT+++x")) << "the escape is not data";
    EXPECT_EQ(m.Send("ATO\r"), QByteArray("\r\nCONNECT 9600\r\n"));

    // "+++" followed at once by more data is data.
    m.now += CNxModem::kGuardMs;
    // Both sends carry the same time, so no silence follows the pluses and they reach the
    // controller ahead of the y.
    m.Send("+++");
    m.Send("y");
    m.modem.Tick(m.now + 5 * CNxModem::kGuardMs);
    EXPECT_TRUE(m.modem.Online());
    EXPECT_TRUE(m.toController.endsWith("+++y"));

    // Operator does not clear toPc as Send does.
    m.toPc.clear();
    m.Operator(QStringLiteral("modem drop"));
    EXPECT_EQ(m.toPc, QByteArray("\r\nNO CARRIER\r\n"));
    EXPECT_FALSE(m.modem.CallUp());
    // With the call gone, the pluses are only noise before AT.
    EXPECT_EQ(m.Send("+++ATH0\r"), QByteArray("\r\nOK\r\n"));
    // The +++ entry is the completed escape; pluses passed on as data are not logged.
    EXPECT_EQ(m.Operator(QStringLiteral("modem log")),
              QStringLiteral("modem log ATE0|ATD8001|ATD8001;ATH|ATDT 8001|+++|ATO|ATH0"));
}
