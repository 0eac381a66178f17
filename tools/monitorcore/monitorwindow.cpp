#include "tools/monitorcore/monitorwindow.h"
#include "platform/chart/chartctrl.h"
#include "platform/core/strings.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/waitcursor.h"
#include "tools/monitorcore/elemwrite.h"
#include "tools/monitorcore/monitorlang.h"
#include "tools/monitorcore/monitorwidgets.h"
#include <QFontMetrics>
#include <QGridLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

CMonitorWindow::CMonitorWindow(CMonitorApp& app, UINT titleId, QWidget* parent) : QDialog(parent), m_app(app)
{
    setWindowTitle(g_LoadString(titleId));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    m_chart = new chart::CChartCtrl(this);
    m_chart->SetMouseMoveCallback([this] {
        const QPoint p = m_chart->GetLastMousePos();
        g_ShowHoverTip(m_chart, p, HoverText(p));
    });
    m_chart->setMouseTracking(true);
}

CMonitorWindow::~CMonitorWindow()
{
    // An edit that still has the focus says it finished when the dialog deletes it, after this
    // window's own parts are gone: nothing of it may answer then.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        QObject::disconnect(edit, nullptr, this, nullptr);
    if (m_base) {
        m_base->SetView(nullptr);
        m_base->StopWorkerForClose();
    }
}

void CMonitorWindow::Adopt(std::unique_ptr<CMonitorModelBase> model)
{
    m_base = std::move(model);
    m_base->SetView(this);
    m_base->SetControllerModel(m_app.ControllerModel());
    if (const std::optional<tagLinkSetup> link = m_app.TakeHandedLink())
        m_base->HandStartLink(*link);
}

QPushButton* CMonitorWindow::Button(int id) const
{
    const auto it = m_buttons.find(id);
    return it == m_buttons.end() ? nullptr : it->second;
}

QVBoxLayout* CMonitorWindow::BuildFrame(const std::vector<std::pair<UINT, std::function<void()>>>& menu)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_menu = new QMenuBar(this);
    for (const auto& [textId, command] : menu)
        m_menu->addAction(g_LoadString(textId), this, command);
    outer->setMenuBar(m_menu);
    auto* body = new QGridLayout;
    body->setContentsMargins(8, 8, 8, 8);
    outer->addLayout(body);
    m_grid = new CFlexGrid(this);
    m_grid->installEventFilter(this);
    body->addWidget(m_chart, 0, 0);
    body->addWidget(m_grid, 1, 0);
    body->setRowStretch(0, 1);
    body->setColumnStretch(0, 1);
    auto* right = new QVBoxLayout;
    body->addLayout(right, 0, 1, 2, 1);
    return right;
}

QLineEdit* CMonitorWindow::MakePeriodEdit(QWidget* parent)
{
    m_period = new QLineEdit(parent);
    m_period->setValidator(new QIntValidator(0, 99999, m_period));
    connect(m_period, &QLineEdit::editingFinished, this, [this] { TakePeriod(); });
    return m_period;
}

void CMonitorWindow::AddWriteBox(QVBoxLayout* into)
{
    m_write = new CElemWriteBox(*m_base, this);
    m_buttons[IDC_WRITE] = m_write->WriteButton();
    into->addWidget(m_write);
}

void CMonitorWindow::WriteStatusChanged()
{
    if (m_write)
        m_write->ShowStatus();
}

QPushButton* CMonitorWindow::AddButton(int id, const QString& text, QLayout* into)
{
    auto* b = new QPushButton(text, this);
    b->setAutoDefault(false);
    m_buttons[id] = b;
    into->addWidget(b);
    return b;
}

void CMonitorWindow::ConnectCommonButtons()
{
    connect(m_buttons[IDC_EXPORT], &QPushButton::clicked, this, [this] {
        CWaitCursor wait;
        m_base->OnExport();
    });
    connect(m_buttons[IDC_IMPORT], &QPushButton::clicked, this, [this] {
        CWaitCursor wait;
        m_base->OnImport();
    });
    connect(m_buttons[IDC_COMMUNICATE], &QPushButton::clicked, this, [this] { OnCommunicate(); });
    connect(m_buttons[IDC_RUN], &QPushButton::clicked, this, [this] {
        TakePeriod();
        CWaitCursor wait;
        m_base->OnRun();
    });
}

void CMonitorWindow::KeepColumnShares(std::vector<double> shares, std::map<int, QString> widest)
{
    m_shares = std::move(shares);
    m_widest = std::move(widest);
    ApplyColumnWidths();
}

void CMonitorWindow::ApplyColumnWidths()
{
    // The grid's inner width is known before its viewport follows a resize.
    const int width = m_grid->contentsRect().width() - 2;
    const QFontMetrics fm(m_grid->font());
    const int padding = fm.horizontalAdvance(QLatin1Char('0')) * 2;
    const size_t n = m_shares.size();
    std::vector<int> least(n, 0), pixels(n, 0);
    for (size_t c = 0; c < n; ++c) {
        if (const QString title = m_grid->Grid().TextMatrix(0, int(c)); !title.isEmpty())
            least[c] = fm.horizontalAdvance(title) + padding;
        if (const auto it = m_widest.find(int(c)); it != m_widest.end())
            least[c] = std::max(least[c], fm.horizontalAdvance(it->second) + padding);
        pixels[c] = std::max(int(width * m_shares[c]), least[c]);
    }
    // What the columns widened to their least take beyond the width comes off the columns that
    // have room to spare, in proportion to it, so that the last columns stay in view; only a
    // grid too narrow for the least of every column scrolls.
    long long excess = -width;
    long long spare = 0;
    for (size_t c = 0; c < n; ++c) {
        excess += pixels[c];
        spare += pixels[c] - least[c];
    }
    if (excess > 0 && spare > 0) {
        const long long taken = std::min(excess, spare);
        long long left = taken;
        for (size_t c = 0; c < n && left > 0; ++c) {
            const long long cut = std::min<long long>(left, (taken * (pixels[c] - least[c]) + spare - 1) / spare);
            pixels[c] -= int(cut);
            left -= cut;
        }
    }
    for (size_t c = 0; c < n; ++c)
        m_grid->Grid().SetColWidth(int(c), pixels[c] * CFlexGridModel::kTwipsPerPixel);
    m_grid->Grid().SetLeftCol(0);
    m_grid->SyncLayout();
}

bool CMonitorWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The columns keep their shares of the grid's width.
    if (watched == m_grid && event->type() == QEvent::Resize)
        ApplyColumnWidths();
    return QDialog::eventFilter(watched, event);
}

void CMonitorWindow::ShowRunState(UINT runningId, UINT stoppedId, std::initializer_list<int> idleOnly)
{
    const bool running = m_base->IsRunning();
    m_buttons[IDC_RUN]->setText(g_LoadString(running ? runningId : stoppedId));
    m_period->setEnabled(!running);
    for (int id : idleOnly)
        m_buttons[id]->setEnabled(!running);
}

void CMonitorWindow::TakePeriod()
{
    m_base->m_period = CMonitorModelBase::ClampPeriod(g_LeadingInteger(m_period->text()));
    m_period->setText(QString::number(m_base->m_period));
}

void CMonitorWindow::keyPressEvent(QKeyEvent* event)
{
    // Enter never closes the window: the window's own edits take it, in the value edit it writes.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!TakeEnter() && m_write->ValueEdit()->hasFocus())
            m_write->Write();
        return;
    }
    // Nor does Escape: a key pressed to leave an edit or a tip must not end the program (and a
    // run with it); the window closes by its close box or the system menu.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CMonitorWindow::OnCommunicate()
{
    g_EditMonitorLink(*m_base, this);
}

void CMonitorWindow::Maximize()
{
    setWindowState(windowState() | Qt::WindowMaximized);
}

void CMonitorWindow::CommitEdits()
{
    if (m_period && m_period->isModified())
        TakePeriod();
}

void CMonitorWindow::reject()
{
    // What is still being typed counts: the settings are saved after the window closes.
    CommitEdits();
    m_base->StopWorkerForClose();
    QDialog::reject();
}
