/*
 * Turns the slave's output and input PDO lists into flat rows of text and images, and carries
 * clicks on those rows back to the stored PDOs. A row keeps its PDO's index and direction rather
 * than a pointer, so the actions find the stored record again through PdoOfRow. Rebuild makes all
 * rows anew and drops the focus, while opening, ticking, adding and deleting patch the rows in
 * place. Those patches must keep the entry rows in the order of m_listEntry and m_nFocus on the
 * right row. Init has to supply the slave first; until then the list is empty.
 */
#include "config/ethercat/slave/pdomodel.h"
#include "config/ethercat/slave/processdataids.h"
#include "extlib/fieldbus/ethercatcfg.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"

CSlavePdoModel::CSlavePdoModel(std::function<void()> modified) : m_modified(std::move(modified)) {}

QStringList CSlavePdoModel::Headers()
{
    using namespace ecatids;
    return {QString(), g_LoadString(kInput) + QLatin1Char('/') + g_LoadString(kOutput), g_LoadString(kColName),
            g_LoadString(kColIndex), g_LoadString(kColSubIndex), g_LoadString(kColBitLen), g_LoadString(kColFlags),
            QStringLiteral("SM"), g_LoadString(kColDataType)};
}

QStringList CSlavePdoModel::FilterTexts()
{
    return {dlgtext::T("全部显示"), dlgtext::T("显示输入PDO"), dlgtext::T("显示输出PDO")};
}

void CSlavePdoModel::Init(tagEtherCATSlave* slave, const tagEtherCATCfg* cfg)
{
    m_pSlave = slave;
    m_pCfg = cfg;
    Rebuild(m_bCollapsed);
}

void CSlavePdoModel::SetFilter(int filter)
{
    m_nFilter = filter;
    // Kept for the next Init as well, which would otherwise show the newly opened PDOs closed
    // again.
    m_bCollapsed = false;
    Rebuild(false);
}

void CSlavePdoModel::CollapseAll()
{
    m_bCollapsed = true;
    Rebuild(true);
}

tagGroupPDO CSlavePdoModel::UpdatedCopy(const tagGroupPDO& pdo, bool bInput) const
{
    tagGroupPDO copy = pdo;
    // The configuration is asked first. The slot modules are tried only when it reports that it
    // did not update the copy, and only for a modular slave.
    if (m_pCfg && m_pCfg->UpdatePdoParam(copy, bInput ? 1 : 0))
        return copy;
    if (m_pSlave && m_pSlave->m_bModular)
        for (size_t s = 0; s < m_pSlave->m_arrSlotIdent.size(); ++s) {
            // An ident of 0 is skipped. The position in the array is handed on as the slot number,
            // and the first module that updates the copy ends the search. If none does, the copy
            // keeps the stored values.
            const std::uint32_t ident = m_pSlave->m_arrSlotIdent[s];
            tagEtherCATModule module;
            if (ident && m_pSlave->m_modules.GetModuleData(ident, int(s), module) &&
                module.UpdatePdoParam(copy, bInput ? 1 : 0))
                break;
        }
    return copy;
}

CSlavePdoModel::Row CSlavePdoModel::PdoRowOf(const tagGroupPDO& copy, bool bInput, bool expanded, int bits) const
{
    Row r;
    r.bPdo = true;
    r.bInput = bInput;
    r.wPdoIndex = copy.m_wIndex;
    r.treeImage = expanded ? imExpanded : imCollapsed;
    r.tickImage = copy.m_bAssigned ? imTicked : imUnticked;
    r.text[colDirection] = g_LoadString(bInput ? ecatids::kInput : ecatids::kOutput);
    r.text[colName] = copy.m_strName;
    r.text[colIndex] = ecatobj::IndexText(copy.m_wIndex);
    r.text[colSubIndex] = ecatobj::SubIndexText(copy.m_bySubIndex);
    r.text[colBitLen] = QString::number(bits);
    r.text[colFlags] = g_LoadString(copy.m_bFixed ? ecatids::kFixed : ecatids::kEditable);
    r.text[colSm] = copy.m_bAssigned ? QString::number(copy.m_wSm) : QString();
    return r;
}

CSlavePdoModel::Row CSlavePdoModel::EntryRowOf(const tagGroupPDO& copy, const tagStartParam& entry, bool bInput) const
{
    Row r;
    r.bInput = bInput;
    r.wPdoIndex = copy.m_wIndex;
    // An entry "Status" of a PDO with module name "Axis" reads "Axis Status", so equal entry names
    // of different modules can be told apart.
    r.text[colName] = copy.m_strModuleName.isEmpty() ? entry.m_strName : copy.m_strModuleName + QLatin1Char(' ') + entry.m_strName;
    r.text[colIndex] = ecatobj::IndexText(entry.m_wIndex);
    r.text[colSubIndex] = ecatobj::SubIndexText(entry.m_bySubIndex);
    r.text[colBitLen] = QString::number(entry.m_byBitLen);
    r.text[colDataType] = entry.m_strDataType;
    return r;
}

// Needs m_pSlave set: Rebuild returns early without a slave, and ToggleExpand gets no PDO from
// PdoOfRow then.
std::vector<CSlavePdoModel::Row> CSlavePdoModel::EntryRows(const tagGroupPDO& copy, bool bInput, int* bits) const
{
    std::vector<Row> rows;
    int sum = 0;
    for (const tagStartParam& stored : copy.m_listEntry) {
        tagStartParam e = stored;
        m_pSlave->UpdateStartParam(e, m_pCfg ? &m_pCfg->m_mapObject : nullptr);
        // Adds up the refreshed lengths, not the stored ones; entries of 16 and 8 bits give 24.
        sum += e.m_byBitLen;
        rows.push_back(EntryRowOf(copy, e, bInput));
    }
    if (bits)
        *bits = sum;
    return rows;
}

void CSlavePdoModel::Rebuild(bool collapsed)
{
    m_rows.clear();
    // Row numbers of the old list mean nothing in the new one, so the focus cannot survive.
    m_nFocus = -1;
    if (!m_pSlave)
        return;
    auto add = [&](const PdoList& list, bool bInput) {
        for (const tagGroupPDO& pdo : list) {
            const tagGroupPDO copy = UpdatedCopy(pdo, bInput);
            if (collapsed) {
                m_rows.push_back(PdoRowOf(copy, bInput, false, pdo.BitLength()));
                continue;
            }
            int bits = 0;
            // The entries are built before their PDO row is pushed because its length text needs
            // their sum.
            std::vector<Row> entries = EntryRows(copy, bInput, &bits);
            m_rows.push_back(PdoRowOf(copy, bInput, true, bits));
            m_rows.insert(m_rows.end(), entries.begin(), entries.end());
        }
    };
    if (m_nFilter == emAll || m_nFilter == emOutputs)
        add(m_pSlave->m_arrOutputPdo, false);
    if (m_nFilter == emAll || m_nFilter == emInputs)
        add(m_pSlave->m_arrInputPdo, true);
}

int CSlavePdoModel::PdoRow(int row) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return -1;
    // Walks up to the PDO row that heads the group. With a PDO at row 3 and its entries at 4 and
    // 5, both row 5 and row 3 give 3.
    while (row >= 0 && !m_rows[size_t(row)].bPdo)
        --row;
    return row;
}

tagGroupPDO* CSlavePdoModel::PdoOfRow(int row, bool* bInput) const
{
    const int p = PdoRow(row);
    if (p < 0 || !m_pSlave)
        return nullptr;
    const Row& r = m_rows[size_t(p)];
    if (bInput)
        *bInput = r.bInput;
    // The direction picks the list, so an index is looked up among the PDOs of its own direction
    // only.
    return g_FindPdo(r.bInput ? m_pSlave->m_arrInputPdo : m_pSlave->m_arrOutputPdo, r.wPdoIndex);
}

bool CSlavePdoModel::AddEnabled() const
{
    const tagGroupPDO* pdo = PdoOfRow(m_nFocus);
    return pdo && !pdo->m_bFixed;
}

// AddEnabled comes first because it is true only for a focus on an existing row, which the
// subscript relies on.
bool CSlavePdoModel::DeleteEnabled() const { return AddEnabled() && !m_rows[size_t(m_nFocus)].bPdo; }

void CSlavePdoModel::Click(int row, int column)
{
    if (row >= 0 && row < int(m_rows.size()) && m_rows[size_t(row)].bPdo) {
        if (column == colDirection)
            ToggleAssign(row);
        else if (column == colTree)
            ToggleExpand(row);
    }
    // The clicked row keeps its number even after opening or closing, since rows are inserted or
    // erased only below it.
    SetFocus(row);
}

void CSlavePdoModel::DoubleClick(int row, int column)
{
    // The first two columns act on a single click already, so a double click counts only from the
    // name column on.
    if (row >= 0 && row < int(m_rows.size()) && m_rows[size_t(row)].bPdo && column >= colName)
        ToggleExpand(row);
}

void CSlavePdoModel::ToggleExpand(int row)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    Row& r = m_rows[size_t(row)];
    const auto below = m_rows.begin() + row + 1;
    // An entry row has imNone here, matches neither branch and is left as it is.
    if (r.treeImage == imExpanded) {
        r.treeImage = imCollapsed;
        auto end = below;
        while (end != m_rows.end() && !end->bPdo)
            ++end;
        // A focus on a vanishing entry moves to the PDO row, and one further down moves up.
        // Closing row 2 with 3 entries turns focus 4 into 2 and focus 7 into 4.
        if (m_nFocus > row)
            m_nFocus = m_nFocus < row + 1 + int(end - below) ? row : m_nFocus - int(end - below);
        m_rows.erase(below, end);
    } else if (r.treeImage == imCollapsed) {
        bool bInput = false;
        const tagGroupPDO* pdo = PdoOfRow(row, &bInput);
        if (!pdo)
            return;
        r.treeImage = imExpanded;
        const std::vector<Row> entries = EntryRows(UpdatedCopy(*pdo, bInput), bInput, nullptr);
        // The reverse shift: opening row 2 with 3 entries turns focus 4 into 7, so it stays on the
        // same record.
        if (m_nFocus > row)
            m_nFocus += int(entries.size());
        m_rows.insert(m_rows.begin() + row + 1, entries.begin(), entries.end());
    }
}

std::uint16_t CSlavePdoModel::DirectionSm(bool bInput) const
{
    // The one that carries the direction's other PDOs. Sync manager 0 is the mailbox of a device
    // that has one: only a description that puts PDOs there itself keeps it; otherwise the
    // process data of a device with a mailbox go through 2 (outputs) and 3 (inputs).
    const PdoList& same = bInput ? m_pSlave->m_arrInputPdo : m_pSlave->m_arrOutputPdo;
    bool zeroNamed = false;
    for (const tagGroupPDO& p : same) {
        // The first nonzero manager in the list wins, whether or not its PDO is ticked.
        if (p.m_wSm != 0)
            return p.m_wSm;
        zeroNamed = zeroNamed || p.m_bAssigned;
    }
    // Manager 0 is given only when a ticked PDO already uses it and no PDO names another. The PDO
    // being ticked does not count itself, because its stored record is still unticked at this
    // point.
    return zeroNamed ? 0 : std::uint16_t(bInput ? 3 : 2);
}

bool CSlavePdoModel::ToggleAssign(int row)
{
    if (row < 0 || row >= int(m_rows.size()) || !m_rows[size_t(row)].bPdo)
        return false;
    bool bInput = false;
    tagGroupPDO* stored = PdoOfRow(row, &bInput);
    if (!stored)
        return false;
    // All work is done on a copy, so a refusal can return with the stored PDO untouched.
    tagGroupPDO copy = *stored;
    copy.m_bAssigned = copy.m_bAssigned ? 0 : 1;
    if (copy.m_bAssigned) {
        // The refresh comes before the sync manager and the exclusions are read. Unticking needs
        // neither and skips the whole block.
        copy = UpdatedCopy(copy, bInput);
        if (copy.m_wSm == 0)
            copy.m_wSm = DirectionSm(bInput);
        // The message names the PDO itself and all it excludes, ticked or not, for example
        // "0x1A00,0x1A01,0x1A02".
        QString list = ecatobj::IndexText(copy.m_wIndex);
        for (std::uint16_t ex : copy.m_arrExclude)
            list += QLatin1Char(',') + ecatobj::IndexText(ex);
        const PdoList& same = bInput ? m_pSlave->m_arrInputPdo : m_pSlave->m_arrOutputPdo;
        for (std::uint16_t ex : copy.m_arrExclude)
            if (const tagGroupPDO* other = g_FindPdo(same, ex); other && other->m_bAssigned) {
                AfxMessageBox(g_FormatString(ecatids::kExclusive, {list}), MB_OK | MB_ICONEXCLAMATION, ecatids::kExclusive);
                return false;
            }
    }
    *stored = copy;
    // Only this row's texts and image change; a rebuild would lose which PDOs are open and the
    // focus.
    Row& r = m_rows[size_t(row)];
    r.text[colSm] = copy.m_bAssigned ? QString::number(copy.m_wSm) : QString();
    r.tickImage = copy.m_bAssigned ? imTicked : imUnticked;
    m_modified.Modified();
    return true;
}

bool CSlavePdoModel::AddTarget(bool* bInput) const
{
    return PdoOfRow(m_nFocus, bInput) != nullptr;
}

QString CSlavePdoModel::RefusedEntry(const tagObjectFields& fields) const
{
    const tagGroupPDO* pdo = PdoOfRow(m_nFocus);
    if (!pdo || fields.m_strIndex.isEmpty())
        return {};
    // The comparison uses the numbers, not the texts, of index and sub-index; the same index with
    // another sub-index is accepted.
    const tagStartParam e = ecatobj::ParamOfFields(fields);
    for (const tagStartParam& m : pdo->m_listEntry)
        if (m.m_wIndex == e.m_wIndex && m.m_bySubIndex == e.m_bySubIndex)
            return g_FormatText(dlgtext::T("对象 %s 已映射在此PDO中。"),
                                {ecatobj::IndexText(e.m_wIndex) + QLatin1Char(':') + ecatobj::SubIndexText(e.m_bySubIndex)});
    return {};
}

bool CSlavePdoModel::AddEntry(const tagObjectFields& fields)
{
    bool bInput = false;
    tagGroupPDO* pdo = PdoOfRow(m_nFocus, &bInput);
    // Every refusal comes before the first change. The duplicate check is repeated here so that it
    // holds for callers that did not ask RefusedEntry.
    if (!pdo || fields.m_strIndex.isEmpty() || !RefusedEntry(fields).isEmpty())
        return false;
    const int pdoRow = PdoRow(m_nFocus);
    const bool expanded = m_rows[size_t(pdoRow)].treeImage == imExpanded;
    tagStartParam e = ecatobj::ParamOfFields(fields);
    e.m_dwValue = 0;
    pdo->m_listEntry.push_back(e);
    m_rows[size_t(pdoRow)].text[colBitLen] = QString::number(pdo->BitLength());
    // The new entry is the last of its PDO: with the PDO at row 3 and now 3 entries, it lands at
    // row 6.
    const int newRow = pdoRow + int(pdo->m_listEntry.size());
    if (expanded) {
        // An open PDO gets one more row, showing the texts as the dialog gave them. A closed one
        // is opened instead, and the rows built from the longer list already include the new
        // entry.
        Row r = EntryRowOf(UpdatedCopy(*pdo, bInput), e, bInput);
        r.text[colIndex] = fields.m_strIndex;
        r.text[colSubIndex] = fields.m_strSubIndex;
        r.text[colBitLen] = fields.m_strBitLen;
        r.text[colDataType] = fields.m_strDataType;
        m_rows.insert(m_rows.begin() + newRow, r);
    } else
        ToggleExpand(pdoRow);
    // Set last, because opening the PDO may shift the focus.
    SetFocus(newRow);
    m_modified.Modified();
    return true;
}

bool CSlavePdoModel::DeleteEntry()
{
    if (m_nFocus < 0 || m_nFocus >= int(m_rows.size()) || m_rows[size_t(m_nFocus)].bPdo)
        return false;
    tagGroupPDO* pdo = PdoOfRow(m_nFocus);
    const int pdoRow = PdoRow(m_nFocus);
    // Entry rows follow the PDO row in list order, so focus 6 under a PDO at row 3 is entry 2,
    // counted from 0.
    const int pos = m_nFocus - pdoRow - 1;
    if (!pdo || pos >= int(pdo->m_listEntry.size()))
        return false;
    pdo->m_listEntry.erase(pdo->m_listEntry.begin() + pos);
    m_rows.erase(m_rows.begin() + m_nFocus);
    // The PDO row lies above the erased one, so its number still holds.
    m_rows[size_t(pdoRow)].text[colBitLen] = QString::number(pdo->BitLength());
    // No row is focused afterwards, so a second delete needs a new choice.
    m_nFocus = -1;
    m_modified.Modified();
    return true;
}
