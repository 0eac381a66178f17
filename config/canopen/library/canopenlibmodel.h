#pragma once
// The CANopen device library view without widgets: the EDS files grouped by vendor (the name before
// its first comma; the maker's own group first), the item a double-click adds, the menu's states,
// and the import and unload of EDS files. Imports go to the user's folder, the first of the library;
// the shipped folder is never written. Questions, messages and the file choice come through the host.
#include "extlib/fieldbus/edslibrary.h"

#include <QString>
#include <vector>

class ICanopenLibHost {
public:
    virtual ~ICanopenLibHost() = default;
    // OK/Cancel question; true for OK.
    virtual bool Ask(const QString& text) = 0;
    virtual void Message(const QString& text) = 0;
    // What removing the file at path does to the slaves of the network that use it (one line a
    // slave); empty when none does.
    virtual QString RemovalEffect(const QString& /*path*/) const { return {}; }
};

class CCanopenLibModel {
public:
    // Item data: 0 the root, 1 a vendor group, 2 and up a device (its position in FileNames()).
    struct Item {
        QString strText;
        int nData = 0;
        int nIcon = 0;   // 0 folder, 1..3 device kinds
        std::vector<Item> children;
    };

    CCanopenLibModel(ICanopenLibHost& host, CEdsLibrary& library);

    // Lists the folders again and rebuilds the tree.
    void Fill();
    const Item& Root() const { return m_root; }
    // Per device item, the file's bare name; positions 0 and 1 are empty.
    const QStringList& FileNames() const { return m_names; }
    // The file a double-click on an item of that data adds; empty for the root and the groups.
    QString FileOf(int data) const;

    struct MenuState {
        bool import = false, unload = false;
    };
    static MenuState Menu(int data) { return {data == 0, data >= 2}; }

    // Copies an EDS into the user's folder. A file there of the same name, or of the same identity,
    // is replaced after the question. True when the library changed (the caller then rebinds slaves).
    bool Import(const QString& source);
    // Deletes the device's file after the question; true when the library changed.
    bool Unload(int data);

private:
    ICanopenLibHost& m_host;
    CEdsLibrary& m_library;
    Item m_root;
    QStringList m_names;
    std::vector<QString> m_paths;   // per position: the file's path
    std::vector<QString> m_products;  // and the device's name as the tree shows it
    std::vector<int> m_folderOf;    // and its folder (0 the user's)
};

// The vendor group of a "VendorName": the text before its first comma; the maker's name becomes its
// short form.
QString g_CanopenVendorGroup(const QString& vendorName);
// The tree icon of a "BmpType": 1 for the inverter family, 2 for the I/O family, else 3.
int g_CanopenDeviceIcon(const QString& bmpType);
