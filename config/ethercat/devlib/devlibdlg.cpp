/*
 * Shows the description library and the configured network as two trees and turns double-clicks,
 * menu commands and the import button into calls on m_model. Each tree item carries a kind and an
 * integer, and the handlers go back to the model by that integer, not by text. A command that
 * changes something returns success, and the matching tree is then rebuilt from the model, which
 * deletes its old items. The library has to be read by the model before its tree is filled, as the
 * constructor does.
 */
#include "config/ethercat/devlib/devlibdlg.h"
#include "extlib/fieldbus/ethercatcfg.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <algorithm>

using dlgtext::T;

namespace {
constexpr int kDataRole = Qt::UserRole;
// Says how to read kDataRole: a vendor id for emVendor, an index in the model's Library() for
// emDevice, a bus position for emSlave. The two roots store 0.
constexpr int kKindRole = Qt::UserRole + 1;
enum { emRoot, emVendor, emDevice, emSlave };

QTreeWidget* NewTree(QWidget* parent)
{
    auto* t = new QTreeWidget(parent);
    t->setHeaderHidden(true);
    // Without this policy Qt does not emit customContextMenuRequested, which the constructor
    // connects for both trees.
    t->setContextMenuPolicy(Qt::CustomContextMenu);
    t->setMinimumSize(260, 320);
    return t;
}

QTreeWidgetItem* NewItem(const QString& text, int kind, int data)
{
    auto* it = new QTreeWidgetItem(QStringList{text});
    it->setData(0, kKindRole, kind);
    it->setData(0, kDataRole, data);
    return it;
}

// A null item gives -1, which matches no kind, so callers can pass currentItem() or a menu item
// without a null check of their own.
int KindOf(const QTreeWidgetItem* it) { return it ? it->data(0, kKindRole).toInt() : -1; }
}  // namespace

CEthercatAddDevDlg::CEthercatAddDevDlg(tagEtherCATMaster& master, IEcatNetworkHost& host, QStringList folders,
                                       QString importFolder, QWidget* parent)
    : QDialog(parent), m_model(master, host, std::move(folders), std::move(importFolder))
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(CEcatDevLibModel::Caption());
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(T("设备配置信息："), this), 0, 0);
    grid->addWidget(new QLabel(T("已添加设备："), this), 0, 1);
    m_library = NewTree(this);
    m_network = NewTree(this);
    grid->addWidget(m_library, 1, 0);
    grid->addWidget(m_network, 1, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* import = buttons->addButton(T("导入配置"), QDialogButtonBox::ActionRole);
    QPushButton* close = buttons->addButton(T("关闭"), QDialogButtonBox::AcceptRole);
    grid->addWidget(buttons, 2, 0, 1, 2);
    connect(import, &QPushButton::clicked, this, [this] {
        if (m_model.ImportXml())
            FillLibraryTree();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_library, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* it) { AddItem(it); });
    connect(m_library, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        QTreeWidgetItem* it = m_library->itemAt(p);
        if (!it)
            return;
        // The delete command of the library menu looks up its device through the current item when
        // it is triggered, so the clicked item must become current before the menu runs.
        m_library->setCurrentItem(it);
        QMenu* menu = LibraryMenu(it);
        // The point is in viewport coordinates, hence the mapping through viewport(). exec()
        // returns only after the chosen command has run, and that command may have rebuilt the
        // tree, so the item pointer must not be used after this line.
        menu->exec(m_library->viewport()->mapToGlobal(p));
        menu->deleteLater();
    });
    connect(m_network, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        QTreeWidgetItem* it = m_network->itemAt(p);
        if (!it)
            return;
        m_network->setCurrentItem(it);
        QMenu* menu = NetworkMenu(it);
        menu->exec(m_network->viewport()->mapToGlobal(p));
        // The menu is a child of the dialog and would otherwise stay allocated until the dialog is
        // destroyed, one more for each right-click.
        menu->deleteLater();
    });
    m_model.FillLibrary();
    FillLibraryTree();
    FillNetworkTree();
}

void CEthercatAddDevDlg::FillLibraryTree()
{
    m_library->clear();
    auto* root = NewItem(QStringLiteral("EtherCAT Devices"), emRoot, 0);
    m_library->addTopLevelItem(root);
    for (const CEcatDevLibModel::Vendor& v : m_model.Vendors()) {
        auto* vendor = NewItem(v.name, emVendor, int(v.id));
        root->addChild(vendor);
        for (int i : v.devices) {
            // The stored number is the index in the whole library, not the place under the vendor.
            // If one vendor holds devices {0, 2} and the next holds {1}, the first child of the
            // second vendor carries 1.
            QTreeWidgetItem* device = NewItem(m_model.DeviceText(i), emDevice, i);
            device->setToolTip(0, m_model.DeviceTip(i));
            vendor->addChild(device);
        }
    }
    m_library->expandAll();
    // The dialog opens wide enough for the longest entry (two devices of one name differ only by
    // the file behind them); the tool tip holds what a still longer one cannot show.
    const QAbstractItemView* view = m_library;
    // QTreeView makes sizeHintForColumn protected while QAbstractItemView has it public, so the
    // call goes through the base pointer. The frame and scroll bar are added because the column
    // hint covers only the items.
    const int wanted = view->sizeHintForColumn(0) + 2 * m_library->frameWidth() + m_library->verticalScrollBar()->sizeHint().width();
    // A wanted width of 200 gives 260 and one of 900 gives 640, so a single long name cannot
    // stretch the dialog without limit.
    m_library->setMinimumWidth(std::clamp(wanted, 260, 640));
}

void CEthercatAddDevDlg::FillNetworkTree()
{
    m_network->clear();
    auto* root = NewItem(QStringLiteral("EtherCAT Master"), emRoot, 0);
    m_network->addTopLevelItem(root);
    const QStringList titles = m_model.NetworkTitles();
    for (int n = 0; n < titles.size(); ++n)
        root->addChild(NewItem(titles[n], emSlave, n));
    root->setExpanded(true);
}

// Restores a selection after FillNetworkTree, which loses it with the old items. A position
// outside the root's children leaves the selection as it is.
void CEthercatAddDevDlg::SelectSlave(int n)
{
    QTreeWidgetItem* root = m_network->topLevelItem(0);
    if (root && n >= 0 && n < root->childCount())
        m_network->setCurrentItem(root->child(n));
}

int CEthercatAddDevDlg::SelectedSlave() const
{
    QTreeWidgetItem* it = m_network->currentItem();
    return KindOf(it) == emSlave ? it->data(0, kDataRole).toInt() : -1;
}

int CEthercatAddDevDlg::SelectedDevice() const
{
    QTreeWidgetItem* it = m_library->currentItem();
    return KindOf(it) == emDevice ? it->data(0, kDataRole).toInt() : -1;
}

void CEthercatAddDevDlg::AddItem(QTreeWidgetItem* item)
{
    if (KindOf(item) != emDevice)
        return;
    // Adding a slave leaves the library tree untouched, so the item stays valid and the same
    // device can be added again.
    if (m_model.AddDevice(item->data(0, kDataRole).toInt()))
        FillNetworkTree();
}

// Offers deletion on a device and import on the root, a vendor or a null item. The dialog owns the
// menu, and whoever shows it disposes of it.
QMenu* CEthercatAddDevDlg::LibraryMenu(QTreeWidgetItem* item)
{
    auto* menu = new QMenu(this);
    if (KindOf(item) == emDevice) {
        connect(menu->addAction(T("删除(&D)")), &QAction::triggered, this, [this] {
            if (m_model.DeleteEsiFile(SelectedDevice()))
                FillLibraryTree();
        });
    } else {
        connect(menu->addAction(T("导入XML(&I)")), &QAction::triggered, this, [this] {
            if (m_model.ImportXml())
                FillLibraryTree();
        });
    }
    return menu;
}

QMenu* CEthercatAddDevDlg::NetworkMenu(QTreeWidgetItem* item)
{
    auto* menu = new QMenu(this);
    if (KindOf(item) != emSlave) {
        // The network's own commands: opening and adding belong to the project tree.
        menu->addAction(T("打开(&O)"))->setEnabled(false);
        menu->addAction(T("添加设备(&A)"))->setEnabled(false);
        connect(menu->addAction(T("删除所有设备(&D)")), &QAction::triggered, this, [this] {
            if (m_model.DeleteAll())
                FillNetworkTree();
        });
        return menu;
    }
    // The handlers capture this number and not the item, because FillNetworkTree deletes the item
    // while they run.
    const int n = item->data(0, kDataRole).toInt();
    menu->addAction(T("打开(&O)"))->setEnabled(false);
    menu->addSeparator();
    // Moves, rebuilds the tree, then selects the slave at its new place, so that it can be moved
    // again at once. Slave 3 with delta -1 is selected at 2 afterwards.
    const auto move = [this, n](int delta) {
        const int to = m_model.Move(n, delta);
        if (to < 0)
            return;
        FillNetworkTree();
        SelectSlave(to);
    };
    QAction* up = menu->addAction(T("上移(&U)"));
    // The enabled states are worked out once, while the menu is built, so a menu must be built
    // anew after the network changes.
    up->setEnabled(m_model.CanMoveUp(n));
    connect(up, &QAction::triggered, this, [move] { move(-1); });
    QAction* down = menu->addAction(T("下移(&D)"));
    down->setEnabled(m_model.CanMoveDown(n));
    connect(down, &QAction::triggered, this, [move] { move(+1); });
    menu->addSeparator();
    connect(menu->addAction(T("复制(&C)")), &QAction::triggered, this, [this, n] { m_model.Copy(n); });
    QAction* paste = menu->addAction(T("粘贴(&P)"));
    paste->setEnabled(m_model.CanPaste());
    connect(paste, &QAction::triggered, this, [this] {
        if (!m_model.Paste())
            return;
        FillNetworkTree();
        // A pasted slave goes to the end of the bus: with four slaves before, the copy is number 4
        // and the count is 5.
        SelectSlave(m_model.SlaveCount() - 1);
    });
    connect(menu->addAction(T("删除(&R)")), &QAction::triggered, this, [this, n] {
        if (m_model.Delete(n))
            FillNetworkTree();
    });
    return menu;
}

// Keeps the dialog on the stack for the modal run. The master and host are held by reference, so
// both must outlive this call.
void g_RunEthercatAddDevDlg(tagEtherCATMaster& master, IEcatNetworkHost& host)
{
    CEthercatAddDevDlg dlg(master, host);
    g_RunModal(dlg);
}
