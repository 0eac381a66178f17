#pragma once
// Two further device dialogs beside the device library, without widgets. Nothing in the
// environment opens either of them: they are kept ready for an add-device command.
//  - CAddSlaveModel: one fixed drive under "EtherCAT 设备"; choosing it shows its codes.
//  - CAddDeviceModel: the devices or modules of one vendor of the description library (one
//    description per vendor, the first file in search order), a vendor choice, an import that
//    replaces its vendor's description, and the choice it hands to a receiver.
#include "extlib/fieldbus/esilibrary.h"

#include <QStringList>
#include <array>
#include <functional>
#include <map>
#include <memory>

class CAddSlaveModel {
public:
    static QString RootText();                       // "EtherCAT 设备"
    static QString DriveText() { return QStringLiteral("Tessaly_SV200"); }
    // Selecting the root (false) or the drive (true).
    void Select(bool drive) { m_bDrive = drive; }
    bool CanAdd() const { return m_bDrive; }
    // Vendor code, product code and revision as shown; empty for the root.
    std::array<QString, 3> Codes() const;

private:
    bool m_bDrive = false;
};

class CAddDeviceModel {
public:
    enum EList { emDevices = 0, emModules = 1 };
    enum EKind { emKindModule = 2, emKindDevice = 3, emKindModularDevice = 4 };
    struct Description {
        QString vendorName;
        QString fileName;
        std::shared_ptr<const tagEsiFile> file;
    };
    using Row = std::array<QString, 5>;   // name, vendor, id, revision (empty), file

    // folders as for the library; importFolder: where an import goes.
    CAddDeviceModel(QStringList folders, QString importFolder);
    static QStringList ColumnTitles();   // 64244

    QStringList VendorNames() const { return m_vendorNames; }
    QString CurrentVendor() const;
    void SelectVendor(const QString& name);
    void SetListMode(EList mode) { m_list = mode; }
    EList ListMode() const { return m_list; }
    // The grid's rows below its title row.
    std::vector<Row> Rows() const;

    // Hands row r (1-based, as the grid counts below its title) to the receiver; 64243 when no
    // row with a name and an id is chosen.
    bool Add(int row);
    int ChosenKind() const { return m_nKind; }
    QString ChosenName() const { return m_strName; }
    int ChosenId() const { return m_nId; }
    std::function<void(int insertMode)> onChosen;

    // Copies a description into the import folder (the folder's own file is only read again)
    // and makes its vendor the current one; false when it describes nothing (62862).
    bool Import(const QString& path);

    // Insert modes 0 append, 1 after, 2 insert; 255 nothing can be added. The radios 0-3 (append,
    // after, insert, refresh) and whether OK is offered follow it.
    void SetInsertMode(int mode, EList list, std::uint32_t vendorId);
    int InsertMode() const { return m_nInsertMode; }
    std::array<bool, 4> RadiosEnabled() const { return m_radios; }
    bool CanAdd() const { return m_bCanAdd; }

private:
    void Put(std::uint32_t vendor, const Description& d);
    std::map<std::uint32_t, Description> m_map;
    QStringList m_vendorNames;
    std::uint32_t m_current = 0;
    bool m_bHasCurrent = false;
    EList m_list = emDevices;
    QString m_strImportFolder;
    int m_nKind = 3;
    QString m_strName;
    int m_nId = 0;
    int m_nInsertMode = 1;
    std::array<bool, 4> m_radios{};
    bool m_bCanAdd = true;
};
