/*
 * Builds the two settings dialogs of the left extension modules and carries their edits back to
 * the caller's module. The Profibus dialog holds just the two texts and leaves checking and
 * writing them to CProfibusModel::Apply on OK. The RS485 dialog edits m_model, a copy taken at
 * construction: radio clicks and accepted parameter dialogs change that copy, and accept() assigns
 * it back whole. Both dialogs keep the caller's module pointer, so the module must outlive them.
 */
#include "config/sysblock/commmoddlgs.h"
#include "config/sysblock/portdlgs.h"
#include "config/sysblock/portwidgets.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using dlgtext::T;

CProfiBusComm::CProfiBusComm(CCommModal* module, int dFirst, int dLast, QWidget* parent)
    : QDialog(parent), m_module(module), m_first(dFirst), m_last(dLast)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(T("Profibus模块配置"));
    auto* lay = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const auto edit = [this, grid](int row, const char* label, std::uint16_t value) {
        grid->addWidget(new QLabel(T(label), this), row, 0);
        auto* e = new QLineEdit(QString::number(value), this);
        // Five digits are enough for 65535, but an empty text or 99999 still gets past the field,
        // so the real limits are judged in CProfibusModel::Apply.
        e->setMaxLength(5);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), e));
        grid->addWidget(e, row, 1);
        return e;
    };
    m_id = edit(0, "对应的模块ID：", module->wId);
    m_start = edit(1, "BFM区对应的起始D元件：", CProfibusModel::StartRegister(*module));
    setMinimumWidth(360);
    lay->addLayout(grid);
    lay->addWidget(g_OkCancelButtons(this));
}

void CProfiBusComm::accept()
{
    int field = -1;
    if (CProfibusModel::Apply(*m_module, m_id->text(), m_start->text(), m_first, m_last, &field)) {
        QDialog::accept();
        return;
    }
    // Apply has already shown its message and left the module as it was. Without QDialog::accept()
    // the dialog stays open, and selecting the refused text lets the next typing replace it.
    QLineEdit* e = field == 0 ? m_id : m_start;
    e->setFocus();
    e->selectAll();
}

CComm485Dlg::CComm485Dlg(CCommModal* module, const tagPortCaps& caps, QWidget* parent)
    : QDialog(parent), m_module(module), m_model(*module), m_caps(caps)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(g_LoadString(63258));
    auto* lay = new QVBoxLayout(this);
    auto* group = new QButtonGroup(this);
    const char* names[] = {"无协议", "自由口协议", "Modbus协议"};
    // The button ids are the protocol numbers, so names[] must keep the order of the Protocol
    // enum.
    for (int p = 0; p < CComm485Model::emProtocolCount; ++p) {
        m_radios[size_t(p)] = new QRadioButton(T(names[p]), this);
        group->addButton(m_radios[size_t(p)], p);
        lay->addWidget(m_radios[size_t(p)]);
    }
    // For a stored value that is no protocol no radio is checked, and OK then keeps that value
    // unless the user picks one.
    if (const int p = m_model.GetProtocol(); p >= 0)
        m_radios[size_t(p)]->setChecked(true);
    // idClicked comes from user clicks, not from setChecked, so showing the stored protocol writes
    // nothing to the model; the constructor therefore calls ShowButtons itself.
    connect(group, &QButtonGroup::idClicked, this, [this](int p) {
        m_model.SetProtocol(p);
        ShowButtons();
    });
    auto* buttons = new QHBoxLayout;
    m_freePort = new QPushButton(T("自由口设置"), this);
    m_modbus = new QPushButton(T("Modbus设置"), this);
    connect(m_freePort, &QPushButton::clicked, this, [this] { OpenSettings(CComm485Model::emFreePort); });
    connect(m_modbus, &QPushButton::clicked, this, [this] { OpenSettings(CComm485Model::emModbus); });
    buttons->addWidget(m_freePort);
    buttons->addWidget(m_modbus);
    lay->addLayout(buttons);
    lay->addWidget(g_OkCancelButtons(this));
    setMinimumWidth(300);
    ShowButtons();
}

void CComm485Dlg::ShowButtons()
{
    m_freePort->setEnabled(m_model.IsSettingsEnabled(CComm485Model::emFreePort));
    m_modbus->setEnabled(m_model.IsSettingsEnabled(CComm485Model::emModbus));
}

void CComm485Dlg::OpenSettings(int protocol)
{
    // The module is the controller's port 2 to the parameter dialogs.
    constexpr int kModulePort = 2;
    // The parameter dialog works on a copied block, which reaches m_model only when accepted.
    // Cancelling the RS485 dialog afterwards still discards it.
    const tagPortParam block = m_model.Block(protocol);
    if (protocol == CComm485Model::emModbus) {
        CModbusPortDlg dlg(kModulePort, block, m_caps, this);
        if (g_RunModal(dlg) == QDialog::Accepted)
            m_model.SetBlock(protocol, dlg.Block());
    } else if (protocol == CComm485Model::emFreePort) {
        CFreePortDlg dlg(kModulePort, block, this);
        if (g_RunModal(dlg) == QDialog::Accepted)
            m_model.SetBlock(protocol, dlg.Block());
    }
}

void CComm485Dlg::accept()
{
    *m_module = m_model.Module();
    QDialog::accept();
}
