#pragma once
// The controller side of the CANopen diagnostic dialogs, without windows: the register names and
// their encodings, the texts both dialogs show, and the client that polls a watch list and writes
// requests through an injected link. The bus monitor and the SDO/NMT debugging dialog both use it.
//
// Registers (16-bit words, decimal text on the link): SD347 bus load; SD348-SD352 the latest
// emergency (node, code, error register, manufacturer bytes 1-2 and 3-4, low byte first);
// SD354-SD361 the request block (node, index, (length << 8) + sub-index, data low and high word,
// two sign words, the command and status word written last); SD362/SD363 and SD365/SD366 the
// master's start-up configuration error (abort code low and high word, node, step); with node
// monitoring on, D<start> the master's NMT state and D<start + n> that of node n (start 7800 by
// default).
#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

struct CanopenData;

namespace canopendiag {
// The key of a watched register in the link's element maps: its element type (4, a word
// register) as one character, then its name.
QString MakeWatchKey(const QString& name);
// Where the controller keeps the NMT states: from the record's monitoring start, and nowhere while
// node monitoring is off (the controller writes none then).
std::optional<int> StateBase(const CanopenData& network);
// "D<base>" for the master (node 0), "D<base + n>" for node n.
QString StateRegister(int base, int nodeId);

// A register's value as the link brings it back: absent from the answer (nullopt), or its text
// (empty when the controller sent no value).
using Values = std::map<QString, QString>;
std::optional<QString> Find(const Values& values, const QString& name);
// The value of a present, non-empty text as a signed decimal number (0 when it is no number).
std::optional<int> Number(const Values& values, const QString& name);

// The NMT state text of a state register's value text: 0, 4, 5, 127, 255 or else "--".
QString StateText(const QString& valueText);
// Emergency fields: "YYYY/MM/DD hh:mm:ss" (the year in four places), "0x%02X" of the error
// register, and the manufacturer field: the emergency's manufacturer bytes 1 to 4 in their order
// on the bus, "L1_H1_L2_H2" of SD351 and SD352 (absent counts 0), which are all the controller
// keeps of them.
QString EmcyTimeText(const QDateTime& time);
QString ErrorRegisterText(int value);
QString ManufacturerField(const std::optional<int>& sd351, const std::optional<int>& sd352);
// "0x" and the last four digits of "%04X" (a negative value shows its low word).
QString EmcyCodeText(int code);

// The emergency the controller holds (SD348-SD352, the latest of any node), as an answer brings it;
// nothing when the answer holds none.
struct EmcySighting {
    int node = 0, code = 0;
    int errorRegister = -1;  // absent from the answer
    int data1 = 0, data2 = 0;
    bool operator==(const EmcySighting&) const = default;
};
std::optional<EmcySighting> EmcyOf(const Values& values);

// Load colours: green up to 50 %, yellow up to 75 %, orange up to 90 %, red above.
enum LoadColour { emGreen, emYellow, emOrange, emRed, emGrey };
LoadColour ColourOfLoad(double percent);
QColor ToColor(LoadColour c);

// The command and status word: requests and how a status reads.
enum Command : int {
    emSdoWrite = 0x0100,
    emSdoRead = 0x0101,
    emNmtStart = 0x0102,
    emNmtStop = 0x0103,
    emNmtPreOperational = 0x0104,
    emNmtResetNode = 0x0105,
    emNmtResetComm = 0x0106,
};
struct SdoStatus {
    bool running = false;       // still the request's code 0x01xx: not finished
    bool ok = false;            // "00.." succeeded
    bool valuePresent = false;  // "..01" with success: SD358:SD357 hold the value read
};
SdoStatus StatusOf(int sd361);

// CANopen data types of the objects the dialogs read and write: their length code in bytes
// (1 to 8 for the integer, boolean and real types, 0 for strings, domains and unknown codes),
// and for the integer types of up to 32 bits (2..7) their limits as 32-bit patterns.
int LengthCode(int dataType);
bool IsSignedType(int dataType);
bool LimitsOf(int dataType, std::uint32_t& low, std::uint32_t& high);
// The types without 32-bit limits (reals, 24- to 64-bit integers, booleans) take a value in
// their own type: in radix 16 its bits in hexadecimal, in radix 10 a decimal number (a real for
// a real type). check receives canopen::ReadTypedValue's answer.
std::optional<std::uint64_t> ParseTypedValue(const QString& text, int radix, int dataType, int* check = nullptr);
// Such a value as the value edit shows it: "%X" of its bits in radix 16; in radix 10 a real as a
// real, a signed type sign-extended from its length.
QString FormatTypedValue(std::uint64_t value, int radix, int dataType);
// A value text in a radix (16 or 10) as a 32-bit pattern: unsigned, a leading "-" giving the
// two's complement; nullopt for no number or one beyond 32 bits.
std::optional<std::uint32_t> ParseValue(const QString& text, int radix);
// The pattern as the value edit shows it: "%X" in radix 16, "%d" for signed types and "%u"
// otherwise in radix 10.
QString FormatValue(std::uint32_t value, int radix, int dataType);
// Whether the pattern lies within the limits, compared signed for signed types.
bool InRange(std::uint32_t value, std::uint32_t low, std::uint32_t high, int dataType);

// One register write of a request: the register and the 16-bit word it takes (the link writes it
// in the register's own form); the requests' order ends with SD361.
using Write = std::pair<QString, std::uint16_t>;
std::vector<Write> SdoReadRequest(int node, int index, int sub, int dataType);
// The value's low 32 bits go to SD357/SD358; SD359/SD360 carry its sign for up to 4 bytes and its
// high 32 bits for 5 to 8.
std::vector<Write> SdoWriteRequest(int node, int index, int sub, int dataType, std::uint64_t value);
std::vector<Write> NmtRequest(int node, Command command);

// How the link's write of one register ended.
enum WriteResult { emWritten, emRefused, emTimedOut, emNoLink, emLinkFailed };
// The last register write of a request: all written (the command word, emWritten), or the one
// that stopped it.
struct RegisterWrite {
    QString name;
    std::uint16_t word = 0;
    WriteResult result = emWritten;
    bool Ok() const { return result == emWritten; }
};
// Why a request's registers did not all reach the controller, in words.
QString WriteFailureText(const RegisterWrite& write);
// The meaning of an SDO abort code of the public protocol; empty for a code it does not name.
QString AbortCodeText(std::uint32_t code);
}  // namespace canopendiag

class CCanDiagClient;

// When the emergencies the controller held were first seen, kept while the program runs: the
// controller keeps no time of its own, and a dialog opened again sees the same emergency in the
// registers, which came when it was first seen, not now. Both diagnostic dialogs take their times
// from the one the application registers; only the latest emergency is held, as the controller
// holds only its latest.
class CCanEmcyLog {
public:
    // The time of the emergency the registers hold: now for one not seen before, else when it was.
    QDateTime Seen(const canopendiag::EmcySighting& emcy, const QDateTime& now);

private:
    std::optional<canopendiag::EmcySighting> m_last;
    QDateTime m_time;
};

// What the client needs of the controller link. Every call returns at once; the answers come
// back later, in order, on the user-interface thread through the client's On... functions.
class ICanDiagLink {
public:
    virtual ~ICanDiagLink() = default;
    // Whether the controller answers: OnReachable.
    virtual void QueryReachable() = 0;
    // Registers the watch list of the client's own buffer: OnWatchWritten.
    virtual void WriteWatchList(const QStringList& names) = 0;
    // Reads the listed registers: OnValues.
    virtual void RequestValues() = 0;
    // Writes one register: OnRegisterWritten.
    virtual void WriteRegister(const QString& name, std::uint16_t word) = 0;
    // Forgets the watch list (the dialog closes).
    virtual void ClearWatch() = 0;
};

// What the dialog model hears from the client.
class ICanDiagClientHost {
public:
    virtual ~ICanDiagClientHost() = default;
    virtual void PollingChanged(bool polling) = 0;
    // A successful read.
    virtual void ValuesArrived(const canopendiag::Values& values) = 0;
    // The controller could not be reached, or a watch write or read failed (64326).
    virtual void LinkFailed() = 0;
    // A request's writes ended: all written, or the first refused one stopped it (the bus
    // monitor writes none).
    virtual void RequestWritten(const canopendiag::RegisterWrite& last) {}
};

class CCanDiagClient {
public:
    CCanDiagClient(ICanDiagLink& link, ICanDiagClientHost& host) : m_link(link), m_host(host) {}

    // Start asks whether the controller answers; when it does, polling begins: the watch list,
    // a read at once, then one read a tick.
    void Start(const QStringList& watch);
    // Polling stops; answers still on their way are handled as they come.
    void Stop();
    bool Polling() const { return m_polling; }
    // The dialog's 1000 ms timer.
    void Tick();
    // A new watch list (the debugging dialog switches between its idle and request lists).
    void SetWatchList(const QStringList& watch);
    const QStringList& WatchList() const { return m_watch; }
    // Writes the registers one after the other, stopping at the first refusal. False while a
    // request is still being written (nothing is sent then).
    bool WriteRequest(const std::vector<canopendiag::Write>& writes);
    bool Writing() const { return !m_writes.empty(); }
    // The dialog closes.
    void Close();

    // Answers of the link.
    void OnReachable(bool reachable);
    void OnWatchWritten(bool ok);
    void OnValues(bool ok, const canopendiag::Values& values);
    void OnRegisterWritten(canopendiag::WriteResult result);

private:
    void Fail();

    ICanDiagLink& m_link;
    ICanDiagClientHost& m_host;
    QStringList m_watch;
    bool m_polling = false;
    bool m_asking = false;  // reachability asked, no answer yet
    bool m_closed = false;
    bool m_readOut = false;  // a read is on its way: a tick does not stack another
    std::vector<canopendiag::Write> m_writes;  // the rest of the request, the one on its way first
};
