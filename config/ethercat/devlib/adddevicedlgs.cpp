/*
 * Builds two device dialogs and passes each user action to the model behind it, then shows what
 * the model answers. The slave dialog reacts to the tree's current item; the device dialog reacts
 * to the vendor box, the import button and the add button. The models hold the state, so the
 * pattern is to change the model first and then refill the widgets with FillVendors and FillGrid,
 * in that order when both are needed.
 */
#include "config/ethercat/devlib/adddevicedlgs.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using dlgtext::T;

CAddEthercatSlaveDlg::CAddEthercatSlaveDlg(QWidget* parent) : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(T("添加设备"));
    auto* lay = new QHBoxLayout(this);
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    auto* root = new QTreeWidgetItem(m_tree, QStringList{CAddSlaveModel::RootText()});
    new QTreeWidgetItem(root, QStringList{CAddSlaveModel::DriveText()});
    root->setExpanded(true);
    lay->addWidget(m_tree, 1);
    auto* right = new QGridLayout;
    // The order has to match CAddSlaveModel::Codes(), since labels and codes are paired by index.
    const char* labels[] = {"厂商编码：", "产品编码：", "版本号："};
    for (int i = 0; i < 3; ++i) {
        right->addWidget(new QLabel(T(labels[i]), this), i, 0);
        m_codes[size_t(i)] = new QLabel(this);
        right->addWidget(m_codes[size_t(i)], i, 1);
    }
    auto* buttons = new QDialogButtonBox(this);
    // The accept role makes this button close the dialog with an accepted result, so it stays
    // disabled until the drive is chosen.
    m_add = buttons->addButton(T("添加"), QDialogButtonBox::AcceptRole);
    buttons->addButton(T("关闭"), QDialogButtonBox::RejectRole);
    m_add->setEnabled(false);
    right->setRowStretch(3, 1);
    right->addWidget(buttons, 4, 0, 1, 2);
    lay->addLayout(right);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* it) {
        // Only the drive item has a parent. The root, or no current item at all, selects nothing,
        // which clears the codes and disables the add button.
        m_model.Select(it && it->parent());
        m_add->setEnabled(m_model.CanAdd());
        const auto codes = m_model.Codes();
        for (int i = 0; i < 3; ++i)
            m_codes[size_t(i)]->setText(codes[size_t(i)]);
    });
}

CEtherCATAddDeviceDlg::CEtherCATAddDeviceDlg(QStringList folders, QString importFolder, QWidget* parent)
    : QDialog(parent), m_model(std::move(folders), std::move(importFolder))
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(QStringLiteral("EtherCAT ") + T("添加设备"));
    auto* lay = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(T("厂商:"), this));
    m_vendor = new QComboBox(this);
    top->addWidget(m_vendor, 1);
    auto* import = new QPushButton(T("导入ESI文件"), this);
    top->addWidget(import);
    lay->addLayout(top);
    m_grid = new QTableWidget(0, 5, this);
    m_grid->setHorizontalHeaderLabels(CAddDeviceModel::ColumnTitles());
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->hide();
    lay->addWidget(m_grid, 1);
    auto* radios = new QHBoxLayout;
    // The same order as the flags of RadiosEnabled(), which SetInsertMode applies by index.
    const char* texts[] = {"添加至末尾", "添加至之后", "插入至当前", "刷新"};
    for (int i = 0; i < 4; ++i) {
        m_radios[size_t(i)] = new QRadioButton(T(texts[i]), this);
        m_radios[size_t(i)]->setVisible(false);
        m_radios[size_t(i)]->setEnabled(false);
        radios->addWidget(m_radios[size_t(i)]);
    }
    lay->addLayout(radios);
    auto* buttons = new QDialogButtonBox(this);
    // A button with the action role does not emit accepted, so the dialog stays open and several
    // devices can be added one after another.
    m_add = buttons->addButton(T("添加设备"), QDialogButtonBox::ActionRole);
    buttons->addButton(T("关闭"), QDialogButtonBox::RejectRole);
    lay->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_add, &QPushButton::clicked, this, [this] {
        // With no current row the grid reports -1, which becomes 0, and Add refuses that with its
        // message. The first grid row becomes 1.
        const int row = m_grid->currentRow() + 1;   // the model counts below the title row
        m_model.Add(row);
    });
    connect(import, &QPushButton::clicked, this, [this] {
        bool any = false;
        for (const QString& path : g_PromptOpenFiles(T("导入ESI文件"), QStringLiteral("EtherCAT Slave Information (*.xml)")))
            any = m_model.Import(path) || any;
        if (!any)
            return;
        // Import has made the new vendor current. FillVendors shows it without sending a signal,
        // so the grid has to be filled separately.
        FillVendors();
        FillGrid();
    });
    connect(m_vendor, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        m_model.SelectVendor(name);
        FillGrid();
    });
    FillVendors();
    FillGrid();
    resize(640, 400);
}

void CEtherCATAddDeviceDlg::FillVendors()
{
    // Clearing and refilling the box changes its current text. Unblocked, that would reach
    // SelectVendor and make the first name the model's vendor before CurrentVendor() is read
    // below.
    const QSignalBlocker block(m_vendor);
    m_vendor->clear();
    m_vendor->addItems(m_model.VendorNames());
    m_vendor->setCurrentText(m_model.CurrentVendor());
}

void CEtherCATAddDeviceDlg::FillGrid()
{
    const auto rows = m_model.Rows();
    // The row count comes first because setItem needs an existing cell. The table owns the items
    // and deletes those that are replaced or cut off.
    m_grid->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < 5; ++c)
            m_grid->setItem(r, c, new QTableWidgetItem(rows[size_t(r)][size_t(c)]));
    m_grid->resizeColumnsToContents();
}

void CEtherCATAddDeviceDlg::SetInsertMode(int mode, CAddDeviceModel::EList list, std::uint32_t vendorId)
{
    // The model must take the new mode before anything is read back, as the radios, the add
    // button, the vendor and the rows all depend on it. Mode 255 leaves no current vendor, so the
    // grid ends up empty.
    m_model.SetInsertMode(mode, list, vendorId);
    const auto on = m_model.RadiosEnabled();
    for (int i = 0; i < 4; ++i)
        m_radios[size_t(i)]->setEnabled(on[size_t(i)]);
    m_add->setEnabled(m_model.CanAdd());
    FillVendors();
    FillGrid();
}
