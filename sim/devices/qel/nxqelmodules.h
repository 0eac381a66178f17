#pragma once
// Temperature-controller modules behind the simulated controller, for the configuration
// wizard and its tests:
//   --qel-modbus 1:4,2:8   Qel modules on the MODBUS line (station:channels), reached by
//                          extension frames 0x00 0x0A (write) / 0x00 0x64 (read) and their answers
//   --quon 0:4             Quon modules on the extension bus (buffer-memory words, frames 0x03)
//   --qel-nn 1:4           Qel modules on the N:N network, answering the request image in
//                          D7500-D7531 in D(7500+32s)-D(7531+32s), with the state bits in
//                          M(1392+8s), M(1400+64s) and the link bits SM(140+s)
// A module's measured values move toward its set values while its control runs. Faults per
// station from standard input: "qel fault <station> silent|send [n]|late [n]|function|count|
// exception <code>|clear" (send: the next n sends fail; late: a MODBUS answer is there from the
// (n+1)th fetch, an N:N answer n scans late; exception: every MODBUS request is answered with
// that exception code, 1-255, instead of its answer). "qel pv <station> <channel> <value>|free" holds the measured value of a
// channel (1-8) of the station's modules at value (tenths of a degree), as a sensor would read
// it, until "free" gives it back to the control. A module starts with its factory settings, which
// a factory reset restores.
// Every frame a module receives is printed as "qel frame <hex>" when frame printing is on.
// Configured, the modules answer the frames of the controller's extension port in place of the
// module there (sim/devices/extport/nxextport.h).
#include "sim/devices/nxdevice.h"
#include <QByteArray>
#include <QCommandLineParser>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class CNxController;

class CNxQelModules : public INxDevice {
public:
    enum Kind { Modbus, Quon, NN };
    struct Faults {
        bool silent = false;  // no answer at all
        int failSends = 0;    // the next sends to it fail
        int late = 0;         // MODBUS: fetches before each answer; N:N: scans before the next
        bool wrongFunction = false;
        bool wrongCount = false;  // a read answers one word more than asked
        int exception = 0;        // MODBUS: the exception code every request is answered with
    };

    explicit CNxQelModules(CNxController& ctl);
    // "station:channels,..."; false with a reason for a bad list.
    bool Configure(Kind kind, const QString& list, QString* error);
    bool Empty() const { return m_modules.isEmpty(); }
    void SetPrintFrames(std::function<void(const QString&)> print) { m_print = std::move(print); }

    // A frame through the controller's extension port: the answer of an extension-bus frame
    // (MODBUS answers wait for OnReceive); nullopt fails the send.
    std::optional<QByteArray> OnFrame(const QByteArray& frame);
    // The waiting MODBUS answer; nullopt while there is none (yet).
    std::optional<QByteArray> OnReceive();
    // Every scan period on the controller's thread: N:N requests, control, link bits.
    void Tick(int elapsedMs);
    // "fault <station> <what>" or "pv <station> <channel> <value>|free"; false for an unknown
    // command.
    bool HandleCommand(const QStringList& words);

    // The register (MODBUS) or buffer-memory (Quon) word of a module, for tests in process.
    std::int16_t Word(Kind kind, int station, int address) const;

    // The device: the options above, "qel ..." on standard input, the extension port's frames
    // and a tick every 10 ms while modules are configured.
    static void AddOptions(QCommandLineParser& parser);
    QString CommandPrefix() const override { return QStringLiteral("qel"); }
    bool HandleCommand(const QStringList& words, const NxSay& say) override;
    int Start(NxDeviceSetUp& setUp) override;
    std::optional<std::uint16_t> Answer(NxSession& session, std::uint16_t cmd, tavrin::PayloadReader rd,
                                        tavrin::PayloadWriter& w) override;
    int TimerMs() const override { return Empty() ? 0 : kTickMs; }
    void OnTimer() override { Tick(kTickMs); }

private:
    struct Module {
        Kind kind = Modbus;
        int station = 0;
        int channels = 4;
        QMap<int, std::int16_t> words;              // registers or buffer memory
        QMap<int, QVector<std::int16_t>> nnImages;  // N:N: download code -> image
        QMap<int, std::int16_t> heldPv;             // channel index -> measured value held
        Faults faults;
    };
    Module* Find(Kind kind, int station);
    // The settings of a new module, also what a factory reset (the value 1 written to the reset
    // word, or the N:N reset request) restores; measured values stay.
    static void FactorySettings(Module& m);
    static constexpr int kTickMs = 10;
    std::optional<QByteArray> AnswerFrame(Module& m, const QByteArray& frame);
    void ServeNN(Module& m);
    void Control(Module& m, int elapsedMs);
    bool HoldValue(const QStringList& words);

    CNxController& m_ctl;
    QMap<QPair<int, int>, Module> m_modules;  // (kind, station)
    QByteArray m_pendingAnswer;
    int m_pendingDelay = 0;
    std::function<void(const QString&)> m_print;
};
