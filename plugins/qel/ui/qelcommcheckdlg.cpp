/*
 * Shows a dialog that picks one of three module modes and runs a link check, then displays what
 * the check found. The constructor builds the widgets and ends in Layout, which empties every
 * result and shapes the station list for the current mode. RunCheck calls Layout again, runs the
 * check on the link while the window keeps painting, and hands the result to Show. The m_checking
 * flag ties these together: it stops a second run and makes reject do nothing until the run is
 * over.
 */
#include "plugins/qel/ui/qelcommcheckdlg.h"

#include "platform/core/prompt.h"
#include "plugins/qel/core/qelstrings.h"
#include "plugins/qel/core/qelwait.h"
#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qel {

namespace {
// Takes its text by value, so the replacement works on a copy and the caller's string keeps its
// line ends.
QString Crlf(QString text)
{
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}
}  // namespace

// The link is held by reference and used at each check, so it must outlive the dialog.
CQelCommCheckDlg::CQelCommCheckDlg(IQelCheckLink& link, std::function<QString(std::uint16_t)> modelName, QelMode mode,
                                   QWidget* parent)
    : QDialog(parent), m_link(link), m_modelName(std::move(modelName)), m_mode(mode)
{
    setWindowTitle(g_QelString(18029));
    auto* modeBox = new QGroupBox(g_QelString(18045));
    auto* modeLayout = new QVBoxLayout(modeBox);
    m_modes = new QButtonGroup(this);
    // The position in this array becomes the button's id, and the id is cast straight to QelMode,
    // so the order must follow the enum's values.
    const UINT texts[3] = {18048, 18049, 18052};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(g_QelString(texts[i]));
        m_modes->addButton(b, i);
        modeLayout->addWidget(b);
    }
    // The extension bus is chosen in the wizard; the check offers it only when it is the mode.
    m_modes->button(2)->setVisible(mode == QelMode::Extension);
    m_modes->button(int(mode))->setChecked(true);
    // idClicked comes only from a click, not from setChecked, so choosing the initial button above
    // does not run Layout early.
    connect(m_modes, &QButtonGroup::idClicked, this, [this](int id) {
        m_mode = QelMode(id);
        Layout();
    });

    auto* status = new QGridLayout;
    status->addWidget(new QLabel(g_QelString(18044)), 0, 0);
    m_plc = new QLabel;
    status->addWidget(m_plc, 0, 1);
    m_setupCaption = new QLabel;
    status->addWidget(m_setupCaption, 1, 0);
    m_setup = new QLabel;
    status->addWidget(m_setup, 1, 1);
    status->setColumnStretch(1, 1);

    m_description = new QPlainTextEdit;
    m_description->setReadOnly(true);
    m_description->setMinimumSize(360, 200);

    m_stations = new QTreeWidget;
    m_stations->setRootIsDecorated(false);
    m_stations->setMinimumWidth(220);
    m_stations->header()->setStretchLastSection(true);
    m_stations->header()->setDefaultAlignment(Qt::AlignCenter);

    auto* buttons = new QDialogButtonBox;
    // The action role keeps this button out of accepted and rejected, so pressing it leaves the
    // dialog open.
    m_check = buttons->addButton(g_QelString(18008), QDialogButtonBox::ActionRole);
    QPushButton* check = m_check;
    buttons->addButton(g_QelString(18053), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(g_QelString(18054), QDialogButtonBox::RejectRole);
    connect(check, &QPushButton::clicked, this, &CQelCommCheckDlg::RunCheck);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // reject is virtual, so this connection still reaches the override below and its test for a
    // running check.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* left = new QVBoxLayout;
    left->addWidget(modeBox);
    left->addLayout(status);
    left->addWidget(new QLabel(g_QelString(18046)));
    left->addWidget(m_description, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(g_QelString(18047)));
    right->addWidget(m_stations, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 3);
    top->addLayout(right, 2);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top, 1);
    all->addWidget(buttons);
    Layout();
}

// The station list and the captions of the mode; every label and the description emptied.
void CQelCommCheckDlg::Layout()
{
    m_plc->clear();
    m_setup->clear();
    m_description->clear();
    m_stations->clear();
    const bool modbus = m_mode == QelMode::Modbus;
    // Extension mode gets one column and no rows, so Show has no row to fill.
    if (m_mode == QelMode::Extension) {
        m_setupCaption->clear();
        m_stations->setColumnCount(1);
        m_stations->setHeaderLabels({g_QelString(57695)});
        return;
    }
    m_setupCaption->setText(g_QelString(modbus ? 57704 : 57707));
    m_stations->setColumnCount(2);
    m_stations->setHeaderLabels({g_QelString(57695), g_QelString(modbus ? 57705 : 57708)});
    m_stations->setColumnWidth(0, m_stations->fontMetrics().horizontalAdvance(g_QelString(57695)) + 24);
    // Nine stations for MODBUS, seven otherwise. The tree owns the items, and the clear above
    // deletes those of the former mode.
    for (int s = 1; s <= (modbus ? 9 : 7); ++s) {
        auto* item = new QTreeWidgetItem(m_stations, {g_QelString(57706).arg(s), QString()});
        item->setTextAlignment(0, Qt::AlignCenter);
        item->setTextAlignment(1, Qt::AlignCenter);
    }
}

void CQelCommCheckDlg::RunCheck()
{
    if (m_modes->checkedId() >= 0)
        m_mode = QelMode(m_modes->checkedId());
    // Events are still handled during a check, so this can be entered a second time before the
    // first run has finished.
    if (m_checking)
        return;
    Layout();
    m_checking = true;
    m_check->setEnabled(false);
    m_plc->setText(g_QelString(57900));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CQelCommCheck check(
        m_link, [](unsigned id) { return g_QelString(id); }, m_modelName);
    QelCheckResult r;
    // A copy, so that a change of m_mode during the run does not reach the check.
    const QelMode mode = m_mode;
    // check and r live on this stack frame, so the call must not return before the check has
    // ended.
    g_RunKeepingPainted([&] { r = check.Run(mode); });
    QApplication::restoreOverrideCursor();
    m_check->setEnabled(true);
    m_checking = false;
    // The result is on display before the message box below can hold up the function.
    Show(r);
    if (r.inquiryFailed)
        AfxMessageBox(g_QelString(57693));
}

QString CQelCommCheckDlg::PlcText() const
{
    return m_plc->text();
}

void CQelCommCheckDlg::reject()
{
    // Not while the check uses the link.
    if (!m_checking)
        QDialog::reject();
}

void CQelCommCheckDlg::Show(const QelCheckResult& r)
{
    m_plc->setText(r.plcLabel);
    m_setup->setText(r.setupLabel);
    m_description->setPlainText(Crlf(r.description));
    // Row i belongs to station i + 1. The loop stops at the shorter of the two lists, so a result
    // with more rows than the tree is cut off.
    for (int i = 0; i < r.rows.size() && i < m_stations->topLevelItemCount(); ++i)
        m_stations->topLevelItem(i)->setText(1, r.rows[i]);
}

}  // namespace qel
