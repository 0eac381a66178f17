/*
 * Shows a slave's identity as read-only labels and its clock settings as editable controls, and
 * registers the factories of the slave's pages. The clock page keeps no settings of its own: a
 * control's signal calls a setter of CSlaveDcModel, and Show then copies the model's state back
 * into the widgets. The flag m_bShowing stops the signals raised by that copying from being taken
 * for user input. The model exists only from OnInitialUpdate on, so the handlers check for it.
 */
#include "config/ethercat/slave/slavepages.h"
#include "config/ethercat/slave/processdatapages.h"
#include "config/ethercat/axis/axispages.h"
#include "config/ethercat/document/ecatcontrols.h"
#include "platform/core/strings.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>

using dlgtext::T;

CEtherCATSlaveInfoDlg::CEtherCATSlaveInfoDlg(CEtherCATDoc& doc, QWidget* parent) : CEtherCATPage(doc, parent)
{
    auto* lay = new QVBoxLayout(this);
    auto* box = new QGroupBox(ecatdoc::PageText(ecatdoc::pgSlaveInfo), this);
    auto* grid = new QGridLayout(box);
    const char* labels[] = {"名称：", "产商名称：", "类型：", "ID：", "版本号：", "ProfileNo：", "配置文件："};
    // The rows follow the order of g_SlaveIdentityTexts, whose texts are matched to them by index
    // alone. A new row has to be added in both places, and m_values must have room for it.
    for (int i = 0; i < 7; ++i) {
        grid->addWidget(new QLabel(T(labels[i]), box), i, 0);
        m_values[size_t(i)] = new QLabel(QStringLiteral("--"), box);
        m_values[size_t(i)]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(m_values[size_t(i)], i, 1);
    }
    grid->setColumnStretch(1, 1);
    lay->addWidget(box);
    lay->addStretch(1);
}

void CEtherCATSlaveInfoDlg::OnInitialUpdate()
{
    const auto texts = g_SlaveIdentityTexts(*Doc().GetSlave());
    for (size_t i = 0; i < texts.size(); ++i)
        m_values[i]->setText(texts[i]);
}

// The index is not checked; it must be 0 to 6, counted in the order of the labels.
QString CEtherCATSlaveInfoDlg::Value(int i) const { return m_values[size_t(i)]->text(); }

CEtherCATSlaveDcDlg::CEtherCATSlaveDcDlg(CEtherCATDoc& doc, QWidget* parent) : CEtherCATPage(doc, parent)
{
    auto* lay = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(T("同步模式选择："), this), 0, 0);
    m_mode = new CCustomComboBox(this);
    top->addWidget(m_mode, 0, 1, 1, 2);
    m_event = new QCheckBox(T("使能DC同步事件"), this);
    top->addWidget(m_event, 1, 0, 1, 3);
    top->addWidget(new QLabel(T("循环时间："), this), 2, 0);
    m_cycleText = new QLineEdit(this);
    // Display only: this is the master's cycle, which the page reads but does not change.
    m_cycleText->setEnabled(false);
    top->addWidget(m_cycleText, 2, 1);
    top->addWidget(new QLabel(QStringLiteral("us"), this), 2, 2);
    top->setColumnStretch(1, 1);
    lay->addLayout(top);
    // At most nine digits, so the largest entry, 999999999, fits in 32 bits. An empty field is
    // accepted too and is read as 0 by toUInt.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), this);
    for (int s = 0; s < 2; ++s) {
        SyncWidgets& w = m_sync[size_t(s)];
        auto* box = new QGroupBox(this);
        auto* grid = new QGridLayout(box);
        w.check = new QCheckBox(s ? T("Sync1使能") : T("Sync0使能"), box);
        grid->addWidget(w.check, 0, 0, 1, 3);
        w.radios = new QButtonGroup(box);
        auto* unit = new QRadioButton(T("同步单元周期"), box);
        auto* user = new QRadioButton(T("用户定义"), box);
        // The ids carry meaning: 0 follows the master cycle, 1 is user-defined. The click handler
        // and Show both rely on them.
        w.radios->addButton(unit, 0);
        w.radios->addButton(user, 1);
        grid->addWidget(unit, 1, 0);
        w.factor = new CCustomComboBox(box);
        w.factor->addItems(CSlaveDcModel::FactorTexts());
        grid->addWidget(w.factor, 1, 1);
        grid->addWidget(user, 2, 0);
        grid->addWidget(new QLabel(T("周期时间(us)"), box), 3, 0);
        w.cycle = new QLineEdit(box);
        w.cycle->setValidator(digits);
        grid->addWidget(w.cycle, 3, 1);
        grid->addWidget(new QLabel(T("偏移时间(us)"), box), 4, 0);
        w.shift = new QLineEdit(box);
        w.shift->setValidator(digits);
        grid->addWidget(w.shift, 4, 1);
        grid->setColumnStretch(1, 1);
        lay->addWidget(box);
        // Show's setChecked emits toggled as well, hence the flag. Show is run after the change
        // because the box also opens or closes the rest of its group.
        connect(w.check, &QCheckBox::toggled, this, [this, s](bool on) {
            if (!m_bShowing && m_model) {
                m_model->SetSyncEnabled(s, on);
                Show();
            }
        });
        connect(w.radios, &QButtonGroup::idClicked, this, [this, s](int id) {
            if (!m_bShowing && m_model) {
                m_model->SetUserDefined(s, id == 1);
                Show();
            }
        });
        // Choosing a factor changes the cycle too, so Show is needed to bring the new number into
        // the cycle field.
        connect(w.factor, &QComboBox::currentIndexChanged, this, [this, s](int i) {
            if (!m_bShowing && m_model) {
                m_model->SetFactor(s, i);
                Show();
            }
        });
        // textEdited is emitted for typing only, not for setText, so no flag is needed here. Show
        // is left out on purpose: it would rewrite the field and move the cursor while the user is
        // typing.
        connect(w.cycle, &QLineEdit::textEdited, this, [this, s](const QString& t) {
            if (m_model)
                m_model->SetCycle(s, t.toUInt());
        });
        connect(w.shift, &QLineEdit::textEdited, this, [this, s](const QString& t) {
            if (m_model)
                m_model->SetShift(s, t.toUInt());
        });
    }
    lay->addStretch(1);
    // A change of mode can switch the event and both signals, so the whole page is refreshed.
    connect(m_mode, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_bShowing && m_model) {
            m_model->SelectMode(i);
            Show();
        }
    });
    connect(m_event, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_bShowing && m_model) {
            m_model->SetEvent(on);
            Show();
        }
    });
}

// Builds a new model on each call, from the slave, the operation modes of its description and the
// current master cycle. The callback holds the document by reference, so the document must outlive
// the model.
void CEtherCATSlaveDcDlg::OnInitialUpdate()
{
    CEtherCATDoc& doc = Doc();
    m_model = std::make_unique<CSlaveDcModel>(*doc.GetSlave(), doc.GetSlaveConfig()->m_arrDcOpMode,
                                              std::uint32_t(doc.GetMasterCycleTime()), [&doc] { doc.SetDocModified(); });
    m_model->Init();
    // Clearing and refilling the box moves its current index and emits currentIndexChanged.
    // Without the flag SelectMode would run for the first entry and could overwrite the slave's
    // mode before Show selects the right one.
    m_bShowing = true;
    m_mode->clear();
    m_mode->addItems(m_model->Modes());
    m_bShowing = false;
    Show();
}

// Copies the model's state into the widgets and needs an existing model. The flag is set for the
// whole run, since most of these setters emit change signals; it must be cleared at the end, or
// later input would be ignored.
void CEtherCATSlaveDcDlg::Show()
{
    m_bShowing = true;
    // An index of -1 leaves the box without a selection.
    m_mode->setCurrentIndex(m_model->ModeIndex());
    m_mode->setEnabled(m_model->ModeEnabled());
    m_event->setEnabled(m_model->EventEnabled());
    m_event->setChecked(m_model->EventChecked());
    m_cycleText->setText(m_model->CycleText());
    for (int s = 0; s < 2; ++s) {
        const CSlaveDcModel::Sync& st = m_model->SyncState(s);
        SyncWidgets& w = m_sync[size_t(s)];
        w.check->setEnabled(st.checkEnabled);
        w.check->setChecked(st.checked);
        for (QAbstractButton* b : w.radios->buttons())
            b->setEnabled(st.groupEnabled);
        // Checking one button is enough, as the group is exclusive and releases the other.
        // setChecked does not emit idClicked.
        w.radios->button(st.userDefined ? 1 : 0)->setChecked(true);
        w.factor->setCurrentIndex(st.factorIndex);
        w.factor->setEnabled(st.FactorEnabled());
        w.cycle->setText(QString::number(st.cycle));
        w.cycle->setEnabled(st.CycleEnabled());
        w.shift->setText(QString::number(st.shift));
        w.shift->setEnabled(st.groupEnabled);
    }
    m_bShowing = false;
}

// Also calls the registrations of the process-data and axis pages, so a single call covers these
// and the two pages here.
void g_RegisterEtherCATPages()
{
    g_RegisterEtherCATProcessDataPages();
    g_RegisterEtherCATAxisPages();
    g_RegisterEtherCATPage(ecatdoc::pgSlaveInfo,
                           [](CEtherCATDoc& d, QWidget* p) -> CEtherCATPage* { return new CEtherCATSlaveInfoDlg(d, p); });
    g_RegisterEtherCATPage(ecatdoc::pgSlaveDc,
                           [](CEtherCATDoc& d, QWidget* p) -> CEtherCATPage* { return new CEtherCATSlaveDcDlg(d, p); });
}
