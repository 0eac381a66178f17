/*
 * Builds the dialogs that choose a serial port's protocol and edit the settings of that protocol.
 * User input goes straight into the dialog's model, and the steps collected in m_shows copy the
 * model back into the controls whenever ShowAll runs. A constructor therefore creates its controls
 * and registers their steps first and calls FinishLayout last, which adds the buttons and does the
 * first ShowAll. The protocol dialog opens a parameter dialog on a copy of one block and puts the
 * result into its model's working copy after OK. An accept override closes the dialog when the
 * model's OnOK agrees and otherwise leaves it open.
 */
#include "config/sysblock/portdlgs.h"
#include "config/sysblock/portwidgets.h"
#include "platform/core/strings.h"
#include "platform/widgets/dialoghelp.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_ids.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using dlgtext::T;

// ---- shared ------------------------------------------------------------------------------------

CPortDialogBase::CPortDialogBase(QWidget* parent) : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

// Null until FinishLayout has created the button box, so a constructor can't use it earlier.
QPushButton* CPortDialogBase::OkButton() const
{
    return m_buttons ? m_buttons->button(QDialogButtonBox::Ok) : nullptr;
}

QPushButton* CPortDialogBase::CancelButton() const
{
    return m_buttons ? m_buttons->button(QDialogButtonBox::Cancel) : nullptr;
}

// Creates the label in column col and the list in col + 1, so a caller must leave two grid columns
// per field. get, set and enabled are kept in lambdas that outlive the constructor, so they may
// capture the dialog but no locals by reference.
QComboBox* CPortDialogBase::AddList(QGridLayout* grid, int row, int col, const QString& label, const QStringList& entries,
                                    std::function<int()> get, std::function<void(int)> set, std::function<bool()> enabled)
{
    auto* box = new QComboBox(this);
    box->addItems(entries);
    box->setMaxVisibleItems(12);
    grid->addWidget(new QLabel(label, this), row, col);
    grid->addWidget(box, row, col + 1);
    // activated is emitted for a choice by the user and not for setCurrentIndex, so the ShowAll
    // below can't call back into set. The full refresh is needed because one choice may change
    // other fields in the model, such as parity setting the stop bits.
    connect(box, &QComboBox::activated, this, [this, set](int index) {
        set(index);
        ShowAll();
    });
    m_shows.push_back([box, get, enabled] {
        box->setCurrentIndex(get());
        if (enabled)
            box->setEnabled(enabled());
    });
    return box;
}

// Like AddList, but for a number edited as text: the model holds the string as typed and checks it
// in OnOK. With an empty label, column col stays free for a control of the caller, as the free
// port dialog does with its check boxes.
CSpinEdit* CPortDialogBase::AddSpin(QGridLayout* grid, int row, int col, const QString& label, int lo, int hi, int maxLength,
                                    std::function<QString()> get, std::function<void(const QString&)> set,
                                    std::function<bool()> enabled, const QString& unit)
{
    auto* spin = new CSpinEdit(lo, hi, maxLength, this);
    if (!label.isEmpty())
        grid->addWidget(new QLabel(label, this), row, col);
    auto* cell = new QHBoxLayout;
    cell->addWidget(spin, 1);
    if (!unit.isEmpty())
        cell->addWidget(new QLabel(unit, this));
    grid->addLayout(cell, row, col + 1);
    // Typing updates the model without ShowAll, which would write the text back into the box the
    // user is still editing.
    connect(spin, &CSpinEdit::Edited, this, [set](const QString& t) { set(t); });
    m_shows.push_back([spin, get, enabled] {
        spin->SetText(get());
        if (enabled)
            spin->setEnabled(enabled());
    });
    return spin;
}

// Must be the last call of a constructor: it creates m_buttons and runs the registered steps once,
// so a control added afterwards would stay unfilled until the next ShowAll. body becomes part of
// the dialog's main layout; defaults may be null.
void CPortDialogBase::FinishLayout(QLayout* body, QPushButton* defaults)
{
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(body);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->button(QDialogButtonBox::Ok)->setText(T("确定"));
    m_buttons->button(QDialogButtonBox::Cancel)->setText(T("取消"));
    // The reset role neither accepts nor rejects the dialog, so the button does just what the
    // caller connected to it.
    if (defaults)
        m_buttons->addButton(defaults, QDialogButtonBox::ResetRole);
    // accept is virtual, so this connection reaches the override of the derived dialog, where the
    // model is asked before the dialog closes.
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(m_buttons);
    ShowAll();
}

// Runs the steps in the order they were registered. Steps read the model and set controls; they
// should not change the model, since a step that ran earlier would then show an old value.
void CPortDialogBase::ShowAll()
{
    for (auto& show : m_shows)
        show();
}

namespace {
QPushButton* NewDefaultsButton(QWidget* parent)
{
    return new QPushButton(T("默认值"), parent);
}

// The four framing lists every parameter dialog starts with.
const char* const kFramingLabels[4] = {"波特率", "奇偶校验", "数据位", "停止位"};
}  // namespace

// ---- protocol choice ----------------------------------------------------------------------------

CCommPortSettingDlg::CCommPortSettingDlg(int port, tagSysBlockInfo* record, const tagPortCaps& caps, QWidget* parent)
    : CPortDialogBase(parent), m_model(port, record, caps), m_caps(caps)
{
    setWindowTitle(m_model.Caption());
    auto* box = new QGroupBox(T("通讯协议"), this);
    auto* grid = new QGridLayout(box);
    auto* group = new QButtonGroup(this);
    // The button group's ids, the grid rows and the array positions are all the protocol number,
    // so the protocol values must run from 0 without gaps.
    for (int p = 0; p < emPortProtocolCount; ++p) {
        auto* radio = new QRadioButton(m_model.RadioText(p), box);
        auto* button = new QPushButton(CCommPortSettingModel::SettingsText(p), box);
        group->addButton(radio, p);
        grid->addWidget(radio, p, 0);
        grid->addWidget(button, p, 1);
        m_radios[size_t(p)] = radio;
        m_settings[size_t(p)] = button;
        // Choosing a protocol also changes which settings buttons are enabled, hence the refresh
        // of the whole dialog.
        connect(radio, &QRadioButton::clicked, this, [this, p] {
            m_model.Choose(p);
            ShowAll();
        });
        connect(button, &QPushButton::clicked, this, [this, p] { OpenSettings(p); });
        m_shows.push_back([this, p, radio, button, group] {
            radio->setVisible(m_model.IsRadioVisible(p));
            button->setVisible(m_model.IsSettingsVisible(p));
            button->setEnabled(m_model.IsSettingsEnabled(p));
            if (m_model.GetChoice() == p)
                radio->setChecked(true);
            else if (m_model.GetChoice() < 0 && group->checkedButton()) {
                // Qt doesn't let the checked button of an exclusive group be unchecked, so
                // exclusivity is lifted for a moment. This clears the radio buttons when the model
                // has no choice, that is when GetChoice is negative.
                group->setExclusive(false);
                group->checkedButton()->setChecked(false);
                group->setExclusive(true);
            }
        });
    }
    grid->setColumnStretch(0, 1);
    auto* body = new QVBoxLayout;
    body->addWidget(box);
    FinishLayout(body);
}

// Runs the parameter dialog of one protocol. The chosen protocol is written into the model's
// working copy first and stays there even if the parameter dialog is cancelled; the record itself
// is not written before this dialog's own OK.
void CCommPortSettingDlg::OpenSettings(int protocol)
{
    m_model.TakeChoice();
    const int port = m_model.Port();
    // The parameter dialog gets a copy of the block, so Cancel there needs no undo.
    const tagPortParam block = m_model.GetBlock(protocol);
    // A generic lambda, because the four dialog classes each declare their own Block() and the
    // common base has none.
    auto run = [&](auto& dlg) {
        if (g_RunModal(dlg) == QDialog::Accepted)
            m_model.SetBlock(protocol, dlg.Block());
    };
    switch (protocol) {
    case emPortProgram: {
        CCppPortDlg dlg(port, block, this);
        run(dlg);
        break;
    }
    case emPortFreePort: {
        CFreePortDlg dlg(port, block, this);
        run(dlg);
        break;
    }
    case emPortModbus: {
        CModbusPortDlg dlg(port, block, m_caps, this);
        run(dlg);
        break;
    }
    case emPortNN: {
        CNNPortDlg dlg(port, block, this);
        run(dlg);
        break;
    }
    default: break;
    }
}

// On a refusal the model has already shown its message, and the dialog stays open with the choices
// as they were.
void CCommPortSettingDlg::accept()
{
    if (m_model.OnOK())
        QDialog::accept();
}

// ---- programming port ---------------------------------------------------------------------------

CCppPortDlg::CCppPortDlg(int port, const tagPortParam& block, QWidget* parent)
    : CPortDialogBase(parent), m_model(port, block), m_block(block)
{
    setWindowTitle(g_LoadString(64195));
    g_SetDialogHelpID(this, IDD_PROGRAM_PORT);
    auto* grid = new QGridLayout;
    // Rows, labels and m_lists all use the model's list number, so kFramingLabels must stay in the
    // order baud rate, parity, data bits, stop bits.
    for (int l = 0; l < CCppPortModel::emListCount; ++l) {
        m_lists[size_t(l)] = AddList(
            grid, l, 0, T(kFramingLabels[l]), m_model.Entries(l), [this, l] { return m_model.GetIndex(l); },
            [this, l](int i) { m_model.SetIndex(l, i); }, [this, l] { return m_model.IsListEnabled(l); });
    }
    grid->setColumnStretch(1, 1);
    FinishLayout(grid);
}

// Writes the result into m_block, which the caller reads through Block() after the dialog was
// accepted.
void CCppPortDlg::accept()
{
    if (m_model.OnOK(m_block))
        QDialog::accept();
}

// ---- free port ----------------------------------------------------------------------------------

CFreePortDlg::CFreePortDlg(int port, const tagPortParam& block, QWidget* parent)
    : CPortDialogBase(parent), m_model(port, block), m_block(block)
{
    setWindowTitle(T("自由口协议"));
    g_SetDialogHelpID(this, IDD_FREE_PORT);
    auto* body = new QHBoxLayout;
    auto* framing = new QGroupBox(T("通讯格式"), this);
    auto* fg = new QGridLayout(framing);
    // One label for each list of the model, in the order of its list numbers: the four framing
    // fields, then the choice of valid bytes.
    const char* const labels[CFreePortModel::emListCount] = {"波特率", "奇偶校验", "数据位", "停止位", "有效字节"};
    for (int l = 0; l < CFreePortModel::emListCount; ++l)
        m_lists[size_t(l)] = AddList(
            fg, l, 0, T(labels[l]), CFreePortModel::Entries(l), [this, l] { return m_model.GetIndex(l); },
            [this, l](int i) { m_model.SetIndex(l, i); });
    // The empty row below the lists takes the spare height, so the lists stay together at the top
    // of the group.
    fg->setRowStretch(CFreePortModel::emListCount, 1);
    body->addWidget(framing);

    auto* frame = new QGroupBox(T("帧格式"), this);
    auto* og = new QGridLayout(frame);
    for (int o = 0; o < CFreePortModel::emOptionCount; ++o) {
        auto* check = new QCheckBox(CFreePortModel::OptionLabel(o), frame);
        og->addWidget(check, o, 0);
        // clicked comes from the user and not from setChecked, so showing the model doesn't set it
        // again. The refresh enables or disables the value box that belongs to the option.
        connect(check, &QCheckBox::clicked, this, [this, o](bool on) {
            m_model.SetOn(o, on);
            ShowAll();
        });
        m_shows.push_back([this, o, check] { check->setChecked(m_model.IsOn(o)); });
        m_options[size_t(o)] = check;
        // The check box already sits in column 0 and serves as the label, so the label is empty
        // and the number box goes to column 1. The two timeouts are the last options, which is why
        // everything from emCharTimeout on gets the unit ms.
        m_values[size_t(o)] = AddSpin(
            og, o, 0, QString(), 0, CFreePortModel::MaxValue(o), CFreePortModel::nMaxLength,
            [this, o] { return m_model.GetValue(o); }, [this, o](const QString& t) { m_model.SetValue(o, t); },
            [this, o] { return m_model.IsValueEnabled(o); },
            o >= CFreePortModel::emCharTimeout ? QStringLiteral("ms") : QString());
    }
    og->setColumnStretch(1, 1);
    body->addWidget(frame, 1);
    m_defaults = NewDefaultsButton(this);
    // Defaults changes the model alone; the block keeps its old contents until OK, so Cancel still
    // drops the defaults.
    connect(m_defaults, &QPushButton::clicked, this, [this] {
        m_model.Defaults();
        ShowAll();
    });
    FinishLayout(body, m_defaults);
}

void CFreePortDlg::accept()
{
    if (m_model.OnOK(m_block)) {
        QDialog::accept();
        return;
    }
    // The model names the option whose number it refused, and the option number is also the
    // position in m_values.
    if (m_model.FocusOption() >= 0)
        m_values[size_t(m_model.FocusOption())]->setFocus();
}

// ---- Modbus -------------------------------------------------------------------------------------

CModbusPortDlg::CModbusPortDlg(int port, const tagPortParam& block, const tagPortCaps& caps, QWidget* parent)
    : CPortDialogBase(parent), m_model(port, block, caps), m_block(block)
{
    setWindowTitle(T("Modbus协议"));
    g_SetDialogHelpID(this, IDD_MODBUS);
    auto* grid = new QGridLayout;
    const char* const labels[CModbusPortModel::emListCount] = {"波特率",    "奇偶校验", "数据位",  "停止位",
                                                               "主/从方式", "站号",     "传送模式"};
    // Framing on the left, the role and station on the right.
    const int place[CModbusPortModel::emListCount][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 2}, {1, 2}, {2, 2}};
    // The refresh that AddList does after a choice matters here: the transfer mode sets the data
    // bits, parity sets the stop bits, and the role replaces both number texts.
    for (int l = 0; l < CModbusPortModel::emListCount; ++l)
        m_lists[size_t(l)] = AddList(
            grid, place[l][0], place[l][1], T(labels[l]), m_model.Entries(l), [this, l] { return m_model.GetIndex(l); },
            [this, l](int i) { m_model.SetIndex(l, i); }, [this, l] { return m_model.IsListEnabled(l); });
    // The number boxes start at row 4, right below the four framing lists. Both share one enabled
    // state, which follows the role in the model.
    for (int e = 0; e < CModbusPortModel::emEditCount; ++e)
        m_edits[size_t(e)] = AddSpin(
            grid, 4 + e, 0, CModbusPortModel::EditLabel(e), CModbusPortModel::EditMinimum(e), CModbusPortModel::EditMaximum(e),
            CModbusPortModel::nMaxLength, [this, e] { return m_model.GetText(e); },
            [this, e](const QString& t) { m_model.SetText(e, t); }, [this] { return m_model.IsEditEnabled(); },
            e == CModbusPortModel::emTimeout ? QStringLiteral("ms") : QString());
    grid->setColumnMinimumWidth(2, 12);
    m_defaults = NewDefaultsButton(this);
    connect(m_defaults, &QPushButton::clicked, this, [this] {
        m_model.Defaults();
        ShowAll();
    });
    FinishLayout(grid, m_defaults);
}

void CModbusPortDlg::accept()
{
    if (m_model.OnOK(m_block)) {
        QDialog::accept();
        return;
    }
    // The refused field may be a list or a number box, so the model's focus value is mapped by
    // hand and not used as an index.
    switch (m_model.GetFocus()) {
    case CModbusPortModel::emFocusTransfer: m_lists[CModbusPortModel::emTransfer]->setFocus(); break;
    case CModbusPortModel::emFocusTimeout: m_edits[CModbusPortModel::emTimeout]->setFocus(); break;
    case CModbusPortModel::emFocusRetries: m_edits[CModbusPortModel::emRetries]->setFocus(); break;
    default: break;
    }
}

// ---- N:N ----------------------------------------------------------------------------------------

CNNPortDlg::CNNPortDlg(int port, const tagPortParam& block, QWidget* parent)
    : CPortDialogBase(parent), m_model(port, block), m_block(block)
{
    setWindowTitle(T("N:N协议"));
    auto* body = new QHBoxLayout;
    auto* left = new QGridLayout;
    const char* const labels[CNNPortModel::emListCount] = {"波特率", "奇偶校验", "数据位", "停止位", "站号"};
    for (int l = 0; l < CNNPortModel::emListCount; ++l)
        m_lists[size_t(l)] = AddList(
            left, l, 0, T(labels[l]), m_model.Entries(l), [this, l] { return m_model.GetIndex(l); },
            [this, l](int i) { m_model.SetIndex(l, i); }, [this, l] { return m_model.IsListEnabled(l); });
    // Captures just the dialog pointer, so copies of it can live on in the show steps after the
    // constructor has returned.
    auto network = [this] { return m_model.AreNetworkFieldsEnabled(); };
    for (int e = 0; e < CNNPortModel::emEditCount; ++e)
        m_edits[size_t(e)] = AddSpin(
            left, int(CNNPortModel::emListCount) + e, 0, CNNPortModel::EditLabel(e), CNNPortModel::EditMinimum(e), CNNPortModel::EditMaximum(e),
            15, [this, e] { return m_model.GetText(e); }, [this, e](const QString& t) { m_model.SetText(e, t); }, network,
            e == CNNPortModel::emDelay ? QStringLiteral("ms") : QString());
    left->setRowStretch(int(CNNPortModel::emListCount) + int(CNNPortModel::emEditCount), 1);
    body->addLayout(left);

    auto* modes = new QGroupBox(T("模式设置"), this);
    auto* mg = new QGridLayout(modes);
    const char* const layers[CNNPortModel::emLayerCount] = {"单层", "双层(第0层)", "双层(第1层)"};
    auto* group = new QButtonGroup(this);
    for (int l = 0; l < CNNPortModel::emLayerCount; ++l) {
        auto* radio = new QRadioButton(T(layers[l]), modes);
        group->addButton(radio, l);
        // The radio buttons span two columns because the row below them needs both, for the
        // refresh label and its list.
        mg->addWidget(radio, l, 0, 1, 2);
        // A change of layer swaps the refresh list that is visible, which the steps registered
        // below do during ShowAll.
        connect(radio, &QRadioButton::clicked, this, [this, l] {
            m_model.SetLayer(l);
            ShowAll();
        });
        // Within the exclusive group, unchecking the current button has no effect, but checking
        // the new one clears it. After all three steps have run, the model's layer is checked
        // whichever one was checked before.
        m_shows.push_back([this, l, radio, network] {
            radio->setChecked(m_model.GetLayer() == l);
            radio->setEnabled(network());
        });
        m_layers[size_t(l)] = radio;
    }
    mg->addWidget(new QLabel(T("刷新模式"), modes), CNNPortModel::emLayerCount, 0);
    for (int l = 0; l < CNNPortModel::emLayerCount; ++l) {
        // The three lists share one place: only the chosen layer's is shown.
        auto* list = new QComboBox(modes);
        list->addItems(CNNPortModel::RefreshEntries(l));
        mg->addWidget(list, CNNPortModel::emLayerCount, 1);
        // The layer number is passed along, so the model remembers a pick for each layer and a
        // user who switches layers and back finds the earlier one. The station limit that depends
        // on the mode is first checked in OnOK.
        connect(list, &QComboBox::activated, this, [this, l](int i) { m_model.SetRefreshIndex(l, i); });
        m_shows.push_back([this, l, list, network] {
            list->setCurrentIndex(m_model.GetRefreshIndex(l));
            list->setVisible(m_model.GetLayer() == l);
            list->setEnabled(network());
        });
        m_refresh[size_t(l)] = list;
    }
    mg->setRowStretch(CNNPortModel::emLayerCount + 1, 1);
    body->addWidget(modes, 1);
    m_defaults = NewDefaultsButton(this);
    connect(m_defaults, &QPushButton::clicked, this, [this] {
        m_model.Defaults();
        ShowAll();
    });
    FinishLayout(body, m_defaults);
}

void CNNPortDlg::accept()
{
    if (m_model.OnOK(m_block)) {
        QDialog::accept();
        return;
    }
    // In this model the focus value of a refused number is the edit's own index, so it can be used
    // on m_edits after the range check.
    const int f = m_model.GetFocus();
    if (f >= 0 && f < CNNPortModel::emEditCount)
        m_edits[size_t(f)]->setFocus();
}
