#pragma once
// The EtherCAT device library dialog, a thin layer over CEcatDevLibModel: the library tree on the
// left (double-click adds the device), the network on the right, their context menus and the
// import button. Every change is in the master at once; the dialog only closes.
#include "config/ethercat/devlib/devlibmodel.h"
#include <QDialog>

class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

class CEthercatAddDevDlg : public QDialog {
    Q_OBJECT
public:
    CEthercatAddDevDlg(tagEtherCATMaster& master, IEcatNetworkHost& host, QStringList folders = g_EsiFolders(),
                       QString importFolder = g_EsiUserFolder(), QWidget* parent = nullptr);
    CEcatDevLibModel& Model() { return m_model; }
    QTreeWidget* LibraryTree() const { return m_library; }
    QTreeWidget* NetworkTree() const { return m_network; }
    // The context menus for an item (built, not shown: the tests read their actions).
    QMenu* LibraryMenu(QTreeWidgetItem* item);
    QMenu* NetworkMenu(QTreeWidgetItem* item);
    // Adds the library item's device (a double-click).
    void AddItem(QTreeWidgetItem* item);

    void FillLibraryTree();
    void FillNetworkTree();

private:
    void SelectSlave(int n);
    int SelectedSlave() const;
    int SelectedDevice() const;

    CEcatDevLibModel m_model;
    QTreeWidget* m_library;
    QTreeWidget* m_network;
};

void g_RunEthercatAddDevDlg(tagEtherCATMaster& master, IEcatNetworkHost& host);
