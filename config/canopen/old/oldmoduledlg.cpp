/*
 * Builds the widgets of the two module pages and ties the settings page to its model. Each edit or
 * choice goes straight into COldModulePageModel's fields, so that model holds the page's state and
 * nothing is read back from the widgets. Choices that change what may be edited then call
 * Enable(), which derives the enabled states from the model. On apply the model checks the fields
 * and writes the record; a refusal keeps the page open with the focus on the field it names.
 */
#include "config/canopen/old/oldmoduledlg.h"
#include "config/canopen/sheetwidgets.h"
#include "platform/core/strings.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using dlgtext::T;

// The model is held by reference and must outlive the page. An empty master function is allowed:
// the button then stays disabled.
COldModulePage::COldModulePage(COldModulePageModel& model, std::function<void(CCommCanOpen&)> master)
    : CPropertyPage(T("CANopen配置")), m_model(model), m_runMaster(std::move(master))
{
}

bool COldModulePage::OnInitDialog()
{
    auto* lay = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_protocol = new QComboBox(this);
    m_protocol->addItems(COldModulePageModel::ProtocolTexts());
    m_protocol->setCurrentIndex(m_model.Protocol());
    m_master = new QPushButton(T("主站配置"), this);
    top->addWidget(new QLabel(T("协议类型："), this));
    top->addWidget(m_protocol);
    top->addWidget(m_master);
    top->addStretch();
    lay->addLayout(top);

    // Builds one source group: 0 is the station, 1 the baud rate. The button ids 0 and 1 equal the
    // model's Source values software and dipSwitch, so one number indexes m_sources, identifies
    // the button and is stored as the choice.
    const auto sourceGroup = [this](int group, const char* caption, QWidget* field, const QString& label, const QString& unit) {
        auto* box = new QGroupBox(T(caption), this);
        auto* g = new QGridLayout(box);
        auto* buttons = new QButtonGroup(box);
        m_sources[group][0] = new QRadioButton(T("软件设置"), box);
        m_sources[group][1] = new QRadioButton(m_model.DipSwitchText(), box);
        for (int s = 0; s < 2; ++s) {
            buttons->addButton(m_sources[group][s], s);
            g->addWidget(m_sources[group][s], 0, s);
        }
        // Refers to the model's own field, not to a local, so the click handler below may keep the
        // reference after this lambda has returned.
        int& source = group == 0 ? m_model.StationSource() : m_model.BaudSource();
        // -1 is no choice: both buttons stay unchecked, and the array is not indexed with it.
        if (source >= 0)
            m_sources[group][source]->setChecked(true);
        connect(buttons, &QButtonGroup::idClicked, this, [this, &source](int s) {
            source = s;
            Enable();
        });
        field->setParent(box);
        g->addWidget(new QLabel(label, box), 1, 0);
        g->addWidget(field, 1, 1);
        if (!unit.isEmpty())
            g->addWidget(new QLabel(unit, box), 1, 2);
        return box;
    };
    m_station = canopenui::NumberEdit(m_model.StationText(), this);
    // Only a hint in the empty edit; the range itself is enforced by the model's OnOK().
    m_station->setPlaceholderText(QStringLiteral("(1~63)"));
    connect(m_station, &QLineEdit::textEdited, this, [this](const QString& t) { m_model.StationText() = t; });
    m_baud = new QComboBox(this);
    m_baud->addItems(COldModulePageModel::BaudTexts());
    // A position of -1 leaves the list without a selection, as for a stored rate it does not have.
    m_baud->setCurrentIndex(m_model.BaudPos());
    connect(m_baud, &QComboBox::activated, this, [this](int pos) { m_model.BaudPos() = pos; });
    auto* sources = new QHBoxLayout;
    sources->addWidget(sourceGroup(0, "站号", m_station, COldModulePageModel::FieldLabel(COldModulePageModel::station), QStringLiteral("(1~63)")));
    sources->addWidget(sourceGroup(1, "波特率", m_baud, T("波特率："), QStringLiteral("Kbps")));
    lay->addLayout(sources);

    auto* beat = new QHBoxLayout;
    m_heartbeat = canopenui::NumberEdit(m_model.HeartbeatText(), this);
    connect(m_heartbeat, &QLineEdit::textEdited, this, [this](const QString& t) { m_model.HeartbeatText() = t; });
    beat->addWidget(new QLabel(COldModulePageModel::FieldLabel(COldModulePageModel::heartbeat), this));
    beat->addWidget(m_heartbeat);
    beat->addWidget(new QLabel(T("毫秒"), this));
    beat->addStretch();
    lay->addLayout(beat);
    lay->addStretch();

    connect(m_protocol, &QComboBox::activated, this, [this](int pos) {
        m_model.Protocol() = pos;
        Enable();
    });
    // Works on the record itself, not on this page's fields: edits made here reach the record only
    // through OnApply().
    connect(m_master, &QPushButton::clicked, this, [this] {
        if (m_runMaster)
            m_runMaster(m_model.Record());
    });
    // Comes last because Enable() touches controls from each part of the page and needs them all
    // created.
    Enable();
    return true;
}

void COldModulePage::Enable()
{
    m_master->setEnabled(m_model.MasterEnabled() && m_runMaster);
    m_heartbeat->setEnabled(m_model.MasterEnabled());
    m_station->setEnabled(m_model.StationEnabled());
    m_baud->setEnabled(m_model.BaudEnabled());
}

bool COldModulePage::OnApply()
{
    if (m_model.OnOK())
        return true;
    // The model refuses just two fields, so whatever is not the station is the heartbeat time.
    QLineEdit* focus = m_model.FocusField() == COldModulePageModel::station ? m_station : m_heartbeat;
    focus->setFocus();
    focus->selectAll();
    return false;
}

COldLinkingPage::COldLinkingPage() : CPropertyPage(QStringLiteral("Linking")) {}

bool COldLinkingPage::OnInitDialog()
{
    auto* lay = new QVBoxLayout(this);
    auto* groups = new QHBoxLayout;
    // The two lists are filled by nothing here and not kept; only the grid below stays reachable,
    // through Grid().
    for (const char* caption : {"从PDO", "主PDO"}) {
        auto* box = new QGroupBox(T(caption), this);
        auto* bl = new QVBoxLayout(box);
        auto* list = new QTreeWidget(box);
        list->setHeaderHidden(true);
        bl->addWidget(list);
        groups->addWidget(box);
    }
    lay->addLayout(groups, 1);
    auto* buttons = new QHBoxLayout;
    for (const QString& text : {QStringLiteral("+"), QStringLiteral("－"), QStringLiteral("Button3"), QStringLiteral("Button4")}) {
        auto* b = new QPushButton(text, this);
        b->setEnabled(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    lay->addLayout(buttons);
    m_grid = new QTreeWidget(this);
    m_grid->setHeaderHidden(true);
    lay->addWidget(m_grid, 1);
    return true;
}
