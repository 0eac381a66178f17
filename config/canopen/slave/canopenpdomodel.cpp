/*
 * Keeps the editable texts of one PDO's properties, and shows a slave's receive and transmit PDOs
 * as a folding list of rows. The properties work on copies, and a PDO changes only when Apply
 * finds all texts valid; the page model edits the sheet's own lists directly. Its rows are derived
 * data, rebuilt from those lists and one open flag per PDO, and name a PDO or entry by direction
 * and position. The focus is a row number, so a method that rebuilds the rows has to find it again
 * or drop it.
 */
#include "config/canopen/slave/canopenpdomodel.h"
#include "config/canopen/canopenids.h"
#include "config/canopen/sheetrules.h"
#include "config/canopen/slave/canopenslavemodel.h"
#include "extlib/fieldbus/canopenregs.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"

#include <algorithm>
#include <optional>

namespace {
constexpr std::uint32_t kCobIdBits = 0x0FFFFFFF;

QString HexUpper(std::uint32_t v) { return QString::number(v, 16).toUpper(); }
}  // namespace

// The bits above the identifier are left out of the text: 40000181h shows as "181". Apply takes
// them from the PDO again.
CCanopenPdoPropsModel::CCanopenPdoPropsModel(const tagCanPdo& pdo)
    : strName(pdo.strCommName), strCobId(QString::number(pdo.dwCobId & kCobIdBits, 16)),
      strInhibitTime(QString::number(pdo.wInhibitTime)), strEventTime(QString::number(pdo.wEventTimer)),
      m_nTransType(pdo.byTransType)
{
}

QStringList CCanopenPdoPropsModel::TypeTexts()
{
    QStringList out;
    // 245 positions are the 241 types 0 to 240 followed by the four types 252 to 255.
    for (int pos = 0; pos < 245; ++pos) {
        const int type = TypeOfPos(pos);
        const UINT id = type == 0 ? kIdsAcyclicSync : type <= 240 ? kIdsCyclicSync : type <= 253 ? kIdsRtrOnly : type == 254 ? kIdsMaker : kIdsProfile;
        out << QString::number(type) + g_LoadString(id);
    }
    return out;
}

int CCanopenPdoPropsModel::PosOfType(int type)
{
    if (type >= 0 && type <= 240)
        return type;
    // Types 241 to 251 have no position, so 252 follows 240 directly: 252 - 11 = 241, and 255
    // lands on 244, the last one.
    if (type >= 252 && type <= 255)
        return type - 11;
    return -1;
}

void CCanopenPdoPropsModel::SelectTypePos(int pos)
{
    // A combo box without a choice reports -1, which leaves the type as it was.
    if (pos < 0 || pos >= 245)
        return;
    m_nTransType = TypeOfPos(pos);
    // Types up to 240 lose both times at once, and the dialog copies the zeros into its edits
    // right after this call. Higher types keep what was there.
    if (m_nTransType <= 240)
        strInhibitTime = strEventTime = QStringLiteral("0");
}

namespace {
// The number typed, when it is one of 0 .. max in that base.
std::optional<std::uint32_t> Typed(const QString& text, int base, std::uint32_t max)
{
    bool ok = false;
    // Read in 64 bits so that a number too long for 32 is compared with max and not cut:
    // hexadecimal 100000000 is refused, where a cut would have made it 0. Empty text fails the
    // conversion and is refused too.
    const qulonglong v = text.trimmed().toULongLong(&ok, base);
    return ok && v <= max ? std::optional<std::uint32_t>(std::uint32_t(v)) : std::nullopt;
}
}  // namespace

CCanopenPdoPropsModel::Field CCanopenPdoPropsModel::Refused(QString* message) const
{
    using dlgtext::T;
    // The fields are checked in the dialog's order and only the first bad one is reported.
    const QString range = g_FormatString(kIdsRange, {QStringLiteral("0"), QStringLiteral("65535")});
    Field field = noField;
    QString text;
    // The identifier takes bits 0 .. 27; the flag bits above them are the PDO's own.
    if (!Typed(strCobId, 16, kCobIdBits)) {
        field = cobIdField;
        text = g_FieldMessage(T("COB-ID(0x)："), g_FormatText(T("“%s”不是十六进制数 0 ～ FFFFFFF。"), {strCobId.trimmed()}));
    } else if (!Typed(strInhibitTime, 10, 0xFFFF)) {
        field = inhibitField;
        text = g_FieldMessage(T("InhibitTime(x100us)："), range);
    } else if (!Typed(strEventTime, 10, 0xFFFF)) {
        field = eventField;
        text = g_FieldMessage(T("EventTime(ms)："), range);
    }
    // Written on success too, as an empty text, so no earlier message is left in the caller's
    // string.
    if (message)
        *message = text;
    return field;
}

bool CCanopenPdoPropsModel::Apply(tagCanPdo& pdo) const
{
    // One bad field leaves the whole PDO untouched. This check also guarantees that the optionals
    // dereferenced below hold a value.
    if (Refused() != noField)
        return false;
    // With 80000181h in the PDO and "201" typed, the result is 80000201h: the top four bits stay.
    pdo.dwCobId = (pdo.dwCobId & ~kCobIdBits) | *Typed(strCobId, 16, kCobIdBits);
    pdo.wInhibitTime = std::uint16_t(*Typed(strInhibitTime, 10, 0xFFFF));
    pdo.wEventTimer = std::uint16_t(*Typed(strEventTime, 10, 0xFFFF));
    pdo.byTransType = std::uint8_t(m_nTransType);
    return true;
}

CCanopenPdoPageModel::CCanopenPdoPageModel(CCanopenSlaveModel& sheet) : m_sheet(sheet)
{
    Fill(false);
}

std::vector<tagCanPdo>& CCanopenPdoPageModel::List(bool receive)
{
    return receive ? m_sheet.Slave().listRxPdo : m_sheet.Slave().listTxPdo;
}

const std::vector<tagCanPdo>& CCanopenPdoPageModel::List(bool receive) const
{
    return receive ? m_sheet.Slave().listRxPdo : m_sheet.Slave().listTxPdo;
}

void CCanopenPdoPageModel::Fill(bool collapsed)
{
    // The flags run parallel to the PDO lists, one for each position. The focus goes because its
    // row number means nothing in the new rows.
    m_rxOpen.assign(List(true).size(), !collapsed);
    m_txOpen.assign(List(false).size(), !collapsed);
    m_nFocus = -1;
    Rebuild();
}

void CCanopenPdoPageModel::Rebuild()
{
    m_rows.clear();
    for (bool receive : {true, false}) {
        const std::vector<tagCanPdo>& list = List(receive);
        // PDOs added to the list since the last call start open, while the others keep their flag
        // by position.
        Open(receive).resize(list.size(), true);
        for (size_t p = 0; p < list.size(); ++p) {
            // Entry -1 stands for the PDO itself; its mapping entries follow from 0, and only
            // while it is open.
            m_rows.push_back({receive, int(p), -1});
            if (Open(receive)[p])
                for (size_t e = 0; e < list[p].arrMapping.size(); ++e)
                    m_rows.push_back({receive, int(p), int(e)});
        }
    }
    // This catches only a focus past the end. One still in range may now mean another row, so
    // callers that add or remove rows set it themselves.
    if (m_nFocus >= int(m_rows.size()))
        m_nFocus = -1;
}

int CCanopenPdoPageModel::RowOf(const Row& r) const
{
    const auto it = std::find(m_rows.begin(), m_rows.end(), r);
    // A row hidden in a folded PDO is not found and gives -1.
    return it == m_rows.end() ? -1 : int(it - m_rows.begin());
}

QStringList CCanopenPdoPageModel::RowTexts(int row) const
{
    QStringList t(columnCount);
    if (row < 0 || row >= int(m_rows.size()))
        return t;
    const Row& r = m_rows[size_t(row)];
    const tagCanPdo& p = PdoOf(r);
    if (r.IsPdo()) {
        t[colKind] = r.receive ? QStringLiteral("RPDO") : QStringLiteral("TPDO");
        t[colName] = p.strCommName;
        t[colIndex] = HexUpper(p.wCommIndex);
        t[colBits] = QString::number(p.byTotalBits);
        t[colCobId] = HexUpper(p.dwCobId & kCobIdBits);
        t[colTransType] = QString::number(p.byTransType);
        return t;
    }
    const tagCanMapping& m = p.arrMapping[size_t(r.entry)];
    t[colName] = m.strName;
    t[colIndex] = HexUpper(m.wIndex);
    t[colSub] = HexUpper(m.bySubIndex);
    t[colBits] = QString::number(m.nBitLen);
    t[colAddress] = canopen::MappingLabels(p).value(r.entry);
    return t;
}

CCanopenPdoPageModel::Image CCanopenPdoPageModel::FoldImage(int row) const
{
    if (row < 0 || row >= int(m_rows.size()) || !m_rows[size_t(row)].IsPdo())
        return imgNone;
    const Row& r = m_rows[size_t(row)];
    return (r.receive ? m_rxOpen : m_txOpen)[size_t(r.pdo)] ? imgMinus : imgPlus;
}

CCanopenPdoPageModel::Image CCanopenPdoPageModel::CheckImage(int row) const
{
    if (row < 0 || row >= int(m_rows.size()) || !m_rows[size_t(row)].IsPdo())
        return imgNone;
    return PdoOf(m_rows[size_t(row)]).bEnable ? imgChecked : imgUnchecked;
}

void CCanopenPdoPageModel::Click(int row, int column)
{
    if (row >= 0 && row < int(m_rows.size()) && m_rows[size_t(row)].IsPdo()) {
        if (column == colKind)
            TogglePdoEnabled(row);
        else if (column == colFold)
            TogglePdoRows(row);
    }
    // Folding changes only the rows below the clicked one, so its number is still right here,
    // after the toggle.
    SetFocus(row);
}

void CCanopenPdoPageModel::FoldAll()
{
    // The flag says what this press does, and is turned round for the next one.
    Fill(m_bFoldAll);
    m_bFoldAll = !m_bFoldAll;
}

void CCanopenPdoPageModel::TogglePdoRows(int row)
{
    if (row < 0 || row >= int(m_rows.size()) || !m_rows[size_t(row)].IsPdo())
        return;
    // Both rows are copied, since Rebuild clears the vector they are in.
    const Row r = m_rows[size_t(row)];
    const Row focused = m_nFocus >= 0 ? m_rows[size_t(m_nFocus)] : Row{};
    const bool hadFocus = m_nFocus >= 0;
    Open(r.receive)[size_t(r.pdo)] = !Open(r.receive)[size_t(r.pdo)];
    Rebuild();
    // The focus follows its row, not its number: with focus on row 5, folding a PDO with three
    // entries above it moves the focus to row 2. If the focused entry was itself folded away,
    // there is no focus left.
    m_nFocus = hadFocus ? RowOf(focused) : -1;
}

void CCanopenPdoPageModel::TogglePdoEnabled(int row)
{
    if (row < 0 || row >= int(m_rows.size()) || !m_rows[size_t(row)].IsPdo())
        return;
    tagCanPdo& p = PdoOf(m_rows[size_t(row)]);
    // A PDO that maps nothing keeps its state, whichever it is.
    if (p.arrMapping.empty())
        return;
    p.SetEnabled(!p.bEnable);
}

bool CCanopenPdoPageModel::AddTransmit() const
{
    return m_nFocus >= 0 && !m_rows[size_t(m_nFocus)].receive;
}

bool CCanopenPdoPageModel::AddMapping(const tagCanMapping& entry)
{
    if (m_nFocus < 0)
        return false;
    // Names the PDO even when the focus is on one of its entries, so an object can be added from
    // either row.
    const Row r{m_rows[size_t(m_nFocus)].receive, m_rows[size_t(m_nFocus)].pdo, -1};
    tagCanPdo& p = PdoOf(r);
    const QString sub0 = eds::SubSection(p.wMapIndex, 0);
    const CEdsFile& eds = m_sheet.Eds();
    // The EDS may limit the number of entries in sub-index 0 of the mapping object; without a
    // HighLimit it is 4.
    const int limit = eds.Text(sub0, QStringLiteral("HighLimit")).isEmpty() ? 4 : int(eds.Int(sub0, QStringLiteral("HighLimit")));
    if (int(p.arrMapping.size()) >= limit) {
        canopenrules::Warn(kIdsMaximum);
        return false;
    }
    // The object dialog stays open for the next object: a second press on the same one would put
    // one value twice into the PDO.
    for (const tagCanMapping& m : p.arrMapping)
        if (m.wIndex == entry.wIndex && m.bySubIndex == entry.bySubIndex) {
            AfxMessageBox(g_FormatText(dlgtext::T("对象 %s 已映射在此PDO中。"),
                                       {QStringLiteral("%1:%2").arg(entry.wIndex, 4, 16, QLatin1Char('0')).arg(entry.bySubIndex, 2, 16, QLatin1Char('0')).toUpper()}),
                          MB_OK | MB_ICONWARNING);
            return false;
        }
    // The registers hold the integers of 8, 16 and 32 bits; an object of another type would
    // take room in the PDO and carry nothing.
    if (canopen::DataTypeBits(int(entry.strDataType.toUInt(nullptr, 16))) == 0) {
        canopenrules::Warn(kIdsUnsupported);
        return false;
    }
    if (p.byTotalBits + entry.nBitLen > canopen::kMaxPdoBits) {
        canopenrules::Warn(kIdsPdoTooLong);
        return false;
    }
    // Where InsertMapping puts it: a byte at the end, a word in front of the first byte.
    int at = int(p.arrMapping.size());
    // Worked out before the insertion, while the first byte found is still an old one. With
    // entries of 16, 8 and 8 bits, a new 16-bit object goes to position 1 and a new 8-bit one to
    // position 3.
    if (entry.nBitLen != 8)
        for (size_t i = 0; i < p.arrMapping.size(); ++i)
            if (p.arrMapping[i].nBitLen == 8) {
                at = int(i);
                break;
            }
    canopen::InsertMapping(p, entry);
    // The next free register is passed on only when the master assigns the registers; otherwise
    // the call gets null.
    canopen::ResizeAddedPdo(p, m_sheet.MasterAssigns() ? &m_sheet.NextRegister(r.receive) : nullptr, m_sheet.OtherRegisters());
    // The PDO has to be open before the rebuild, or the new entry would have no row and RowOf
    // would leave no focus.
    Open(r.receive)[size_t(r.pdo)] = true;
    Rebuild();
    m_nFocus = RowOf({r.receive, r.pdo, at});
    return true;
}

bool CCanopenPdoPageModel::DeleteEntry()
{
    // The index below is used unchecked, so this test must also have refused a missing focus.
    if (!DeleteEnabled())
        return false;
    const Row r = m_rows[size_t(m_nFocus)];
    canopen::RemoveMapping(PdoOf(r), r.entry, m_sheet.MasterAssigns() ? &m_sheet.NextRegister(r.receive) : nullptr);
    // Dropped so that a second press does not delete the entry that moved up into this place.
    m_nFocus = -1;
    Rebuild();
    return true;
}

CCanopenPdoPropsModel CCanopenPdoPageModel::Properties() const
{
    // Without a focus the properties are those of a default-constructed PDO.
    return CCanopenPdoPropsModel(m_nFocus >= 0 ? PdoOf(m_rows[size_t(m_nFocus)]) : tagCanPdo{});
}

void CCanopenPdoPageModel::ApplyProperties(const CCanopenPdoPropsModel& props)
{
    // Texts that Apply refuses change nothing. No rebuild is needed, as the properties add or
    // remove no rows and RowTexts reads the PDO afresh.
    if (PropertiesEnabled())
        props.Apply(PdoOf(m_rows[size_t(m_nFocus)]));
}
