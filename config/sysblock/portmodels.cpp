/*
 * Holds the rules behind the port dialogs: it unpacks a port's stored bytes into list indexes and
 * number texts, ties dependent fields together and packs the result again on OK. The protocol
 * model works on its own copy of the system block record and writes back the byte ranges of its
 * port once the combination of protocols is accepted. The four parameter models take their values
 * from a block in the constructor. Their OnOK does all its checks before the first write, so a
 * refused block is unchanged, and three of them remember the refused field for the dialog's focus.
 */
#include "config/sysblock/portmodels.h"
#include "config/sysblock/sysblockmodels.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"

using dlgtext::T;
namespace sp = sysblockports;

// Reads the device's capabilities by key. The models treat them as flags: zero means the feature
// is missing, any other value that it is there.
tagPortCaps tagPortCaps::From(const CDataManageCenter& dc)
{
    auto v = [&](const char* key) { return dc.GetCapability(QString::fromLatin1(key)); };
    tagPortCaps c;
    c.emrbusSupport = v("EmrbusSupport");
    c.modbusAsc = v("ModbusASC");
    c.comm0SupportModbusM = v("Comm0SupportModbusM");
    c.com0SupportCPPP = v("Com0SupportCPPP");
    return c;
}

// ---- lists and numbers ------------------------------------------------------------------------

namespace portlists {
// The position in this list is the baud index the models store, for example 3 for 9600 and 5 for
// 38400. The default settings rely on these positions, and tagSerialFormat converts between them
// and the codes in the format byte.
QStringList Bauds()
{
    return {QStringLiteral("1200"),  QStringLiteral("2400"),  QStringLiteral("4800"),  QStringLiteral("9600"),
            QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("57600"), QStringLiteral("115200")};
}
// Index 0 must stay "no parity": the Modbus and N:N models compare with it to choose the stop
// bits, and the programming port takes just this first entry.
QStringList Parities()
{
    return {T("不校验"), T("奇校验"), T("偶校验")};
}
// Eight bits come first, so a clear bit 6 in the format byte means 8 data bits and a set one means
// 7.
QStringList DataBits()
{
    return {QStringLiteral("8"), QStringLiteral("7")};
}
// The index goes into bit 3 of the format byte: clear for one stop bit, set for two.
QStringList StopBits()
{
    return {QStringLiteral("1"), QStringLiteral("2")};
}

// Packs four list indexes into the format byte: the baud code in the low three bits, stop bits in
// bit 3, data bits in bit 6, and parity where tagSerialFormat puts it. For example, stop index 1
// adds 0x08 and data index 1 adds 0x40. Bit 7 is left clear; the free port adds its start
// character flag there.
std::uint8_t EncodeFormat(int baudIndex, int stopIndex, int parityIndex, int dataIndex)
{
    return std::uint8_t(tagSerialFormat::BaudCodeOfIndex(baudIndex) | ((stopIndex & 1) << 3) |
                        tagSerialFormat::ParityBits(parityIndex) | ((dataIndex & 1) << 6));
}
}  // namespace portlists

// Reads a whole number and shows a message itself when it can't, so a caller has just to set the
// focus and return. An empty field name gives the message without a field.
bool g_ReadPortNumber(const QString& text, qint64& out, const QString& field)
{
    // The limits are far wider than any field's own. A number such as 70000 is read here and
    // refused later by the range check, whose message names the allowed limits.
    if (g_ParsePageInt(text, -999999999999999ll, 999999999999999ll, out))
        return true;
    const QString message = T("请输入一个整数。");
    AfxMessageBox(field.isEmpty() ? message : g_FieldMessage(field, message), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

namespace {
// The list indexes a format byte gives: baud, stop bits, parity, data bits.
struct FormatIndexes {
    // This order differs from the model lists, which go baud, parity, data, stop. Copy by member
    // name and not by position.
    int baud, stop, parity, data;
};
// The reverse of EncodeFormat. Bit 7 is ignored, so a free port block with start character
// detection gives the same four indexes as one without.
FormatIndexes IndexesOf(std::uint8_t format)
{
    return {tagSerialFormat::IndexOfBaudCode(format & 0x07), (format >> 3) & 1, tagSerialFormat::ParityIndex(format),
            (format >> 6) & 1};
}

// Returns true when the value is outside lo to hi, both ends allowed, and has then already told
// the user. The caller sets the focus and leaves.
bool RangeRefused(qint64 v, int lo, int hi, const QString& field)
{
    if (v >= lo && v <= hi)
        return false;
    AfxMessageBox(g_FieldMessage(field, g_FormatString(62745, {QString::number(lo), QString::number(hi)})), MB_OK | MB_ICONEXCLAMATION,
                  62745);
    return true;
}
}  // namespace

// ---- protocol choice ----------------------------------------------------------------------------

CCommPortSettingModel::CCommPortSettingModel(int port, tagSysBlockInfo* record, const tagPortCaps& caps)
    : m_port(port), m_record(record), m_caps(caps)
{
    // All edits go to this copy, so Cancel needs no undo. With a null record the copy keeps its
    // initial state.
    if (record)
        m_work = *record;
    const std::int32_t p = sp::GetProtocol(m_work, m_port);
    // A stored protocol that is unknown, or not offered on this port, is not taken as the choice.
    // For example, N:N stored for COM0 leaves the dialog without a checked radio button.
    if (p >= 0 && p < emPortProtocolCount && IsRadioVisible(p)) {
        m_choice = p;
        m_templateButtons = false;
    }
}

QString CCommPortSettingModel::Caption() const
{
    return g_FormatString(64194, {QString::number(m_port)});
}

// COM0 offers the programming port and Modbus; the other ports offer all four protocols.
bool CCommPortSettingModel::IsRadioVisible(int protocol) const
{
    return m_port != 0 || protocol == emPortProgram || protocol == emPortModbus;
}

// The same protocol value has two meanings in the texts: on COM0 it is the programming port, on
// the other ports it stands for "no protocol".
QString CCommPortSettingModel::RadioText(int protocol) const
{
    switch (protocol) {
    case emPortProgram: return m_port == 0 ? g_LoadString(64195) : T("无协议");
    case emPortFreePort: return T("自由口协议");
    case emPortModbus: return T("Modbus协议");
    case emPortNN: return T("N:N协议");
    default: return {};
    }
}

// Ignores a protocol that isn't offered on this port, so the choice is either a visible protocol
// or none. Clearing m_templateButtons limits the settings buttons to the chosen protocol.
void CCommPortSettingModel::Choose(int protocol)
{
    if (protocol < 0 || protocol >= emPortProtocolCount || !IsRadioVisible(protocol))
        return;
    m_choice = protocol;
    m_templateButtons = false;
}

bool CCommPortSettingModel::IsSettingsVisible(int protocol) const
{
    // The programming-port button exists on COM0 only, the free-port and N:N ones elsewhere.
    return protocol == emPortProgram ? m_port == 0 : IsRadioVisible(protocol);
}

// While m_templateButtons is set, every visible settings button can be used; after a choice, just
// the one of the chosen protocol.
bool CCommPortSettingModel::IsSettingsEnabled(int protocol) const
{
    return IsSettingsVisible(protocol) && (m_templateButtons || protocol == m_choice);
}

QString CCommPortSettingModel::SettingsText(int protocol)
{
    switch (protocol) {
    case emPortProgram: return T("编程口设置");
    case emPortFreePort: return T("自由口设置");
    case emPortModbus: return T("Modbus设置");
    case emPortNN: return T("N:N设置");
    default: return {};
    }
}

void CCommPortSettingModel::TakeChoice()
{
    // Without a choice the stored value stays, whatever it is.
    if (m_choice >= 0)
        sp::SetProtocol(m_work, m_port, m_choice);
}

// Checks the protocols of all ports together, since N:N on one port limits what the others may
// use, and then stores this port. Returns false after a message, with the caller's record
// unchanged.
bool CCommPortSettingModel::OnOK()
{
    TakeChoice();
    if (m_caps.emrbusSupport == 0 && m_choice == emPortNN) {
        AfxMessageBox(62876, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // Counts the ports set to N:N in the working copy, which already contains this dialog's choice
    // and, for the other ports, the values it was created with.
    std::array<bool, sp::nPortCount> nn{};
    int count = 0;
    for (int p = 0; p < sp::nPortCount; ++p)
        if ((nn[size_t(p)] = sp::GetProtocol(m_work, p) == emPortNN))
            ++count;
    if (count == 3) {
        AfxMessageBox(63315, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // With two N:N ports, modes 7 and 11 are accepted in either order. Modes 7 and 8 are refused
    // because both are on layer 0, and so are 3 and 11 because 3 belongs to neither layer.
    if (count == 2) {
        // One port on layer 0 (modes 6-9), the other on layer 1 (10 and above), in either order.
        std::array<std::uint16_t, 2> modes{};
        int k = 0;
        // k advances just for N:N ports, and there are exactly two of them here, so modes is
        // filled completely and never overrun.
        for (int p = 0; p < sp::nPortCount; ++p)
            if (nn[size_t(p)])
                modes[size_t(k++)] = sp::GetBlock(m_work, p, emPortNN).GetWord(tagPortParam::nRefreshMode);
        auto layer0 = [](std::uint16_t m) { return m >= 6 && m <= 9; };
        if (!((layer0(modes[0]) && modes[1] >= 10) || (layer0(modes[1]) && modes[0] >= 10))) {
            AfxMessageBox(62877, MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
    }
    // Copies back the bytes that belong to this port and nothing else, so the rest of the caller's
    // record isn't touched by the working copy. Without a record the result is simply true.
    if (m_record)
        for (const sp::Range& r : sp::PortRanges(m_port))
            for (int i = r.offset; i < r.offset + r.length; ++i)
                m_record->SetU8(i, m_work.GetU8(i));
    return true;
}

// ---- programming port ---------------------------------------------------------------------------

CCppPortModel::CCppPortModel(int port, const tagPortParam& block) : m_port(port), m_flags(block.Flags())
{
    const FormatIndexes f = IndexesOf(block.Format());
    // The order must be that of the list numbers: baud rate, parity, data bits, stop bits.
    m_index = {f.baud, f.parity, f.data, f.stop};
}

// Apart from the baud rate, the lists have a single entry, so the frame is fixed at no parity, 8
// data bits and 1 stop bit.
QStringList CCppPortModel::Entries(int list) const
{
    switch (list) {
    case emBaud: return portlists::Bauds();
    case emParity: return {portlists::Parities().front()};
    case emDataBits: return {QStringLiteral("8")};
    case emStopBits: return {QStringLiteral("1")};
    default: return {};
    }
}

int CCppPortModel::GetIndex(int list) const
{
    return portlists::Shown(m_index[size_t(list)], int(Entries(list).size()));
}

bool CCppPortModel::OnOK(tagPortParam& block) const
{
    // The programming port always runs without parity.
    const std::uint8_t format = portlists::EncodeFormat(GetIndex(emBaud), GetIndex(emStopBits), 0, GetIndex(emDataBits));
    // The format is written for COM0 alone. On the other ports this protocol means "no protocol",
    // so OnOK succeeds and leaves the block as it is.
    if (m_port == 0) {
        block.SetFormat(format);
        // Keeps the mark bits of the flags byte and clears the rest, which other protocols use for
        // their own options.
        block.SetFlags(m_flags & tagPortParam::nMarkMask);
    }
    return true;
}

// ---- free port ----------------------------------------------------------------------------------

CFreePortModel::CFreePortModel(int port, const tagPortParam& block) : m_port(port), m_flags(block.Flags())
{
    const std::uint8_t fmt = block.Format();
    const FormatIndexes f = IndexesOf(fmt);
    // The fifth list isn't part of the format byte: the choice of low byte or both bytes is bit 4
    // of the flags.
    m_index = {f.baud, f.parity, f.data, f.stop, (m_flags >> 4) & 1};
    // The switches come from two bytes: start character detection is bit 7 of the format, the
    // other three are flag bits. Their order is the option order, which words below follows too.
    m_on = {bool(fmt & 0x80), bool(m_flags & tagPortParam::emFreeEndChar), bool(m_flags & tagPortParam::emFreeCharTimeout),
            bool(m_flags & tagPortParam::emFreeFrameTimeout)};
    const int words[emOptionCount] = {tagPortParam::nStartChar, tagPortParam::nEndChar, tagPortParam::nCharTimeout,
                                      tagPortParam::nFrameTimeout};
    // A value whose option is off is shown as 0, whatever the block holds in that word. Saving
    // without a change then stores the 0.
    for (int o = 0; o < emOptionCount; ++o)
        m_value[size_t(o)] = QString::number(m_on[size_t(o)] ? block.GetWord(words[o]) : 0);
}

QStringList CFreePortModel::Entries(int list)
{
    switch (list) {
    case emBaud: return portlists::Bauds();
    case emParity: return portlists::Parities();
    case emDataBits: return portlists::DataBits();
    case emStopBits: return portlists::StopBits();
    case emValidBytes: return {T("低字节有效"), T("高低字节有效")};
    default: return {};
    }
}

// Sets the edit state alone; the block changes in OnOK. Of the four options the frame timeout is
// on, with 200 ms.
void CFreePortModel::Defaults()
{
    m_index = {3, 0, 0, 0, 0};  // 9600 baud, no parity, 8 data bits, 1 stop bit, low byte
    m_on = {false, false, false, true};
    m_value = {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("200")};
    // OnOK takes just the mark bits from this value and builds the option bits from m_on and the
    // valid bytes list, so later edits aren't overridden by it.
    m_flags = 0x24;
}

QString CFreePortModel::OptionLabel(int option)
{
    static const char* const labels[emOptionCount] = {"允许起始字符检测", "允许结束字符检测", "字符间超时", "帧间超时"};
    return option >= 0 && option < emOptionCount ? T(labels[option]) : QString();
}

// Reads all four numbers first and checks their ranges second, so a text that isn't a number is
// reported before an earlier field that is out of range. Both checks cover options that are
// switched off as well.
bool CFreePortModel::OnOK(tagPortParam& block)
{
    m_focus = -1;
    std::array<qint64, emOptionCount> v{};
    for (int o = 0; o < emOptionCount; ++o)
        if (!g_ReadPortNumber(m_value[size_t(o)], v[size_t(o)], OptionLabel(o))) {
            m_focus = o;
            return false;
        }
    const std::uint8_t format =
        std::uint8_t(portlists::EncodeFormat(GetIndex(emBaud), GetIndex(emStopBits), GetIndex(emParity), GetIndex(emDataBits)) |
                     (m_on[emStartChar] ? 0x80 : 0));
    // Rebuilds the flags byte from the controls and keeps the stored mark bits. The valid bytes
    // index goes to bit 4, where the constructor reads it.
    const std::uint8_t flags = std::uint8_t((m_on[emEndChar] ? tagPortParam::emFreeEndChar : 0) |
                                            (m_on[emCharTimeout] ? tagPortParam::emFreeCharTimeout : 0) |
                                            (m_on[emFrameTimeout] ? tagPortParam::emFreeFrameTimeout : 0) |
                                            ((GetIndex(emValidBytes) & 1) << 4) | (m_flags & tagPortParam::nMarkMask));
    for (int o = 0; o < emOptionCount; ++o)
        if (RangeRefused(v[size_t(o)], 0, MaxValue(o), OptionLabel(o))) {
            m_focus = o;
            return false;
        }
    // From here on nothing can fail, so the block gets either all the new values or none of them.
    block.SetFormat(format);
    block.SetFlags(flags);
    block.SetWord(tagPortParam::nStartChar, std::uint16_t(v[emStartChar]));
    block.SetWord(tagPortParam::nEndChar, std::uint16_t(v[emEndChar]));
    block.SetWord(tagPortParam::nCharTimeout, std::uint16_t(v[emCharTimeout]));
    block.SetWord(tagPortParam::nFrameTimeout, std::uint16_t(v[emFrameTimeout]));
    return true;
}

// ---- Modbus -------------------------------------------------------------------------------------

CModbusPortModel::CModbusPortModel(int port, const tagPortParam& block, const tagPortCaps& caps) : m_port(port), m_caps(caps)
{
    Read(block);
}

QStringList CModbusPortModel::Entries(int list) const
{
    switch (list) {
    case emBaud: return portlists::Bauds();
    case emParity: return portlists::Parities();
    case emDataBits: return portlists::DataBits();
    case emStopBits: return portlists::StopBits();
    case emMaster: return {T("从站"), T("主站")};
    // The entries start at station 1, so the index is the station number less one: station 247 is
    // index 246. Read and OnOK convert between the two.
    case emStation: {
        QStringList s;
        for (int i = 1; i <= 247; ++i)
            s << QString::number(i);
        return s;
    }
    // The second transfer mode is offered only if the device supports ASCII, so the list can have
    // a single entry.
    case emTransfer: {
        QStringList s{g_LoadString(63110)};
        if (m_caps.modbusAsc)
            s << g_LoadString(63111);
        return s;
    }
    default: return {};
    }
}

// The data bits can't be picked by hand because they follow the transfer mode, as SetIndex does
// it. The role list depends on the port and on the device's capabilities.
bool CModbusPortModel::IsListEnabled(int list) const
{
    if (list == emDataBits)
        return false;
    return list != emMaster || m_masterListEnabled;
}

// Replaces both number texts with the start values of the role: 100 ms and 3 retries for a master,
// 1000 ms and 0 for a slave. Texts typed before are lost, so stored values must be filled in after
// this call.
void CModbusPortModel::SetRole(bool master)
{
    m_text = {master ? QStringLiteral("100") : QStringLiteral("1000"), master ? QStringLiteral("3") : QStringLiteral("0")};
    m_editsEnabled = master;
}

void CModbusPortModel::Read(const tagPortParam& block)
{
    m_masterListEnabled = m_port != 0 || m_caps.comm0SupportModbusM != 0;
    if (m_port == 0) {
        m_text = {QStringLiteral("1000"), QStringLiteral("0")};
        m_editsEnabled = false;
    }
    // A block not marked as valid Modbus is not interpreted at all; the defaults are shown in its
    // place.
    if (!block.IsModbusValid()) {
        Defaults();
        return;
    }
    m_flags = block.Flags();
    const FormatIndexes f = IndexesOf(block.Format());
    m_index[emBaud] = f.baud;
    m_index[emStopBits] = f.stop;
    m_index[emParity] = f.parity;
    m_index[emDataBits] = f.data;
    m_index[emTransfer] = block.IsModbusAscii() ? 1 : 0;
    m_index[emMaster] = block.IsModbusMaster() ? 1 : 0;
    // Comes before the stored timeout and retries are filled in, because SetRole overwrites both
    // texts.
    if (m_port != 0)
        SetRole(block.IsModbusMaster());
    // Stations count from 1 and the list from 0, so station 1 selects index 0.
    m_index[emStation] = block.GetWord(tagPortParam::nStation) - 1;
    m_text[emTimeout] = QString::number(block.GetWord(tagPortParam::nMasterTimeout));
    if (m_port != 0)
        m_text[emRetries] = QString::number(block.GetWord(tagPortParam::nRetries));
}

void CModbusPortModel::Defaults()
{
    // In 0x21 bit 3 and bit 6 are clear, which gives 1 stop bit and 8 data bits, while parity and
    // the baud code are not zero. 0x00 is used on COM0 when the device has no com0SupportCPPP.
    const std::uint8_t format = m_caps.com0SupportCPPP || m_port != 0 ? 0x21 : 0x00;
    const FormatIndexes f = IndexesOf(format);
    m_index[emBaud] = f.baud;
    m_index[emStopBits] = f.stop;
    m_index[emParity] = f.parity;
    m_index[emDataBits] = f.data;
    m_flags = tagPortParam::nModbusMark;  // slave, RTU
    m_index[emMaster] = 0;
    m_index[emTransfer] = 0;
    m_index[emStation] = 0;
    m_masterListEnabled = m_port != 0 || m_caps.comm0SupportModbusM != 0;
    // Also puts the number texts back to 1000 and 0 and disables both edits, in line with the
    // slave role set above.
    SetRole(false);
}

// Stores a choice and adjusts the fields that depend on it. These rules run on a user's choice;
// Read and Defaults fill m_index directly, so a stored combination is shown as it is.
void CModbusPortModel::SetIndex(int list, int index)
{
    m_index[size_t(list)] = index;
    // Index 0 selects 8 data bits and index 1, ASCII, selects 7. The lists are arranged so that
    // the same index fits both.
    if (list == emTransfer && (index == 0 || index == 1))
        m_index[emDataBits] = index;
    else if (list == emParity)
        m_index[emStopBits] = index == 0 ? 1 : 0;
    else if (list == emMaster)
        SetRole(index == 1);
}

QString CModbusPortModel::EditLabel(int edit)
{
    static const char* const labels[emEditCount] = {"主模式的超时时间", "重试次数"};
    return edit >= 0 && edit < emEditCount ? T(labels[edit]) : QString();
}

// Checks everything before it writes. m_focus names the refused field for the dialog and is reset
// first, so an earlier refusal leaves no trace.
bool CModbusPortModel::OnOK(tagPortParam& block)
{
    m_focus = emFocusNone;
    qint64 timeout = 0, retries = 0;
    if (!g_ReadPortNumber(m_text[emTimeout], timeout, EditLabel(emTimeout))) {
        m_focus = emFocusTimeout;
        return false;
    }
    if (!g_ReadPortNumber(m_text[emRetries], retries, EditLabel(emRetries))) {
        m_focus = emFocusRetries;
        return false;
    }
    const int transfer = GetIndex(emTransfer);
    // A negative index means that the transfer list has no selection, and without one neither the
    // flag bit nor the data bits can be decided.
    if (transfer < 0) {
        m_focus = emFocusTransfer;
        AfxMessageBox(63112, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    const std::uint8_t format =
        portlists::EncodeFormat(GetIndex(emBaud), GetIndex(emStopBits), GetIndex(emParity), GetIndex(emDataBits));
    // Transfer mode goes to bit 3 and the role to bit 4, so an ASCII master adds 0x18 to the mark
    // bits.
    const std::uint8_t flags =
        std::uint8_t(((transfer & 1) << 3) | ((GetIndex(emMaster) & 1) << 4) | (m_flags & tagPortParam::nMarkMask));
    if (RangeRefused(timeout, EditMinimum(emTimeout), EditMaximum(emTimeout), EditLabel(emTimeout))) {
        m_focus = emFocusTimeout;
        return false;
    }
    // On COM0 the retries must still be a number, but they are neither checked for range nor
    // written, so the block keeps the value it had.
    if (m_port != 0 && RangeRefused(retries, EditMinimum(emRetries), EditMaximum(emRetries), EditLabel(emRetries))) {
        m_focus = emFocusRetries;
        return false;
    }
    block.SetFormat(format);
    block.SetFlags(flags);
    block.SetWord(tagPortParam::nMasterTimeout, std::uint16_t(timeout));
    if (m_port != 0)
        block.SetWord(tagPortParam::nRetries, std::uint16_t(retries));
    // Turns the list index back into the station number, the reverse of the step in Read.
    block.SetWord(tagPortParam::nStation, std::uint16_t(GetIndex(emStation) + 1));
    return true;
}

// ---- N:N ----------------------------------------------------------------------------------------

CNNPortModel::CNNPortModel(int port, const tagPortParam& block) : m_port(port)
{
    if (!block.IsNNValid()) {
        Defaults();
        return;
    }
    m_flags = block.Flags();
    const FormatIndexes f = IndexesOf(block.Format());
    // The data bits are set to index 0, 8 bits, whatever the format byte says. The station needs
    // no shift as in Modbus, because this list starts at 0.
    m_index = {f.baud, f.parity, 0, f.stop, block.GetWord(tagPortParam::nStation)};
    m_text = {QString::number(block.GetWord(tagPortParam::nMaxStations)),
              QString::number(block.GetWord(tagPortParam::nExtraDelay)), QString::number(block.GetWord(tagPortParam::nRetries))};
    // Splits the stored mode into a layer and an index in that layer's list: 3 is single layer,
    // index 2; 7 is layer 0, index 1; 12 is layer 1, index 2. The single layer list continues
    // after 5 with 14, so 14 becomes index 5.
    const int m = block.GetWord(tagPortParam::nRefreshMode);
    if (m < 6) {
        m_layer = emSingle;
        m_refresh[emSingle] = m - 1;
    } else if (m <= 9) {
        m_layer = emLayer0;
        m_refresh[emLayer0] = m - 6;
    } else if (m <= 13) {
        m_layer = emLayer1;
        m_refresh[emLayer1] = m - 10;
    } else {
        m_layer = emSingle;
        m_refresh[emSingle] = m - 9;
    }
}

QStringList CNNPortModel::Entries(int list) const
{
    switch (list) {
    case emBaud: return portlists::Bauds();
    case emParity: return portlists::Parities();
    case emDataBits: return portlists::DataBits();
    case emStopBits: return portlists::StopBits();
    case emStation: {
        QStringList s;
        for (int i = 0; i <= 31; ++i)
            s << QString::number(i);
        return s;
    }
    default: return {};
    }
}

// Couples the stop bits to the parity as in the Modbus model: 2 without parity, 1 with it.
void CNNPortModel::SetIndex(int list, int index)
{
    m_index[size_t(list)] = index;
    if (list == emParity)
        m_index[emStopBits] = index == 0 ? 1 : 0;
}

// The order must match the constructor and RefreshMode, which calculate the mode from the position
// and don't read the text. In the single layer list the numbers jump from 5 to 14.
QStringList CNNPortModel::RefreshEntries(int layer)
{
    switch (layer) {
    case emSingle:
        return {QStringLiteral("1"),  QStringLiteral("2"),  QStringLiteral("3"), QStringLiteral("4"),  QStringLiteral("5"),
                QStringLiteral("14"), QStringLiteral("15"), T("16(温控器)"),     QStringLiteral("17"), QStringLiteral("18")};
    case emLayer0: return {QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")};
    case emLayer1: return {QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("13")};
    default: return {};
    }
}

int CNNPortModel::GetRefreshIndex(int layer) const
{
    return portlists::Shown(m_refresh[size_t(layer)], int(RefreshEntries(layer).size()));
}

// The reverse of the split in the constructor. In the single layer list index 4 gives mode 5 and
// index 5 gives mode 14; the other two layers just add their first mode number.
int CNNPortModel::RefreshMode() const
{
    const int i = GetRefreshIndex(m_layer);
    switch (m_layer) {
    case emLayer0: return i + 6;
    case emLayer1: return i + 10;
    default: return i < 5 ? i + 1 : i + 9;
    }
}

// The largest number of stations a refresh mode allows. It halves with each mode of a group: modes
// 1 to 5 and 14 to 18 go 32, 16, 8, 4, 2, while 6 to 9 and 10 to 13 start at 16. A number outside
// these groups gets 32.
int CNNPortModel::MaxStationsOf(int m)
{
    static const int fourLimits[4] = {16, 8, 4, 2};
    if (m >= 1 && m <= 5)
        return 32 >> (m - 1);
    if (m >= 14 && m <= 18)
        return 32 >> (m - 14);
    if (m >= 6 && m <= 9)
        return fourLimits[m - 6];
    if (m >= 10 && m <= 13)
        return fourLimits[m - 10];
    return 32;
}

// The station count of 8 is just the limit of refresh mode 3, 32 >> 2, so the defaults pass OnOK.
// A change to one of the two must keep to the limit of the other.
void CNNPortModel::Defaults()
{
    m_flags = tagPortParam::nNNMark;
    m_index = {5, tagSerialFormat::emParityEven, 0, 0, 0};  // 38400 baud, even parity, 1 stop bit, station 0
    m_layer = emSingle;
    m_refresh[emSingle] = 2;  // refresh mode 3
    m_text = {QStringLiteral("8"), QStringLiteral("0"), QStringLiteral("3")};
}

QString CNNPortModel::EditLabel(int edit)
{
    static const char* const labels[emEditCount] = {"网络最大巡检站数", "附加延迟时间", "重试次数"};
    return edit >= 0 && edit < emEditCount ? T(labels[edit]) : QString();
}

// The dialog uses m_focus as an index into its number boxes, so the focus values must equal the
// edit numbers. The block is written after the last check.
bool CNNPortModel::OnOK(tagPortParam& block)
{
    m_focus = emFocusNone;
    std::array<qint64, emEditCount> v{};
    // All three texts must be whole numbers, even when the network fields are disabled, because
    // all three are stored below. The limits apply while the fields are enabled.
    for (int e = 0; e < emEditCount; ++e)
        if (!g_ReadPortNumber(m_text[size_t(e)], v[size_t(e)], EditLabel(e))) {
            m_focus = e;
            return false;
        }
    const int mode = RefreshMode();
    if (AreNetworkFieldsEnabled()) {
        if (v[emMaxStations] < 1) {
            m_focus = emFocusMaxStations;
            AfxMessageBox(63221, MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        // The limit depends on the chosen mode: 8 stations are accepted with mode 3, but refused
        // with mode 4, which allows 4. The message gives both the mode and its limit.
        if (v[emMaxStations] > MaxStationsOf(mode)) {
            m_focus = emFocusMaxStations;
            AfxMessageBox(g_FormatString(62872, {QString::number(mode), QString::number(MaxStationsOf(mode))}),
                          MB_OK | MB_ICONEXCLAMATION, 62872);
            return false;
        }
        if (RangeRefused(v[emDelay], 0, 2500, EditLabel(emDelay))) {
            m_focus = emFocusDelay;
            return false;
        }
        if (RangeRefused(v[emRetries], 0, 100, EditLabel(emRetries))) {
            m_focus = emFocusRetries;
            return false;
        }
    }
    block.SetFormat(portlists::EncodeFormat(GetIndex(emBaud), GetIndex(emStopBits), GetIndex(emParity), GetIndex(emDataBits)));
    // Keeps the mark bits alone; the layer has no flag of its own, since the refresh mode number
    // already tells it.
    block.SetFlags(m_flags & tagPortParam::nMarkMask);
    block.SetWord(tagPortParam::nStation, std::uint16_t(GetIndex(emStation)));
    block.SetWord(tagPortParam::nRetries, std::uint16_t(v[emRetries]));
    block.SetWord(tagPortParam::nRefreshMode, std::uint16_t(mode));
    block.SetWord(tagPortParam::nExtraDelay, std::uint16_t(v[emDelay]));
    block.SetWord(tagPortParam::nMaxStations, std::uint16_t(v[emMaxStations]));
    return true;
}
