/*
 * Keeps a working copy of a CANopen network and carries out the edits on it: adding slaves from
 * EDS files, pasting, deleting, selecting and saving. Load copies the stored network in and binds
 * its slaves to files of the EDS library; the edits change m_data, and Save copies it out unless
 * registers overlap. Device numbers are 1 for the master and the slave's index plus 2 for a slave,
 * and both the selection and the copy source are such numbers. Messages go to the host, so the
 * model itself opens no window.
 */
#include "config/canopen/network/canopennetmodel.h"
#include "config/canopen/canopenids.h"
#include "config/canopen/sheetrules.h"
#include "extlib/fieldbus/canopeneds.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"

#include <QDir>
#include <QFileInfo>

namespace {
// RebindSlaveEds also writes this text into the slave's name, so it can end up in the saved
// network and not just on the screen.
const QString kUnknownDevice = QStringLiteral("Unknown");

// Pads to eight digits and upper-cases the digits but not the prefix: 26 becomes 0x0000001A.
QString Hex8(std::uint32_t v)
{
    return QStringLiteral("0x") + QString::number(v, 16).toUpper().rightJustified(8, QLatin1Char('0'));
}
}  // namespace

CCanopenNetModel::CCanopenNetModel(ICanopenNetHost& host, QStringList edsFolders) : m_host(host), m_library(std::move(edsFolders)) {}

// A refused network leaves the current one untouched. The selection and copy source are reset
// because their numbers refer to the previous slaves.
bool CCanopenNetModel::Load(const CanopenData& stored, const QString& modelName)
{
    // The views and the controller hold 63 devices; the stored form refuses more, a caller's record
    // is checked here as well.
    if (stored.GetDeviceNum() > canopen::kMaxDevices)
        return false;
    m_data = stored;
    m_data.m_strMasterName = modelName;
    m_nSelection = 0;
    m_nCopySource = -1;
    // A freshly loaded network already counts as modified when a slave was given a different file,
    // since its stored file name and description have changed.
    m_bModified = RebindSlaveEds();
    return true;
}

// An empty result means that the slave has no file of its own in the library; callers test for
// that before loading.
QString CCanopenNetModel::EdsPath(const tagCanSlave& slave) const
{
    if (slave.strEdsFile.isEmpty())
        return {};
    // A file imported under the slave's file name that describes another device does not take
    // the slave: it keeps the file of its own identity, as the older sheet and EtherCAT do. Of two
    // files of its name and identity, one naming two devices, it keeps the one whose product it
    // was named after.
    return m_library.ResolveOwn(slave.strEdsFile, {slave.dwVendorId, slave.dwProductCode, slave.dwRevision}, slave.strDeviceName);
}

// Entry i belongs to slave i. Take the list before the library changes, and do not add or delete
// slaves before handing it to RebindSlaveEds, which matches by index.
std::vector<QString> CCanopenNetModel::SlaveEdsPaths() const
{
    std::vector<QString> paths;
    for (const tagCanSlave& s : m_data.m_slaves)
        paths.push_back(EdsPath(s));
    return paths;
}

// A slave whose own file still resolves is normally left alone, one without it takes a file with
// the same identity, and one with neither becomes unknown. The result tells whether a slave was
// given a file's description; becoming unknown does not count.
bool CCanopenNetModel::RebindSlaveEds(const std::vector<QString>& before)
{
    bool rebound = false;
    for (std::size_t i = 0; i < m_data.m_slaves.size(); ++i) {
        tagCanSlave& s = m_data.m_slaves[i];
        if (const QString path = EdsPath(s); !path.isEmpty()) {
            // The slave's own file was deleted and another file of its device takes it (as the
            // question before the deletion said): it is that file's slave now, named and
            // described by it.
            const QString was = i < before.size() ? before[i] : QString();
            // All three conditions are needed: a previous file is known, the slave now resolves to
            // another, and the previous one is gone from disk. If it still exists, the slave keeps
            // its name and settings.
            if (!was.isEmpty() && was != path && !QFileInfo::exists(was))
                if (const std::shared_ptr<const CEdsFile> eds = g_LoadEdsFile(path)) {
                    // Looked up with the old device name, so this has to come before the name is
                    // replaced on the next line.
                    const CEdsLibrary::File* f = m_library.FindOwn(s.strEdsFile, {s.dwVendorId, s.dwProductCode, s.dwRevision}, s.strDeviceName);
                    s.strDeviceName = f ? CEdsLibrary::DeviceName(*f) : s.strDeviceName;
                    s.nPicture = g_GetEdsPictureKind(*eds);
                    g_RefreshSlaveFromEds(s, *eds);
                    rebound = true;
                }
            continue;
        }
        const CEdsLibrary::File* f = m_library.FindIdentity({s.dwVendorId, s.dwProductCode, s.dwRevision});
        if (f) {
            s.strEdsFile = f->strName;
            s.strDeviceName = CEdsLibrary::DeviceName(*f);
            s.nPicture = g_GetEdsPictureKind(f->info.strBmpType);
            rebound = true;
        } else {
            // Vendor, product and revision stay as they are, so a later call can find the device
            // again by identity once a matching file has been imported.
            s.strEdsFile.clear();
            s.strDeviceName = kUnknownDevice;
            s.nPicture = canopen::kNoPicture;
        }
    }
    return rebound;
}

// Call it while the file still exists: the canonical path of a missing file is empty, and then no
// slave is reported. Comparing canonical paths makes different spellings of one path equal. The
// result has one line per affected slave and is empty if there is none.
QString CCanopenNetModel::RemovalEffect(const QString& path) const
{
    const QString target = QFileInfo(path).canonicalFilePath();
    const auto isTarget = [&target](const QString& p) { return !p.isEmpty() && QFileInfo(p).canonicalFilePath() == target; };
    QStringList lines;
    for (const tagCanSlave& s : m_data.m_slaves) {
        if (target.isEmpty() || !isTarget(EdsPath(s)))
            continue;
        // As the rebinding after the removal goes: a file of the slave's name and device first,
        // else the first file of its device.
        const tagEdsIdentity id{s.dwVendorId, s.dwProductCode, s.dwRevision};
        const CEdsLibrary::File* next = nullptr;
        for (const CEdsLibrary::File& f : m_library.AllFiles()) {
            // Leaves out the file to be removed, files with an error or contradictory data, and
            // files of another or unknown identity, so that only real successors are announced.
            if (isTarget(f.Path()) || f.nError != eds::ok || f.info.Contradicts() || !id.IsKnown() || !(f.info.id == id))
                continue;
            // Suppose the slave uses drive.eds and the library lists other.eds, then Drive.eds in
            // two folders, all of its device. other.eds is taken first, the first Drive.eds
            // replaces it, and the second changes nothing.
            const bool sameName = f.strName.compare(s.strEdsFile, Qt::CaseInsensitive) == 0;
            if (!next || (sameName && next->strName.compare(s.strEdsFile, Qt::CaseInsensitive) != 0))
                next = &f;
        }
        lines << (next ? g_FormatText(dlgtext::T("节点 %s（%s）使用此文件，删除后改用 %s。"),
                                      {QString::number(s.byNodeId), s.strDeviceName, QDir::toNativeSeparators(next->Path())})
                       : g_FormatText(dlgtext::T("节点 %s（%s）使用此文件，删除后没有它的设备文件，成为未知设备。"),
                                      {QString::number(s.byNodeId), s.strDeviceName}));
    }
    return lines.join(QStringLiteral("\r\n"));
}

// Returns false without a message for the master or a number out of range; a slave without a file
// is reported to the user with its identity.
bool CCanopenNetModel::CheckSlaveEds(int device)
{
    if (device < 2 || device - 2 >= int(m_data.m_slaves.size()))
        return false;
    const tagCanSlave& s = m_data.m_slaves[size_t(device - 2)];
    if (!EdsPath(s).isEmpty())
        return true;
    const QString text = g_FormatString(IDS_FILE_NOT_FOUND, {QStringLiteral("\r\n")}) +
                         QStringLiteral("Slave id: %1\r\nVendor id: %2\r\nProduct code: %3\r\nRevision number: %4")
                             .arg(s.byNodeId)
                             .arg(Hex8(s.dwVendorId), Hex8(s.dwProductCode), Hex8(s.dwRevision));
    m_host.Message(text, false);
    return false;
}

// Tells the user about the limit itself, so callers just return.
bool CCanopenNetModel::Full()
{
    if (m_data.GetDeviceNum() < canopen::kMaxDevices)
        return false;
    m_host.Message(g_LoadString(IDS_MAXIMUM_REACHED), false);
    return true;
}

// Nothing is added until the file has been found and loaded. Objects that cannot be mapped do not
// stop the operation; they are listed in a warning and the slave is still added.
bool CCanopenNetModel::AddSlaveFromEds(const QString& fileName)
{
    if (Full())
        return false;
    const QString path = m_library.Resolve(fileName);
    const std::shared_ptr<const CEdsFile> eds = path.isEmpty() ? nullptr : g_LoadEdsFile(path);
    if (!eds) {
        m_host.Message(g_FormatString(IDS_FILE_NOT_FOUND, {fileName}), false);
        return false;
    }
    tagCanSlave s;
    s.byNodeId = FirstFreeNodeId();
    s.strEdsFile = m_library.FindName(fileName)->strName;
    // Objects without a size (BOOLEAN, REAL32, ...) cannot be mapped: the slave is built without
    // them, and the message names each with its length and why.
    std::vector<tagEdsLeftOut> leftOut;
    g_FillSlaveFromEds(s, *eds, m_data, OtherRegisters(), &leftOut);
    if (!leftOut.empty()) {
        QStringList lines;
        for (const tagEdsLeftOut& o : leftOut) {
            const QString object = g_FormatText(dlgtext::T("%s（对象 %s）"), {o.strEntry, o.strObject});
            lines << (o.bOverLimit ? g_FormatText(dlgtext::T("%s：%s（再加长度 %s 位的对象超过 64 位）"),
                                                  {object, g_LoadString(kIdsPdoTooLong), QString::number(o.nBits)})
                                   : canopenrules::UnsupportedType(object, o.nDataType, o.nBits));
        }
        m_host.Message(g_FormatText(dlgtext::T("%s：以下对象未映射："), {fileName}) + QStringLiteral("\r\n") +
                           lines.join(QStringLiteral("\r\n")),
                       true);
    }
    // A file without a product name names its device itself, as the device library lists it.
    if (s.strDeviceName.isEmpty())
        s.strDeviceName = s.strEdsFile;
    g_BuildStartupSdoList(s, FALSE, *eds);
    m_data.m_slaves.push_back(std::move(s));
    Changed();
    // The new slave is the last device, so the device count is also its number. The scroll request
    // brings it into view.
    Select(m_data.GetDeviceNum(), true);
    return true;
}

// Duplicates the slave as it is now, then replaces what must be unique on the network: node id,
// COB-IDs and registers.
bool CCanopenNetModel::PasteSlave(int device)
{
    if (device < 2 || device - 2 >= int(m_data.m_slaves.size()))
        return false;
    if (Full())
        return false;
    tagCanSlave copy = m_data.m_slaves[size_t(device - 2)];
    copy.byNodeId = FirstFreeNodeId();
    // A copied producer flag would put a second source of SYNC messages on the bus.
    copy.bSyncProducer = FALSE;
    // The emergency COB-ID follows the node id: node 5 gets 0x85.
    copy.dwEmcyCobId = 0x80u + copy.byNodeId;
    const QString path = EdsPath(copy);
    const std::shared_ptr<const CEdsFile> loaded = path.isEmpty() ? nullptr : g_LoadEdsFile(path);
    // Stands in when the file is missing or cannot be loaded, so the paste still goes through.
    // Paste has already checked that a file resolves, but PasteSlave can be called directly.
    const CEdsFile none;
    const CEdsFile& eds = loaded ? *loaded : none;
    for (auto* list : {&copy.listRxPdo, &copy.listTxPdo})
        for (tagCanPdo& p : *list)
            p.dwCobId = g_GetEdsPdoCobId(copy.byNodeId, p.wCommIndex, eds);
    m_data.AssignSlaveRegisters(copy, OtherRegisters());
    // Built after the COB-IDs and registers have been replaced, so that it works from the copy's
    // values and not the source's.
    g_BuildStartupSdoList(copy, FALSE, eds);
    m_data.m_slaves.push_back(std::move(copy));
    Changed();
    Select(m_data.GetDeviceNum(), true);
    return true;
}

void CCanopenNetModel::DeleteSlave(int device)
{
    if (device < 2 || device - 2 >= int(m_data.m_slaves.size()))
        return;
    m_data.m_slaves.erase(m_data.m_slaves.begin() + (device - 2));
    // Later slaves move down by one, device 4 becoming 3, so remembered numbers could point to the
    // wrong slave.
    m_nSelection = 0;
    m_nCopySource = -1;
    Changed();
}

bool CCanopenNetModel::Save(CanopenData& target)
{
    tagCanOverlap o;
    // An overlap stops the save before anything is written: the target keeps its old content and
    // the modified mark stays.
    if (m_data.FindRegisterOverlap(o)) {
        m_host.Message(g_LoadString(IDS_CANOPEN_PDO_REPEAT) +
                           QStringLiteral("\r\nSlave id: %1\r\nPDO index: %2\r\nRepeat address: D%3")
                               .arg(o.byNodeId)
                               .arg(QString::number(o.wCommIndex, 16).toUpper())
                               .arg(o.nRegister),
                       true);
        return false;
    }
    target = m_data;
    m_bModified = false;
    return true;
}

void CCanopenNetModel::Select(int device, bool scroll)
{
    m_nSelection = device;
    // A pending request survives a later selection without scrolling, until TakeScrollRequest
    // reads and clears it.
    m_bScroll = m_bScroll || scroll;
}

bool CCanopenNetModel::TakeScrollRequest()
{
    const bool r = m_bScroll;
    m_bScroll = false;
    return r;
}

void CCanopenNetModel::Copy()
{
    // Remembers the number, not the slave's data, so Paste duplicates the slave with any changes
    // made since.
    if (m_nSelection > 1 && CheckSlaveEds(m_nSelection))
        m_nCopySource = m_nSelection;
}

void CCanopenNetModel::Paste()
{
    if (m_nCopySource != -1 && CheckSlaveEds(m_nCopySource))
        PasteSlave(m_nCopySource);
}

void CCanopenNetModel::DeleteSelection()
{
    if (m_nSelection > 1)
        DeleteSlave(m_nSelection);
}

CCanopenNetModel::MenuState CCanopenNetModel::Menu() const
{
    MenuState m;
    const bool slave = m_nSelection > 1;
    m.settings = m_nSelection > 0;
    m.copy = m.del = slave;
    // Paste is offered on a slave or on empty ground but not on the master, and only after a copy.
    // Deleting a slave clears the copy source and so turns it off again.
    m.paste = m_nSelection != 1 && m_nCopySource != -1;
    return m;
}

std::vector<CCanopenNetModel::Device> CCanopenNetModel::Devices() const
{
    // The master comes first and the slaves follow in order, so position plus 1 is the device
    // number, as the picture's layout and hit test expect.
    std::vector<Device> out;
    out.push_back({m_data.m_byNodeId, m_data.m_strMasterName, m_data.m_nMasterPicture});
    for (const tagCanSlave& s : m_data.m_slaves) {
        if (s.strDeviceName.isEmpty())
            out.push_back({s.byNodeId, kUnknownDevice, canopen::kNoPicture});
        else
            out.push_back({s.byNodeId, s.strDeviceName, s.nPicture});
    }
    return out;
}

std::vector<CCanopenNetModel::TreeItem> CCanopenNetModel::TreeItems() const
{
    // The number in each entry tells what it stands for: -1 debugging, 0 the bus monitor, from 1
    // on the device number. The second slave, at index 1, gets 3.
    std::vector<TreeItem> out;
    out.push_back({g_LoadString(IDS_CANOPEN_DEBUGGING), -1});
    out.push_back({g_LoadString(IDS_CANOPEN_BUS_MONITOR), 0});
    out.push_back({QStringLiteral("(%1)").arg(m_data.m_byNodeId) + g_LoadString(IDS_CANOPEN_MASTER) + QLatin1Char(' ') +
                       m_data.m_strMasterName,
                   1});
    for (size_t i = 0; i < m_data.m_slaves.size(); ++i) {
        const tagCanSlave& s = m_data.m_slaves[i];
        out.push_back({QStringLiteral("(%1) ").arg(s.byNodeId) + (s.strDeviceName.isEmpty() ? kUnknownDevice : s.strDeviceName),
                       int(i) + 2, 1});
    }
    return out;
}
