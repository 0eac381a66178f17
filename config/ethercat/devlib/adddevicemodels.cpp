/*
 * Holds the choices and rules behind the two device dialogs. CAddDeviceModel reads the description
 * library once on construction and keeps one description per vendor; Put is the single place that
 * stores one, and it also makes that vendor current. Rows turns the current vendor into grid rows,
 * and Add resolves a row number against a fresh call of Rows. Import brings a further file into
 * the folder and the map, while SetInsertMode decides what may be added and for which vendor.
 */
#include "config/ethercat/devlib/adddevicemodels.h"
#include "config/ethercat/devlib/devlibmodel.h"
#include "extlib/fieldbus/esireader.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString CAddSlaveModel::RootText() { return g_LoadString(63443); }

std::array<QString, 3> CAddSlaveModel::Codes() const
{
    // The result is three empty strings, which blank the dialog's labels.
    if (!m_bDrive)
        return {};
    return {QStringLiteral("1558"), QStringLiteral("0"), QStringLiteral("5")};
}

CAddDeviceModel::CAddDeviceModel(QStringList folders, QString importFolder) : m_strImportFolder(std::move(importFolder))
{
    CEsiLibrary library(std::move(folders));
    for (const CEsiLibrary::File& f : library.Files()) {
        // Files that did not load or list no device are passed over; the front() below needs at
        // least one.
        if (!f.file || f.file->devices.empty())
            continue;
        // The whole file is filed under the vendor of its first device.
        const tagEtherCATSlaveInfo& first = f.file->devices.front().info;
        // The first file of a vendor in search order is its description.
        if (!m_map.count(first.m_dwVendorId))
            Put(first.m_dwVendorId, {first.m_strVendorName, f.strName, f.file});
    }
}

void CAddDeviceModel::Put(std::uint32_t vendor, const Description& d)
{
    // Overwrites an earlier description of the same vendor. The constructor checks for one
    // beforehand, whereas Import relies on the replacement.
    m_map[vendor] = d;
    if (!m_vendorNames.contains(d.vendorName))
        m_vendorNames << d.vendorName;
    // After construction the current vendor is therefore the last one newly found in the search,
    // not the first.
    m_current = vendor;
    m_bHasCurrent = true;
}

QStringList CAddDeviceModel::ColumnTitles()
{
    QStringList titles = g_LoadString(64244).split(u'|');
    for (QString& t : titles)
        t = t.trimmed();
    return titles;
}

QString CAddDeviceModel::CurrentVendor() const
{
    auto it = m_bHasCurrent ? m_map.find(m_current) : m_map.end();
    return it == m_map.end() ? QString() : it->second.vendorName;
}

void CAddDeviceModel::SelectVendor(const QString& name)
{
    // The map is ordered by id, so if two vendors share a name the lower id is taken. An unknown
    // name leaves the current vendor as it was.
    for (const auto& [id, d] : m_map)
        if (d.vendorName == name) {
            m_current = id;
            m_bHasCurrent = true;
            return;
        }
}

std::vector<CAddDeviceModel::Row> CAddDeviceModel::Rows() const
{
    std::vector<Row> rows;
    auto it = m_bHasCurrent ? m_map.find(m_current) : m_map.end();
    if (it == m_map.end())
        return rows;
    const Description& d = it->second;
    std::vector<std::uint32_t> modules;
    for (const tagEsiDevice& dev : d.file->devices) {
        if (m_list == emDevices) {
            rows.push_back({dev.info.m_strName, d.vendorName, QString::number(dev.info.m_dwProductCode), QString(), d.fileName});
            continue;
        }
        for (const tagEtherCATModule& m : dev.info.m_modules.m_arrModule) {
            // Several devices may list the same module. Each ident gives one row, from the first
            // device that has it: two devices listing module 16 produce a single row.
            if (std::find(modules.begin(), modules.end(), m.m_dwIdent) != modules.end())
                continue;
            modules.push_back(m.m_dwIdent);
            rows.push_back({m.m_strName + u':' + m.m_strDesc, d.vendorName, QString::number(m.m_dwIdent), QString(), d.fileName});
        }
    }
    return rows;
}

bool CAddDeviceModel::Add(int row)
{
    const std::vector<Row> rows = Rows();
    // Rows count from 1, so with three rows only 1 to 3 pass. Without a current vendor there are
    // no rows and any number is refused.
    if (row <= 0 || row > int(rows.size()) || rows[size_t(row - 1)][0].isEmpty() || rows[size_t(row - 1)][2].isEmpty()) {
        AfxMessageBox(g_LoadString(64243), MB_OK | MB_ICONEXCLAMATION, 64243);
        return false;
    }
    const Row& r = rows[size_t(row - 1)];
    m_strName = r[0];
    m_nId = r[2].toInt();
    if (m_list == emModules) {
        m_nKind = emKindModule;
    } else {
        const Description& d = m_map.at(m_current);
        m_nKind = emKindDevice;
        // A row does not say whether its device is modular, so the device is looked up again by
        // name and product code.
        for (const tagEsiDevice& dev : d.file->devices)
            if (dev.info.m_strName == m_strName && int(dev.info.m_dwProductCode) == m_nId)
                m_nKind = dev.bModular ? emKindModularDevice : emKindDevice;
    }
    // The kind, name and id are set before this call, so the receiver can read them from the
    // model.
    if (onChosen)
        onChosen(m_nInsertMode);
    return true;
}

bool CAddDeviceModel::Import(const QString& path)
{
    const QString target = QDir(m_strImportFolder).filePath(QFileInfo(path).fileName());
    // Canonical paths see through links and relative parts. If the chosen file is the folder's own
    // copy, copying must be skipped, because the step below removes the target first and would
    // delete the source.
    const bool same = QFileInfo::exists(target) && QFileInfo(target).canonicalFilePath() == QFileInfo(path).canonicalFilePath();
    if (!same) {
        tagEsiFile parsed;
        // The file is parsed before the folder is touched, so a refused file leaves an older copy
        // of the same name in place.
        if (const int error = ecatlib::ReadForImport(path, parsed); error != esi::ok) {
            AfxMessageBox(ecatlib::ImportRefusal(path, error), MB_OK | MB_ICONEXCLAMATION, 62862);
            return false;
        }
        // The steps depend on each other from left to right, and the first failure stops the rest.
        // QFile::copy does not overwrite, hence the removal before it.
        if (m_strImportFolder.isEmpty() || !QDir().mkpath(m_strImportFolder) ||
            (QFileInfo::exists(target) && !QFile::remove(target)) || !QFile::copy(path, target)) {
            AfxMessageBox(g_LoadString(63347), MB_OK | MB_ICONEXCLAMATION, 63347);
            return false;
        }
    }
    int error = esi::ok;
    std::shared_ptr<const tagEsiFile> file = g_LoadEsiCached(target, 0, &error);
    if (!file || file->devices.empty()) {
        // Changed between the check and the copy: the copy does not stay in the library.
        if (!same)
            QFile::remove(target);
        // A file that loads but lists no device has no loader error, so the reason is supplied
        // here.
        AfxMessageBox(ecatlib::ImportRefusal(path, file ? int(esi::noDevices) : error), MB_OK | MB_ICONEXCLAMATION, 62862);
        return false;
    }
    const tagEtherCATSlaveInfo& first = file->devices.front().info;
    Put(first.m_dwVendorId, {first.m_strVendorName, QFileInfo(target).fileName(), file});
    // A module list would hide the devices just imported, so the list goes back to devices.
    m_list = emDevices;
    return true;
}

void CAddDeviceModel::SetInsertMode(int mode, EList list, std::uint32_t vendorId)
{
    m_nInsertMode = mode;
    m_list = list;
    // Mode 255 switches everything off and drops the current vendor, so CurrentVendor() and Rows()
    // come back empty until a vendor is set again.
    if (mode == 255) {
        m_radios = {false, false, false, false};
        m_bCanAdd = false;
        m_bHasCurrent = false;
        return;
    }
    // Mode 0 enables only append, mode 1 append and after, mode 2 only insert. The fourth flag
    // stays off in each mode.
    m_radios = {mode != 2, mode == 0 ? false : mode != 2, mode == 0 || mode == 1 ? false : true, false};
    // A vendor without a description leaves the previous choice standing.
    if (m_map.count(vendorId)) {
        m_current = vendorId;
        m_bHasCurrent = true;
    }
    m_bCanAdd = true;
}
