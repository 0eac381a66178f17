/*
 * Turns a document id into a kind and an item number, and from these picks the title, the page
 * list and, for a slave, the record to edit. Open copies the slave out of the master into m_slave
 * and loads its description into m_cfg; edits stay in these copies until Save puts m_slave back
 * and re-links the axes. ConfirmSave has to run before Save, because it compares the slave still
 * stored in the master with the working copy. The element number checks stand apart and use only
 * m_ranges, which is all zero until SetElemRanges is called.
 */
#include "config/ethercat/document/ethercatdocmodel.h"
#include "config/ethercat/devlib/devlibmodel.h"
#include "extlib/fieldbus/esilookup.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"

#include <algorithm>

namespace ecatdoc {

// The bounds are half open: 20499 is a slave, 20500 an axis, 21000 a group. A negative id wraps to
// a huge unsigned number and so counts as a group.
EKind Kind(int id)
{
    const unsigned u = unsigned(id);
    return u < kAxisDoc ? emSlave : u < kGroupDoc ? emAxis : emGroup;
}

// Subtracts the base of the id's kind, so 20503 gives axis 3. An id below 20000 gives a negative
// number, 19999 giving -1, which SlaveIndex turns away.
int Item(int id)
{
    switch (Kind(id)) {
    case emSlave:
        return id - int(kSlaveDoc);
    case emAxis:
        return id - int(kAxisDoc);
    default:
        return id - int(kGroupDoc);
    }
}

QString Title(int id, const tagEtherCATSlaveInfo* slave)
{
    switch (Kind(id)) {
    case emSlave:
        // The number is filled in before the name, so a percent sign followed by a digit in a node
        // name is not taken for a place marker.
        return QStringLiteral("%1 - %2").arg(Item(id)).arg(slave ? slave->m_strNodeName : QString());
    case emAxis:
        return g_AxisTitle(Item(id));
    default:
        return g_GroupTitle(Item(id));
    }
}

QString PageText(int page)
{
    // Indexed by EPage, so the order must match the enum and a new page needs its entry at the
    // same place. Two texts serve two pages each: 64291 for pgAxisBase and pgGroupBase, 64293 for
    // pgAxisMode and pgAxisEncoderMode.
    static constexpr UINT ids[kPageCount] = {64268, 64269, 64270, 64271, 64272, 64291, 64292,
                                             64293, 64294, 64293, 64368, 64291, 64296, 64375};
    return page >= 0 && page < kPageCount ? g_LoadString(ids[page]) : QString();
}

// The order here is the order of the rows in the page list; the slot page goes in before the I/O
// page although its number is higher.
std::vector<int> SlavePages(const tagEtherCATSlave& slave)
{
    std::vector<int> pages{pgSlaveInfo, pgSlaveDc, pgSlavePdo, pgStartPdo};
    if (slave.m_bModular)
        pages.push_back(pgSlaveSlots);
    pages.push_back(pgSlaveIo);
    return pages;
}

std::vector<int> AxisPages(const tagEtherCATAxis* axis)
{
    if (!axis || axis->IsMotionAxis())
        return {pgAxisBase, pgAxisUnit, pgAxisMode, pgAxisReturn, pgAxisConvert};
    return {pgAxisBase, pgAxisUnit, pgAxisEncoderMode};
}

std::vector<int> GroupPages() { return {pgGroupBase, pgGroupParam}; }

bool FindPdoEntry(const PdoList& list, int key, const QString& moduleName)
{
    if (key == -1)
        return true;
    // An empty module name matches the PDOs of every module. PDOs that are not assigned are passed
    // over even when they hold the key.
    for (const tagGroupPDO& pdo : list)
        if (pdo.m_bAssigned && (moduleName.isEmpty() || pdo.m_strModuleName == moduleName) && pdo.FindEntry(key))
            return true;
    return false;
}

// Works on the slave as the master holds it, so Save stores the new record first.
void RelinkSlaveAxes(tagEtherCATMaster& master, int n)
{
    if (n < 0 || n >= int(master.m_arrSlave.size()))
        return;
    const tagEtherCATSlave& slave = master.m_arrSlave[size_t(n)];
    // Every axis bound to the slave: one modular slave may drive an axis per slot.
    for (tagEtherCATAxis& axis : master.m_arrAxis) {
        if (!axis.IsBusServo() || axis.m_wDevice != n)
            continue;
        QString module;
        // Gives the name of the module the axis sits on, which limits the search below to that
        // module's PDOs. Without it the axis is unbound as a whole and its references are not
        // looked at.
        if (!g_AxisModule(slave, axis, &module)) {
            axis.Unbind();
            continue;
        }
        // By object, not by the entry's place: a PDO unticked and ticked again gives the axis
        // its objects back. A reference no assigned PDO answers keeps its key meanwhile.
        const auto relink = [&](const PdoList& list, std::int32_t& ref) {
            if (const std::int32_t key = g_AssignedEntryKey(list, ref, module); key != -1)
                ref = key;
        };
        for (std::int32_t& ref : axis.m_arrOutputRef)
            relink(slave.m_arrOutputPdo, ref);
        for (std::int32_t& ref : axis.m_arrInputRef)
            relink(slave.m_arrInputPdo, ref);
    }
}

// A dry run of the re-linking in Save: nothing is changed, the same lookups are made against the
// stored and the changed slave.
std::vector<tagAxisLoss> AxisLosses(const tagEtherCATMaster& master, int n, const tagEtherCATSlave& changed)
{
    std::vector<tagAxisLoss> losses;
    if (n < 0 || n >= int(master.m_arrSlave.size()))
        return losses;
    const tagEtherCATSlave& stored = master.m_arrSlave[size_t(n)];
    std::vector<const tagEtherCATAxis*> axes;
    for (const tagEtherCATAxis& a : master.m_arrAxis)
        if (a.IsBusServo() && a.m_wDevice == n)
            axes.push_back(&a);
    // Puts the axes in number order for the message; pointers are sorted, so the master's own
    // order stays.
    std::sort(axes.begin(), axes.end(), [](const auto* a, const auto* b) { return a->m_wAxisNo < b->m_wAxisNo; });
    for (const tagEtherCATAxis* axis : axes) {
        QString before, after;
        if (!g_AxisModule(stored, *axis, &before) || !g_AxisModule(changed, *axis, &after))
            continue;
        tagAxisLoss loss;
        loss.axisNo = axis->m_wAxisNo;
        for (bool output : {true, false}) {
            // A pointer lets one loop walk either reference array; count is picked by the same
            // flag and must stay in step with it.
            const auto& refs = output ? axis->m_arrOutputRef.data() : axis->m_arrInputRef.data();
            const int count = output ? ecat::kAxisOutputRefs : ecat::kAxisInputRefs;
            const PdoList& now = output ? stored.m_arrOutputPdo : stored.m_arrInputPdo;
            const PdoList& then = output ? changed.m_arrOutputPdo : changed.m_arrInputPdo;
            for (int k = 0; k < count; ++k) {
                // Looked up in the stored slave first: a reference that already has no assigned
                // PDO gives -1 and is no new loss, so the user is not asked about it again at each
                // save.
                const std::int32_t key = g_AssignedEntryKey(now, refs[k], before);
                if (key != -1 && g_AssignedEntryKey(then, key, after) == -1)
                    loss.objects.push_back({output, k, key});
            }
        }
        if (!loss.objects.empty())
            losses.push_back(std::move(loss));
    }
    return losses;
}

QString AxisLossText(const tagEtherCATMaster& master, const std::vector<tagAxisLoss>& losses)
{
    QStringList lines;
    for (const tagAxisLoss& loss : losses) {
        QStringList objects;
        // The key holds the index in its upper 16 bits and the sub-index in the next 8; the lowest
        // 8 are not shown. 0x60FF0300 becomes 0x60FF:03. The unsigned cast keeps an index from
        // 0x8000 up from being shifted as a negative number.
        for (const tagAxisLoss::Object& o : loss.objects)
            objects << QStringLiteral("%1 (0x%2:%3)")
                           .arg(ecat::AxisSlotLabel(o.output, o.slot))
                           .arg(QString::number(std::uint32_t(o.key) >> 16, 16).toUpper().rightJustified(4, u'0'))
                           .arg(QString::number((std::uint32_t(o.key) >> 8) & 0xFF, 16).toUpper().rightJustified(2, u'0'));
        const tagEtherCATAxis* axis = master.FindAxis(loss.axisNo);
        lines << (axis ? g_AxisTitle(*axis) : g_AxisTitle(loss.axisNo)) + QStringLiteral(": ") + objects.join(QStringLiteral(", "));
    }
    return lines.join(u'\n');
}

}  // namespace ecatdoc

// The master is tested before its slave array is read. With three slaves, id 20002 gives 2 and id
// 20003 gives -1.
int CEtherCATDocModel::SlaveIndex(const tagEtherCATMaster* master) const
{
    const int n = ecatdoc::Item(m_nId);
    return master && Kind() == ecatdoc::emSlave && n >= 0 && n < int(master->m_arrSlave.size()) ? n : -1;
}

bool CEtherCATDocModel::Open(const tagEtherCATMaster* master, const CEsiLibrary& library)
{
    if (master && Kind() != ecatdoc::emSlave)
        return true;
    const int n = SlaveIndex(master);
    // Leaves m_strMissing untouched, so on a new model it is still empty, and InitDocument can
    // tell a slave that is gone from one that only lacks its description.
    if (n < 0)
        return false;
    m_slave = master->m_arrSlave[size_t(n)];
    m_cfg = tagEtherCATCfg();
    m_strMissing.clear();
    if (g_LoadSlaveDescription(m_cfg, m_slave, library)) {
        g_MergeSlavePdos(m_cfg, m_slave);
        return true;
    }
    // Without its description the slave shows what the project saved, its PDOs included: merged
    // with no description they would all go, and a save would store the slave without them.
    m_slave = master->m_arrSlave[size_t(n)];
    m_cfg = tagEtherCATCfg();
    // The cast limits the assignment to the tagEtherCATSlaveInfo part of m_cfg; the PDO lists are
    // copied separately after it.
    static_cast<tagEtherCATSlaveInfo&>(m_cfg) = m_slave;
    m_cfg.m_arrInputPdo = m_slave.m_arrInputPdo;
    m_cfg.m_arrOutputPdo = m_slave.m_arrOutputPdo;
    // Comes after m_slave is restored, since the text is built from its file name, ids and title.
    m_strMissing = WhyNoDescription(library);
    return false;
}

// Tries the causes in order: the file is found but lacks the device, the library lists the file
// but it cannot be read, or there is no such file. An empty file name falls through to the last.
QString CEtherCATDocModel::WhyNoDescription(const CEsiLibrary& library) const
{
    using dlgtext::T;
    // Pads to eight digits: 26 is shown as 0x0000001A.
    const auto hex = [](std::uint32_t v) { return QStringLiteral("0x") + QString::number(v, 16).toUpper().rightJustified(8, u'0'); };
    const QString file = m_slave.m_strEsiFile;
    QString why;
    if (!file.isEmpty() && library.FindFile(file)) {
        why = g_FormatText(T("文件 %s 中没有这个设备（厂商 ID %s，产品代码 %s，版本 %s），它可能被另一个同名的文件替换了。"),
                           {file, hex(m_slave.m_dwVendorId), hex(m_slave.m_dwProductCode), hex(m_slave.m_dwRevisionNo)});
    } else if (!file.isEmpty() && library.HasFile(file)) {
        const auto it = std::find_if(library.Files().begin(), library.Files().end(),
                                     [&file](const CEsiLibrary::File& f) { return f.strName == file; });
        why = g_FormatText(T("文件 %s 不能读取：%s"), {file, ecatlib::EsiErrorReason(it->Path(), it->nError)});
    } else {
        why = g_FormatText(T("设备库中没有文件 %s，也没有别的文件描述这个设备（厂商 ID %s，产品代码 %s，版本 %s）。"),
                           {file, hex(m_slave.m_dwVendorId), hex(m_slave.m_dwProductCode), hex(m_slave.m_dwRevisionNo)});
    }
    return g_FormatText(T("从站 %s 的设备描述不能读取：%s\n从站按工程保存的设置打开；设备描述中的对象字典、模块和时钟模式"
                          "不可用，导入描述这个设备的文件后再打开从站即可。"),
                        {ecatdoc::Title(m_nId, &m_slave), why});
}

bool CEtherCATDocModel::Save(tagEtherCATMaster* master) const
{
    if (master && Kind() != ecatdoc::emSlave)
        return true;
    const int n = SlaveIndex(master);
    if (n < 0)
        return false;
    master->m_arrSlave[size_t(n)] = m_slave;
    // Must follow the assignment above, because the axes are matched against the PDOs in the
    // master.
    ecatdoc::RelinkSlaveAxes(*master, n);
    return true;
}

bool CEtherCATDocModel::ConfirmSave(const tagEtherCATMaster* master) const
{
    const int n = SlaveIndex(master);
    // Nothing to ask about here; for a slave that is gone it is Save that then returns false.
    if (n < 0)
        return true;
    const std::vector<ecatdoc::tagAxisLoss> losses = ecatdoc::AxisLosses(*master, n, m_slave);
    if (losses.empty())
        return true;
    using dlgtext::T;
    const QString text = g_FormatText(
        T("保存后从站 %s 的PDO分配中不再有下列轴使用的对象：\n%s\n\n"
          "是：应用新的PDO分配，轴不再使用这些对象，直到含有它们的PDO再次分配（轴随即重新使用它们）。\n"
          "否：不保存，保留原来的PDO分配。"),
        {g_SlaveTitle(n, master->m_arrSlave[size_t(n)]), ecatdoc::AxisLossText(*master, losses)});
    return AfxMessageBox(text, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES;
}

std::vector<int> CEtherCATDocModel::Pages(const tagEtherCATMaster* master) const
{
    switch (Kind()) {
    case ecatdoc::emSlave:
        return ecatdoc::SlavePages(m_slave);
    case ecatdoc::emAxis:
        // The axis is looked up on each call, so a changed axis type gives its own pages the next
        // time the list is filled.
        return ecatdoc::AxisPages(master ? master->FindAxis(ecatdoc::Item(m_nId)) : nullptr);
    default:
        return ecatdoc::GroupPages();
    }
}

unsigned CEtherCATDocModel::ClampElemNumber(unsigned value, int kind) const
{
    // An unknown kind has no pair in m_ranges, so the value passes unchanged.
    if (kind < 0 || kind > 2)
        return value;
    // Each kind owns two neighbouring places, S being 4 and 5. With a range of 0 to 100, 100 stays
    // and 101 becomes 0, not 100.
    const unsigned first = unsigned(m_ranges[size_t(kind) * 2]), last = unsigned(m_ranges[size_t(kind) * 2 + 1]);
    return first <= value && value <= last ? value : first;
}

bool CEtherCATDocModel::CheckElemNumber(const QString& text, int kind, int* value, const QString& label) const
{
    // The box names the field when the caller gives its label.
    const auto named = [&label](const QString& message) { return label.isEmpty() ? message : g_FieldMessage(label, message); };
    // An unknown kind gets the range 0 to 0 and is read as decimal, so only 0 or an empty text
    // passes.
    const int first = kind >= 0 && kind <= 2 ? m_ranges[size_t(kind) * 2] : 0;
    const int last = kind >= 0 && kind <= 2 ? m_ranges[size_t(kind) * 2 + 1] : 0;
    const QString t = text.trimmed();
    if (kind == ecatdoc::emElemX) {
        // Checked digit by digit before parsing, so that an 8, a letter or a sign gets the octal
        // message and not the range message.
        for (QChar c : t)
            if (c < u'0' || c > u'7') {
                AfxMessageBox(named(g_LoadString(62291)), MB_OK | MB_ICONEXCLAMATION, 62291);
                return false;
            }
        bool ok = true;
        const unsigned v = t.isEmpty() ? 0u : t.toUInt(&ok, 8);
        // Written before the range check, here and in the decimal branch, so the caller may use it
        // only when the result is true. Octal 17 is stored as 15.
        if (value)
            *value = int(v);
        if (!ok || v < unsigned(first) || v > unsigned(last)) {
            // The limits are shown in octal, as the user types them: a last number of 127 reads
            // 177.
            AfxMessageBox(named(g_FormatString(64336, {QString::number(first, 8), QString::number(last, 8)})),
                          MB_OK | MB_ICONEXCLAMATION, 64336);
            return false;
        }
        return true;
    }
    bool ok = true;
    // Parsed as 64 bits and compared before narrowing: 4294967296 is refused as out of range,
    // though cut to an int it would be 0. Text that is no number gets the same range message.
    const qlonglong v = t.isEmpty() ? 0 : t.toLongLong(&ok, 10);
    if (value)
        *value = int(v);
    if (!ok || v < first || v > last) {
        AfxMessageBox(named(g_FormatString(62828, {QString::number(first), QString::number(last)})), MB_OK | MB_ICONEXCLAMATION,
                      62828);
        return false;
    }
    return true;
}
