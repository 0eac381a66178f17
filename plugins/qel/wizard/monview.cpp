/*
 * Shows the monitoring models in Qt widgets and passes the user's choices back to them.
 * CMonitorChartPage::SetStation hands the record to the model, updates the header highlight and
 * lets Refresh rewrite the table and status fields; it has to be called again for new values to
 * appear. A click on a start/stop cell puts one shared combo box over that cell, and the chosen
 * entry goes to ChooseEntry. CMonitorPidDlg edits one channel at a time and is accepted only after
 * the model has taken all its fields. The channel menu writes straight into the visibility flags
 * of its caller.
 */
#include "plugins/qel/wizard/monview.h"

#include "plugins/qel/core/qelstrings.h"
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qel {

namespace {

QString MonViewT(UINT id)
{
    return g_QelString(id);
}

}  // namespace

// ---- header ---------------------------------------------------------------------------------

CMonitorHeader::CMonitorHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(false);
    setHighlightSections(false);
}

void CMonitorHeader::SetHighlight(bool on)
{
    if (on == m_highlight)
        return;
    m_highlight = on;
    viewport()->update();
}

void CMonitorHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    // The pen changes below must not carry over to whatever is painted next with the same painter.
    painter->save();
    painter->fillRect(rect, m_highlight ? QColor(0, 128, 255) : palette().color(QPalette::Button));
    // rect.bottom() is the last pixel row inside the section, so this edge covers the last two
    // rows. The darker line with a white one beside it then forms a grooved divider at the right.
    painter->fillRect(QRect(rect.left(), rect.bottom() - 1, rect.width(), 2), QColor(203, 199, 184));
    painter->setPen(QColor(199, 197, 178));
    painter->drawLine(rect.right() - 1, rect.top() + 3, rect.right() - 1, rect.bottom() - 3);
    painter->setPen(Qt::white);
    painter->drawLine(rect.right(), rect.top() + 3, rect.right(), rect.bottom() - 3);
    painter->setPen(palette().color(QPalette::ButtonText));
    const QString text = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    painter->drawText(rect.adjusted(0, 2, 0, 0), Qt::AlignCenter, text);
    painter->restore();
}

// ---- diagram page ---------------------------------------------------------------------------

CMonitorChartPage::CMonitorChartPage(CMonitorChartModel::Host host, QWidget* parent) : QWidget(parent), m_model(std::move(host))
{
    setObjectName(QStringLiteral("CMonitorChartPage"));
    auto* status = new QGroupBox(MonViewT(57708), this);
    m_errorInfo = new QPlainTextEdit(status);
    m_errorInfo->setObjectName(QStringLiteral("errorInfo"));
    m_errorInfo->setReadOnly(true);
    m_errorInfo->setFixedHeight(fontMetrics().lineSpacing() * 2 + 12);
    m_rangeError = new QLineEdit(status);
    m_rangeError->setObjectName(QStringLiteral("rangeError"));
    m_rangeError->setReadOnly(true);
    m_coldEnd = new QLineEdit(status);
    m_coldEnd->setObjectName(QStringLiteral("coldEnd"));
    m_coldEnd->setReadOnly(true);
    m_pid = new QPushButton(MonViewT(57884), this);
    m_pid->setObjectName(QStringLiteral("downloadPid"));
    // The fault lines beside the two single values, so that the list keeps the page's height.
    auto* fields = new QGridLayout(status);
    fields->addWidget(new QLabel(MonViewT(57880), status), 0, 0, Qt::AlignTop);
    fields->addWidget(m_errorInfo, 0, 1, 2, 1);
    fields->addWidget(new QLabel(MonViewT(57881), status), 0, 2);
    fields->addWidget(m_rangeError, 0, 3, 1, 2);
    fields->addWidget(new QLabel(MonViewT(57882), status), 1, 2);
    fields->addWidget(m_coldEnd, 1, 3);
    fields->addWidget(new QLabel(MonViewT(57883), status), 1, 4);
    fields->setColumnStretch(1, 3);
    fields->setColumnStretch(3, 1);
    // The cold end is a 16-bit value in tenths, so -32768 gives "-3276.80", its longest text.
    const int valueWidth = fontMetrics().horizontalAdvance(QStringLiteral("-3276.80")) + 12;
    m_rangeError->setMinimumWidth(valueWidth);
    m_coldEnd->setMinimumWidth(valueWidth);

    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("values"));
    m_header = new CMonitorHeader(m_grid);
    m_grid->setHorizontalHeader(m_header);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setFocusPolicy(Qt::NoFocus);
    m_grid->verticalHeader()->hide();
    m_grid->setShowGrid(true);
    m_grid->setRowCount(CMonitorChartModel::emRows);
    // As a child of the viewport the list can take a cell's rectangle as its position without
    // conversion. One list serves all cells.
    m_list = new QComboBox(m_grid->viewport());
    m_list->setObjectName(QStringLiteral("list"));
    m_list->hide();
    m_list->installEventFilter(this);

    auto* top = new QHBoxLayout;
    top->addWidget(status, 1);
    top->addWidget(m_pid, 0, Qt::AlignBottom);
    m_grid->setTextElideMode(Qt::ElideRight);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);

    connect(m_grid, &QTableWidget::cellClicked, this, &CMonitorChartPage::OpenCell);
    connect(m_list, &QComboBox::activated, this, [this](int index) {
        // Row and channel are read and the list is hidden first, because ChooseEntry can open a
        // message box and the list would stay over the table behind it. The result is not needed:
        // the cell's text comes from read-back values and changes with a later SetStation.
        const int row = m_listRow;
        const int ch = m_listChannel;
        m_list->hide();
        m_model.ChooseEntry(row, ch, index);
    });
    connect(m_pid, &QPushButton::clicked, this, [this] { m_model.DownloadPid(); });
    // This fills the row labels and shows the empty state, so it has to come after the widgets are
    // created.
    SetStation(nullptr);
}

void CMonitorChartPage::SetStation(CVarnConfigData* r)
{
    if (r != m_model.Station())
        m_list->hide();  // its cell belongs to the station shown before
    if (m_model.SetStation(r))
        m_header->SetHighlight(m_model.Highlight());
    Refresh();
}

void CMonitorChartPage::Refresh()
{
    const QStringList headers = m_model.Headers();
    // The table has 1 column without a station, 5 for four channels and 9 for eight. Columns are
    // sized again only when that number changes, since new ones have no stretch mode yet.
    if (m_grid->columnCount() != headers.size()) {
        m_grid->setColumnCount(int(headers.size()));
        m_grid->setHorizontalHeaderLabels(headers);
        SizeColumns();
    }
    const int rowHeight = std::max(18, fontMetrics().height() + 6);
    for (int row = 0; row < CMonitorChartModel::emRows; ++row) {
        m_grid->setRowHeight(row, rowHeight);
        QTableWidgetItem* label = m_grid->item(row, 0);
        if (!label) {
            label = new QTableWidgetItem(CMonitorChartModel::Label(row));
            m_grid->setItem(row, 0, label);
        }
        for (int ch = 0; ch < m_model.Channels(); ++ch) {
            QTableWidgetItem* cell = m_grid->item(row, ch + 1);
            // Cells are made on first use and then reused. The table deletes those cut off by a
            // smaller column count, so they are made anew when the columns return.
            if (!cell) {
                cell = new QTableWidgetItem;
                // A plain int: a flags value would register its meta type from this library's
                // image, which is unloaded after the wizard closes.
                cell->setData(Qt::TextAlignmentRole, int(Qt::AlignCenter));
                m_grid->setItem(row, ch + 1, cell);
            }
            // Values that are not the module's present ones are greyed.
            cell->setForeground(m_model.Live() ? palette().brush(QPalette::Active, QPalette::Text)
                                               : palette().brush(QPalette::Disabled, QPalette::Text));
            const QString text = m_model.CellText(row, ch);
            if (cell->text() != text) {
                cell->setText(text);
                // A narrow column shortens a list entry; its whole text is the cell's tip.
                if (!CMonitorChartModel::Entries(row).isEmpty() || row == CMonitorChartModel::emRowTuneState)
                    cell->setToolTip(text);
            }
        }
    }
    m_errorInfo->setPlainText(m_model.ErrorInfo());
    m_rangeError->setText(m_model.RangeErrorAddress());
    m_coldEnd->setText(m_model.ColdEnd());
    // A station that does not answer says so in red; the values of a station not monitored are
    // grey like its cells.
    const auto tint = [this](QWidget* w, const QBrush& text) {
        // Each call starts from the page's own palette, so a colour set earlier does not linger.
        QPalette p = palette();
        p.setBrush(QPalette::Text, text);
        w->setPalette(p);
    };
    const QBrush stale = palette().brush(QPalette::Disabled, QPalette::Text);
    // Lost is tested first, so red wins over both normal and grey text.
    tint(m_errorInfo, m_model.Lost() ? QBrush(QColor(192, 0, 0)) : m_model.Live() ? palette().brush(QPalette::Text) : stale);
    tint(m_rangeError, m_model.Live() ? palette().brush(QPalette::Text) : stale);
    tint(m_coldEnd, m_model.Live() ? palette().brush(QPalette::Text) : stale);
    // Any station enables the button; DownloadPid checks on the click whether it is monitored and
    // tells the user if not.
    m_pid->setEnabled(m_model.Station() != nullptr);
}

void CMonitorChartPage::SizeColumns()
{
    // The labels keep their whole text and every channel a number and the start/stop entries;
    // the channels share what is left, and the list scrolls sideways only when even that does
    // not fit (eight channels then show all at once, the longer entries shortened).
    QHeaderView* header = m_grid->horizontalHeader();
    int widest = fontMetrics().horizontalAdvance(QStringLiteral("-32768"));
    for (const QString& entry : CMonitorChartModel::Entries(CMonitorChartModel::emRowControl))
        widest = std::max(widest, fontMetrics().horizontalAdvance(entry));
    // Stretched columns do not shrink below this size, which is what makes the table scroll
    // sideways on a narrow page. The minimum applies to the label column too.
    header->setMinimumSectionSize(widest + 12);
    if (header->count() > 0)
        header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    for (int c = 1; c < header->count(); ++c)
        header->setSectionResizeMode(c, QHeaderView::Stretch);
}

void CMonitorChartPage::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The list sits at a fixed position while the cells move as the columns stretch, so it could
    // end up over the wrong cell.
    m_list->hide();
}

void CMonitorChartPage::OpenCell(int row, int column)
{
    // Column 0 holds the labels: a click there gives -1 and is ignored, while column 3 gives 2,
    // which is CH3.
    const int ch = column - 1;
    const QStringList entries = CMonitorChartModel::Entries(row);
    if (entries.isEmpty() || ch < 0 || ch >= m_model.Channels())
        return;
    QTableWidgetItem* item = m_grid->item(row, column);
    if (!item)
        return;
    m_listRow = row;
    m_listChannel = ch;
    // Scrolling has to come before the rectangle is taken, because visualItemRect depends on the
    // scroll position.
    m_grid->scrollToItem(item);
    const QRect cell = m_grid->visualItemRect(item);
    m_list->clear();
    m_list->addItems(entries);
    // EntryIndex gives -1 when no entry matches, and the first one is then preselected. Setting
    // the index from code does not emit activated, so no command starts here.
    m_list->setCurrentIndex(std::max(0, m_model.EntryIndex(row, ch)));
    m_list->move(cell.topLeft());
    m_list->resize(std::max(cell.width(), m_list->sizeHint().width()), cell.height());
    m_list->show();
    // Without the focus here there would be no FocusOut later for eventFilter to hide the list on.
    m_list->setFocus();
}

bool CMonitorChartPage::eventFilter(QObject* watched, QEvent* event)
{
    // The list goes once it loses the focus (but not to its own popup).
    if (watched == m_list && event->type() == QEvent::FocusOut && !m_list->view()->isVisible())
        m_list->hide();
    return QWidget::eventFilter(watched, event);
}

// ---- PID dialog -----------------------------------------------------------------------------

CMonitorPidDlg::CMonitorPidDlg(CMonitorPidModel& model, QWidget* parent) : QDialog(parent), m_model(model)
{
    setObjectName(QStringLiteral("CMonitorPid"));
    setWindowTitle(MonViewT(18015));
    auto* grid = new QGridLayout;
    m_channel = new QComboBox(this);
    m_channel->setObjectName(QStringLiteral("channel"));
    m_channel->addItems(model.ChannelItems());
    grid->addWidget(new QLabel(MonViewT(57891), this), 0, 0);
    grid->addWidget(m_channel, 0, 1);
    for (int f = 0; f < CMonitorPidModel::emFields; ++f) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("field%1").arg(f));
        edit->setAlignment(Qt::AlignRight);
        const auto [low, high] = model.Bounds(f);
        edit->setToolTip(MonViewT(57798).arg(low).arg(high));
        m_fields[std::size_t(f)] = edit;
        grid->addWidget(new QLabel(CMonitorPidModel::Label(f), this), f + 1, 0);
        grid->addWidget(edit, f + 1, 1);
        grid->addWidget(new QLabel(CMonitorPidModel::Unit(f), this), f + 1, 2);
    }
    grid->setColumnStretch(1, 1);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(MonViewT(57896), QDialogButtonBox::AcceptRole);
    buttons->addButton(MonViewT(18054), QDialogButtonBox::RejectRole);
    // accept is virtual, so this reaches CMonitorPidDlg::accept and its checks.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    // activated comes only from the user, so the setCurrentIndex below does not run this. Choosing
    // a channel overwrites what was typed for the previous one.
    connect(m_channel, &QComboBox::activated, this, [this](int index) {
        m_model.SelectChannel(index);
        Load();
    });
    m_channel->setCurrentIndex(model.Channel());
    Load();
}

void CMonitorPidDlg::Load()
{
    for (int f = 0; f < CMonitorPidModel::emFields; ++f) {
        const auto [low, high] = m_model.Bounds(f);
        m_fields[std::size_t(f)]->setText(QString::number(m_model.Value(f)));
        // The bounds of the set value can differ between channels, so the tip is renewed along
        // with the text.
        m_fields[std::size_t(f)]->setToolTip(MonViewT(57798).arg(low).arg(high));
    }
}

void CMonitorPidDlg::accept()
{
    std::array<QString, CMonitorPidModel::emFields> texts;
    for (int f = 0; f < CMonitorPidModel::emFields; ++f)
        texts[std::size_t(f)] = m_fields[std::size_t(f)]->text();
    int failed = 0;
    // Accept has already shown the range message. Returning without QDialog::accept keeps the
    // dialog open, with the first refused text selected for retyping.
    if (!m_model.Accept(texts, &failed)) {
        m_fields[std::size_t(failed)]->setFocus();
        m_fields[std::size_t(failed)]->selectAll();
        return;
    }
    QDialog::accept();
}

// ---- channel menu ---------------------------------------------------------------------------

QMenu* g_MonitorChannelMenu(int channels, std::array<bool, 16>& flags, std::function<void()> changed, QWidget* parent)
{
    // The actions keep a reference to flags, so the array must outlive the menu; changed is copied
    // into each action.
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("channelMenu"));
    for (const CMonitorChannelMenu::Channel& channel : CMonitorChannelMenu::Build(channels, flags)) {
        QMenu* sub = menu->addMenu(channel.text);
        for (const CMonitorChannelMenu::Entry& entry : channel.entries) {
            QAction* a = sub->addAction(entry.text);
            a->setObjectName(QStringLiteral("cmd%1").arg(entry.id));
            a->setCheckable(true);
            a->setChecked(entry.checked);
            // The entry belongs to the temporary list from Build, which is gone when the action
            // fires, so the id is copied.
            const UINT id = entry.id;
            QObject::connect(a, &QAction::triggered, menu, [id, &flags, changed] {
                // Qt flips the check mark itself and Toggle flips the flag to match; changed runs
                // only for a known id and when a callback was given.
                if (CMonitorChannelMenu::Toggle(id, flags) && changed)
                    changed();
            });
        }
    }
    return menu;
}

}  // namespace qel
