/*
 * Holds the data and rules behind the older CANopen sheet. Edits run on m_data, a copy of the
 * caller's network, and COldCanOpenSheetModel::OnOK writes it back to m_source after checking the
 * registers. A slave is tied to its device file through canopenold::FindSlaveEds, which the lists,
 * the guarding and the symbol rows rely on. Changes to slaves, their order or their registers end
 * in Reassigned, which settles register addresses and heartbeat numbers again. Importing or
 * deleting an EDS file and generating globals act at once and do not wait for OnOK.
 */
#include "config/canopen/old/oldsheetmodel.h"
#include "config/canopen/sheetrules.h"
#include "extlib/fieldbus/canopenoldnet.h"
#include "extlib/gorlen/projtables.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
constexpr UINT kOldIdsIntegerRange = 62828;
constexpr UINT kOldIdsBadAddress = 62703;       // "元件地址%s输入错误，操作取消"
constexpr UINT kOldIdsSend = 63333;             // "发送"
constexpr UINT kOldIdsReceive = 63334;          // "接收"
constexpr UINT kOldIdsGlobalsAdded = 63342;
constexpr UINT kOldIdsRegistersWrong = 63345;
constexpr UINT kOldIdsReassign = 63346;
constexpr UINT kOldIdsImportFailed = 63347;
constexpr UINT kOldIdsDeleteEds = 63463;
constexpr UINT kOldIdsWriteFailed = 63322;      // "写入文件失败：%s"

// Indexed by ErrorControlMode(). Mode 3 has no entry here, so the index must be tested before use.
const char* const kOldSupervision[] = {"NONE", "HEARTBEAT", "GUARDTIME"};

// A number in low..high typed into a field; message 62828 with the limits otherwise.
// A field label names the field in the message.
bool OldNumber(const QString& text, long long low, long long high, long long& out, const QString& label = {})
{
    // The whole text must be a decimal number: an empty field or "0x10" leaves ok false. On
    // refusal out keeps its old value.
    bool ok = false;
    const long long v = text.trimmed().toLongLong(&ok);
    if (!ok || v < low || v > high) {
        AfxMessageBox(g_FieldMessage(label, g_FormatString(kOldIdsIntegerRange, {QString::number(low), QString::number(high)})),
                      MB_OK | MB_ICONWARNING, kOldIdsIntegerRange);
        return false;
    }
    out = v;
    return true;
}
}  // namespace

// The fields hold text so that a refused entry can stay as typed; numbers come out of them only in
// Check. The capability bits are worked out by COldCanOpenSheetModel::Guarding.
COldGuardingModel::COldGuardingModel(const tagSLAVEINFO& slave, int capability)
    : strHeartbeat(QString::number(slave.wHeartbeatTime)), strGuardTime(QString::number(slave.wGuardTime)),
      strLifeFactor(QString::number(slave.byLifeTimeFactor)), strConsumerNode(QString::number(slave.byConsumerNode)),
      strConsumerTime(QString::number(slave.wConsumerTime)), m_nCapability(capability), m_nMode(slave.ErrorControlMode())
{
}

// Fields are tested in table order and the first refusal ends the run, so the user sees one
// message at a time. m_focus then names the refused field, or noField when all five pass.
bool COldGuardingModel::Check()
{
    using dlgtext::T;
    const QString consumer = T("心跳消费参数") + u' ';
    // The rows hold references, so OldNumber reads the edited text and writes straight into m_hb,
    // m_guard and the others. All five are tested whatever mode is chosen: a heartbeat time of
    // "99" is refused and "100" passes.
    const struct {
        const QString& text;
        long long low, high;
        long long& out;
        Field field;
        QString label;
    } fields[] = {
        {strHeartbeat, 100, 65534, m_hb, heartbeat, T("节点Heartbeat生产时间:")},
        {strGuardTime, 100, 65534, m_guard, guardTime, T("防护时间:")},
        {strLifeFactor, 0, 254, m_factor, lifeFactor, T("使用寿命系数:")},
        {strConsumerNode, 0, 255, m_node, consumerNode, consumer + T("节点：")},
        {strConsumerTime, 0, 65535, m_time, consumerTime, consumer + T("时间：")},
    };
    for (const auto& f : fields)
        if (!OldNumber(f.text, f.low, f.high, f.out, f.label)) {
            m_focus = f.field;
            return false;
        }
    m_focus = noField;
    return true;
}

// Check runs before the first assignment, so the slave takes all the values or none.
bool COldGuardingModel::OnOK(tagSLAVEINFO& slave)
{
    if (!Check())
        return false;
    // The limits in Check fit the narrower types (at most 65535 for 16 bits and 255 for 8), so
    // these casts cut nothing. Widening a limit there means looking at the casts too.
    slave.wHeartbeatTime = std::uint16_t(m_hb);
    slave.wGuardTime = std::uint16_t(m_guard);
    slave.byLifeTimeFactor = std::uint8_t(m_factor);
    slave.byConsumerNode = std::uint8_t(m_node);
    slave.wConsumerTime = std::uint16_t(m_time);
    // Only the two low bits carry the mode; the others are kept. With 0x0D stored and mode 2 the
    // result is 0x0C | 2 = 0x0E.
    slave.byErrorControl = std::uint8_t((slave.byErrorControl & ~3) | (m_nMode & 3));
    return true;
}

COldCanOpenSheetModel::COldCanOpenSheetModel(CCommCanOpen& source, COldEdsCatalogue& catalogue, QString importFolder,
                                             IOldCanOpenEnv& env)
    : m_source(source), m_data(source), m_catalogue(catalogue), m_strImportFolder(std::move(importFolder)), m_env(env)
{
    // The slaves keep what they hold: a changed or replaced file never rewrites their PDOs.
    m_strTxStart = QString::number(m_data.tx.wStartRegister);
    // The start registers are edited as text and reach m_data only through Reassign, so typing
    // alone moves no address.
    m_strRxStart = QString::number(m_data.rx.wStartRegister);
}

// Null when the catalogue has no file for the slave, which is a normal state for a stored network.
// The file belongs to the catalogue entry and must not be used after that entry is removed.
const CEdsFile* COldCanOpenSheetModel::SlaveEds(const tagSLAVEINFO& slave) const
{
    const auto* e = canopenold::FindSlaveEds(slave, m_catalogue);
    return e ? e->eds.get() : nullptr;
}

QString COldCanOpenSheetModel::SlaveName(const tagSLAVEINFO& slave) const
{
    const auto* e = canopenold::FindSlaveEds(slave, m_catalogue);
    return e ? e->DisplayName() : QString();
}

// Only files directly in the import folder count, not those of its subfolders. With no import
// folder set, nothing counts as imported.
bool COldCanOpenSheetModel::IsImported(const COldEdsCatalogue::Entry& entry) const
{
    return !m_strImportFolder.isEmpty() && QFileInfo(entry.strPath).absolutePath() == QFileInfo(m_strImportFolder).absoluteFilePath();
}

// The origin is added only where the bare name would be ambiguous in the list.
QString COldCanOpenSheetModel::CatalogueLabel(const COldEdsCatalogue::Entry& entry) const
{
    if (!m_catalogue.NameRepeats(entry))
        return entry.strName;
    return g_FormatText(IsImported(entry) ? dlgtext::T("%s（导入的文件）") : dlgtext::T("%s（随软件安装）"), {entry.strName});
}

// The result has kRows rows whatever the network holds, and row r stands for node r + 1: node 5
// fills rows[4]. A free node keeps its number and empty texts.
std::vector<COldCanOpenSheetModel::NetRow> COldCanOpenSheetModel::NetworkRows() const
{
    std::vector<NetRow> rows(kRows);
    for (int r = 0; r < kRows; ++r)
        rows[r].strNode = QString::number(r + 1);
    for (const tagSLAVEINFO& s : m_data.slaveList) {
        if (s.byNodeId < 1 || s.byNodeId > kRows)
            continue;
        NetRow& row = rows[s.byNodeId - 1];
        const auto* entry = canopenold::FindSlaveEds(s, m_catalogue);
        if (!entry) {
            // Still configured and still downloaded: shown, so that it can be seen and removed.
            const auto hex = [](std::uint32_t v) { return QStringLiteral("0x") + QString::number(v, 16).toUpper(); };
            // Without a stored file name the identity stands in: vendor 26 and product 3 give
            // "0x1A/0x3".
            const QString file = !s.strEdsFile.isEmpty() ? s.strEdsFile : hex(s.dwVendorId) + u'/' + hex(s.dwProductCode);
            row.strName = g_FormatText(dlgtext::T("%s（找不到该从站的设备文件）"), {file});
        } else {
            row.strName = entry->DisplayName();
        }
        // A mode without a name leaves the column empty instead of reading past the table.
        if (s.ErrorControlMode() < 3)
            row.strSupervision = QLatin1String(kOldSupervision[s.ErrorControlMode()]);
    }
    return rows;
}

std::vector<std::pair<QString, QString>> COldCanOpenSheetModel::EdsProperties(const CEdsFile& eds)
{
    std::vector<std::pair<QString, QString>> out;
    const struct {
        UINT label;
        const char16_t* section;
        const char16_t* key;
    } rows[] = {{63329, u"DeviceInfo", u"VendorName"},
                {63330, u"FileInfo", u"Description"},
                {63339, u"FileInfo", u"ModifiedBy"},
                {63331, u"FileInfo", u"ModificationDate"}};
    for (const auto& r : rows) {
        // A property the file leaves empty gets no row, so callers cannot count on a fixed number
        // or position.
        const QString text = eds.Text(r.section, r.key);
        if (!text.isEmpty())
            out.emplace_back(g_LoadString(r.label), text);
    }
    return out;
}

// The common last step of edits to the network. Edits pass keep = true; only Reassign, where the
// user asks for new addresses, passes false. An address out of range is reported but does not undo
// the edit; OnOK tests the registers again before anything is written back.
void COldCanOpenSheetModel::Reassigned(bool keep)
{
    const auto r = canopenold::AssignRegisterAddresses(m_data, keep, [this](int n) { return m_env.DExists(n); });
    if (r.bOutOfRange)
        AfxMessageBox(UINT(canopenold::kErrRegisterRange), MB_OK | MB_ICONWARNING);
    canopenold::NumberHeartbeatSlaves(m_data);
}

// Returns the new slave's node, or 0 when nothing was added.
int COldCanOpenSheetModel::AddSlave(const QString& edsFile)
{
    const auto* entry = m_catalogue.FindFile(edsFile);
    if (!entry || int(m_data.slaveList.size()) >= canopenold::kMaxSlaves)
        return 0;
    // All work is done on a trial copy, so each refusal below can simply return and m_data stays
    // as it was.
    CCommCanOpen trial = m_data;
    const int node = canopenold::InsertSlave(trial, tagSLAVEINFO{});
    if (!node)
        return 0;
    tagSLAVEINFO& slave = *trial.FindSlave(unsigned(node));
    slave.strEdsFile = entry->strName;
    // The folder is stored counting from 1: nFolder 0 becomes 1. Folders past the limit are stored
    // as kMaxEdsFolders, which is one reason for the lookup test further down.
    slave.byEdsFolder = std::uint8_t(std::min(entry->nFolder + 1, int(canopenold::kMaxEdsFolders)));
    const auto fill = canopenold::FillSlaveFromEds(slave, *entry->eds);
    // Unsupported lengths are only reported, one message each. What refuses the slave is nError or
    // a full table, and the table counts are taken over the whole trial network, so slaves already
    // present matter too.
    for (const auto& [section, bits] : fill.unsupported)
        AfxMessageBox(canopenrules::UnsupportedLength(section, bits), MB_OK, UINT(canopenold::kErrUnsupported));
    // A PDO or a register table the record cannot hold refuses the slave; nothing is stored.
    if (fill.nError || canopenold::MappedObjectCount(trial, false) > canopenold::kTableSize ||
        canopenold::MappedObjectCount(trial, true) > canopenold::kTableSize) {
        AfxMessageBox(UINT(canopenold::kErrPdoFull), MB_OK | MB_ICONWARNING);
        return 0;
    }
    // The slave keeps this very file; one the sheet would not find again is not added.
    if (canopenold::FindSlaveEds(slave, m_catalogue) != entry)
        return 0;
    // Must come before the move, since slave refers into trial.
    canopenold::UpdateChangeFlags(slave, *entry->eds);
    m_data = std::move(trial);
    Reassigned(true);
    return node;
}

// The row is the slave's node number. A value of 0 or less names no slave and comes back
// unchanged; otherwise the result is the row to select next.
int COldCanOpenSheetModel::DeleteSlave(int row)
{
    if (row <= 0)
        return row;
    const int select = canopenold::RemoveSlave(m_data, row);
    Reassigned(true);
    return select;
}

// Returns the row to select afterwards; when MoveSlaveUp gives 0, that is the first row. MoveDown
// works the same way.
int COldCanOpenSheetModel::MoveUp(int row)
{
    const int moved = canopenold::MoveSlaveUp(m_data, row);
    Reassigned(true);
    return moved ? moved : 1;
}

int COldCanOpenSheetModel::MoveDown(int row)
{
    const int moved = canopenold::MoveSlaveDown(m_data, row);
    Reassigned(true);
    return moved ? moved : 1;
}

// Entries are compared by address, so a file of the same name in another folder does not match.
std::vector<int> COldCanOpenSheetModel::SlavesOf(const COldEdsCatalogue::Entry& entry) const
{
    std::vector<int> nodes;
    for (const tagSLAVEINFO& s : m_data.slaveList)
        if (canopenold::FindSlaveEds(s, m_catalogue) == &entry)
            nodes.push_back(s.byNodeId);
    return nodes;
}

// Runs in a fixed order: read the file, settle all questions, copy, then list the copy. False
// covers a refused file, a No from the user and a failed copy alike.
bool COldCanOpenSheetModel::ImportEds(const QString& path)
{
    // A file the reader refuses is named with the reason and never reaches the import folder,
    // where the catalogue would not list it.
    CEdsFile eds;
    if (const int error = eds.Read(path); error != eds::ok) {
        AfxMessageBox(canopenrules::EdsImportRefusal(path, error), MB_OK | MB_ICONWARNING, kOldIdsImportFailed);
        return false;
    }
    const QString dest = QFileInfo(QDir(m_strImportFolder).filePath(QFileInfo(path).fileName())).absoluteFilePath();
    // Replacing removes dest before copying, so importing the folder's own file would delete the
    // source first. Case is ignored because on Windows names that differ only in case mean the
    // same file.
    const bool same = QFileInfo(path).absoluteFilePath().compare(dest, Qt::CaseInsensitive) == 0;
    if (same) {
        AfxMessageBox(canopenrules::ImportFailure(path, dlgtext::T("它就是导入文件夹中的文件。")), MB_OK | MB_ICONWARNING, kOldIdsImportFailed);
        return false;
    }
    // Every question before anything changes. A file of the import folder is replaced only when
    // the user says so, and never under slaves made from it by a file of another device.
    const canopenold::tagOldIdentity id = canopenold::EdsIdentity(eds);
    // A file can lie in the folder without being in the catalogue. Then replaced is null, no slave
    // can depend on it, and only the question about overwriting remains.
    const COldEdsCatalogue::Entry* replaced = m_catalogue.FindFile(dest);
    if (replaced || QFile::exists(dest)) {
        const std::vector<int> nodes = replaced ? SlavesOf(*replaced) : std::vector<int>{};
        if (!nodes.empty() && canopenold::EdsIdentity(*replaced->eds) != id) {
            QStringList list;
            for (int n : nodes)
                list << QString::number(n);
            AfxMessageBox(canopenrules::ImportFailure(path, g_FormatText(dlgtext::T("导入文件夹中的 %s 是节点 %s 的设备文件，而导入的文件描述另一设备。请先删除这些从站，或以另一文件名导入。"),
                                                                         {replaced->strName, list.join(QStringLiteral(", "))})),
                          MB_OK | MB_ICONWARNING, kOldIdsImportFailed);
            return false;
        }
        if (AfxMessageBox(g_FormatString(IDS_REPLACE_EXISTING, {QDir::toNativeSeparators(dest)}), MB_YESNO | MB_ICONQUESTION,
                          IDS_REPLACE_EXISTING) != IDYES)
            return false;
    }
    // A second file of a device the catalogue has: both are listed, and each slave keeps its own.
    if (id.IsKnown()) {
        QStringList twins;
        // The entry about to be replaced is left out, since it will not stand beside the new file.
        // Files without a known identity skip this search altogether.
        for (const COldEdsCatalogue::Entry& e : m_catalogue.Entries())
            if (&e != replaced && canopenold::EdsIdentity(*e.eds) == id)
                twins << QDir::toNativeSeparators(e.strPath);
        const auto hex = [](std::uint32_t v) { return QStringLiteral("0x") + QString::number(v, 16).toUpper(); };
        if (!twins.isEmpty() &&
            AfxMessageBox(g_FormatText(dlgtext::T("%s 描述的设备（厂商 %s，产品代码 %s，设备类型 %s）在目录中已有设备文件：%s。导入后两个文件都列在目录中，已配置的从站仍使用各自的文件。要导入吗？"),
                                       {QFileInfo(path).fileName(), hex(id.dwVendorId), hex(id.dwProductCode), hex(id.dwDeviceType),
                                        twins.join(QStringLiteral("、"))}),
                          MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
    }
    // The order matters: the folder must exist first, and QFile::copy does not overwrite, so an
    // old file has to go before the copy.
    if (!QDir().mkpath(m_strImportFolder) || (QFile::exists(dest) && !QFile::remove(dest)) || !QFile::copy(path, dest)) {
        AfxMessageBox(canopenrules::ImportFailure(path, canopenrules::FolderNotWritable(m_strImportFolder)), MB_OK | MB_ICONWARNING,
                      kOldIdsImportFailed);
        return false;
    }
    if (!m_catalogue.Put(dest)) {
        // Changed or gone between the check and the copy: the copy goes too.
        QFile::remove(dest);
        // Also drops an entry left from a replaced file, which is no longer on disk.
        m_catalogue.Remove(dest);
        AfxMessageBox(canopenrules::ImportFailure(path, dlgtext::T("文件不存在、不是普通文件或不能读取。")), MB_OK | MB_ICONWARNING,
                      kOldIdsImportFailed);
        return false;
    }
    return true;
}

// False when the file is not listed, was not imported, or the user says no. After a yes the slaves
// leave only the sheet's copy, while the file leaves the disk at once.
bool COldCanOpenSheetModel::DeleteEds(const QString& edsFile)
{
    const auto* entry = m_catalogue.FindFile(edsFile);
    if (!entry)
        return false;
    // A file shipped with the program is read again at the next opening: its slaves would be
    // gone and the file back. Only an imported file can be deleted.
    if (!IsImported(*entry)) {
        AfxMessageBox(canopenrules::ShippedEdsStays(entry->strName), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    if (AfxMessageBox(kOldIdsDeleteEds, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    // Copied because entry is not to be used once the catalogue has removed it, and the path is
    // still needed to delete the file.
    const QString path = entry->strPath;
    // Only the slaves made from this very file: a file of the same name or device elsewhere
    // keeps its own.
    const auto before = m_data.slaveList.size();
    // Must run before the catalogue drops the entry: FindSlaveEds has to find it for the
    // comparison to match any slave.
    std::erase_if(m_data.slaveList, [&](const tagSLAVEINFO& s) { return canopenold::FindSlaveEds(s, m_catalogue) == entry; });
    if (m_data.slaveList.size() != before)
        m_env.SetModified();
    Reassigned(true);
    m_catalogue.Remove(path);
    QFile::remove(path);
    return true;
}

// The test to make before calling Guarding: the row must hold a slave, and its device file must be
// in the catalogue.
bool COldCanOpenSheetModel::CanEditGuarding(int row) const
{
    const tagSLAVEINFO* s = m_data.FindSlave(unsigned(row));
    return s && SlaveEds(*s);
}

// Uses the slave and its file without testing for null, so CanEditGuarding(row) must have been
// true.
COldGuardingModel COldCanOpenSheetModel::Guarding(int row) const
{
    const tagSLAVEINFO& s = *m_data.FindSlave(unsigned(row));
    const CEdsFile& eds = *SlaveEds(s);
    // In CANopen, object 1017 is the producer heartbeat time and 100C the guard time. A default
    // value for the first sets bit 1, for the second bit 2, so a device with both gives 3.
    const int capability = (eds.Text(u"1017", u"DefaultValue").isEmpty() ? 0 : 1) |
                           (eds.Text(u"100C", u"DefaultValue").isEmpty() ? 0 : 2);
    return COldGuardingModel(s, capability);
}

// A refused value leaves the slave untouched. The heartbeat slaves are numbered again because the
// mode may have changed; no register moves, so Reassigned is not needed.
bool COldCanOpenSheetModel::ApplyGuarding(int row, COldGuardingModel& guarding)
{
    tagSLAVEINFO* s = m_data.FindSlave(unsigned(row));
    if (!s || !guarding.OnOK(*s))
        return false;
    canopenold::NumberHeartbeatSlaves(m_data);
    return true;
}

// One row for each mapped object: first the sending direction over all slaves, then the receiving
// one. SlotOfRow walks the same order with the same skips, so a change to either loop must be made
// in both.
std::vector<COldCanOpenSheetModel::SymbolRow> COldCanOpenSheetModel::SymbolRows() const
{
    std::vector<SymbolRow> rows;
    for (bool receive : {false, true})
        for (const tagSLAVEINFO& s : m_data.slaveList) {
            const CEdsFile* eds = SlaveEds(s);
            if (!eds)
                continue;
            const int inUse = receive ? s.byRxInUse : s.byTxInUse;
            for (int e = 0; e < inUse; ++e) {
                const tagSLAVEPDO& p = s.Pdo(receive, e);
                for (int j = 0; j < p.byObjectCount; ++j) {
                    const std::uint32_t o = p.dwObject[j];
                    // Sub-index 0 is looked up in the object's own section, any other in the
                    // section of that sub-index.
                    const int sub = canopenold::ObjectSub(o);
                    const QString section = sub ? eds::SubSection(canopenold::ObjectIndex(o), std::uint32_t(sub))
                                                : eds::ObjectSection(canopenold::ObjectIndex(o));
                    SymbolRow r;
                    r.strNode = QString::number(s.byNodeId);
                    r.strKind = g_LoadString(receive ? kOldIdsReceive : kOldIdsSend);
                    r.strName = SlaveName(s);
                    r.strObject = eds->Text(section, u"ParameterName");
                    const int size = p.bySize[j];
                    // Bytes become bits, so 2 gives "16 "; other sizes leave the text empty. The
                    // trailing space ends up in the comments of GenerateGlobals, which compares
                    // them exactly.
                    if (size == 1 || size == 2 || size == 4)
                        r.strSize = QStringLiteral("%1 ").arg(size * 8);
                    if (p.wRegister[j] != canopenold::kNoRegister)
                        r.strAddress = QStringLiteral("D%1").arg(p.wRegister[j]);
                    rows.push_back(r);
                }
            }
        }
    return rows;
}

// Turns a row number counted from 1 into the PDO and the slot in it. If the first two slaves send
// 2 and 3 objects, row 4 is the second slave's slot 1. Returns null, with slot unchanged, when the
// row does not exist.
tagSLAVEPDO* COldCanOpenSheetModel::SlotOfRow(int row, int& slot)
{
    int n = 0;
    for (bool receive : {false, true})
        for (tagSLAVEINFO& s : m_data.slaveList) {
            if (!SlaveEds(s))
                continue;
            const int inUse = receive ? s.byRxInUse : s.byTxInUse;
            for (int e = 0; e < inUse; ++e) {
                tagSLAVEPDO& p = s.Pdo(receive, e);
                for (int j = 0; j < p.byObjectCount; ++j)
                    if (++n == row) {
                        slot = j;
                        return &p;
                    }
            }
        }
    return nullptr;
}

bool COldCanOpenSheetModel::SetRegisterText(int row, const QString& text)
{
    // Takes "D100" or "d100". This test keeps out "D 5", as toInt ignores leading spaces. Signs
    // pass here and are left to toInt, which refuses "D5+3".
    bool shape = text.size() > 1 && text[0].toUpper() == u'D';
    for (int i = 1; shape && i < text.size(); ++i)
        shape = text[i].isDigit() || text[i] == u'+' || text[i] == u'-';
    bool number = false;
    // A wrong shape leaves number false, so the single test below also covers it.
    const int n = shape ? text.mid(1).toInt(&number) : 0;
    int slot = 0;
    tagSLAVEPDO* p = SlotOfRow(row, slot);
    if (!p || !number || !m_env.DExists(std::uint16_t(n))) {
        AfxMessageBox(g_FormatString(kOldIdsBadAddress, {text}), MB_OK | MB_ICONWARNING, kOldIdsBadAddress);
        return false;
    }
    p->wRegister[slot] = std::uint16_t(n);
    Reassigned(true);
    return true;
}

// On false, refused tells the cases apart: a field means its text was not accepted, emNoStart
// means the user cancelled the question. The pointer may be null.
bool COldCanOpenSheetModel::Reassign(StartField* refused)
{
    // A start beyond 16 bits is refused rather than cut, naming its field, before the question
    // the user would otherwise confirm in vain.
    long long tx = 0, rx = 0;
    // The receive field is read only when the send field has passed, so at most one message
    // appears.
    const StartField bad = !OldNumber(m_strTxStart, 0, 65535, tx, dlgtext::T("发送映射起始地址(D):"))   ? emTxStart
                           : !OldNumber(m_strRxStart, 0, 65535, rx, dlgtext::T("接收映射起始地址(D):")) ? emRxStart
                                                                                                      : emNoStart;
    if (refused)
        *refused = bad;
    if (bad != emNoStart)
        return false;
    if (AfxMessageBox(kOldIdsReassign, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return false;
    m_data.tx.wStartRegister = std::uint16_t(tx);
    m_data.rx.wStartRegister = std::uint16_t(rx);
    Reassigned(false);
    return true;
}

// Can be run again: entries found in the table are updated, only missing ones are added. Returns
// false without a message when there is no table.
bool COldCanOpenSheetModel::GenerateGlobals()
{
    CGVTList* list = m_env.GlobalTable();
    if (!list)
        return false;
    // New entries go to the top of the table in row order; counting up keeps the second new one
    // below the first.
    int at = 0;
    for (const SymbolRow& r : SymbolRows()) {
        const QString address = r.strAddress.toUpper();
        const QString comment = QStringList{r.strNode, r.strKind, r.strName, r.strObject, r.strSize}.join(QLatin1Char('_'));
        int found = -1;
        // A row with an address matches on that alone. Without one, only an entry with neither
        // address nor symbol and with the very same comment matches, so an entry the user has
        // named is not taken over.
        for (int i = 0; i < list->GetCount() && found < 0; ++i) {
            const CGVTItem& item = list->GetAt(i);
            if (address.isEmpty() ? item.GetAddress().isEmpty() && item.GetSymbol().isEmpty() && item.GetComment() == comment
                                  : item.GetAddress() == address)
                found = i;
        }
        // Only the comment is rewritten; a symbol the user gave the entry stays.
        if (found >= 0) {
            list->GetItem(found)->SetComment(comment);
            continue;
        }
        list->InsertElemAt(at);
        list->GetItem(at)->SetAddress(address);
        list->GetItem(at)->SetComment(comment);
        ++at;
    }
    list->CheckAddressUnique();
    QString path;
    if (!m_env.SaveGlobalTable(path)) {
        AfxMessageBox(g_FormatString(kOldIdsWriteFailed, {path}), MB_OK | MB_ICONWARNING, kOldIdsWriteFailed);
        return false;
    }
    AfxMessageBox(kOldIdsGlobalsAdded, MB_OK | MB_ICONINFORMATION);
    return true;
}

// To be called after a slave's PDOs were edited. The count comes first because the symbol rows go
// by the PDOs in use.
void COldCanOpenSheetModel::AfterPdoChange(tagSLAVEINFO& slave)
{
    canopenold::CountPdosInUse(slave);
    // The node is kept and the slave looked up again after Reassigned, so nothing relies on the
    // reference still being valid.
    const std::uint8_t node = slave.byNodeId;
    Reassigned(true);
    if (tagSLAVEINFO* s = m_data.FindSlave(node); s && SlaveEds(*s))
        canopenold::UpdateChangeFlags(*s, *SlaveEds(*s));
}

bool COldCanOpenSheetModel::OnOK()
{
    // Nonzero is the row that failed, kept for the caller; 0 clears an earlier failure. The test
    // precedes the comparison below, so even an unchanged network with wrong registers is refused.
    m_nFailedRow = canopenold::CheckRegisterAddresses(m_data);
    if (m_nFailedRow) {
        AfxMessageBox(kOldIdsRegistersWrong, MB_OK | MB_ICONWARNING);
        return false;
    }
    // OK on a sheet left as it was gives the project nothing to save.
    if (m_source == m_data)
        return true;
    // The only place where the caller's network is changed.
    m_source.Copy(m_data);
    m_env.SetModified();
    return true;
}
