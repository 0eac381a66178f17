/*
 * Builds a vendor-grouped device list from the description folders and edits the master's slave
 * list and the import folder on the user's behalf. FillLibrary rebuilds m_vendors, m_entries and
 * m_sources together, and a device index is good for all three only until the next fill. A network
 * change keeps the open slave documents in step through the host, since their ids are a base plus
 * the bus position, and ends with NetworkChanged(). Changes that shift positions also drop the
 * copy mark. Import and DeleteEsiFile refresh the library themselves, so their callers only
 * redraw.
 */
#include "config/ethercat/devlib/devlibmodel.h"
#include "config/ethercat/axis/axisgroupmodel.h"
#include "config/ethercat/document/ethercatdocmodel.h"
#include "extlib/fieldbus/devicefolder.h"
#include "extlib/fieldbus/esilookup.h"
#include "extlib/fieldbus/esireader.h"
#include "extlib/fieldbus/ethercatcfg.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <set>

// Turns a successful read without devices into esi::noDevices, so callers have a single value to
// test. The reader's other errors pass through unchanged.
int ecatlib::ReadForImport(const QString& path, tagEsiFile& parsed)
{
    const int error = g_ReadEsiFile(path, parsed);
    return error == esi::ok && parsed.devices.empty() ? int(esi::noDevices) : error;
}

QString ecatlib::ImportRefusal(const QString& path, int error)
{
    return g_FormatText(dlgtext::T("文件导入失败：%s：%s"), {QDir::toNativeSeparators(path), EsiErrorReason(path, error)});
}

QString ecatlib::EsiErrorReason(const QString& path, int error)
{
    using dlgtext::T;
    QString why;
    switch (error) {
    case esi::notXml: why = T("它不是 XML 文件，不是 EtherCAT 设备描述文件（ESI）。"); break;
    case esi::notEsi: why = T("它是 XML 文件，但根元素不是 EtherCATInfo，不是 EtherCAT 设备描述文件（ESI）。"); break;
    case esi::cutShort: why = T("文件不完整：XML 在结尾之前中断（复制或下载可能没有完成）。请使用完整的设备描述文件（ESI）。"); break;
    case esi::noDevices: why = T("它是 EtherCAT 设备描述文件，但没有描述任何设备（Descriptions/Devices 中没有 Device）。"); break;
    case esi::tooLarge:
        // One error code covers two limits, so the size on disk is looked up again to pick the
        // text: above kMaxFileBytes the message names the megabytes, otherwise the number of
        // devices.
        why = QFileInfo(path).size() > esi::kMaxFileBytes
                  ? g_FormatText(T("文件大于 %s MB，不能作为设备描述文件导入。"), {QString::number(esi::kMaxFileBytes / (1024 * 1024))})
                  : g_FormatText(T("它描述的设备或数据超过上限（最多 %s 个设备），不能导入。"), {QString::number(esi::kMaxDevices)});
        break;
    default: why = T("文件不存在、不是普通文件或不能读取。"); break;
    }
    return why;
}

namespace {
// The titles of the axes bound to slave n, or to any slave when n is -1.
QString BoundAxes(const tagEtherCATMaster& master, int n)
{
    QStringList axes;
    // The kNoDevice test matters most for n = -1, where the position test accepts every value and
    // unbound servo axes would be listed too. With n = 2 only axes whose m_wDevice is 2 remain.
    for (const tagEtherCATAxis& a : master.m_arrAxis)
        if (a.IsBusServo() && a.m_wDevice != tagEtherCATAxis::kNoDevice && (n < 0 || a.m_wDevice == n))
            axes << g_AxisTitle(a);
    return axes.join(QStringLiteral("、"));
}
}  // namespace

QString ecatlib::DeleteSlaveQuestion(const tagEtherCATMaster& master, int n, const QString& title)
{
    QString text = g_FormatText(dlgtext::T("确认删除从站“%s”？"), {title});
    // The warning is added only when an axis is bound; otherwise the question stays a single
    // sentence.
    if (const QString axes = BoundAxes(master, n); !axes.isEmpty())
        text += QStringLiteral("\n\n") + g_FormatText(dlgtext::T("绑定到它的轴 %s 将失去驱动器和已映射的全部驱动对象。"), {axes});
    return text;
}

QString ecatlib::DeleteAllSlavesQuestion(const tagEtherCATMaster& master)
{
    QString text = g_LoadString(IDS_DELETE_ALL_QUESTION);
    if (const QString axes = BoundAxes(master, -1); !axes.isEmpty())
        text += QStringLiteral("\n\n") + g_FormatText(dlgtext::T("绑定到从站的轴 %s 将失去驱动器和已映射的全部驱动对象。"), {axes});
    return text;
}

QString ecatlib::DeleteAxisQuestion(const tagEtherCATMaster& master, int number, const QString& title)
{
    QString text = g_FormatText(dlgtext::T("确认删除轴“%s”？"), {title});
    const QStringList positions = CAxisGroupBaseModel::PositionTexts();
    for (const tagEtherCATAxisGroup& g : master.m_arrGroup) {
        // Collects the places per group, because one axis can be found at several positions of a
        // group; the group then gets one paragraph naming them all, and a group without the axis
        // gets none.
        QStringList held;
        for (int j = 0; j < tagEtherCATAxisGroup::kPositions; ++j)
            if (g.AxisAt(j) == number)
                held << positions.value(j);
        if (!held.isEmpty())
            text += QStringLiteral("\n\n") + g_FormatText(dlgtext::T("轴组 %s 使用这个轴：其%s将被清空，变为未分配。"),
                                                         {g_GroupTitle(g.m_wGroupNo), held.join(QStringLiteral("、"))});
    }
    return text;
}

bool g_DeleteSlaveWithDocs(tagEtherCATMaster& master, int n, IEcatNetworkHost& host)
{
    const int count = int(master.m_arrSlave.size());
    if (n < 0 || n >= count)
        return false;
    // Closing first frees the id of slave n for the swaps that follow. With four slaves and n = 1
    // the swaps are 2 with 1, then 3 with 2, so each document moves down by one. The order must be
    // ascending: starting from the end would carry the last document all the way down to place 1.
    host.CloseDocWindow(int(ecatdoc::kSlaveDoc) + n);
    // The open documents of the later slaves take the ids they are about to have.
    for (int m = n + 1; m < count; ++m)
        host.SwapDocIds(int(ecatdoc::kSlaveDoc) + m, int(ecatdoc::kSlaveDoc) + m - 1);
    return master.DeleteSlave(n);
}

int g_MoveSlaveWithDocs(tagEtherCATMaster& master, int n, int delta, IEcatNetworkHost& host)
{
    const int to = n + delta;
    // The master decides whether the move is possible, so the document ids are exchanged only
    // after it has agreed. A refused move leaves them untouched.
    if (!master.MoveSlave(n, to))
        return -1;
    host.SwapDocIds(int(ecatdoc::kSlaveDoc) + n, int(ecatdoc::kSlaveDoc) + to);
    return to;
}

CEcatDevLibModel::CEcatDevLibModel(tagEtherCATMaster& master, IEcatNetworkHost& host, QStringList folders,
                                   QString importFolder)
    : m_master(master), m_host(host), m_library(std::move(folders)), m_strImportFolder(std::move(importFolder))
{
}

QString CEcatDevLibModel::Caption() { return QStringLiteral("EtherCAT ") + dlgtext::T("添加设备"); }

void CEcatDevLibModel::FillLibrary()
{
    // The three lists are emptied together because they are used with the same indices. Indices a
    // caller kept from before are void after this, so a tree showing them must be refilled.
    m_vendors.clear();
    m_entries.clear();
    m_sources.clear();
    m_library.Refresh();
    // A user's file hides a shipped one of the same name: slaves name their file without folder.
    std::set<QString> seen;
    for (const CEsiLibrary::File& f : m_library.Files()) {
        // The name is recorded before the file is judged, so a file that could not be read or has
        // no devices still hides later ones of that name. Case is ignored: "A.xml" hides a
        // following "a.xml".
        if (!seen.insert(f.strName.toLower()).second || !f.file || f.file->devices.empty())
            continue;
        for (size_t i = 0; i < f.file->devices.size(); ++i) {
            tagEtherCATSlaveInfo entry = f.file->devices[i].info;
            // Each device under its own maker, also in a file that describes several makers'.
            auto vendor = std::find_if(m_vendors.begin(), m_vendors.end(),
                                       [&](const Vendor& v) { return v.id == entry.m_dwVendorId; });
            // Vendors are told apart by id alone, and the name shown is that of the first device
            // met. The iterator is taken from insert() because inserting into the vector
            // invalidates the old one.
            if (vendor == m_vendors.end()) {
                Vendor v{entry.m_dwVendorId, entry.m_strVendorName, {}};
                // The own vendor goes to the front whenever it turns up; the others keep the order
                // in which they were found.
                vendor = entry.m_dwVendorId == ecatlib::kOwnVendorId ? m_vendors.insert(m_vendors.begin(), v)
                                                                     : m_vendors.insert(m_vendors.end(), v);
            }
            // Only the bare file name is stored. DeleteEsiFile later uses it to find the file and
            // the slaves made from it.
            entry.m_strEsiFile = f.strName;
            if (entry.m_strCatalogName.isEmpty())
                entry.m_strCatalogName = entry.m_strName;
            // The size before the push is the index the new entry is about to get. The entry and
            // its source must be pushed as a pair, or AddDevice would fill a slave from another
            // device's description.
            vendor->devices.push_back(int(m_entries.size()));
            m_entries.push_back(entry);
            // The shared pointer keeps the parsed file alive as long as the entry can be added,
            // and i picks the device within it.
            m_sources.push_back({f.file, i});
        }
    }
}

QString CEcatDevLibModel::DeviceText(int index) const
{
    if (index < 0 || index >= int(m_entries.size()))
        return {};
    const tagEtherCATSlaveInfo& e = m_entries[size_t(index)];
    // The file name is added only if another file of the same vendor has a device with the same
    // catalogue name. Two equal names within one file stay as they are, since the file name would
    // not tell them apart; the tool tip shows their product codes and revisions.
    for (const tagEtherCATSlaveInfo& other : m_entries)
        if (&other != &e && other.m_dwVendorId == e.m_dwVendorId && other.m_strEsiFile.compare(e.m_strEsiFile, Qt::CaseInsensitive) != 0 &&
            other.m_strCatalogName == e.m_strCatalogName)
            return QStringLiteral("%1 (%2)").arg(e.m_strCatalogName, e.m_strEsiFile);
    return e.m_strCatalogName;
}

QString CEcatDevLibModel::DeviceTip(int index) const
{
    if (index < 0 || index >= int(m_entries.size()))
        return {};
    const tagEtherCATSlaveInfo& e = m_entries[size_t(index)];
    // Pads to eight digits, so 0xAB1 is shown as 0x00000AB1. The prefix is added after toUpper()
    // so that its x stays small.
    const auto hex = [](std::uint32_t v) { return QStringLiteral("0x") + QString::number(v, 16).toUpper().rightJustified(8, u'0'); };
    return g_FormatText(dlgtext::T("%s\n文件：%s\n厂商：%s（%s）\n产品代码：%s  版本：%s"),
                        {e.m_strCatalogName, e.m_strEsiFile, e.m_strVendorName, hex(e.m_dwVendorId), hex(e.m_dwProductCode),
                         hex(e.m_dwRevisionNo)});
}

QStringList CEcatDevLibModel::NetworkTitles() const
{
    QStringList out;
    for (size_t i = 0; i < m_master.m_arrSlave.size(); ++i)
        out << g_SlaveTitle(int(i), m_master.m_arrSlave[i]);
    return out;
}

int CEcatDevLibModel::SlaveCount() const { return int(m_master.m_arrSlave.size()); }

bool CEcatDevLibModel::AddDevice(int index)
{
    if (index < 0 || index >= int(m_entries.size()))
        return false;
    // The limit is checked before a slave is built, so that the user is told the reason; a refusal
    // by AddSlave further down returns false without a message.
    if (SlaveCount() >= tagEtherCATMaster::nMaxSlaves) {
        AfxMessageBox(IDS_MAXIMUM_REACHED, MB_OK);
        return false;
    }
    tagEtherCATSlave slave;
    // Copies just the identity part of the slave from the library entry, including the file name
    // and catalogue name set by FillLibrary. g_FillNewSlave then gets the full description of the
    // same device.
    static_cast<tagEtherCATSlaveInfo&>(slave) = m_entries[size_t(index)];
    const Source& src = m_sources[size_t(index)];
    g_FillNewSlave(slave, src.file->devices[src.device]);
    if (!m_master.AddSlave(slave))
        return false;
    m_host.NetworkChanged();
    return true;
}

int CEcatDevLibModel::Move(int n, int delta)
{
    const int to = g_MoveSlaveWithDocs(m_master, n, delta, m_host);
    if (to < 0)
        return -1;
    m_host.NetworkChanged();
    // The mark is a position, not a slave. With the mark on 2, moving slave 2 up to 1 would leave
    // the mark on its former neighbour.
    m_nCopySlave = -1;
    return to;
}

bool CEcatDevLibModel::Paste()
{
    if (!CanPaste())
        return false;
    if (SlaveCount() >= tagEtherCATMaster::nMaxSlaves) {
        AfxMessageBox(IDS_MAXIMUM_REACHED, MB_OK);
        return false;
    }
    // The mark is kept after a paste, since appending shifts no existing slave, and the same slave
    // can be pasted several times.
    if (!m_master.PasteSlave(m_nCopySlave))
        return false;
    m_host.NetworkChanged();
    return true;
}

bool CEcatDevLibModel::Delete(int n)
{
    // The range is tested first, so an invalid position returns without asking. The question is
    // built before anything changes, while the title and bound axes still belong to slave n.
    if (n < 0 || n >= SlaveCount() ||
        AfxMessageBox(ecatlib::DeleteSlaveQuestion(m_master, n, NetworkTitles().value(n)), MB_OKCANCEL) != IDOK)
        return false;
    g_DeleteSlaveWithDocs(m_master, n, m_host);
    m_nCopySlave = -1;
    m_host.NetworkChanged();
    return true;
}

bool CEcatDevLibModel::DeleteAll()
{
    if (AfxMessageBox(IDS_DELETE_ALL_QUESTION, MB_OKCANCEL) != IDOK || m_master.m_arrSlave.empty())
        return false;
    // The documents are closed while the slaves still exist: after DeleteAllSlaves the count would
    // be 0 and the loop would close nothing.
    for (int n = 0; n < SlaveCount(); ++n)
        m_host.CloseDocWindow(int(ecatdoc::kSlaveDoc) + n);
    m_master.DeleteAllSlaves();
    m_nCopySlave = -1;
    m_host.NetworkChanged();
    return true;
}

bool CEcatDevLibModel::ImportXml()
{
    bool any = false;
    // Import stands on the left of the || so that it runs for every chosen file; the other way
    // round, the first success would skip the rest. The result is true if at least one import
    // succeeded, and false when no file was chosen.
    for (const QString& path : g_PromptOpenFiles(dlgtext::T("导入配置"), QStringLiteral("XML Files (*.xml)")))
        any = Import(path) || any;
    return any;
}

bool CEcatDevLibModel::Import(const QString& path)
{
    tagEsiFile parsed;
    // The file is parsed before the import folder is created or changed, so a refused file leaves
    // no trace there.
    if (const int error = ecatlib::ReadForImport(path, parsed); error != esi::ok) {
        AfxMessageBox(ecatlib::ImportRefusal(path, error), MB_OK | MB_ICONEXCLAMATION, 62862);
        return false;
    }
    // mkpath also succeeds when the folder already exists, so this stops only for an empty setting
    // or a folder that cannot be created.
    if (m_strImportFolder.isEmpty() || !QDir().mkpath(m_strImportFolder)) {
        AfxMessageBox(g_LoadString(63347), MB_OK | MB_ICONEXCLAMATION, 63347);
        return false;
    }
    const QString name = QFileInfo(path).fileName();
    const QString target = QDir(m_strImportFolder).filePath(name);
    if (QFileInfo::exists(target)) {
        // Replacing the folder's own file by itself would delete it and copy nothing.
        if (QFileInfo(target).canonicalFilePath() == QFileInfo(path).canonicalFilePath()) {
            // The file is already in place, so only the library is read again. True tells the
            // caller to redraw, as the content may have changed since the last fill.
            FillLibrary();
            return true;
        }
        if (AfxMessageBox(g_FormatString(IDS_REPLACE_EXISTING, {name}), MB_YESNO | MB_ICONQUESTION, IDS_REPLACE_EXISTING) !=
            IDYES)
            return false;
        // QFile::copy does not overwrite an existing target, so the old file has to go before the
        // copy below.
        if (!QFile::remove(target)) {
            AfxMessageBox(g_LoadString(64264), MB_OK | MB_ICONEXCLAMATION, 64264);
            return false;
        }
    } else if (const QStringList hidden = HiddenBy(name); !hidden.isEmpty()) {
        // The library lists one file of a name: an installed file the import would take the place
        // of is named before anything is copied.
        if (AfxMessageBox(g_FormatText(dlgtext::T("%s 与随软件安装的 %s 同名。导入后设备库以导入的文件代替它；由它添加的从站仍使用它，"
                                                  "除非导入的文件也描述它们的设备。要导入吗？"),
                                       {name, hidden.join(QStringLiteral("、"))}),
                          MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
    }
    if (!QFile::copy(path, target)) {
        AfxMessageBox(g_LoadString(63347), MB_OK | MB_ICONEXCLAMATION, 63347);
        return false;
    }
    FillLibrary();
    return true;
}

// Compares names without regard to case, as FillLibrary does when it hides files. It relies on the
// file list of the last refresh, and both folders are made absolute so that different spellings of
// a path compare equal.
QStringList CEcatDevLibModel::HiddenBy(const QString& name) const
{
    QStringList out;
    const QString own = QDir(m_strImportFolder).absolutePath();
    for (const CEsiLibrary::File& f : m_library.Files())
        if (f.strName.compare(name, Qt::CaseInsensitive) == 0 && QDir(f.strFolder).absolutePath() != own)
            out << QDir::toNativeSeparators(f.Path());
    return out;
}

bool CEcatDevLibModel::DeleteEsiFile(int index)
{
    if (index < 0 || index >= int(m_entries.size()))
        return false;
    // A copy of the name, because FillLibrary empties m_entries while the name may still be
    // needed.
    const QString name = m_entries[size_t(index)].m_strEsiFile;
    // The file the library lists: a user's file hides a shipped one of the same name.
    const CEsiLibrary::File* file = m_library.FindFile(name);
    // If the library no longer lists the name, the path in the import folder is used, so that the
    // check below still has a file to judge.
    const QString path = file ? file->Path() : QDir(m_strImportFolder).filePath(name);
    switch (g_DeviceFileDeletable(path, m_strImportFolder)) {
    case EDeviceFileDelete::shipped:
        AfxMessageBox(g_FormatText(dlgtext::T("“%s”是随软件提供的设备描述文件，不能删除；只能删除导入的文件。"), {name}),
                      MB_OK | MB_ICONEXCLAMATION);
        return false;
    case EDeviceFileDelete::missing:
        AfxMessageBox(g_FormatText(dlgtext::T("删除文件失败：“%s”已不存在。"), {path}), MB_OK | MB_ICONEXCLAMATION);
        FillLibrary();
        // True although nothing was deleted here: the library has been refilled, so the caller's
        // tree is out of date and must be redrawn.
        return true;
    case EDeviceFileDelete::deletable:
        break;
    }
    // The slaves made from the file keep their identity and PDOs without it: the question names them.
    QString question = g_FormatString(IDS_DELETE_FILE_NAMED, {name});
    // Titles and slaves share the bus position as index, so the title of a matching slave is taken
    // by its n.
    const QStringList titles = NetworkTitles();
    QStringList made;
    for (int n = 0; n < SlaveCount(); ++n)
        if (m_master.m_arrSlave[size_t(n)].m_strEsiFile == name)
            made << titles.value(n);
    if (!made.isEmpty())
        question += QStringLiteral("\n\n") + g_FormatText(dlgtext::T("由这个文件添加的从站：%s。它们保留自己的设备标识和PDO；"
                                                                     "打开时说明设备库中已没有它们的描述文件。"),
                                                         {made.join(QStringLiteral("、"))});
    if (AfxMessageBox(question, MB_OKCANCEL, IDS_DELETE_FILE_NAMED) != IDOK)
        return false;
    QFile f(path);
    // Removing through the object rather than the static function keeps errorString() available
    // for the message.
    if (!f.remove()) {
        AfxMessageBox(g_FormatText(dlgtext::T("删除文件失败：%s（%s）"), {path, f.errorString()}), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    FillLibrary();
    return true;
}
