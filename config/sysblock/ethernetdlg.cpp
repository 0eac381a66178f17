/*
 * Builds the Ethernet settings dialog and wires each field to a CEthernetModel, which holds the
 * values while the user edits. Fields are filled from the model first, and each later edit goes
 * straight back to it, so the widgets are never read again when OK is pressed. Unticking the
 * custom box is the one case where a model change flows back into a field. On OK, accept lets the
 * model check and write the record, and closes the dialog only if that succeeds.
 */
#include "config/sysblock/ethernetdlg.h"
#include "config/sysblock/portwidgets.h"
#include "platform/core/strings.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using dlgtext::T;

CEthernetDlg::CEthernetDlg(tagSysBlockInfo* record, const tagEthernetCaps& caps, QWidget* parent)
    : QDialog(parent), m_model(record, caps)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(CEthernetModel::Caption());
    auto* lay = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(new QLabel(T("IP地址："), this), row, 0);
    auto* parts = new QHBoxLayout;
    parts->setSpacing(2);
    for (int i = 0; i < 4; ++i) {
        auto* e = new QLineEdit(this);
        e->setMaxLength(3);
        // The pattern limits typing to digits, but still lets through an empty field or 999. The
        // range is left to the model's OnOK.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}")), e));
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
        e->setAlignment(Qt::AlignCenter);
        e->setText(m_model.GetPart(i));
        g_DropLeadingZeros(e);
        // textEdited fires for typing only, not for setText, so filling a field from code does not
        // write back through this connection.
        connect(e, &QLineEdit::textEdited, this, [this, i, e] { m_model.SetPart(i, e->text()); });
        m_parts[size_t(i)] = e;
        if (i)
            parts->addWidget(new QLabel(QStringLiteral("."), this));
        parts->addWidget(e);
    }
    // Chaining needs all four fields, so it waits until the loop has filled m_parts.
    g_ChainAddressParts(m_parts);
    // The record's "custom" flag, which the note explains: ticked, the last part is typed here;
    // the last part follows it. A model without the switch has no choice (and no note).
    m_custom = new QCheckBox(T("自定义"), this);
    // Set before the connection below, so the starting state does not run the handler.
    m_custom->setChecked(m_model.IsCustom());
    m_custom->setVisible(m_model.IsCustomShown());
    connect(m_custom, &QCheckBox::toggled, this, [this](bool on) {
        // The model must change first: the two lines below read its new state. Unticking makes
        // GetPart(3) return the stored part, which replaces what was typed.
        m_model.SetCustom(on);
        m_parts[3]->setEnabled(m_model.IsLastPartEditable());
        m_parts[3]->setText(m_model.GetPart(3));
        if (on) {
            m_parts[3]->setFocus();
            m_parts[3]->selectAll();
        }
    });
    parts->addSpacing(8);
    parts->addWidget(m_custom);
    parts->addStretch(1);
    // The handler has not run yet, so the starting enabled state is set here by the same rule.
    m_parts[3]->setEnabled(m_model.IsLastPartEditable());
    grid->addLayout(parts, row++, 1, 1, 2);
    m_note = new QLabel(T("注：勾选自定义后可以设置IP地址的最后一段，否则最后一段由产品面板开关控制，取值范围1-254"), this);
    m_note->setWordWrap(true);
    m_note->setVisible(m_model.IsNoteVisible());
    grid->addWidget(m_note, row++, 0, 1, 3);

    grid->addWidget(new QLabel(T("子网掩码："), this), row, 0);
    m_mask = new CIpAddressEdit(this);
    m_mask->SetFieldName(T("子网掩码："));
    m_mask->SetAddress(m_model.GetMask());
    connect(m_mask, &CIpAddressEdit::Edited, this, [this] { m_model.SetMask(m_mask->Address()); });
    grid->addWidget(m_mask, row++, 1);
    grid->addWidget(new QLabel(T("网关地址："), this), row, 0);
    m_gateway = new CIpAddressEdit(this);
    m_gateway->SetFieldName(T("网关地址："));
    m_gateway->SetAddress(m_model.GetGateway());
    connect(m_gateway, &CIpAddressEdit::Edited, this, [this] { m_model.SetGateway(m_gateway->Address()); });
    grid->addWidget(m_gateway, row++, 1);

    // Adds one port line in three columns. Only the last addWidget advances row, which is captured
    // by reference, so the next call continues on the line below.
    const auto port = [this, grid, &row](const char* label, const char* use, std::uint16_t value) {
        grid->addWidget(new QLabel(T(label), this), row, 0);
        auto* e = new QLineEdit(QString::number(value), this);
        // The controller fixes its ports: shown as text, not as a field that takes typing.
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setFrame(false);
        QPalette look = e->palette();
        // A line edit paints its background with Base; giving it the window colour makes the text
        // blend into the dialog.
        look.setColor(QPalette::Base, look.color(QPalette::Window));
        e->setPalette(look);
        grid->addWidget(e, row, 1);
        grid->addWidget(new QLabel(T(use), this), row++, 2);
        return e;
    };
    m_port1 = port("端口号1：", "（Modbus TCP）", m_model.GetPort1());
    m_port2 = port("端口号2：", "（上位机通信）", m_model.GetPort2());

    grid->addWidget(new QLabel(T("主/从站："), this), row, 0);
    m_role = new QComboBox(this);
    m_role->addItems({T("主站"), T("从站")});
    // The list order matches the model's role values, so the index passes both ways unconverted: 0
    // is master, 1 is slave.
    m_role->setCurrentIndex(m_model.GetRole());
    m_role->setEnabled(m_model.IsRoleEditable());
    connect(m_role, &QComboBox::currentIndexChanged, this, [this](int i) { m_model.SetRole(i); });
    grid->addWidget(m_role, row++, 1);
    grid->setColumnStretch(2, 1);
    lay->addLayout(grid);
    lay->addStretch(1);
    lay->addWidget(g_OkCancelButtons(this));
    setMinimumWidth(460);
}

// A refusal keeps the dialog open and selects the offending part for retyping. The last part is
// checked only when it is editable, so the focus never goes to a disabled field.
void CEthernetDlg::accept()
{
    if (m_model.OnOK()) {
        QDialog::accept();
        return;
    }
    if (m_model.FocusPart() >= 0) {
        QLineEdit* e = m_parts[size_t(m_model.FocusPart())];
        e->setFocus();
        e->selectAll();
    }
}
