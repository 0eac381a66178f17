/*
 * Shows the older CANopen sheet: the network, mapping and symbol pages over one
 * COldCanOpenSheetModel, plus the error control dialog of a slave. The pages keep no data of their
 * own; an action calls the model and then refills the lists from it, and a page refills when it
 * becomes active because another page may have changed the model. Grid rows are passed to the
 * model counting from 1, with 0 for no selection. The two run functions at the end unpack a stored
 * record, run the sheet on it and pack it again only after OK.
 */
#include "config/canopen/old/oldsheetdlg.h"
#include "config/canopen/old/oldmappingdlg.h"
#include "config/canopen/sheetwidgets.h"
#include "extlib/fieldbus/canopenstore.h"
#include "extlib/fieldbus/edslibrary.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"

#include <QButtonGroup>
#include <QDir>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using dlgtext::T;

namespace {
constexpr UINT kOldSheetIdsSheetCaption = 63343;   // "CANopen配置"
constexpr UINT kOldSheetIdsPropertyTitles = 63327;
constexpr UINT kOldSheetIdsNetworkTitles = 63328;
constexpr UINT kOldSheetIdsSymbolTitles = 63340;
constexpr int kPathRole = Qt::UserRole;   // a catalogue item's file

// One string resource holds all column titles of a list, separated by "|".
QStringList OldTitles(UINT id)
{
    return g_LoadString(id).split(QLatin1Char('|'));
}
}  // namespace

// Edits the caller's model directly, including on Cancel, so the caller passes a copy it can drop.
// The edit handlers hold references to the model's texts, which must therefore outlive the dialog.
COldGuardingDlg::COldGuardingDlg(COldGuardingModel& model, QWidget* parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(T("错误控制"));
    auto* lay = new QVBoxLayout(this);
    auto* modes = new QButtonGroup(this);
    const char* names[] = {"None", "使用Heartbeat协议", "使用Node Guarding协议"};
    // The loop index is the button id, the index of the caption and the model's mode number at
    // once, so the captions must stay in the order of the modes.
    for (int m = 0; m < 3; ++m) {
        auto* r = new QRadioButton(T(names[m]), this);
        r->setEnabled(model.ModeEnabled(m));
        r->setChecked(model.Mode() == m);
        modes->addButton(r, m);
        lay->addWidget(r);
    }
    connect(modes, &QButtonGroup::idClicked, this, [this](int m) {
        m_model.Mode() = m;
        Enable();
    });
    auto* grid = new QGridLayout;
    // Adds one labelled number edit. It is recorded twice: in m_edits, to find it when its field
    // is refused, and with its labels in the group that Enable() switches together. The parameter
    // text names a field of the model, so capturing it by reference stays valid after the call.
    const auto row = [&](int r, COldGuardingModel::Field field, const QString& label, QString& text, const QString& unit,
                         QList<QWidget*>& group) {
        auto* l = new QLabel(label, this);
        auto* e = canopenui::NumberEdit(text, this);
        connect(e, &QLineEdit::textEdited, this, [&text](const QString& t) { text = t; });
        m_edits.emplace_back(field, e);
        grid->addWidget(l, r, 0);
        grid->addWidget(e, r, 1);
        group << l << e;
        if (!unit.isEmpty()) {
            auto* u = new QLabel(unit, this);
            grid->addWidget(u, r, 2);
            group << u;
        }
    };
    row(0, COldGuardingModel::heartbeat, T("节点Heartbeat生产时间:"), m_model.strHeartbeat, T("毫秒"), m_heartbeat);
    row(1, COldGuardingModel::guardTime, T("防护时间:"), m_model.strGuardTime, T("毫秒"), m_guarding);
    row(2, COldGuardingModel::lifeFactor, T("使用寿命系数:"), m_model.strLifeFactor, {}, m_guarding);
    lay->addLayout(grid);
    auto* consumer = new QGroupBox(T("心跳消费参数"), this);
    auto* cg = new QGridLayout(consumer);
    auto* node = canopenui::NumberEdit(m_model.strConsumerNode, consumer);
    connect(node, &QLineEdit::textEdited, this, [this](const QString& t) { m_model.strConsumerNode = t; });
    auto* time = canopenui::NumberEdit(m_model.strConsumerTime, consumer);
    connect(time, &QLineEdit::textEdited, this, [this](const QString& t) { m_model.strConsumerTime = t; });
    // The consumer edits join m_edits for the focus on a refusal, but neither mode group: Enable()
    // leaves them editable in each mode.
    m_edits.emplace_back(COldGuardingModel::consumerNode, node);
    m_edits.emplace_back(COldGuardingModel::consumerTime, time);
    cg->addWidget(new QLabel(T("节点："), consumer), 0, 0);
    cg->addWidget(node, 0, 1);
    cg->addWidget(new QLabel(T("时间："), consumer), 1, 0);
    cg->addWidget(time, 1, 1);
    cg->addWidget(new QLabel(T("毫秒"), consumer), 1, 2);
    lay->addWidget(consumer);
    lay->addWidget(canopenui::OkCancel(this));
    Enable();
}

QLineEdit* COldGuardingDlg::Edit(COldGuardingModel::Field field) const
{
    for (const auto& [f, e] : m_edits)
        if (f == field)
            return e;
    // No edit belongs to this field; accept() then leaves the focus where it is.
    return nullptr;
}

// Closes the dialog only when the model accepts all fields; otherwise it stays open with the
// refused text selected.
void COldGuardingDlg::accept()
{
    if (m_model.Check()) {
        QDialog::accept();
        return;
    }
    // The other mode's fields are checked too (a stored value may be out of range): the refused
    // one is enabled for the user to correct it.
    if (QLineEdit* e = Edit(m_model.FocusField())) {
        // Lasts until the next click on a mode, when Enable() sets the state by the mode again.
        e->setEnabled(true);
        e->setFocus();
        e->selectAll();
    }
}

void COldGuardingDlg::Enable()
{
    for (QWidget* w : m_heartbeat)
        w->setEnabled(m_model.HeartbeatEnabled());
    for (QWidget* w : m_guarding)
        w->setEnabled(m_model.GuardingEnabled());
}

COldNetworkPage::COldNetworkPage(COldCanOpenSheetModel& model) : CPropertyPage(T("网络")), m_model(model) {}

// Builds the catalogue on the left and the network on the right. The catalogue tree has two
// levels, and the level decides what an item can do: a file at the top can be deleted, the device
// below it can be added and shows its properties.
bool COldNetworkPage::OnInitDialog()
{
    auto* lay = new QHBoxLayout(this);
    auto* left = new QGroupBox(T("目录"), this);
    auto* ll = new QVBoxLayout(left);
    m_eds = new QTreeWidget(left);
    m_eds->setHeaderHidden(true);
    ll->addWidget(m_eds, 3);
    m_props = canopenui::List(OldTitles(kOldSheetIdsPropertyTitles), left);
    ll->addWidget(m_props, 2);
    auto* edsButtons = new QHBoxLayout;
    auto* import = new QPushButton(T("导入"), left);
    auto* remove = new QPushButton(T("删除"), left);
    edsButtons->addWidget(import);
    edsButtons->addWidget(remove);
    ll->addLayout(edsButtons);
    lay->addWidget(left, 2);

    auto* add = new QPushButton(QStringLiteral("==>"), this);
    lay->addWidget(add);

    auto* right = new QGroupBox(T("网络"), this);
    auto* rl = new QVBoxLayout(right);
    m_net = canopenui::List(OldTitles(kOldSheetIdsNetworkTitles), right);
    m_net->setColumnWidth(1, 180);
    canopenui::WidenToColumns(*m_net);
    rl->addWidget(m_net);
    auto* netButtons = new QHBoxLayout;
    auto* del = new QPushButton(QStringLiteral("Del"), right);
    auto* up = new QPushButton(QStringLiteral("Up"), right);
    auto* down = new QPushButton(QStringLiteral("Down"), right);
    netButtons->addWidget(del);
    netButtons->addWidget(up);
    netButtons->addWidget(down);
    rl->addLayout(netButtons);
    lay->addWidget(right, 3);

    // Connected before the tree is first filled. Filling or clearing can change the current item,
    // so ShowProperties() has to cope with none.
    connect(m_eds, &QTreeWidget::currentItemChanged, this, [this] { ShowProperties(); });
    connect(m_eds, &QTreeWidget::itemDoubleClicked, this, [this] { AddSelected(); });
    connect(add, &QPushButton::clicked, this, [this] { AddSelected(); });
    connect(import, &QPushButton::clicked, this, [this] {
        bool any = false;
        // ImportEds stands before "|| any" on purpose: the other way round, the first success
        // would skip the import of the remaining files.
        for (const QString& path : g_PromptOpenFiles({}, QStringLiteral("Electronic Data Sheet (*.eds)")))
            any = m_model.ImportEds(path) || any;
        if (any)
            FillCatalogue();
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        QTreeWidgetItem* item = m_eds->currentItem();
        // Only a file item deletes; with a device selected the button does nothing. The network is
        // refilled as well, with its first row selected.
        if (item && !item->parent() && m_model.DeleteEds(item->data(0, kPathRole).toString())) {
            FillCatalogue();
            FillNetwork(1);
        }
    });
    // The model changes first, while CurrentRow() can still read the old selection; its result is
    // the row to select after the refill. The same holds for Up and Down.
    connect(del, &QPushButton::clicked, this, [this] { FillNetwork(m_model.DeleteSlave(CurrentRow())); });
    connect(up, &QPushButton::clicked, this, [this] { FillNetwork(m_model.MoveUp(CurrentRow())); });
    connect(down, &QPushButton::clicked, this, [this] { FillNetwork(m_model.MoveDown(CurrentRow())); });
    connect(m_net, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { EditGuarding(m_net->indexOfTopLevelItem(item) + 1); });
    FillCatalogue();
    FillNetwork(1);
    return true;
}

bool COldNetworkPage::OnSetActive()
{
    // The list does not exist before OnInitDialog(). The row is read before the refill clears the
    // list, so the selection stays at the same position.
    if (m_net)
        FillNetwork(CurrentRow());
    return true;
}

void COldNetworkPage::FillCatalogue()
{
    m_eds->clear();
    // Every file offers its device, under the file name where the file names no product. Two
    // files of one name are told apart by their folders; each item knows its file by path.
    for (const auto& e : m_model.Catalogue().Entries()) {
        // File and device items carry the same path, so the handlers can look up the file from
        // either level.
        auto* file = new QTreeWidgetItem(m_eds, {m_model.CatalogueLabel(e)});
        file->setData(0, kPathRole, e.strPath);
        file->setToolTip(0, QDir::toNativeSeparators(e.strPath));
        auto* device = new QTreeWidgetItem(file, {e.DisplayName()});
        device->setData(0, kPathRole, e.strPath);
    }
    m_eds->expandAll();
}

// Rebuilds the list in the model's order, so that item n - 1 stands for row n. A select outside
// the list, such as 0 or the row after the last, selects nothing.
void COldNetworkPage::FillNetwork(int select)
{
    m_net->clear();
    for (const auto& r : m_model.NetworkRows())
        new QTreeWidgetItem(m_net, {r.strNode, r.strName, r.strSupervision});
    if (select >= 1 && select <= m_net->topLevelItemCount())
        m_net->setCurrentItem(m_net->topLevelItem(select - 1));
}

// Turns the current item into the row number the model expects: the first item gives 1, no item or
// no list gives 0.
int COldNetworkPage::CurrentRow() const
{
    QTreeWidgetItem* item = m_net ? m_net->currentItem() : nullptr;
    return item ? m_net->indexOfTopLevelItem(item) + 1 : 0;
}

// The list is emptied first, so a file item, or no item at all, shows no properties.
void COldNetworkPage::ShowProperties()
{
    m_props->clear();
    QTreeWidgetItem* item = m_eds->currentItem();
    if (!item || !item->parent())
        return;
    // The path is looked up again at each selection instead of keeping a pointer to the entry; a
    // file no longer in the catalogue leaves the list empty.
    if (const auto* e = m_model.Catalogue().FindFile(item->data(0, kPathRole).toString()))
        for (const auto& [label, text] : COldCanOpenSheetModel::EdsProperties(*e->eds))
            new QTreeWidgetItem(m_props, {label, text});
}

void COldNetworkPage::AddSelected()
{
    QTreeWidgetItem* item = m_eds->currentItem();
    if (!item || !item->parent())
        return;
    // 0 means nothing was added and the list stays as it is. Any other result is also used as the
    // row of the new slave, to select it and scroll to it.
    if (const int node = m_model.AddSlave(item->data(0, kPathRole).toString())) {
        FillNetwork(node);
        m_net->scrollToItem(m_net->topLevelItem(node - 1));
    }
}

// Works on a copy of the row's settings: Cancel drops whatever the dialog wrote into it, and only
// an accepted dialog hands it back to the model.
void COldNetworkPage::EditGuarding(int row)
{
    if (!m_model.CanEditGuarding(row))
        return;
    COldGuardingModel guarding = m_model.Guarding(row);
    COldGuardingDlg dlg(guarding, this);
    // The dialog refuses what the model would not take while it is open: accepted, it applies.
    if (g_RunModal(dlg) == QDialog::Accepted)
        m_model.ApplyGuarding(row, guarding);
    FillNetwork(row);
}

COldSymbolPage::COldSymbolPage(COldCanOpenSheetModel& model) : CPropertyPage(T("符号")), m_model(model) {}

// Builds the start addresses and the grid of mapped objects. The start edits write only texts into
// the model; the button beside them has the model check those and reassign the registers.
bool COldSymbolPage::OnInitDialog()
{
    auto* lay = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    m_tx = canopenui::NumberEdit(m_model.TxStartText(), this);
    connect(m_tx, &QLineEdit::textEdited, this, [this](const QString& t) { m_model.TxStartText() = t; });
    m_rx = canopenui::NumberEdit(m_model.RxStartText(), this);
    connect(m_rx, &QLineEdit::textEdited, this, [this](const QString& t) { m_model.RxStartText() = t; });
    top->addWidget(new QLabel(T("发送映射起始地址(D):"), this), 0, 0);
    top->addWidget(m_tx, 0, 1);
    top->addWidget(new QLabel(T("接收映射起始地址(D):"), this), 1, 0);
    top->addWidget(m_rx, 1, 1);
    auto* reassign = new QPushButton(T("重设存取地址"), this);
    auto* globals = new QPushButton(T("生成全局变量"), this);
    top->addWidget(reassign, 0, 2);
    top->addWidget(globals, 1, 2);
    lay->addLayout(top);
    m_grid = canopenui::List(OldTitles(kOldSheetIdsSymbolTitles), this);
    m_grid->setColumnWidth(2, 160);
    m_grid->setColumnWidth(3, 200);
    lay->addWidget(m_grid);
    connect(reassign, &QPushButton::clicked, this, [this] {
        COldCanOpenSheetModel::StartField refused = COldCanOpenSheetModel::emNoStart;
        if (m_model.Reassign(&refused)) {
            // Success changes addresses throughout the grid, so all of it is refilled. On a
            // refusal the model names the start field to correct; with neither named, the focus
            // stays.
            Fill();
        } else if (QLineEdit* edit = refused == COldCanOpenSheetModel::emTxStart   ? m_tx
                                     : refused == COldCanOpenSheetModel::emRxStart ? m_rx
                                                                                   : nullptr) {
            edit->setFocus();
            edit->selectAll();
        }
    });
    connect(globals, &QPushButton::clicked, this, [this] { m_model.GenerateGlobals(); });
    // The address column is edited in place; a refused text reverts.
    connect(m_grid, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int column) {
        // Items are not editable by default. The flag is set on the double-clicked item just
        // before its editor opens, and only for the address column.
        if (column == 5) {
            item->setFlags(item->flags() | Qt::ItemIsEditable);
            m_grid->editItem(item, 5);
        }
    });
    connect(m_grid, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (column != 5)
            return;
        const int row = m_grid->indexOfTopLevelItem(item) + 1;
        const QString text = item->text(5);
        // Runs from the event loop, after the edit has finished: Fill() deletes every item,
        // including the one whose change is being reported here. Row and text are therefore copied
        // rather than the item pointer, which would dangle by then.
        QMetaObject::invokeMethod(this, [this, row, text] {
            m_model.SetRegisterText(row, text);
            Fill();
            SelectRow(row);
        }, Qt::QueuedConnection);
    });
    Fill();
    return true;
}

bool COldSymbolPage::OnSetActive()
{
    if (m_grid)
        Fill();
    return true;
}

// Shows the model's data again, also in the two start edits: a typed start that was not applied is
// replaced by the stored one.
void COldSymbolPage::Fill()
{
    // Keeps the grid's own signals quiet while it is rebuilt, so that filling is not taken for an
    // edit of an address.
    const QSignalBlocker block(m_grid);
    m_grid->clear();
    m_tx->setText(QString::number(m_model.Data().tx.wStartRegister));
    m_rx->setText(QString::number(m_model.Data().rx.wStartRegister));
    // setText() does not emit textEdited, so the handlers that normally keep the model's texts in
    // step do not run and the texts are copied here.
    m_model.TxStartText() = m_tx->text();
    m_model.RxStartText() = m_rx->text();
    for (const auto& r : m_model.SymbolRows())
        new QTreeWidgetItem(m_grid, {r.strNode, r.strKind, r.strName, r.strObject, r.strSize, r.strAddress});
    // The type column holds "发送"/"接收" in the applied language: never narrower than its texts.
    const int before = m_grid->columnWidth(1);
    m_grid->resizeColumnToContents(1);
    // The column only grows: with 100 before and 80 needed it stays at 100, with 60 before it
    // becomes 80.
    m_grid->setColumnWidth(1, std::max(before, m_grid->columnWidth(1)));
}

void COldSymbolPage::SelectRow(int row)
{
    // The grid is missing until the page has been initialised, and a row of 0 or past the end is
    // ignored.
    if (m_grid && row >= 1 && row <= m_grid->topLevelItemCount()) {
        m_grid->setCurrentItem(m_grid->topLevelItem(row - 1));
        m_grid->scrollToItem(m_grid->currentItem());
    }
}

COldCanOpenSheetDlg::COldCanOpenSheetDlg(COldCanOpenSheetModel& model, QWidget* parent)
    : CPropertySheet(g_LoadString(kOldSheetIdsSheetCaption), parent), m_model(model), m_pNetwork(new COldNetworkPage(model)),
      m_pMapping(new COldMappingPage(model)), m_pSymbol(new COldSymbolPage(model))
{
    AddPage(m_pNetwork);
    AddPage(m_pMapping);
    AddPage(m_pSymbol);
    canopenui::SheetButtons(*this);
    // Room for the mapping page's seven PDO columns beside the slaves and the objects, within the
    // screen: a larger sheet would put OK and Cancel past its edge.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // Takes the smaller value in each dimension: an available area of 1000 x 600 allows 900 x 540,
    // so the sheet opens at that size. Without any screen the full size is used.
    resize(screen ? QSize(980, 620).boundedTo(screen->availableGeometry().size() * 9 / 10) : QSize(980, 620));
}

COldCanOpenSheetDlg::~COldCanOpenSheetDlg() = default;

// A refusal keeps the sheet open and leads the user to the row the model could not accept.
void COldCanOpenSheetDlg::OnOK()
{
    if (m_model.OnOK()) {
        EndDialog(IDOK);
        return;
    }
    // The page is switched before the row is selected: activating it refills the grid, which would
    // drop an earlier selection.
    SetActivePage(m_pSymbol);
    m_pSymbol->SelectRow(m_model.FailedRow());
}

namespace {
// The sheet on a record with the EDS files of the folders; true when it closed with OK (and wrote
// the record).
bool RunOldSheetOn(CCommCanOpen& record, const QStringList& edsFolders, IOldCanOpenEnv& env)
{
    // The catalogue is created before the model and the model before the dialog, so they are
    // destroyed the other way round and no reference outlives its object. value(0) passes the
    // first folder, or an empty string when the list is empty.
    COldEdsCatalogue catalogue(edsFolders);
    COldCanOpenSheetModel model(record, catalogue, edsFolders.value(0), env);
    COldCanOpenSheetDlg dlg(model);
    return g_RunModal(dlg) == QDialog::Accepted;
}
}  // namespace

// Returns whether the stored data could be read, not whether the user pressed OK: Cancel also
// gives true, with the bytes unchanged.
bool g_RunOldCanOpenSheet(QByteArray& stored, IOldCanOpenEnv& env)
{
    tagCanopenPart part;
    if (!part.Read(stored))
        return false;
    // The sheet edits the older record inside part, so Write() packs it together with whatever
    // else was read into part.
    if (RunOldSheetOn(part.older, g_EdsFolders(), env))
        stored = part.Write();
    return true;
}

// Returns -1 when the body cannot be read, 0 on Cancel and 1 after OK. Only the last case replaces
// the body, so a caller can take 1 as the sign that there is something new to save.
int g_RunOldCanOpenModule(QByteArray& body, IOldCanOpenEnv& env, const QStringList& edsFolders)
{
    CCommCanOpen record;
    if (!canopenold::ReadModule(body, record))
        return -1;
    if (!RunOldSheetOn(record, edsFolders, env))
        return 0;
    body = canopenold::WriteModule(record);
    return 1;
}
