#pragma once
// The EtherCAT device library dialog without widgets: the library (every device of the
// description folders, under its own vendor, the maker's own vendor first) and the network (the master's slaves in bus order) with what the dialog does to them:
// add a device as a slave, move, copy, paste and delete slaves, import and delete description
// files. Every change of the network goes into the master at once; the surroundings close and
// renumber the open slave documents and refresh what shows the network.
#include "extlib/fieldbus/esilibrary.h"

#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

struct tagEtherCATMaster;

// What the network's changes ask of the surroundings.
class IEcatNetworkHost {
public:
    virtual ~IEcatNetworkHost() = default;
    virtual void CloseDocWindow(int id) = 0;
    // The open documents of the two ids exchange them.
    virtual void SwapDocIds(int a, int b) = 0;
    // After every change of the slave list: the project is modified, the project tree lists the
    // slaves again and the open axis documents show their records again.
    virtual void NetworkChanged() = 0;
};

namespace ecatlib {
// The vendor whose devices the library lists first: the controller maker's own.
constexpr std::uint32_t kOwnVendorId = 0x00000AB1;
// Reads a file offered for import: esi::ok only for a description of at least one device
// (esi::noDevices for one of none), else the reader's error.
int ReadForImport(const QString& path, tagEsiFile& parsed);
// The one box that refuses an import: the file and the cause the error stands for.
QString ImportRefusal(const QString& path, int error);
// The cause alone: why a description file of that reader's error cannot be taken.
QString EsiErrorReason(const QString& path, int error);
// The question before slave n (shown as title) is deleted: it names the axes bound to it, which
// lose their drive and every drive object mapped.
QString DeleteSlaveQuestion(const tagEtherCATMaster& master, int n, const QString& title);
// The question before axis number (shown as title) is deleted: it names the axis groups that hold
// it and the places there, which are left unassigned.
QString DeleteAxisQuestion(const tagEtherCATMaster& master, int number, const QString& title);
// The question before every slave is deleted: it names the axes bound to any of them.
QString DeleteAllSlavesQuestion(const tagEtherCATMaster& master);
}  // namespace ecatlib

// Closes the document of slave n and moves the documents of the later slaves down by one, then
// removes the slave from the master (its axes unbound, later ones renumbered).
bool g_DeleteSlaveWithDocs(tagEtherCATMaster& master, int n, IEcatNetworkHost& host);
// Moves slave n by delta (-1 up, +1 down) with its axes and its open document; the new place, or
// -1 when it cannot move.
int g_MoveSlaveWithDocs(tagEtherCATMaster& master, int n, int delta, IEcatNetworkHost& host);

class CEcatDevLibModel {
public:
    struct Vendor {
        std::uint32_t id = 0;
        QString name;
        std::vector<int> devices;   // indices in Library()
    };

    // folders: searched in this order; importFolder: where imports go (the user's own folder;
    // the shipped folder is never written).
    CEcatDevLibModel(tagEtherCATMaster& master, IEcatNetworkHost& host, QStringList folders = g_EsiFolders(),
                     QString importFolder = g_EsiUserFolder());
    static QString Caption();   // "EtherCAT 添加设备"

    // Reads the folders again (unchanged files come from the cache).
    void FillLibrary();
    const std::vector<Vendor>& Vendors() const { return m_vendors; }
    const std::vector<tagEtherCATSlaveInfo>& Library() const { return m_entries; }
    // The name the library shows for an entry: its catalogue name, and where another file of the
    // same vendor offers a device of that name too, the file it comes from behind it.
    QString DeviceText(int index) const;
    // The entry's tool tip: its name, the file it comes from and the device's identity.
    QString DeviceTip(int index) const;
    // "0 - QD100", ...
    QStringList NetworkTitles() const;
    int SlaveCount() const;

    // Appends the library device as a slave filled from its description; 63450 at 64 slaves.
    bool AddDevice(int index);
    bool CanMoveUp(int n) const { return n > 0 && n < SlaveCount(); }
    bool CanMoveDown(int n) const { return n >= 0 && n + 1 < SlaveCount(); }
    // The new place, -1 when the slave cannot move. Clears the copy mark.
    int Move(int n, int delta);
    void Copy(int n) { m_nCopySlave = n >= 0 && n < SlaveCount() ? n : -1; }
    int CopyMark() const { return m_nCopySlave; }
    bool CanPaste() const { return m_nCopySlave >= 0 && m_nCopySlave < SlaveCount(); }
    // Appends a copy of the copied slave; 63450 at 64 slaves.
    bool Paste();
    // After the question naming it: deletes slave n (the copy mark is cleared, as it may now name another slave).
    bool Delete(int n);
    // After 64265: deletes every slave.
    bool DeleteAll();

    // Asks for a description file and imports it.
    bool ImportXml();
    // Copies a description file into the import folder: 62862 (naming the file and the cause)
    // when it is no description or describes no device, nothing copied,
    // 62199 before replacing a file of the same name (No keeps it), a question naming the installed
    // file of that name it would hide (No copies nothing), 64264 / 63347 when the file system
    // refuses. The folder's own file is kept as it is.
    bool Import(const QString& path);
    // Deletes the description file of library device index, after the question naming it, when it is one the user
    // imported; a shipped file is said to stay (without the question), a failed removal names the
    // file and the cause. Configured slaves stay.
    bool DeleteEsiFile(int index);

private:
    // The files of other folders than the import folder with that name (any case), as paths.
    QStringList HiddenBy(const QString& name) const;

    struct Source {
        std::shared_ptr<const tagEsiFile> file;
        size_t device = 0;
    };
    tagEtherCATMaster& m_master;
    IEcatNetworkHost& m_host;
    CEsiLibrary m_library;
    QString m_strImportFolder;
    std::vector<Vendor> m_vendors;
    std::vector<tagEtherCATSlaveInfo> m_entries;
    std::vector<Source> m_sources;
    int m_nCopySlave = -1;
};
