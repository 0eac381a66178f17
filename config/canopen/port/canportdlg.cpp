/*
 * Builds the CAN port dialog and keeps its model in step with the controls: edits go straight into
 * the model's texts, so nothing has to be collected from the widgets at OK. A protocol change also
 * flows back, because the model may replace the station text and decides which controls are
 * enabled. The function at the end decodes the stored bytes, runs the dialog on one of two models
 * over them and encodes them again after OK.
 */
#include "config/canopen/port/canportdlg.h"
#include "config/canopen/sheetwidgets.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using dlgtext::T;

CCanPortDlg::CCanPortDlg(CCanPortModel& model, QWidget* parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(T("CAN配置"));
    auto* lay = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int row = 0;
    // Captures row by reference, so the order of the calls below is the order of the rows on
    // screen.
    const auto add = [&](const QString& label, QWidget* w, const QString& unit = {}) {
        grid->addWidget(new QLabel(label, this), row, 0);
        grid->addWidget(w, row, 1);
        if (!unit.isEmpty())
            grid->addWidget(new QLabel(unit, this), row, 2);
        ++row;
    };
    m_protocol = new QComboBox(this);
    m_protocol->addItems(CCanPortModel::ProtocolTexts());
    // Set before the handler further down is connected; otherwise opening a port stored as master
    // would run SetProtocol and replace its stored station with 63.
    m_protocol->setCurrentIndex(model.Protocol());
    add(T("协议："), m_protocol);
    m_station = canopenui::NumberEdit(model.StationText(), this);
    m_station->setObjectName(QStringLiteral("Station"));
    // textEdited fires for typing only, so the setText in the protocol handler does not come back
    // through here.
    connect(m_station, &QLineEdit::textEdited, this, [this](const QString& t) { m_model.StationText() = t; });
    add(CCanPortModel::FieldLabel(CCanPortModel::station), m_station, T("(1~63)"));
    m_baud = new QComboBox(this);
    m_baud->addItems(model.BaudTexts());
    m_baud->setCurrentIndex(model.BaudPos());
    connect(m_baud, &QComboBox::currentIndexChanged, this, [this](int p) { m_model.BaudPos() = p; });
    add(T("波特率："), m_baud, QStringLiteral("Kbps"));
    auto* cob = canopenui::Edit(model.SyncCobIdText(), this);
    cob->setEnabled(false);
    add(T("同步消息 COB-ID:"), cob);
    m_period = canopenui::NumberEdit(model.SyncPeriodText(), this);
    connect(m_period, &QLineEdit::textEdited, this, [this](const QString& t) { m_model.SyncPeriodText() = t; });
    add(CCanPortModel::FieldLabel(CCanPortModel::syncPeriod), m_period, T("毫秒"));
    m_heartbeat = canopenui::NumberEdit(model.HeartbeatText(), this);
    connect(m_heartbeat, &QLineEdit::textEdited, this, [this](const QString& t) { m_model.HeartbeatText() = t; });
    add(CCanPortModel::FieldLabel(CCanPortModel::heartbeatTime), m_heartbeat, T("毫秒"));
    lay->addLayout(grid);
    lay->addWidget(canopenui::OkCancel(this));
    connect(m_protocol, &QComboBox::currentIndexChanged, this, [this](int p) {
        // The model goes first: it may change the station, and both the text and the enabled
        // states are then read from it.
        m_model.SetProtocol(p);
        m_station->setText(m_model.StationText());
        Enable();
    });
    Enable();
}

// With no protocol all four controls are disabled; slave and free port open station and baud rate,
// and master opens the period and heartbeat too.
void CCanPortDlg::Enable()
{
    m_station->setEnabled(m_model.StationEnabled());
    m_baud->setEnabled(m_model.BaudEnabled());
    m_period->setEnabled(m_model.SyncPeriodEnabled());
    m_heartbeat->setEnabled(m_model.HeartbeatEnabled());
}

void CCanPortDlg::accept()
{
    // OnOK has already written the record when it returns true, so an Accepted result means the
    // new values are in it.
    if (m_model.OnOK()) {
        QDialog::accept();
        return;
    }
    QLineEdit* focus = m_model.FocusField() == CCanPortModel::station      ? m_station
                       : m_model.FocusField() == CCanPortModel::syncPeriod ? m_period
                                                                           : m_heartbeat;
    focus->setFocus();
    focus->selectAll();
}

bool g_RunCanPortDlg(QByteArray& stored, int canOnMain)
{
    // A decoded copy: a failed Read or a Cancel leaves the stored bytes as they were.
    tagCanopenPart part;
    if (!part.Read(stored))
        return false;
    const auto run = [&](CCanPortModel& model) {
        CCanPortDlg dlg(model);
        return g_RunModal(dlg) == QDialog::Accepted;
    };
    bool ok;
    // Either model edits the same decoded part, so the single Write below covers both.
    if (canOnMain == 2) {
        CCanPortModel model(part.network);
        ok = run(model);
    } else {
        CCanPortModel model(part);
        ok = run(model);
    }
    if (ok)
        stored = part.Write();
    // True after Cancel as well: it tells that the part could be opened, not that it changed.
    return true;
}
