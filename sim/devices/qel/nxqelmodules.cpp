/*
 * Simulates temperature modules that are reached in three ways: by MODBUS frames, by extension bus
 * frames, or by an N:N exchange through the controller's D words. Start builds the modules from
 * the command line, and each keeps its registers in one sparse word map. Link requests go through
 * Answer to OnFrame and OnReceive, while Tick moves the measured values and then serves the N:N
 * requests. Both paths work on the same map, so a set value written by a frame steers the next
 * Tick. Faults set by the operator bend the answers on either path.
 */
#include "sim/devices/qel/nxqelmodules.h"

#include "extlib/gorlen/commtypes.h"
#include "sim/controller/nxcontroller.h"
#include "sim/devices/extport/nxextport.h"

#include <utility>

namespace {

// The request area is 32 D words from here, and station s answers in the 32 words at 7500 + 32 *
// s: station 3 from D7596.
constexpr int kNNRequest = 7500;
// Tuning bits take 8 M bits a station, state bits 64. For stations 1 to 7 the former cover M1400
// to M1455 and the latter begin at M1469, so they do not overlap.
constexpr int kQelTuneBits = 1392;
constexpr int kQelStateBits = 1400;

// High byte first: 0x01 0x2C gives 300. The casts to quint8 keep a byte above 0x7F from being
// sign-extended into the upper half. The caller makes sure that at + 1 is inside the frame.
std::uint16_t U16(const QByteArray& f, int at)
{
    return std::uint16_t(quint8(f[at]) << 8 | quint8(f[at + 1]));
}
void Put16(QByteArray& out, std::uint16_t v)
{
    out.append(char(v >> 8)).append(char(v & 0xFF));
}

// The register (or buffer-memory) layout of a module's measured values.
struct ValueMap {
    // Channel c, counted from 0, has its value at base + step * c. Channel 2 on MODBUS measures at
    // 106, outputs at 107 and takes its set value from 313; on the extension bus these are 102,
    // 1447 and 1440. startBits is the first of the words that hold four channels each.
    int pv, pvStep, mv, mvStep, sv, svStep, startBits;
};
const ValueMap kModbusValues{100, 3, 101, 3, 301, 6, 348};
const ValueMap kQuonValues{100, 1, 1407, 20, 1400, 20, 1210};

// A module's factory settings, what a new module holds and a factory reset restores: no input
// type (its range 0 ... 1200.0, so both calibration points at the top of it), PID heating
// control (band 3.0 %, 240 s, 60 s, cycle 30 s, sensitivity 10.0, self-tuning deviation -30.0),
// every channel enabled, the multi-stage program repeating step 2, alarm dead zone 1.0.
namespace factory {
constexpr std::int16_t kTop = 12000;
constexpr std::int16_t kCycle = 30, kBand = 30, kITime = 240, kDTime = 60;
constexpr std::int16_t kPid = 2, kHeating = 1, kSensitivity = 100, kTuneDeviation = -300;
constexpr std::int16_t kRepeatFirst = 2, kRepeatLast = 2, kDeadZone = 10, kAllChannels = 255;
}  // namespace factory

// The N:N download images carry the multi-stage and alarm block as one run of words split over
// seven images: set temperatures and times of every step and channel, first and last repeated
// step and repeat count of every channel, the execution bits, four alarm modes, dead zone, delay,
// then each channel's four alarm set values.
QVector<std::int16_t> FactoryStageAlarmRun()
{
    // 8 channels with 8 steps of two words each make 128. The whole run comes to 191 words, so six
    // images of 29 are full and the seventh carries the last 17.
    QVector<std::int16_t> run(128, 0);  // step temperatures and times
    run << QVector<std::int16_t>(8, factory::kRepeatFirst) << QVector<std::int16_t>(8, factory::kRepeatLast);
    run << QVector<std::int16_t>(8, 0) << 0;  // repeat counts, execution bits
    run << 0 << 0 << 0 << 0 << factory::kDeadZone << 0;
    run << QVector<std::int16_t>(32, 0);
    return run;
}

}  // namespace

// Only settings are written. Measured values, word 4095, held values and faults stay as they are,
// so a reset in operation does not make the temperature jump.
void CNxQelModules::FactorySettings(Module& m)
{
    using namespace factory;
    QMap<int, std::int16_t>& w = m.words;
    if (m.kind == Quon) {
        const int n = m.channels;
        for (int c = 0; c < n; ++c) {
            w[600 + c] = 0;
            // The order is the register order from 1400 on. The first entry is the set value that
            // Control reads through kQuonValues.
            const std::int16_t control[7] = {0, kTop, 0, kBand, kITime, kDTime, kCycle};
            for (int i = 0; i < 7; ++i)
                w[1400 + 20 * c + i] = control[i];
            w[1220 + 10 * c] = kHeating, w[1221 + 10 * c] = kPid, w[1222 + 10 * c] = kSensitivity;
            w[1560 + c] = 0, w[1320 + c] = kTuneDeviation, w[700 + c] = 0;
            w[900 + 4 * c] = 0, w[901 + 4 * c] = 0, w[902 + 4 * c] = kTop, w[903 + 4 * c] = kTop;
            for (int i = 0; i < 19; ++i)
                w[1710 + 30 * c + i] = i == 16 ? kRepeatFirst : i == 17 ? kRepeatLast : 0;
            for (int a = 0; a < 4; ++a)
                w[2020 + 10 * c + a] = 0;
        }
        // One word serves four channels, hence n / 4 groups. 0x1111 sets the lowest bit of each
        // nibble, the same packing Control expects in the start bits at 1210.
        for (int g = 0; g < n / 4; ++g)
            w[1210 + g] = 0, w[1300 + g] = 0, w[1700 + g] = 0, w[800 + g] = 0x1111;
        for (int a = 0; a < 4; ++a)
            w[2000 + a] = 0;
        w[2010] = kDeadZone, w[2011] = 0;
        w[500] = 1;
        return;
    }
    // MODBUS registers; an N:N module keeps the same values behind its images.
    for (int c = 0; c < 8; ++c) {
        const std::int16_t control[6] = {0, 0, kCycle, kBand, kITime, kDTime};
        for (int i = 0; i < 6; ++i)
            w[300 + 6 * c + i] = control[i];
        w[351 + c] = kPid, w[359 + c] = kHeating, w[367 + c] = 0, w[375 + c] = kSensitivity, w[383 + c] = kTuneDeviation;
        w[202 + 5 * c] = 0, w[203 + 5 * c] = 0, w[204 + 5 * c] = kTop;
        // Both branches form one unbroken run of 19-word blocks: channel 3 ends at 475, channel 4
        // begins at 476 and channel 7 ends at 551, just below word 552.
        const int stages = c < 4 ? 400 + 19 * c : 476 + 19 * (c - 4);
        for (int i = 0; i < 19; ++i)
            w[stages + i] = i == 16 ? kRepeatFirst : i == 17 ? kRepeatLast : 0;
        for (int a = 0; a < 4; ++a)
            w[606 + 4 * c + a] = 0;
    }
    w[348] = 0, w[349] = 0, w[350] = 0, w[242] = kAllChannels, w[552] = 0;
    for (int a = 0; a < 4; ++a)
        w[600 + a] = 0;
    w[604] = kDeadZone, w[605] = 0;
    w[201] = 1;
    if (m.kind != NN)
        return;
    // The images an upload answers from, as the module's own downloads would have left them.
    const int s = m.station;
    // An image is a whole request: station, code, then at most 29 words, filled up with zeros to
    // 32. Index 31 stays free because an answer carries its acknowledgement there.
    const auto image = [s](int code, const QVector<std::int16_t>& words) {
        QVector<std::int16_t> img{std::int16_t(s), std::int16_t(code)};
        img << words;
        img.resize(32);
        return img;
    };
    for (int half = 0; half < 2; ++half) {
        QVector<std::int16_t> words;
        // With the two head words in front, the set value of the k-th channel lands at index 3 + 6
        // * k and the start bits at 26, where ServeNN reads them from a download.
        for (int k = 0; k < 4; ++k)
            words << 0 << 0 << kCycle << kBand << kITime << kDTime;
        words << 0;  // start bits
        m.nnImages[2 + half] = image(2 + half, words);
    }
    QVector<std::int16_t> channel(8, 0);
    for (int c = 0; c < 8; ++c)
        channel << 0 << kTop;
    channel << kAllChannels;
    m.nnImages[21844] = image(21844, channel);
    QVector<std::int16_t> modes;
    modes << QVector<std::int16_t>(8, kPid) << QVector<std::int16_t>(8, kHeating) << QVector<std::int16_t>(8, 0);
    m.nnImages[21845] = image(21845, modes);
    QVector<std::int16_t> tuning;
    tuning << QVector<std::int16_t>(8, kSensitivity) << QVector<std::int16_t>(8, kTuneDeviation);
    m.nnImages[21846] = image(21846, tuning);
    const QVector<std::int16_t> run = FactoryStageAlarmRun();
    for (int i = 0; i < 7; ++i)
        m.nnImages[21847 + i] = image(21847 + i, run.mid(29 * i, 29));
}

CNxQelModules::CNxQelModules(CNxController& ctl) : m_ctl(ctl) {}

// Stations run from 0 to 7 on the extension bus, 1 to 9 on MODBUS and 1 to 7 on N:N. A station
// named twice keeps the later entry. Modules read before a bad item stay in the map, so a false
// result does not mean that nothing changed.
bool CNxQelModules::Configure(Kind kind, const QString& list, QString* error)
{
    for (const QString& item : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char(':'));
        bool okS = false, okC = false;
        const int station = parts.value(0).toInt(&okS);
        const int channels = parts.value(1).toInt(&okC);
        const int first = kind == Quon ? 0 : 1;
        const int last = kind == Modbus ? 9 : 7;
        if (parts.size() != 2 || !okS || !okC || station < first || station > last || (channels != 4 && channels != 8)) {
            if (error)
                *error = QStringLiteral("bad module %1 (station %2-%3, channels 4 or 8)").arg(item).arg(first).arg(last);
            return false;
        }
        Module m;
        m.kind = kind;
        m.station = station;
        m.channels = channels;
        FactorySettings(m);
        if (kind == Quon) {
            m.words[4095] = std::int16_t(channels == 4 ? 0x9442 : 0x9882);
            for (int c = 0; c < channels; ++c)
                m.words[100 + c] = 200;  // 20.0 degrees
        } else {
            if (kind == Modbus)
                m.words[4095] = std::int16_t(channels == 4 ? 0xB442 : 0xB882);
            for (int c = 0; c < 8; ++c)
                m.words[100 + 3 * c] = 200;
        }
        // The kind is part of the key, so modules of different kinds may share a station number.
        // The operator's commands go by station alone and then reach all of them.
        m_modules.insert({kind, station}, m);
    }
    return true;
}

CNxQelModules::Module* CNxQelModules::Find(Kind kind, int station)
{
    const auto it = m_modules.find({kind, station});
    return it == m_modules.end() ? nullptr : &*it;
}

// An unknown module or an address never written reads as 0.
std::int16_t CNxQelModules::Word(Kind kind, int station, int address) const
{
    return m_modules.value({kind, station}).words.value(address);
}

// The result has three meanings: nullopt fails the send, an empty array accepts a frame that has
// no answer yet, and bytes are an extension bus answer given at once. MODBUS answers wait in
// m_pendingAnswer for OnReceive. Each new frame drops an answer not yet fetched, even if the frame
// itself is too short.
std::optional<QByteArray> CNxQelModules::OnFrame(const QByteArray& frame)
{
    if (m_print)
        m_print(QStringLiteral("qel frame %1").arg(QString::fromLatin1(frame.toHex())));
    m_pendingAnswer.clear();
    if (frame.size() < 8)
        return std::nullopt;
    const bool quon = quint8(frame[0]) == 0x03;
    Module* m = Find(quon ? Quon : Modbus, quint8(frame[2]));
    if (!m)
        return quon ? std::nullopt : std::optional<QByteArray>(QByteArray());  // nobody at that station
    // Each failed send uses up one count: with 2 set, two frames to this station fail and the
    // third is served.
    if (m->faults.failSends > 0) {
        --m->faults.failSends;
        return std::nullopt;
    }
    return AnswerFrame(*m, frame);
}

// Each call during the delay counts it down and fails, so a delay of 4 gives four failures and the
// answer on the fifth call. The exchange empties the store, so an answer is delivered once.
std::optional<QByteArray> CNxQelModules::OnReceive()
{
    if (m_pendingAnswer.isEmpty())
        return std::nullopt;
    if (m_pendingDelay > 0) {
        --m_pendingDelay;
        return std::nullopt;
    }
    return std::exchange(m_pendingAnswer, QByteArray());
}

// The module's answer: for MODBUS the RTU answer without its check bytes, for the extension bus
// the frame's head with the word count and the words.
std::optional<QByteArray> CNxQelModules::AnswerFrame(Module& m, const QByteArray& frame)
{
    const bool quon = m.kind == Quon;
    const int fn = quint8(frame[3]);
    const int address = U16(frame, 4);
    const int n = U16(frame, 6);
    // A frame the module does not understand goes unanswered.
    const std::optional<QByteArray> none = quon ? std::nullopt : std::optional<QByteArray>(QByteArray());
    // The limit also keeps the count byte of a read in range: 120 words plus the one added by the
    // count fault are 242 bytes.
    if (n < 1 || n > 120)
        return none;
    QByteArray out;
    // This comes before the write branch, so a refused write changes no register. A refused read
    // answers 0x83, a refused write 0x90.
    if (!quon && m.faults.exception > 0 && (fn == 0x10 || fn == 0x03)) {
        // The module refuses the request: its function with the high bit and the code.
        out.append(char(m.station)).append(char(fn | 0x80)).append(char(m.faults.exception));
        if (m.faults.silent)
            return none;
        m_pendingAnswer = out;
        m_pendingDelay = m.faults.late;
        return QByteArray();
    }
    if (fn == 0x10) {
        // A MODBUS write has a byte count at index 8, so its data begin one byte later: two words
        // need 13 bytes, against 12 on the extension bus. The exact size check also keeps U16
        // inside the frame.
        const int first = quon ? 8 : 9;
        if (frame.size() != first + 2 * n)
            return none;
        for (int i = 0; i < n; ++i)
            m.words[address + i] = std::int16_t(U16(frame, first + 2 * i));
        const int resetAt = quon ? 400 : 200;
        // The reset word keeps its 1 afterwards, so the address range must show that this very
        // frame wrote it; otherwise every later write would reset the module again. The reset runs
        // after the loop and overrides settings sent in the same frame.
        if (address <= resetAt && resetAt < address + n && m.words.value(resetAt) == 1)
            FactorySettings(m);
        if (quon)
            return frame.left(8);
        out.append(char(m.station)).append(char(m.faults.wrongFunction ? 0x90 : 0x10));
        Put16(out, std::uint16_t(address));
        Put16(out, std::uint16_t(n));
    } else if (fn == 0x03) {
        // The count in the head grows along with the data, so the faulty answer is consistent in
        // itself but one word longer than the request asked for.
        const int words = n + (m.faults.wrongCount ? 1 : 0);
        if (quon) {
            out = frame.left(3);
            out.append(char(words));
        } else {
            out.append(char(m.station)).append(char(m.faults.wrongFunction ? 0x83 : 0x03)).append(char(2 * words));
        }
        for (int i = 0; i < words; ++i)
            Put16(out, std::uint16_t(m.words.value(address + i)));
    } else {
        return none;
    }
    if (m.faults.silent)
        return none;
    if (quon)
        return out;
    m_pendingAnswer = out;
    m_pendingDelay = m.faults.late;
    return QByteArray();
}

// Control runs before ServeNN so that a monitor answer carries the values of this tick. The SM
// bits are written only when an N:N module exists; they then cover all seven stations, with absent
// ones shown as not answering.
void CNxQelModules::Tick(int elapsedMs)
{
    CNxMemory& mem = m_ctl.Memory();
    bool anyNN = false;
    for (Module& m : m_modules) {
        Control(m, elapsedMs);
        if (m.kind == NN) {
            anyNN = true;
            ServeNN(m);
        }
    }
    if (anyNN)
        for (int s = 1; s <= 7; ++s) {
            const Module* m = Find(NN, s);
            // SM(140+s) on: the station does not answer on the network.
            mem.SetBit(CElemAddr::SM, 140 + s, !m || m->faults.silent);
        }
}

void CNxQelModules::Control(Module& m, int elapsedMs)
{
    const ValueMap& v = m.kind == Quon ? kQuonValues : kModbusValues;
    // Values are in tenths of a degree: 100 ms moves a channel by 10, or 1.0 degree. The minimum
    // of 1 keeps short ticks from standing still.
    const int step = std::max(1, elapsedMs / 10);
    for (int c = 0; c < m.channels; ++c) {
        bool on;
        // Channel 5 is bit 4 of word 1211 on the extension bus, but bit 1 of word 349 on the other
        // kinds.
        if (m.kind == Quon)
            on = m.words.value(v.startBits + c / 4) & (1 << (4 * (c % 4)));
        else
            on = m.words.value(v.startBits + c / 4) & (1 << (c % 4));
        const int pvAt = v.pv + v.pvStep * c;
        const int pv = m.words.value(pvAt);
        const int sv = m.words.value(v.sv + v.svStep * c);
        int next = pv;
        // A held value wins over control and cooling. Otherwise min and max stop the approach
        // exactly at the set value, and a stopped channel at or below 20.0 degrees stays where it
        // is.
        if (m.heldPv.contains(c))
            next = m.heldPv.value(c);
        else if (on)
            next = pv < sv ? std::min(sv, pv + step) : std::max(sv, pv - step);
        else if (pv > 200)
            next = std::max(200, pv - step);  // cools back to the room
        m.words[pvAt] = std::int16_t(next);
        // The output is full or zero: 1000 while the channel is started and still below its set
        // value, so a value held too low keeps it at 1000.
        m.words[v.mv + v.mvStep * c] = std::int16_t(on && next < sv ? 1000 : 0);
    }
}

void CNxQelModules::ServeNN(Module& m)
{
    CNxMemory& mem = m_ctl.Memory();
    const int s = m.station;
    // Self-tuning: a started bit shows as the channel's tuning state.
    for (int c = 0; c < 8; ++c)
        mem.SetBit(CElemAddr::M, kQelStateBits + 64 * s + 8 * c + 5, mem.GetBit(CElemAddr::M, kQelTuneBits + 8 * s + c));
    QVector<std::int16_t> req;
    for (int i = 0; i < 32; ++i)
        req.push_back(std::int16_t(mem.GetWord(CElemAddr::D, kNNRequest + i)));
    if (req[0] != s || m.faults.silent)
        return;
    const int code = std::uint16_t(req[1]);
    // A request the module has taken is taken once; the monitor request stays in the area
    // while the PC polls, and its answer follows the measured values every scan.
    if (req == m.nnImages.value(-1)) {
        if (code == 1)
            for (int c = 0; c < 8; ++c) {
                mem.SetWord(CElemAddr::D, kNNRequest + 32 * s + 1 + 3 * c, std::uint16_t(m.words.value(100 + 3 * c)));
                mem.SetWord(CElemAddr::D, kNNRequest + 32 * s + 2 + 3 * c, std::uint16_t(m.words.value(101 + 3 * c)));
            }
        return;
    }
    // The request is not yet recorded as served, so it is looked at again in the next call. Here
    // the fault itself counts down and ends, while AnswerFrame applies it afresh to each MODBUS
    // answer.
    if (m.faults.late > 0) {
        --m.faults.late;
        return;
    }
    m.nnImages[-1] = req;  // the request served last
    if (m_print) {
        QStringList w;
        for (int i = 0; i < 31; ++i)
            w << QString::number(req[i]);
        m_print(QStringLiteral("qel request %1").arg(w.join(QLatin1Char(' '))));
    }
    QVector<std::int16_t> answer(32, 0);
    answer[0] = std::int16_t(s);
    int ack = code;
    // The order matters: upload codes 162 to 173 index this list, so 162 returns the image of
    // download 2, 164 that of 21844 and 173 that of 21853.
    static const QVector<int> downloads{2, 3, 21844, 21845, 21846, 21847, 21848, 21849, 21850, 21851, 21852, 21853};
    const int up = code >= 162 && code <= 173 ? code - 162 : -1;
    if (downloads.contains(code)) {
        m.nnImages[code] = req;
        if (code == 2 || code == 3) {
            // The control block of the half: set values and start bits drive the control.
            for (int k = 0; k < 4; ++k)
                m.words[301 + 6 * (4 * (code - 2) + k)] = req[3 + 6 * k];
            m.words[348 + code - 2] = req[26];
        }
    } else if (up >= 0) {
        const QVector<std::int16_t> img = m.nnImages.value(downloads[up], QVector<std::int16_t>(32, 0));
        // The image's code word is left out, so its words 2 to 30 move down to 1 to 29 behind the
        // station.
        for (int k = 2; k < 31; ++k)
            answer[k - 1] = img.value(k);
    } else if (code == 1) {
        for (int c = 0; c < 8; ++c) {
            answer[1 + 3 * c] = m.words.value(100 + 3 * c);
            answer[2 + 3 * c] = m.words.value(101 + 3 * c);
        }
    } else if (code == 176) {
        answer[1] = m.words.value(201, 1);
    } else if (code == 21856) {
        m.words[201] = req[2];
    } else if (code == 21855 && req[2] == 1) {
        // The entry under -1 survives the reset, so the same request still lying in the D area
        // does not reset the module on every scan.
        FactorySettings(m);
    } else if (code == 21) {
        ack = 21852;
    }
    if (m.faults.wrongFunction)
        ack = ack + 1;
    // The last word repeats the request's code as the acknowledgement. A code that no branch
    // handles is acknowledged as well, with zeros for data.
    answer[31] = std::int16_t(ack);
    for (int i = 0; i < 32; ++i)
        mem.SetWord(CElemAddr::D, kNNRequest + 32 * s + i, std::uint16_t(answer[i]));
}

// Channels are typed from 1 and stored from 0: "pv 3 2 250" holds the second channel of station 3
// at 25.0 degrees. "free" lets Control go on from the held value. False also when no module has
// that station and channel.
bool CNxQelModules::HoldValue(const QStringList& w)
{
    bool okS = false, okC = false, okV = true;
    const int station = w.value(1).toInt(&okS);
    const int channel = w.value(2).toInt(&okC);
    const bool free = w.value(3) == QLatin1String("free");
    const int value = free ? 0 : w.value(3).toInt(&okV);
    if (w.size() != 4 || !okS || !okC || !okV || channel < 1 || channel > 8 || value < -32768 || value > 32767)
        return false;
    bool any = false;
    for (Module& m : m_modules) {
        if (m.station != station || channel > m.channels)
            continue;
        any = true;
        if (free)
            m.heldPv.remove(channel - 1);
        else
            m.heldPv.insert(channel - 1, std::int16_t(value));
    }
    return any;
}

bool CNxQelModules::HandleCommand(const QStringList& w)
{
    if (w.value(0) == QLatin1String("pv"))
        return HoldValue(w);
    if ((w.size() != 3 && w.size() != 4) || w[0] != QLatin1String("fault"))
        return false;
    // Without a number "send" fails one frame and "late" delays by 4. "exception" needs its
    // number, from 1 to 255, because it goes out as a single byte.
    const int times = w.size() == 4 ? w[3].toInt() : 1;
    if (w[2] == QLatin1String("exception") && (w.size() != 4 || times < 1 || times > 255))
        return false;
    bool ok = false;
    const int station = w[1].toInt(&ok);
    if (!ok)
        return false;
    bool any = false;
    // Faults add up until "clear" resets them all; naming a second one does not end the first.
    for (Module& m : m_modules) {
        if (m.station != station)
            continue;
        any = true;
        Faults& f = m.faults;
        if (w[2] == QLatin1String("silent"))
            f.silent = true;
        else if (w[2] == QLatin1String("send"))
            f.failSends = times;
        else if (w[2] == QLatin1String("late"))
            f.late = w.size() == 4 ? times : 4;
        else if (w[2] == QLatin1String("function"))
            f.wrongFunction = true;
        else if (w[2] == QLatin1String("count"))
            f.wrongCount = true;
        else if (w[2] == QLatin1String("exception"))
            f.exception = times;
        else if (w[2] == QLatin1String("clear"))
            f = {};
        else
            return false;
    }
    return any;
}

void CNxQelModules::AddOptions(QCommandLineParser& p)
{
    p.addOption({QStringLiteral("qel-modbus"),
                 QStringLiteral("Qel temperature modules on the MODBUS line (station:channels,...)."), QStringLiteral("list")});
    p.addOption({QStringLiteral("quon"), QStringLiteral("Quon temperature modules on the extension bus (station:channels,...)."),
                 QStringLiteral("list")});
    p.addOption({QStringLiteral("qel-nn"), QStringLiteral("Qel temperature modules on the N:N network (station:channels,...)."),
                 QStringLiteral("list")});
    p.addOption({QStringLiteral("qel-print"), QStringLiteral("Print every frame and request the temperature modules receive.")});
}

int CNxQelModules::Start(NxDeviceSetUp& setUp)
{
    const QCommandLineParser& p = setUp.options;
    const struct {
        const char* option;
        CNxQelModules::Kind kind;
    } kinds[] = {{"qel-modbus", CNxQelModules::Modbus}, {"quon", CNxQelModules::Quon}, {"qel-nn", CNxQelModules::NN}};
    for (const auto& k : kinds) {
        const QString name = QString::fromLatin1(k.option);
        QString err;
        // A refusal returns 2, which ends nxsim with that exit code after the reason has been
        // said.
        if (p.isSet(name) && !Configure(k.kind, p.value(name), &err)) {
            setUp.say(QStringLiteral("bad --%1 value: %2").arg(name, err));
            return 2;
        }
    }
    if (p.isSet(QStringLiteral("qel-print")))
        SetPrintFrames(setUp.say);
    return 0;
}

bool CNxQelModules::HandleCommand(const QStringList& words, const NxSay&)
{
    // The prefix is cut off, so the inner overload finds "pv" or "fault" as its first word.
    return HandleCommand(words.mid(1));
}

std::optional<std::uint16_t> CNxQelModules::Answer(NxSession&, std::uint16_t cmd, tavrin::PayloadReader rd, tavrin::PayloadWriter& w)
{
    // Without modules the request passes on to the devices later in the list, such as the
    // extension port's module. With at least one, both commands are answered here, even for a
    // station that does not exist.
    if (Empty())
        return std::nullopt;
    if (cmd == tavrin::kCmdExtendSend) {
        const std::optional<QByteArray> frame = g_NxExtensionFrame(rd);
        if (!frame)
            return tavrin::kResBadRequest;
        const std::optional<QByteArray> answer = OnFrame(*frame);
        if (!answer)
            return tavrin::kResError;
        if (g_NxIsExtensionRead(*frame))
            g_NxPutExtensionAnswer(w, *answer);
        return tavrin::kResOk;
    }
    // This fetches what an earlier kCmdExtendSend left pending. Nothing pending and an answer
    // still delayed both give kResError, so the PC may ask again.
    if (cmd == tavrin::kCmdExtendRev) {
        const std::optional<QByteArray> answer = OnReceive();
        if (!answer)
            return tavrin::kResError;
        g_NxPutExtensionAnswer(w, *answer);
        return tavrin::kResOk;
    }
    return std::nullopt;
}
