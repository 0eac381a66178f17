/*
 * Presents the process data entries of one slave as table rows, binds them to controller elements
 * or axis objects, and exports and imports that table. A row holds just the position of its entry
 * in the slave's PDO lists, so reading and binding work directly on the slave's data, and Init
 * must run again after those lists change. SetAxes supplies what is needed to mark entries that a
 * servo axis uses. The element input model turns a type and number into dialog fields and back,
 * and its ReadTarget gives the import the same range checks.
 */
#include "config/ethercat/slave/iomapmodel.h"
#include "config/ethercat/slave/objentrymodel.h"
#include "config/ethercat/slave/processdataids.h"
#include "extlib/fieldbus/ethercatcfg.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <map>

namespace {
// The first register of the motion axes' positions (SD600 + 2 × axis number).
constexpr int kSdAxisPosition = 600;
}  // namespace

CSlaveIoModel::CSlaveIoModel(std::function<void()> modified) : m_modified(std::move(modified)) {}

// The order must match the column numbers used by Text, because TableRows exports by them and
// ImportTable reads its cells by them.
QStringList CSlaveIoModel::Headers()
{
    using namespace ecatids;
    return {g_LoadString(kColVariable), g_LoadString(kColName), g_LoadString(kColIndex), g_LoadString(kColSubIndex),
            g_LoadString(kColDataType)};
}

// Lists the outputs first, then the inputs, and takes entries of assigned PDOs only. A null slave
// leaves the table empty.
void CSlaveIoModel::Init(tagEtherCATSlave* slave, const tagEtherCATCfg* cfg)
{
    m_pSlave = slave;
    m_pCfg = cfg;
    m_rows.clear();
    if (!slave)
        return;
    for (bool bInput : {false, true}) {
        const PdoList& list = bInput ? slave->m_arrInputPdo : slave->m_arrOutputPdo;
        for (size_t p = 0; p < list.size(); ++p)
            if (list[p].m_bAssigned)
                for (size_t e = 0; e < list[p].m_listEntry.size(); ++e)
                    m_rows.push_back({bInput, int(p), int(e)});
    }
}

// A null master or a negative slave number switches off the axis labels and the note.
void CSlaveIoModel::SetAxes(const tagEtherCATMaster* master, int slave)
{
    m_pMaster = master;
    m_nSlave = slave;
}

const tagEtherCATAxis* CSlaveIoModel::OwnerAxis(int row, int* slot) const
{
    const tagStartParam* e = Entry(row);
    if (!e || !m_pMaster || m_nSlave < 0)
        return nullptr;
    // The direction is passed as true for an output, the opposite of bInput.
    return g_AxisUsingEntry(*m_pMaster, m_nSlave, !m_rows[size_t(row)].bInput, e->Key(), slot);
}

QString CSlaveIoModel::AxisNote() const
{
    if (!m_pMaster || m_nSlave < 0)
        return {};
    QStringList axes, positions;
    // Collects each bus servo axis on this slave. Positions lie two registers apart because each
    // is 32 bits wide: axis 3 is found at SD606.
    for (const tagEtherCATAxis& a : m_pMaster->m_arrAxis)
        if (a.IsBusServo() && a.m_wDevice == m_nSlave) {
            axes << g_AxisTitle(a);
            positions << QStringLiteral("SD%1").arg(kSdAxisPosition + 2 * a.m_wAxisNo);
        }
    if (axes.isEmpty())
        return {};
    return g_FormatText(dlgtext::T("本从站由 %s 使用：变量列中标有轴的对象由轴读写，不占用元件；轴的位置在 %s（32 位，单位 Unit）。"
                                   "要在监控表中查看输入对象（如 StatusWord），可再把它映射到一个 D 寄存器，轴照常使用它。"),
                        {axes.join(QStringLiteral(", ")), positions.join(QStringLiteral(", "))});
}

const tagGroupPDO* CSlaveIoModel::Pdo(int row) const
{
    if (row < 0 || row >= int(m_rows.size()) || !m_pSlave)
        return nullptr;
    const RowRef& r = m_rows[size_t(row)];
    const PdoList& list = r.bInput ? m_pSlave->m_arrInputPdo : m_pSlave->m_arrOutputPdo;
    // Checked against the list as it is now, since the row was recorded when Init ran.
    return size_t(r.pdo) < list.size() ? &list[size_t(r.pdo)] : nullptr;
}

tagStartParam* CSlaveIoModel::Entry(int row) const
{
    const tagGroupPDO* pdo = Pdo(row);
    const size_t e = row >= 0 && row < int(m_rows.size()) ? size_t(m_rows[size_t(row)].entry) : 0;
    // The cast only removes the const that Pdo adds; m_pSlave itself is writable, and Bind and
    // AutoFill change the entry through this pointer. For a bad row the index 0 is not used,
    // because pdo is null then.
    return pdo && e < pdo->m_listEntry.size() ? const_cast<tagStartParam*>(&pdo->m_listEntry[e]) : nullptr;
}

QString CSlaveIoModel::Text(int row, int column) const
{
    const tagStartParam* stored = Entry(row);
    if (!stored)
        return {};
    // The update with the object map runs on a copy, so showing a row does not change the slave's
    // stored entry.
    tagStartParam e = *stored;
    m_pSlave->UpdateStartParam(e, m_pCfg ? &m_pCfg->m_mapObject : nullptr);
    switch (column) {
    case colVariable: {
        int slot = -1;
        // The axis label appears only while the entry has no element. Once it is bound, the
        // element is shown even if an axis uses the entry too.
        if (e.m_wMapType == emMapNone)
            if (const tagEtherCATAxis* axis = OwnerAxis(row, &slot))
                return g_AxisTitle(*axis) + QStringLiteral(": ") + ecat::AxisSlotLabel(!m_rows[size_t(row)].bInput, slot);
        return g_GetMapElemText(e.m_wMapType, e.m_wMapNo);
    }
    case colName: {
        const QString& module = Pdo(row)->m_strModuleName;
        return module.isEmpty() ? e.m_strName : module + QLatin1Char(' ') + e.m_strName;
    }
    case colIndex:
        return ecatobj::IndexText(e.m_wIndex);
    case colSubIndex:
        return ecatobj::SubIndexText(e.m_bySubIndex);
    case colDataType:
        return e.m_strDataType;
    default:
        return {};
    }
}

// Stores type and number as given, without a range check, so the caller has to pass a valid
// target. It reports a modification even when the values are the same as before.
void CSlaveIoModel::Bind(int row, std::uint16_t wType, std::uint16_t wNo)
{
    tagStartParam* e = Entry(row);
    if (!e)
        return;
    e->m_wMapType = wType;
    e->m_wMapNo = wNo;
    m_modified.Modified();
}

// Continues the element of the topmost selected row through the rows below it and returns how many
// were bound. Each entry moves the next number on by its own span: if D100 spans 2, the next row
// gets D102. A first row without an element of type D to S, or fewer than two rows, changes
// nothing.
int CSlaveIoModel::AutoFill(std::vector<int> selectedRows)
{
    if (selectedRows.size() < 2)
        return 0;
    // The selection may arrive in any order; sorting makes the topmost row the source and numbers
    // the others from top to bottom.
    std::sort(selectedRows.begin(), selectedRows.end());
    const tagStartParam* first = Entry(selectedRows.front());
    if (!first || first->m_wMapType < emMapD || first->m_wMapType > emMapS)
        return 0;
    const std::uint16_t type = first->m_wMapType;
    const bool registers = type <= emMapW;
    std::uint16_t next = std::uint16_t(first->m_wMapNo + g_MapElemSpan(type, first->m_byBitLen));
    int changed = 0;
    for (size_t i = 1; i < selectedRows.size(); ++i) {
        tagStartParam* e = Entry(selectedRows[i]);
        if (!e)
            break;
        // A register holds no entry of less than a byte.
        if (registers && e->m_byBitLen < 8)
            continue;
        e->m_wMapType = type;
        e->m_wMapNo = next;
        next = std::uint16_t(next + g_MapElemSpan(type, e->m_byBitLen));
        ++changed;
    }
    // One notice covers the whole run, and none is sent when nothing changed.
    if (changed)
        m_modified.Modified();
    return changed;
}

// Cells are exported as the page shows them, axis labels included; ImportTable relies on this when
// it compares such a label.
std::vector<QStringList> CSlaveIoModel::TableRows() const
{
    std::vector<QStringList> rows{Headers()};
    for (int r = 0; r < RowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < kColumns; ++c)
            row << Text(r, c);
        rows.push_back(row);
    }
    return rows;
}

namespace {
// An index or sub-index cell as exported ("0x6040", "0x00") or as a spreadsheet may leave it
// ("6040", "0"): hexadecimal digits with or without the prefix.
bool ReadHexCell(QString text, unsigned limit, unsigned* value)
{
    text = text.trimmed();
    // 0x6040 and 6040 both end up as hexadecimal 6040. The limit then refuses values that are too
    // large, such as 10000 for an index or 100 for a sub-index.
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        text = text.mid(2);
    bool ok = false;
    *value = text.toUInt(&ok, 16);
    return ok && !text.isEmpty() && *value <= limit;
}
}  // namespace

// Works in two passes: all rows are checked and collected first, then written, so a refusal leaves
// the mapping as it was. Page rows that the table does not mention keep their binding. The refusal
// text is set only on failure and the count only on success.
bool CSlaveIoModel::ImportTable(const std::vector<QStringList>& rows, IHardwareQueryer* queryer, QString* refusal, int* changed)
{
    const auto cell = [](const QStringList& row, int c) { return c < row.size() ? row[c].trimmed() : QString(); };
    // The page's rows of each index and sub-index, in their order.
    std::map<unsigned, std::vector<int>> free;
    // Runs backwards so that the first page row of an object ends up at the back of its list,
    // where it is taken first. If rows 4 and 9 hold the same object, the list is 9, 4: its first
    // line in the table gets row 4, the second row 9, and a third is refused.
    for (int r = RowCount() - 1; r >= 0; --r)
        if (const tagStartParam* e = Entry(r))
            free[unsigned(e->m_wIndex) << 8 | e->m_bySubIndex].push_back(r);
    std::vector<std::pair<int, std::pair<std::uint16_t, std::uint16_t>>> binds;
    for (size_t i = 0; i < rows.size(); ++i) {
        const QStringList& row = rows[i];
        // This is also true for a row without cells, so blank lines are passed over anywhere in
        // the table.
        if (std::all_of(row.begin(), row.end(), [](const QString& t) { return t.trimmed().isEmpty(); }))
            continue;
        unsigned index = 0, sub = 0;
        const bool named = ReadHexCell(cell(row, colIndex), 0xFFFF, &index) && ReadHexCell(cell(row, colSubIndex), 0xFF, &sub);
        // A first row without a readable index and sub-index counts as the title row. In later
        // rows the same condition leads to the refusal below.
        if (!named && i == 0)
            continue;
        const QString object = cell(row, colIndex) + QLatin1Char(':') + cell(row, colSubIndex);
        auto it = named ? free.find(index << 8 | sub) : free.end();
        if (it == free.end() || it->second.empty()) {
            *refusal = g_FormatText(dlgtext::T("第%d行的对象 %s 不在此从站的I/O映射中。"), {QString::number(i + 1), object});
            return false;
        }
        std::uint16_t wType = 0, wNo = 0;
        // An entry the axis uses comes back as the page showed it: still without an element.
        const int target = it->second.back();
        // The label of an axis names no element to bind, so it is accepted without ReadTarget if
        // the entry is unbound and the text is unchanged. The target then stays 0, 0, which is no
        // element.
        const bool axisOwned = OwnerAxis(target) && cell(row, colVariable) == Text(target, colVariable) &&
                               Entry(target)->m_wMapType == emMapNone;
        if (!axisOwned && !CElemInputModel::ReadTarget(cell(row, colVariable), queryer, &wType, &wNo)) {
            *refusal = g_FormatText(dlgtext::T("第%d行的变量“%s”不是本机型的元件或轴对象。"),
                                    {QString::number(i + 1), cell(row, colVariable)});
            return false;
        }
        binds.push_back({it->second.back(), {wType, wNo}});
        it->second.pop_back();
    }
    *changed = 0;
    // Only rows whose target differs are bound and counted, so importing an unchanged export
    // reports no modification.
    for (const auto& [r, target] : binds)
        if (const tagStartParam* e = Entry(r); e && (e->m_wMapType != target.first || e->m_wMapNo != target.second)) {
            Bind(r, target.first, target.second);
            ++*changed;
        }
    return true;
}

// ---- the element input dialog ---------------------------------------------------------------

CElemInputModel::CElemInputModel(std::uint16_t wType, std::uint16_t wNo, IHardwareQueryer* queryer)
    : m_wType(wType), m_wNo(wNo), m_pQueryer(queryer)
{
}

// The position in this list plus one is the stored map type: D is 1, X is 4 and S is 7. Reordering
// the list would change the meaning of stored bindings.
QStringList CElemInputModel::ElemKinds()
{
    return {QStringLiteral("D"), QStringLiteral("R"), QStringLiteral("W"), QStringLiteral("X"),
            QStringLiteral("Y"), QStringLiteral("M"), QStringLiteral("S")};
}

QStringList CElemInputModel::AxisTexts()
{
    QStringList out;
    for (int i = 0; i < kAxes; ++i)
        out << QStringLiteral("Axis%1").arg(i);
    return out;
}

// The position in the list is the object number stored with an axis binding, so 4 means the target
// speed. Both languages must keep the same 21 entries in the same order, because the length of the
// Chinese list also bounds the English one.
QStringList CElemInputModel::AxisObjectTexts()
{
    static const char* const kZh[] = {
        "0-控制字0x6040", "1-状态字0x6041", "2-目标位置0x607A", "3-实际位置0x6064", "4-目标速度0x60FF",
        "5-实际速度0x606C", "6-目标扭力0x6071", "7-实际扭力0x6077", "8-数字输出0x60FE", "9-数字输入0x60FD",
        "10-设置控制模式0x6060", "11-实际控制模式0x6061", "12-探针功能0x60B8", "13-探针状态0x60B9",
        "14-第一探针上升沿锁存值0x60BA", "15-第二探针上升沿锁存值0x60BC", "16-第一探针下降沿锁存值0x60BB",
        "17-第二探针下降沿锁存值0x60BD", "18-最大速度限制0x607F", "19-错误码0x603F", "20-最大扭力限制0x6072"};
    static const char* const kEn[] = {
        "0-Control Word 0x6040", "1-Status Word 0x6041", "2-Target Position 0x607A", "3-Actual Position 0x6064",
        "4-Target Speed 0x60FF", "5-Actual Speed 0x606C", "6-Target Torque 0x6071", "7-Actual Torque 0x6077",
        "8-Digital Output 0x60FE", "9-Digital Input 0x60FD", "10-Set Control Mode 0x6060",
        "11-Actual Control Mode 0x6061", "12-Probe Function 0x60B8", "13-Probe Status 0x60B9",
        "14-First probe rising edge Latch value 0x60BA", "15-Second probe rising edge Latch value 0x60BC",
        "16-First probe falling edge Latch value 0x60BB", "17-Second probe falling edge Latch value 0x60BD",
        "18-Maximum speed limit 0x607F", "19-Error Code 0x603F", "20-Maximum torque limit 0x6072"};
    const bool chinese = g_GetStringLanguage() == 2052;
    QStringList out;
    for (size_t i = 0; i < std::size(kZh); ++i)
        out << QString::fromUtf8(chinese ? kZh[i] : kEn[i]);
    return out;
}

// Turns the stored type and number into the state of the dialog. An axis binding holds the axis
// number on top of emMapAxis; an axis or object beyond the lists is brought back to the last one.
void CElemInputModel::OnInitDialog()
{
    m_nChoice = emNone;
    m_strNumber = QStringLiteral("0");
    m_nAxis = m_nObject = 0;
    if (m_wType & emMapAxis) {
        m_nChoice = emAxis;
        m_nAxis = std::min(int(m_wType - emMapAxis), kAxes - 1);
        m_nObject = std::min(int(m_wNo), int(AxisObjectTexts().size()) - 1);
    } else if (m_wType >= emMapD && m_wType <= emMapS) {
        m_nChoice = emElement;
        m_nElemKind = m_wType - 1;
        // X and Y numbers are stored as plain values but shown in octal: a stored 8 appears as 10.
        m_strNumber = QString::number(m_wNo, m_wType == emMapX || m_wType == emMapY ? 8 : 10);
    }
    // Runs for an axis or an empty binding too, so that range and radix are ready if the user
    // switches to an element.
    SetElemKind(m_nElemKind);
}

// Reads the text in the current radix, so SetElemKind must have run for the kind in question. With
// X or Y, 18 is refused because 8 is no octal digit. The output is left alone on failure.
bool CElemInputModel::ParseNumber(unsigned* value) const
{
    bool ok = false;
    const unsigned v = m_strNumber.trimmed().toUInt(&ok, m_nRadix);
    if (ok)
        *value = v;
    return ok;
}

void CElemInputModel::SetElemKind(int kind)
{
    if (kind < 0 || kind >= int(ElemKinds().size()))
        return;
    m_nElemKind = kind;
    // X and Y are numbered in octal whatever the model answers.
    const bool octal = kind + 1 == emMapX || kind + 1 == emMapY;
    int first = 0, last = 0, base = octal ? 8 : 10;
    // Without a queryer, or when it gives no range, the previous limits stay in force. The base it
    // returns is not used for the radix.
    if (m_pQueryer && m_pQueryer->GetElemRange(ElemKinds()[kind], 8, first, last, base)) {
        m_nMin = unsigned(std::max(first, 0));
        m_nMax = unsigned(std::max(last, 0));
    }
    m_nRadix = octal ? 8 : 10;
    // The text is kept and read again in the new radix: 10 typed for D becomes octal 10, the value
    // 8, after switching to X. A number outside the new range moves to the nearest limit.
    unsigned value = 0;
    if (ParseNumber(&value))   // a text that is no number stays for OK to refuse
        m_strNumber = NumberTextOf(std::max(std::min(value, m_nMax), m_nMin));
}

// Accepts an empty text or None, an axis object such as Axis[3]-4, and an element such as D100.
// X10 gives type 4 and number 8, since X is read in octal. The outputs are written only when the
// text is accepted.
bool CElemInputModel::ReadTarget(const QString& text, IHardwareQueryer* queryer, std::uint16_t* wType, std::uint16_t* wNo)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.compare(QLatin1String("None"), Qt::CaseInsensitive) == 0) {
        *wType = *wNo = 0;
        return true;
    }
    static const QRegularExpression axis(QStringLiteral("^Axis\\[(\\d{1,2})\\]-(\\d{1,2})$"), QRegularExpression::CaseInsensitiveOption);
    if (const auto m = axis.match(t); m.hasMatch()) {
        const int a = m.captured(1).toInt(), o = m.captured(2).toInt();
        if (a >= kAxes || o >= int(AxisObjectTexts().size()))
            return false;
        *wType = std::uint16_t(emMapAxis + a);
        *wNo = std::uint16_t(o);
        return true;
    }
    static const QRegularExpression element(QStringLiteral("^([A-Z])(\\d{1,6})$"), QRegularExpression::CaseInsensitiveOption);
    const auto m = element.match(t);
    const int kind = m.hasMatch() ? int(ElemKinds().indexOf(m.captured(1).toUpper())) : -1;
    if (kind < 0)
        return false;
    // A temporary model supplies the radix and limits of the kind. The number must be set after
    // the kind, because SetElemKind would move a number outside the range to its limit instead of
    // letting the test below refuse it.
    CElemInputModel range(0, 0, queryer);
    range.SetElemKind(kind);
    range.SetNumberText(m.captured(2));
    unsigned value = 0;
    if (!range.ParseNumber(&value) || value < range.Min() || value > range.Max() || value > 0xFFFF)
        return false;
    *wType = std::uint16_t(kind + 1);
    *wNo = std::uint16_t(value);
    return true;
}

// Writes the chosen target back to type and number. An element number that is unreadable, out of
// range or too large for 16 bits brings up a message and leaves the former target in place;
// choosing neither element nor axis stores 0, 0.
bool CElemInputModel::OnOK()
{
    switch (m_nChoice) {
    case emElement: {
        unsigned value = 0;
        if (!ParseNumber(&value) || value < m_nMin || value > m_nMax || value > 0xFFFF) {
            AfxMessageBox(g_LoadString(ecatids::kElemOutOfRange), MB_OK | MB_ICONEXCLAMATION, ecatids::kElemOutOfRange);
            return false;
        }
        m_wType = std::uint16_t(m_nElemKind + 1);
        m_wNo = std::uint16_t(value);
        return true;
    }
    case emAxis:
        m_wType = std::uint16_t(emMapAxis + m_nAxis);
        m_wNo = std::uint16_t(m_nObject);
        return true;
    default:
        m_wType = m_wNo = 0;
        return true;
    }
}
