/*
 * Reads and writes a controller's CANopen diagnostic registers by name. The free functions decode
 * register texts for display and build the register writes for SDO and NMT requests; the client
 * class runs the exchange with the link. Starting asks whether the controller is reachable, and a
 * yes sends the watch list and the first read; each tick then asks again once the last answer is
 * in. Register writes form a separate queue, sent one by one as each is confirmed. Closing is
 * final: the flags then turn away new work and late answers.
 */
#include "config/canopen/diag/canopendiagclient.h"
#include "extlib/fieldbus/canopentypes.h"
#include "extlib/fieldbus/canopencfg.h"
#include "platform/core/strings.h"

namespace canopendiag {
namespace {
constexpr QChar kWordType = QChar(4);

QString Hex4(int v)
{
    // The cast keeps the low 16 bits, so a word read as -1 shows as FFFF, and 10 as 000A.
    return QStringLiteral("%1").arg(std::uint16_t(v), 4, 16, QLatin1Char('0')).toUpper();
}

QString Byte(int v)
{
    return QStringLiteral("%1").arg(v & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}
}  // namespace

QString MakeWatchKey(const QString& name)
{
    return QString(kWordType) + name;
}

std::optional<int> StateBase(const CanopenData& network)
{
    return network.m_bNodeMonitoring ? std::optional<int>(network.m_wMonitorStart) : std::nullopt;
}

QString StateRegister(int base, int nodeId)
{
    return QStringLiteral("D%1").arg(base + nodeId);
}

std::optional<QString> Find(const Values& values, const QString& name)
{
    // An absent register gives no value, while a present but empty one gives an empty string;
    // callers tell the two apart.
    const auto it = values.find(name);
    return it == values.end() ? std::nullopt : std::optional<QString>(it->second);
}

std::optional<int> Number(const Values& values, const QString& name)
{
    const std::optional<QString> text = Find(values, name);
    // Missing and empty texts both give no value, but text that is not a number gives 0, because
    // the conversion result is not checked here.
    if (!text || text->isEmpty())
        return std::nullopt;
    return text->trimmed().toInt();
}

QString StateText(const QString& valueText)
{
    bool ok = false;
    // Text that is no number must not pass as state 0, hence the check.
    const int v = valueText.trimmed().toInt(&ok);
    if (!ok)
        return QStringLiteral("--");
    switch (v) {
    case 0: return g_LoadString(64327);
    case 4: return g_LoadString(63289);
    case 5: return g_LoadString(63288);
    case 127: return g_LoadString(64328);
    case 255: return g_LoadString(64329);
    default: return QStringLiteral("--");
    }
}

QString EmcyTimeText(const QDateTime& t)
{
    const QDate d = t.date();
    const QTime h = t.time();
    return QStringLiteral("%1/%2/%3 %4:%5:%6")
        .arg(d.year(), 4)
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(h.hour(), 2, 10, QLatin1Char('0'))
        .arg(h.minute(), 2, 10, QLatin1Char('0'))
        .arg(h.second(), 2, 10, QLatin1Char('0'));
}

QString ErrorRegisterText(int value)
{
    return QStringLiteral("0x") + QStringLiteral("%1").arg(uint(value), 2, 16, QLatin1Char('0')).toUpper();
}

QString ManufacturerField(const std::optional<int>& sd351, const std::optional<int>& sd352)
{
    const int a = sd351.value_or(0), b = sd352.value_or(0);
    // Each word is shown low byte first: 0x1234 and 0xABCD give "34_12_CD_AB". A missing word
    // shows as 00_00.
    return QStringLiteral("%1_%2_%3_%4").arg(Byte(a), Byte(a >> 8), Byte(b), Byte(b >> 8));
}

QString EmcyCodeText(int code)
{
    return QStringLiteral("0x") + Hex4(code);
}

std::optional<EmcySighting> EmcyOf(const Values& values)
{
    const std::optional<int> node = Number(values, QStringLiteral("SD348"));
    const std::optional<int> code = Number(values, QStringLiteral("SD349"));
    // A node of 0 or less, or a code of 0, means there is no emergency to report.
    if (!node || *node <= 0 || !code || *code == 0)
        return std::nullopt;
    // Words come back signed: each is kept as its 16 bits.
    const auto word = [&](const char* name) { return int(std::uint16_t(Number(values, QLatin1String(name)).value_or(0))); };
    const std::optional<int> reg = Number(values, QStringLiteral("SD350"));
    // The register is masked to 0..255, so -1 can stand for "not read". A code read as -32512
    // becomes 0x8100.
    return EmcySighting{*node, int(std::uint16_t(*code)), reg ? (*reg & 0xFF) : -1, word("SD351"), word("SD352")};
}

LoadColour ColourOfLoad(double percent)
{
    // The upper limits are inclusive: exactly 50 is still green, exactly 75 yellow and exactly 90
    // orange.
    if (percent <= 50)
        return emGreen;
    if (percent <= 75)
        return emYellow;
    if (percent <= 90)
        return emOrange;
    return emRed;
}

QColor ToColor(LoadColour c)
{
    switch (c) {
    case emGreen: return QColor(0, 255, 0);
    case emYellow: return QColor(255, 255, 0);
    case emOrange: return QColor(255, 165, 0);
    case emRed: return QColor(255, 0, 0);
    // Grey shares the final return with values outside the enum.
    case emGrey: break;
    }
    return QColor(210, 210, 210);
}

SdoStatus StatusOf(int sd361)
{
    // The word as four lower-case hexadecimal digits: "00.." success, "..01" a value read.
    const QString s = QStringLiteral("%1").arg(std::uint16_t(sd361), 4, 16, QLatin1Char('0'));
    SdoStatus st;
    // For example 0x0100 is running, 0x0000 is done without a value and 0x0001 is done with one.
    // Another high byte, as in 0x0201, leaves all three flags false, which means failure.
    st.running = s.startsWith(QLatin1String("01"));
    st.ok = s.startsWith(QLatin1String("00"));
    st.valuePresent = st.ok && s.endsWith(QLatin1String("01"));
    return st;
}

int LengthCode(int dataType)
{
    // The length is in whole bytes, so 16 bits give 2 and a width below 8 bits gives 0.
    return canopen::ValueBits(dataType) / 8;
}

bool IsSignedType(int dataType)
{
    const canopen::tagBasicType* t = canopen::FindBasicType(dataType);
    return t && t->form == canopen::tagBasicType::emSigned;
}

std::optional<std::uint64_t> ParseTypedValue(const QString& text, int radix, int dataType, int* check)
{
    QString t = text.trimmed();
    // The prefix makes the typed reader take bare digits as hexadecimal. Empty input stays empty,
    // so that the reader judges it and not a lone "0x".
    if (radix == 16 && !t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) && !t.isEmpty())
        t.prepend(QLatin1String("0x"));
    canopen::tagTypedValue v;
    canopen::ValueCheck c = canopen::ReadTypedValue(dataType, t, v);
    // The controller writes what it is given: a node-id form means nothing here.
    if (c == canopen::valueOk && v.bNodeId)
        c = canopen::valueMalformed;
    // The check result is handed out on success too, so a caller can read it without testing the
    // return value first.
    if (check)
        *check = c;
    return c == canopen::valueOk ? std::optional<std::uint64_t>(v.value) : std::nullopt;
}

QString FormatTypedValue(std::uint64_t value, int radix, int dataType)
{
    const canopen::tagBasicType* t = canopen::FindBasicType(dataType);
    const int bits = canopen::ValueBits(dataType);
    // A type that is unknown or has no width is shown in hexadecimal even if decimal was asked
    // for.
    if (radix == 16 || !t || bits == 0)
        return QString::number(value, 16).toUpper();
    if (t->form == canopen::tagBasicType::emReal)
        return canopen::TypedValueText(dataType, t->nBits, value);
    // Extends the sign to 64 bits: for 8 bits, 0xFE has bit 7 set, all higher bits are filled and
    // the result prints as -2. A width of 64 is left out because shifting by 64 is undefined.
    if (t->form == canopen::tagBasicType::emSigned && bits < 64 && (value >> (bits - 1) & 1))
        value |= ~std::uint64_t(0) << bits;
    return t->form == canopen::tagBasicType::emSigned ? QString::number(qint64(value)) : QString::number(value);
}

bool LimitsOf(int dataType, std::uint32_t& low, std::uint32_t& high)
{
    // Negative limits are kept as 32-bit two's complement, -128 as 0xFFFFFF80, so they must be
    // compared through InRange with the same type. On false both outputs stay untouched.
    switch (dataType) {
    case 2: low = std::uint32_t(-128), high = 127; return true;
    case 3: low = std::uint32_t(-32768), high = 32767; return true;
    case 4: low = 0x80000000u, high = 0x7FFFFFFFu; return true;
    case 5: low = 0, high = 0xFF; return true;
    case 6: low = 0, high = 0xFFFF; return true;
    case 7: low = 0, high = 0xFFFFFFFFu; return true;
    default: return false;
    }
}

std::optional<std::uint32_t> ParseValue(const QString& text, int radix)
{
    QString t = text.trimmed();
    const bool negative = t.startsWith(u'-');
    // The sign is taken off because the digits are parsed as unsigned; the limits below then allow
    // -2147483648 to 4294967295.
    if (negative)
        t.remove(0, 1);
    bool ok = false;
    const qulonglong v = t.toULongLong(&ok, radix);
    if (!ok || t.isEmpty() || v > 0xFFFFFFFFull || (negative && v > 0x80000000ull))
        return std::nullopt;
    // Negating in unsigned arithmetic wraps without overflow: "-2" becomes 0xFFFFFFFE and
    // "-2147483648" becomes 0x80000000.
    return negative ? std::uint32_t(0u - std::uint32_t(v)) : std::uint32_t(v);
}

QString FormatValue(std::uint32_t value, int radix, int dataType)
{
    if (radix == 16)
        return QString::number(value, 16).toUpper();
    // The same bits read differently by type: 0xFFFFFFFE is -2 when signed and 4294967294 when
    // unsigned.
    return IsSignedType(dataType) ? QString::number(std::int32_t(value)) : QString::number(value);
}

bool InRange(std::uint32_t value, std::uint32_t low, std::uint32_t high, int dataType)
{
    // Limits of -128 to 127 would be 0xFFFFFF80 to 0x7F as unsigned numbers, a range that holds
    // nothing, so signed types are compared as signed.
    if (IsSignedType(dataType))
        return std::int32_t(value) >= std::int32_t(low) && std::int32_t(value) <= std::int32_t(high);
    return value >= low && value <= high;
}

namespace {
std::vector<Write> Head(int node, int index, int sub, int dataType)
{
    // SD356 packs two values: the length in the high byte and the subindex in the low one. Four
    // bytes at subindex 2 give 0x0402.
    return {{QStringLiteral("SD354"), std::uint16_t(node)},
            {QStringLiteral("SD355"), std::uint16_t(index)},
            {QStringLiteral("SD356"), std::uint16_t(LengthCode(dataType) << 8 | (sub & 0xFF))}};
}
}  // namespace

std::vector<Write> SdoReadRequest(int node, int index, int sub, int dataType)
{
    std::vector<Write> w = Head(node, index, sub, dataType);
    // The command word goes last. Writes are sent in list order, so node, index and length are in
    // place before it.
    w.push_back({QStringLiteral("SD361"), std::uint16_t(emSdoRead)});
    return w;
}

std::vector<Write> SdoWriteRequest(int node, int index, int sub, int dataType, std::uint64_t value)
{
    std::vector<Write> w = Head(node, index, sub, dataType);
    const bool wide = LengthCode(dataType) > 4;
    // Types of up to four bytes fill the two upper words with copies of bit 31: 0xFFFFFFFE sends
    // 0xFFFF in both. Longer types send their own bits 32 to 63 there.
    const std::uint16_t sign = value & 0x80000000u ? 0xFFFF : 0;
    w.push_back({QStringLiteral("SD357"), std::uint16_t(value)});
    w.push_back({QStringLiteral("SD358"), std::uint16_t(value >> 16)});
    w.push_back({QStringLiteral("SD359"), wide ? std::uint16_t(value >> 32) : sign});
    w.push_back({QStringLiteral("SD360"), wide ? std::uint16_t(value >> 48) : sign});
    w.push_back({QStringLiteral("SD361"), std::uint16_t(emSdoWrite)});
    return w;
}

std::vector<Write> NmtRequest(int node, Command command)
{
    // An NMT command needs no index, length or data, only the node and then the command word.
    return {{QStringLiteral("SD354"), std::uint16_t(node)}, {QStringLiteral("SD361"), std::uint16_t(command)}};
}

QString WriteFailureText(const RegisterWrite& write)
{
    using dlgtext::T;
    switch (write.result) {
    // A successful write has no failure text and falls through to the empty string.
    case emWritten: break;
    case emRefused:
        return g_FormatText(T("控制器拒绝写入 %s（16#%s）"), {write.name, Hex4(write.word)});
    case emTimedOut: return g_FormatText(T("写入 %s 时控制器没有及时应答"), {write.name});
    case emNoLink: return g_FormatText(T("写入 %s 时没有与控制器的连接"), {write.name});
    case emLinkFailed: return g_FormatText(T("写入 %s 时通讯失败"), {write.name});
    }
    return {};
}

QString AbortCodeText(std::uint32_t code)
{
    using dlgtext::T;
    // The abort codes of the public protocol a node or the master gives.
    static const struct {
        std::uint32_t code;
        const char* text;
    } kCodes[] = {
        {0x05030000, "触发位没有交替"},
        {0x05040000, "SDO 协议超时"},
        {0x05040001, "命令字无效或未知"},
        {0x05040005, "内存不足"},
        {0x06010000, "不支持访问该对象"},
        {0x06010001, "试图读只写对象"},
        {0x06010002, "试图写只读对象"},
        {0x06020000, "对象字典中没有该对象"},
        {0x06040041, "该对象不能映射到 PDO"},
        {0x06040042, "映射的对象超出 PDO 长度"},
        {0x06040043, "参数不兼容"},
        {0x06040047, "设备内部不兼容"},
        {0x06060000, "硬件错误导致访问失败"},
        {0x06070010, "数据类型不符，服务参数长度不符"},
        {0x06070012, "数据类型不符，服务参数太长"},
        {0x06070013, "数据类型不符，服务参数太短"},
        {0x06090011, "子索引不存在"},
        {0x06090030, "超出参数的值范围"},
        {0x06090031, "写入的值太大"},
        {0x06090032, "写入的值太小"},
        {0x06090036, "最大值小于最小值"},
        {0x08000000, "一般错误"},
        {0x08000020, "数据不能传送或保存到应用"},
        {0x08000021, "本地控制导致数据不能传送或保存"},
        {0x08000022, "设备当前状态导致数据不能传送或保存"},
        {0x08000023, "对象字典不存在或不能动态生成"},
    };
    // Codes must match in full; one that is not listed gives an empty text, which the caller has
    // to handle.
    for (const auto& c : kCodes)
        if (c.code == code)
            return T(c.text);
    return {};
}
}  // namespace canopendiag

// ---- the emergencies seen ----

QDateTime CCanEmcyLog::Seen(const canopendiag::EmcySighting& emcy, const QDateTime& now)
{
    // The first sighting fixes the time, and the same emergency seen again returns it whatever the
    // current time is. Only the last one is remembered, so in A, B, A the second A gets a new
    // time.
    if (m_last != emcy) {
        m_last = emcy;
        m_time = now;
    }
    return m_time;
}

// ---- the client ----

void CCanDiagClient::Start(const QStringList& watch)
{
    if (m_polling || m_asking || m_closed)
        return;
    m_watch = watch;
    // Set before the question is sent, because an answer given from within the call would
    // otherwise be dropped as unasked.
    m_asking = true;
    m_link.QueryReachable();
}

void CCanDiagClient::OnReachable(bool reachable)
{
    // Drops an answer nobody waits for, such as one that arrives after closing.
    if (!m_asking)
        return;
    m_asking = false;
    if (m_closed)
        return;
    if (!reachable) {
        m_host.LinkFailed();
        return;
    }
    m_polling = true;
    m_host.PollingChanged(true);
    m_link.WriteWatchList(m_watch);
    // Marked before the request: if the answer came from within the call and the flag were set
    // afterwards, no tick would ever read again.
    m_readOut = true;
    m_link.RequestValues();
}

void CCanDiagClient::Stop()
{
    // The host hears of a stop only if polling was on. The read flag is left alone, since an
    // outstanding answer still arrives and clears it.
    if (!m_polling)
        return;
    m_polling = false;
    m_host.PollingChanged(false);
}

void CCanDiagClient::Tick()
{
    // One read at a time: a slow answer delays the next read, it does not queue more.
    if (m_polling && !m_readOut) {
        m_readOut = true;
        m_link.RequestValues();
    }
}

void CCanDiagClient::SetWatchList(const QStringList& watch)
{
    if (watch == m_watch)
        return;
    m_watch = watch;
    // When not polling the list is only remembered; sending it is left to the start, which brings
    // its own list.
    if (m_polling)
        m_link.WriteWatchList(m_watch);
}

bool CCanDiagClient::WriteRequest(const std::vector<canopendiag::Write>& writes)
{
    // One request runs at a time: false means nothing was sent and no result will be reported.
    // Polling is not needed for writing.
    if (!m_writes.empty() || writes.empty() || m_closed)
        return false;
    m_writes = writes;
    m_link.WriteRegister(m_writes.front().first, m_writes.front().second);
    return true;
}

void CCanDiagClient::Close()
{
    // Unlike a stop, this does not notify the host. Emptying the queue makes a late write
    // confirmation count for nothing.
    m_closed = true;
    m_polling = false;
    m_asking = false;
    m_writes.clear();
    m_link.ClearWatch();
}

void CCanDiagClient::Fail()
{
    // Stopping first lets the host reset its display before it reports the failure.
    Stop();
    m_host.LinkFailed();
}

void CCanDiagClient::OnWatchWritten(bool ok)
{
    if (!ok && !m_closed)
        Fail();
}

void CCanDiagClient::OnValues(bool ok, const canopendiag::Values& values)
{
    // Cleared for failed and late answers as well, or the next tick would wait for an answer
    // already received.
    m_readOut = false;
    if (m_closed)
        return;
    // A late answer after a stop is handled like any other.
    if (!ok)
        Fail();
    else
        m_host.ValuesArrived(values);
}

void CCanDiagClient::OnRegisterWritten(canopendiag::WriteResult result)
{
    if (m_writes.empty())
        return;
    // Copied before the entry is erased, because the host is told which register and word the
    // result belongs to.
    const canopendiag::RegisterWrite last{m_writes.front().first, m_writes.front().second, result};
    m_writes.erase(m_writes.begin());
    // The first failure drops the remaining writes. On success the host is told only after the
    // last one, so a read request of four writes reports once, for SD361. The queue is empty
    // before the host is called, which lets it send the next request from within the callback.
    if (!last.Ok() || m_writes.empty()) {
        m_writes.clear();
        m_host.RequestWritten(last);
        return;
    }
    m_link.WriteRegister(m_writes.front().first, m_writes.front().second);
}
