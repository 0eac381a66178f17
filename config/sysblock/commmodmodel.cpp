/*
 * Holds the rules of the communication module rows and of the two module kinds whose settings are
 * edited as raw bytes. Load fills a map from row number to module, the grid's edits replace or
 * remove its entries, Check looks for conflicts without changing anything, and Store writes the
 * rows back. CProfibusModel and CComm485Model read and write fields inside a module's body, low
 * byte first. An absent map entry means an empty row, so callers must expect a null Module().
 */
#include "config/sysblock/commmodmodel.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include <algorithm>

namespace {
constexpr std::uint16_t kDefaultProfibusStart = 7000;
constexpr UINT kKindNames[] = {0, 63244, 63258, 63344};  // by kind: Profibus, RS485, CANopen
}  // namespace

QString CCommModulesModel::Titles()
{
    return g_LoadString(63242);
}

QString CCommModulesModel::KindName(std::uint16_t kind)
{
    // The bounds test also guards the array index; callers use the empty result as the sign of an
    // unknown kind.
    return kind >= CCommModal::emProfibus && kind <= CCommModal::emCanOpen ? g_LoadString(kKindNames[kind]) : QString();
}

QString CCommModulesModel::SettingsText()
{
    return g_LoadString(63169);
}

QString CCommModulesModel::KindList() const
{
    QStringList kinds{KindName(CCommModal::emSerial), KindName(CCommModal::emProfibus)};
    if (m_caps.supportCanOpenModal)
        kinds << KindName(CCommModal::emCanOpen);
    return kinds.join(u'|');
}

CCommModal CCommModulesModel::NewModule(std::uint16_t kind)
{
    CCommModal m;
    m.wId = 0;
    m.wKind = kind;
    // A new CANopen module's record is empty: the record's defaults.
    if (kind != CCommModal::emCanOpen)
        m.body = QByteArray(CCommModal::BodySize(kind), 0);
    // The body must have its size before the start register goes in: 7000 is 0x1B58, stored as
    // 0x58 then 0x1B.
    if (kind == CCommModal::emProfibus)
        CProfibusModel::SetStartRegister(m, kDefaultProfibusStart);
    return m;
}

const CCommModal* CCommModulesModel::Module(int row) const
{
    const auto it = m_rows.find(row);
    return it == m_rows.end() ? nullptr : &it->second;
}

CCommModal* CCommModulesModel::Module(int row)
{
    const auto it = m_rows.find(row);
    return it == m_rows.end() ? nullptr : &it->second;
}

QString CCommModulesModel::KindText(int row) const
{
    const CCommModal* m = Module(row);
    return m ? KindName(m->wKind) : QString();
}

void CCommModulesModel::SetKindText(int row, const QString& text)
{
    if (row < 1 || row > nRows)
        return;
    // Committing the kind the row already has keeps its module (id, start register, settings).
    if (const CCommModal* m = Module(row); m && !text.isEmpty() && text == KindName(m->wKind))
        return;
    // The old entry must go first because emplace leaves an existing key untouched. It also means
    // that a text matching no kind, or an empty one, ends with the row empty.
    m_rows.erase(row);
    for (std::uint16_t kind : {CCommModal::emProfibus, CCommModal::emSerial, CCommModal::emCanOpen})
        if (!text.isEmpty() && text == KindName(kind)) {
            // CANopen only where the model has it.
            if (kind != CCommModal::emCanOpen || m_caps.supportCanOpenModal)
                m_rows.emplace(row, NewModule(kind));
            return;
        }
}

bool CCommModulesModel::HasShownModule() const
{
    return std::any_of(m_rows.begin(), m_rows.end(), [](const auto& r) { return r.first <= nRows; });
}

void CCommModulesModel::Load(const tagSysBlockInfo& record)
{
    m_rows.clear();
    int row = 1;
    for (const CCommModal& m : record.m_commModals) {
        if (!KindName(m.wKind).isEmpty())
            m_rows.emplace(row, m);
        // The row advances for an unknown kind too, so modules keep their position: with an
        // unknown second entry, the third still shows in row 3. Store skips such gaps and writes
        // the remaining modules one after another.
        ++row;
    }
}

bool CCommModulesModel::Check(tagPageRefusal* refusal) const
{
    // The sheet shows the refusal.
    const auto refuse = [refusal](UINT id, const QString& text, int row) {
        // With two columns, a refusal in row 3 gives field (3 - 1) * 2 + 1 = 5.
        if (refusal)
            *refusal = tagPageRefusal{id, text, (row - 1) * colCount + colSettings};
        return false;
    };
    // The RS485 module works alone; every loaded module counts, shown or not.
    for (int row = 1; row <= nRows; ++row)
        if (const CCommModal* m = Module(row); m && m->wKind == CCommModal::emSerial && m_rows.size() > 1)
            return refuse(63259, g_LoadString(63259), row);
    // Id and kind must both match, so a Profibus and a CANopen module may share id 0. Two fresh
    // Profibus modules in rows 1 and 2 both have id 0 and are refused; the later row is the one
    // reported, here field 3.
    for (int b = 1; b <= nRows; ++b)
        for (int j = b + 1; j <= nRows; ++j) {
            const CCommModal* x = Module(b);
            const CCommModal* y = Module(j);
            if (x && y && x->wId == y->wId && x->wKind == y->wKind)
                return refuse(63253, g_FormatString(63253, {QString::number(j), QString::number(b)}), j);
        }
    return true;
}

void CCommModulesModel::Store(tagSysBlockInfo& record) const
{
    record.m_commModals.clear();
    for (int row = 1; row <= nRows; ++row)
        if (const CCommModal* m = Module(row))
            record.m_commModals.push_back(*m);
}

// ---- Profibus ----------------------------------------------------------------------------------

std::uint16_t CProfibusModel::StartRegister(const CCommModal& m)
{
    return m.body.size() >= 2 ? std::uint16_t(std::uint8_t(m.body[0]) | (std::uint8_t(m.body[1]) << 8)) : 0;
}

void CProfibusModel::SetStartRegister(CCommModal& m, std::uint16_t d)
{
    // A body too short for the register is brought to the full Profibus size first, so the two
    // byte writes stay inside it.
    if (m.body.size() < 2)
        m.body.resize(CCommModal::BodySize(CCommModal::emProfibus));
    m.body[0] = char(d);
    m.body[1] = char(d >> 8);
}

// Both texts are checked before either value is written, so a valid id is not kept when the start
// register is refused. The id is checked first and is the one reported when both are wrong. field
// may be null.
bool CProfibusModel::Apply(CCommModal& m, const QString& idText, const QString& startText, int first, int last, int* field)
{
    qint64 id = 0, start = 0;
    if (!g_ParsePageInt(idText, 0, nMaxId, id)) {
        if (field)
            *field = 0;
        AfxMessageBox(g_FormatString(62828, {"0", QString::number(nMaxId)}), MB_OK | MB_ICONWARNING, 62828);
        return false;
    }
    // The buffer area takes 75 D registers from the start; a range too small for it accepts none.
    const qint64 highest = qint64(last) - (nBufferRegisters - 1);
    // With last = 7999 the highest start is 7925, as 7925 to 7999 are exactly 75 registers. The
    // signed 64-bit arithmetic lets highest go below zero for a small range instead of wrapping
    // round.
    if (!g_ParsePageInt(startText, 0, 65535, start) || start < first || start > highest) {
        if (field)
            *field = 1;
        AfxMessageBox(
            g_FormatString(63252, {QString::number(first), QString::number(highest), QString::number(nBufferRegisters)}),
            MB_OK | MB_ICONWARNING, 63252);
        return false;
    }
    m.wId = std::uint16_t(id);
    SetStartRegister(m, std::uint16_t(start));
    return true;
}

// ---- RS485 ---------------------------------------------------------------------------------------

int CComm485Model::GetProtocol() const
{
    const QByteArray& b = m_copy.body;
    if (b.size() < 4)
        return -1;
    // Each byte passes through uint8_t because a plain char may be negative and would spread its
    // sign over the higher bits. The top byte is widened to unsigned before its shift, so it
    // cannot overflow an int.
    const std::int32_t p = std::int32_t(std::uint8_t(b[0]) | (std::uint8_t(b[1]) << 8) | (std::uint8_t(b[2]) << 16) |
                                        (std::uint32_t(std::uint8_t(b[3])) << 24));
    return p >= emNone && p < emProtocolCount ? int(p) : -1;
}

void CComm485Model::SetProtocol(int protocol)
{
    if (protocol < emNone || protocol >= emProtocolCount || m_copy.body.size() < 4)
        return;
    // The protocol fits in the low byte, but the upper three must be cleared: with an old 0x0100
    // left there, Modbus would read back as 258 and GetProtocol would return -1.
    m_copy.body[0] = char(protocol);
    m_copy.body[1] = m_copy.body[2] = m_copy.body[3] = 0;
}

// With a valid protocol only its own button is on, and with no protocol neither is.
bool CComm485Model::IsSettingsEnabled(int protocol) const
{
    const int p = GetProtocol();
    return p < 0 || (p != emNone && p == protocol);
}

tagPortParam CComm485Model::Block(int protocol) const
{
    tagPortParam block;
    const int at = protocol == emModbus ? nModbusBlock : nFreePortBlock;
    // The second bound covers a body that ends inside the block: the bytes it lacks keep the
    // defaults of a new tagPortParam.
    for (int i = 0; i < tagPortParam::nSize && at + i < m_copy.body.size(); ++i)
        block.bytes[size_t(i)] = std::uint8_t(m_copy.body[at + i]);
    return block;
}

void CComm485Model::SetBlock(int protocol, const tagPortParam& block)
{
    const int at = protocol == emModbus ? nModbusBlock : nFreePortBlock;
    // Writing never lengthens the body; block bytes past its end are dropped.
    for (int i = 0; i < tagPortParam::nSize && at + i < m_copy.body.size(); ++i)
        m_copy.body[at + i] = char(block.bytes[size_t(i)]);
}
