#pragma once
// A telephone modem in front of the controller on the pseudo-terminal (--pty --modem): the PC
// talks to it in AT commands until a dial connects, then the line carries the controller's
// protocol until the escape ("+++" between guard times) or a lost carrier. Answers are verbose
// ("\r\nOK\r\n"). Operators' commands (standard input, "modem ..."): see HandleCommand.
#include "sim/devices/nxdevice.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class QCommandLineParser;

class CNxModem : public INxDevice {
public:
    using Sink = std::function<void(const QByteArray&)>;
    // Silence the escape needs before and after its three "+".
    static constexpr int kGuardMs = 800;

    // toLine: what the modem says to the PC; toController: the PC's data while connected.
    void Attach(Sink toLine, Sink toController);
    // Bytes from the PC at time nowMs (any monotonic clock in ms).
    void FromLine(const QByteArray& bytes, qint64 nowMs);
    // Completes an escape whose closing guard time has passed.
    void Tick(qint64 nowMs);
    // The controller's answers reach the PC only in data mode.
    bool Online() const { return m_call && m_online; }
    bool CallUp() const { return m_call; }

    // "modem no-dialtone" / "modem dialtone", "modem refuse <command>" / "modem accept",
    // "modem drop" (the carrier is lost), "modem log" (the commands received since the last
    // "modem log", the latest 256), "modem state". False for a line that is not a modem command.
    bool HandleCommand(const QStringList& words, const NxSay& say) override;

    // The device: --modem puts it in front of the controller on the link's pseudo-terminal.
    static void AddOptions(QCommandLineParser& parser);
    QString CommandPrefix() const override { return QStringLiteral("modem"); }
    int Prepare(NxDeviceSetUp& setUp) override;
    bool ServesPeers() const override { return true; }

private:
    static constexpr int kLogLines = 256;  // "modem log" keeps the latest
    void Log(const QString& line);
    void Say(const char* result);
    void CommandLine(const QByteArray& line, qint64 nowMs);
    void Data(const QByteArray& bytes, qint64 nowMs);

    Sink m_toLine, m_toController;
    QByteArray m_buf;  // command being typed
    bool m_echo = true;
    bool m_call = false;
    bool m_online = false;
    bool m_noDialTone = false;
    int m_s0 = 0, m_savedS0 = 0;
    bool m_savedEcho = true;
    QStringList m_refuse;
    QStringList m_log;
    qint64 m_lastRx = 0;  // last byte from the PC in data mode
    int m_plus = 0;       // escape characters held back
    qint64 m_plusAt = 0;
};
