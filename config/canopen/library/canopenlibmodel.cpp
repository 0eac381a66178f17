#include "config/canopen/library/canopenlibmodel.h"
#include "config/canopen/sheetrules.h"
#include "extlib/fieldbus/canopeneds.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
QString Hex(std::uint32_t v)
{
    return QStringLiteral("0x") + QString::number(v, 16).toUpper();
}

const QString kMakerVendor = QStringLiteral("morvane electronic co.");
const QString kMakerGroup = QStringLiteral("morvane");
}  // namespace

QString g_CanopenVendorGroup(const QString& vendorName)
{
    const qsizetype comma = vendorName.indexOf(QLatin1Char(','));
    const QString vendor = comma < 0 ? vendorName : vendorName.left(comma);
    return vendor == kMakerVendor ? kMakerGroup : vendor;
}

int g_CanopenDeviceIcon(const QString& bmpType)
{
    switch (g_GetEdsPictureKind(bmpType)) {
    case 3: return 1;
    case 2: return 2;
    default: return 3;
    }
}

CCanopenLibModel::CCanopenLibModel(ICanopenLibHost& host, CEdsLibrary& library) : m_host(host), m_library(library)
{
    Fill();
}

void CCanopenLibModel::Fill()
{
    m_library.Refresh();
    m_root = Item{g_LoadString(IDS_CANOPEN_DEVICE_LIST), 0, 0, {}};
    m_names = {QString(), QString()};
    m_paths = {QString(), QString()};
    m_products = {QString(), QString()};
    m_folderOf = {0, 0};
    for (const CEdsLibrary::File& f : m_library.Files()) {
        const QString vendor = g_CanopenVendorGroup(f.info.strVendorName);
        const int position = int(m_names.size());
        m_names << f.strName;
        m_paths.push_back(f.Path());
        m_folderOf.push_back(f.nFolder);
        Item device{f.info.strProductName.isEmpty() ? f.strName : f.info.strProductName, position,
                    g_CanopenDeviceIcon(f.info.strBmpType), {}};
        m_products.push_back(device.strText);
        auto group = std::find_if(m_root.children.begin(), m_root.children.end(),
                                  [&](const Item& g) { return g.strText == vendor; });
        if (group == m_root.children.end())
            group = m_root.children.insert(vendor == kMakerGroup ? m_root.children.begin() : m_root.children.end(),
                                           Item{vendor, 1, 0, {}});
        group->children.push_back(std::move(device));
    }
}

QString CCanopenLibModel::FileOf(int data) const
{
    return data > 1 && data < m_names.size() ? m_names[data] : QString();
}

bool CCanopenLibModel::Import(const QString& source)
{
    const QString folder = m_library.Folders().value(0);
    const QFileInfo src(source);
    const QString name = src.fileName();
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        m_host.Message(canopenrules::ImportFailure(source, canopenrules::FolderNotWritable(folder)));
        return false;
    }
    const QString dest = QDir(folder).filePath(name);
    // The folder's own file is already in place: copying it onto itself would delete it.
    if (QFileInfo::exists(dest) && src.canonicalFilePath() == QFileInfo(dest).canonicalFilePath())
        return false;
    CEdsFile eds;
    int error = eds.Read(source);
    // A file read as text that describes no device is no EDS either: nothing of it is copied.
    if (error == eds::ok)
        error = g_CheckEdsDevice(eds);
    if (error != eds::ok) {
        m_host.Message(canopenrules::EdsImportRefusal(source, error));
        return false;
    }
    const tagEdsIdentity id = g_GetEdsIdentity(eds);
    // A file whose [DeviceInfo] names another device than its identity object is taken for
    // neither: it stands in for no file of that identity, and the question names both.
    const tagEdsIdentity stated = g_GetEdsStatedIdentity(eds);
    const bool contradicts = g_EdsContradicts(id, stated);
    const QString clash = !contradicts ? QString()
        : g_FormatText(dlgtext::T("%s 的 [DeviceInfo] 写的是厂商号 %s、产品号 %s，而它的标识对象 1018h 写的是厂商号 %s、产品号 %s：它不会被当作这两个设备中任何一个的描述文件，这两个设备的从站不改用它。"),
                       {name, Hex(stated.dwVendorId), Hex(stated.dwProductCode), Hex(id.dwVendorId), Hex(id.dwProductCode)}) +
              QStringLiteral("\r\n");
    // Only the user's EDS files can be replaced; a shipped file of the same device is hidden by the
    // imported one. A file without identity entries is the same device as no other.
    QString sameName, duplicate;
    for (const CEdsLibrary::File& f : m_library.Files()) {
        if (f.nFolder != 0)
            continue;
        if (sameName.isEmpty() && f.strName.compare(name, Qt::CaseInsensitive) == 0)
            sameName = f.Path();
        if (duplicate.isEmpty() && id.IsKnown() && !contradicts && f.nError == eds::ok && f.info.id == id)
            duplicate = f.Path();
    }
    if (!sameName.isEmpty() || !duplicate.isEmpty()) {
        const QString replaced = !duplicate.isEmpty() ? QFileInfo(duplicate).fileName() : name;
        if (!m_host.Ask(g_FormatString(IDS_REPLACE_EXISTING, {replaced})))
            return false;
    }
    // A file installed with the program that the import would hide is named before anything
    // changes: from then on the library and the slaves made from it take the imported file.
    // A shipped file of the same name that describes another device stays the file of the slaves
    // made from it: they keep their device.
    QStringList hidden, otherDevice;
    for (const CEdsLibrary::File* f : m_library.HiddenBy(name, id)) {
        const bool other = contradicts || (f->nError == eds::ok && f->info.id.IsKnown() && id.IsKnown() &&
                                           (f->info.id.dwVendorId != id.dwVendorId || f->info.id.dwProductCode != id.dwProductCode));
        (other ? otherDevice : hidden) << QDir::toNativeSeparators(f->Path());
    }
    if (!hidden.isEmpty() &&
        !m_host.Ask(g_FormatText(dlgtext::T("%s 与随软件安装的 %s 同名或描述同一设备。导入后设备库以导入的文件代替它，由它添加的从站也改用导入的文件。要导入吗？"),
                                 {name, hidden.join(QStringLiteral("、"))})))
        return false;
    if (hidden.isEmpty() && !otherDevice.isEmpty() &&
        !m_host.Ask(clash + g_FormatText(dlgtext::T("%s 与随软件安装的 %s 同名，但描述另一设备。导入后设备库以导入的文件代替它；由它添加的从站仍使用原来的文件，设备不变。要导入吗？"),
                                 {name, otherDevice.join(QStringLiteral("、"))})))
        return false;
    if (contradicts && hidden.isEmpty() && otherDevice.isEmpty() &&
        !m_host.Ask(clash + dlgtext::T("由它添加的从站以标识对象 1018h 的厂商号和产品号为准。要导入吗？")))
        return false;
    if (!sameName.isEmpty() || !duplicate.isEmpty()) {
        for (const QString& old : {sameName, duplicate}) {
            if (old.isEmpty() || !QFileInfo::exists(old))
                continue;
            if (QFile file(old); !file.remove()) {
                m_host.Message(canopenrules::DeleteFailure(old, file.errorString()));
                Fill();
                return false;
            }
        }
    }
    const bool copied = QFile::copy(source, dest);
    if (!copied) {
        m_host.Message(canopenrules::ImportFailure(source, canopenrules::FolderNotWritable(folder)));
    } else if (const std::vector<std::uint16_t> unlisted = g_UnlistedEdsPdos(eds); !unlisted.empty()) {
        // The file is taken, but a node made from it would lack these PDOs without a word.
        QStringList objects;
        for (std::uint16_t index : unlisted)
            objects << QString::number(index, 16).toUpper() + u'h';
        m_host.Message(g_FormatText(dlgtext::T("%s 描述了 PDO 对象 %s，但它的对象列表 [OptionalObjects] 没有列出它们：由此文件添加的节点没有这些 PDO。"),
                                    {name, objects.join(QStringLiteral(", "))}));
    }
    Fill();
    return copied || !sameName.isEmpty() || !duplicate.isEmpty();
}

bool CCanopenLibModel::Unload(int data)
{
    if (data < 2 || data >= m_names.size())
        return false;
    // The shipped folder is read-only: its files stay, and the user is told so before any question.
    if (m_folderOf[size_t(data)] != 0) {
        m_host.Message(canopenrules::ShippedEdsStays(m_names[data]));
        return false;
    }
    const QString path = m_paths[size_t(data)];
    // The tree shows the device: the question names its file as well.
    const QString effect = m_host.RemovalEffect(path);
    if (!m_host.Ask(g_FormatText(dlgtext::T("确认删除 EDS 文件 %s（%s）吗？"), {m_names[data], m_products[size_t(data)]}) +
                    (effect.isEmpty() ? QString() : QStringLiteral("\r\n") + effect)))
        return false;
    if (QFile file(path); file.exists() && !file.remove()) {
        m_host.Message(canopenrules::DeleteFailure(path, file.errorString()));
        return false;
    }
    Fill();
    return true;
}
