/*
 * Shows a station record as a stack of pages: four grids, the last framed by alarm mode boxes and
 * two spin boxes, and a page of save buttons. Each grid page only draws and places editors; its
 * model holds the current cell, decides whether a value is accepted and writes it to the record.
 * Clicks and keys therefore go to the model first, and the page then repaints from what the model
 * holds. The models are given the same record pointer, so a value committed on one page can alter
 * what another shows, and the sheet repaints the others. SetStation has to run the control model
 * before the rest.
 */
#include "plugins/qel/wizard/cfgsheet.h"

#include "platform/widgets/typedspinbox.h"
#include "plugins/qel/core/qelstrings.h"
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <initializer_list>

namespace qel {

namespace {
QString PageText(UINT id)
{
    return g_QelString(id);
}
}  // namespace

CCfgGridPage::CCfgGridPage(CCfgGridModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("page%1").arg(model.CaptionId()));
    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("grid"));
    // The table's own editing stays off; m_editor and m_list are laid over the cell instead, so
    // values reach the record through the model's checks.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->verticalHeader()->hide();
    m_grid->setShowGrid(true);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("note"));
    m_note->setWordWrap(true);
    // Child of the viewport, not of the table, because visualItemRect gives viewport coordinates
    // that ShowEditor uses unchanged.
    m_editor = new QLineEdit(m_grid->viewport());
    m_editor->setObjectName(QStringLiteral("editor"));
    m_editor->setAlignment(Qt::AlignRight);
    m_editor->hide();
    m_list = new QComboBox(m_grid->viewport());
    m_list->setObjectName(QStringLiteral("list"));
    m_list->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_note);
    // An editor still visible at the click holds a refused value, so the click is ignored until
    // that value is mended or dropped with Escape.
    connect(m_grid, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (m_editor->isHidden())
            OpenCell(row, column);
    });
    connect(m_editor, &QLineEdit::editingFinished, this, &CCfgGridPage::CommitEditor);
    // The activated signal comes from a user's choice only, so filling the list in ShowEditor
    // stores nothing.
    connect(m_list, &QComboBox::activated, this, [this](int index) {
        m_model.ChooseEntry(index);
        m_list->hide();
        Refresh();
        if (onValuesChanged)
            onValuesChanged();
        m_grid->setFocus();
    });
    // All three are watched because any of them can hold the focus when an arrow key arrives.
    m_editor->installEventFilter(this);
    m_list->installEventFilter(this);
    m_grid->installEventFilter(this);
}

// Rebuilds every cell from the model. setItem deletes the item it replaces, so no item pointer may
// be kept across a call. Column 0 holds the labels, which puts channel 0 in column 1; without a
// station Channels() is 0 and only the labels are made.
void CCfgGridPage::Refresh()
{
    const QStringList headers = m_model.Headers();
    m_grid->setColumnCount(int(headers.size()));
    m_grid->setHorizontalHeaderLabels(headers);
    m_grid->setRowCount(m_model.Rows());
    for (int row = 0; row < m_model.Rows(); ++row) {
        auto* label = new QTableWidgetItem(m_model.Label(row));
        m_grid->setItem(row, 0, label);
        for (int ch = 0; ch < m_model.Channels(); ++ch) {
            auto* cell = new QTableWidgetItem(m_model.CellText(row, ch));
            // A plain int: a flags value would register its meta type from this library's image,
            // which is unloaded after the wizard closes.
            cell->setData(Qt::TextAlignmentRole, int(Qt::AlignRight | Qt::AlignVCenter));
            if (m_model.RowKind(row) == CCfgGridModel::Kind::ReadOnly)
                cell->setForeground(palette().brush(QPalette::Disabled, QPalette::Text));
            m_grid->setItem(row, ch + 1, cell);
        }
    }
    SizeColumns();
    ShowNote({});
}

void CCfgGridPage::SizeColumns()
{
    // The labels keep their whole text; the channels share the rest (the grid scrolls sideways
    // when the window is too narrow for both).
    QHeaderView* header = m_grid->horizontalHeader();
    header->setMinimumSectionSize(fontMetrics().horizontalAdvance(QStringLiteral("-32768")) + 12);
    // A resize can come before the first Refresh has made any column, and setting the mode of a
    // section that does not exist is an error in Qt.
    if (header->count() > 0)
        header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    for (int c = 1; c < header->count(); ++c)
        header->setSectionResizeMode(c, QHeaderView::Stretch);
}

void CCfgGridPage::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    SizeColumns();
}

void CCfgGridPage::OpenCell(int row, int column)
{
    if (!m_model.Open(row, column))
        return;
    ShowEditor();
}

// Puts the editor or list the model has open over the model's current cell. It reads the position
// from the model because after an arrow key only the model knows where the move ended. With
// neither open, only the note and the scroll position change.
void CCfgGridPage::ShowEditor()
{
    const int row = m_model.Row();
    const int column = m_model.Column();
    m_note->setText(m_model.CurrentNote());
    QTableWidgetItem* item = m_grid->item(row, column);
    if (!item)
        return;
    // Scrolling comes first, since the rectangle read next depends on the scroll position.
    m_grid->scrollToItem(item);
    const QRect cell = m_grid->visualItemRect(item);
    if (m_model.EditorOpen()) {
        // Inset by 1 pixel at the left, top and bottom and 4 at the right: a cell of 60 by 24 gets
        // an editor of 55 by 22.
        m_editor->setGeometry(cell.adjusted(1, 1, -4, -1));
        m_editor->setText(m_model.EditorText());
        m_editor->selectAll();
        m_editor->show();
        m_editor->setFocus();
    } else if (m_model.ListOpen()) {
        m_list->clear();
        m_list->addItems(m_model.Entries(row));
        // Grid columns count from 1 and channels from 0. An index of -1 leaves the list with no
        // entry selected.
        m_list->setCurrentIndex(m_model.EntryIndex(row, column - 1));
        m_list->move(cell.topLeft());
        m_list->resize(std::max(cell.width(), m_list->sizeHint().width()), cell.height());
        m_list->show();
        m_list->setFocus();
    }
}

// A given text wins, then the note of the current cell; without a station the text 57606 stands
// there.
void CCfgGridPage::ShowNote(const QString& text)
{
    m_note->setText(!text.isEmpty() ? text : m_model.Station() ? m_model.CurrentNote() : g_QelString(57606));
}

void CCfgGridPage::CommitEditor()
{
    // Hiding the editor takes its focus away, which can raise editingFinished again; this test
    // ends that second pass, also after Escape or an arrow key.
    if (m_editor->isHidden())
        return;
    // A refused value is told once: the focus leaving for its message (or any window outside
    // this page) does not check it again; the editor keeps it until it is mended.
    QWidget* focus = QApplication::focusWidget();
    if (m_model.Failed() && focus && !isAncestorOf(focus))
        return;
    // The model checks its own copy of the text, so it must be handed over before CloseEditor.
    m_model.SetEditorText(m_editor->text());
    if (!m_model.CloseEditor()) {
        m_editor->setFocus();
        return;
    }
    m_editor->hide();
    Refresh();
    if (onValuesChanged)
        onValuesChanged();
}

bool CCfgGridPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        (watched == m_editor || watched == m_list) && !static_cast<QWidget*>(watched)->isHidden()) {
        // Escape leaves the cell as it was stored; it does not reach the window, whose close
        // would check the value the user is throwing away.
        if (watched == m_editor)
            m_model.CancelEditor();
        else
            m_model.CloseList();
        m_editor->hide();
        m_list->hide();
        Refresh();
        m_grid->setFocus();
        return true;
    }
    // The arrows move between cells even from inside an editor: Left and Right do not move the
    // caret, and Up and Down do not step through the closed list. Other keys pass through.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        CCfgGridModel::Arrow arrow{};
        switch (key) {
        case Qt::Key_Left: arrow = CCfgGridModel::Arrow::Left; break;
        case Qt::Key_Up: arrow = CCfgGridModel::Arrow::Up; break;
        case Qt::Key_Right: arrow = CCfgGridModel::Arrow::Right; break;
        case Qt::Key_Down: arrow = CCfgGridModel::Arrow::Down; break;
        default: return QWidget::eventFilter(watched, event);
        }
        if (!m_editor->isHidden())
            m_model.SetEditorText(m_editor->text());
        // Read before Move, which can leave another cell's editor open and so hide whether a value
        // was just committed.
        const bool wasOpen = m_model.EditorOpen();
        m_model.Move(arrow);
        // The refused value stays in its visible editor, and the key is consumed.
        if (m_model.Failed())
            return true;
        if (wasOpen)
            Refresh();
        // The next cell may need the other kind of editor, so both are hidden and ShowEditor
        // brings back the right one. It runs after Refresh because it looks up the new item.
        m_editor->hide();
        m_list->hide();
        ShowEditor();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

CCfgSheet::CCfgSheet(CCfgSaveModel::Host saveHost, QWidget* parent) : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("CCfgSheet"));
    m_save = std::make_unique<CCfgSaveModel>(std::move(saveHost));
    // This order fixes the page numbers: 0 control, 1 channel, 2 stages, 3 alarms. The addWidget
    // calls below must keep to it, with the save page as 4, because KillActive uses the stack
    // index to pick from m_pages.
    CCfgGridModel* models[] = {&m_control, &m_channel, &m_stages, &m_alarms};
    for (int i = 0; i < 4; ++i) {
        m_pages[i] = new CCfgGridPage(*models[i], this);
        // The page that changed has already refreshed itself. The alarm grid sits inside a wrapper
        // page, so it never equals currentWidget() and is always repainted here.
        m_pages[i]->onValuesChanged = [this] {
            for (CCfgGridPage* p : m_pages)
                if (p && p != currentWidget())
                    p->Refresh();
        };
    }
    addWidget(m_pages[0]);
    addWidget(m_pages[1]);
    addWidget(m_pages[2]);
    addWidget(MakeAlarmPage());
    addWidget(MakeSavePage());
}

CCfgSheet::~CCfgSheet() = default;

// Wraps the alarm grid, so m_pages[3] must exist before the call.
QWidget* CCfgSheet::MakeAlarmPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("alarmPage"));
    auto* modes = new QGroupBox(PageText(57836), page);
    auto* grid = new QGridLayout(modes);
    for (int k = 0; k < 4; ++k) {
        m_modes[k] = new QComboBox(modes);
        m_modes[k]->setObjectName(QStringLiteral("mode%1").arg(k + 1));
        m_modes[k]->addItems(CCfgAlarmModel::ModeEntries());
        // Two alarms to a row, each a label and a box: k = 3 lands in row 1, label in column 2 and
        // box in column 3.
        grid->addWidget(new QLabel(PageText(57840).arg(k + 1), modes), k / 2, (k % 2) * 2);
        grid->addWidget(m_modes[k], k / 2, (k % 2) * 2 + 1);
        connect(m_modes[k], &QComboBox::activated, this, [this, k](int mode) {
            m_alarms.SetMode(k, mode);
            m_pages[3]->Refresh();
        });
    }
    auto* deadZone = new CTypedSpinBox(PageText(57837), page);
    auto* delay = new CTypedSpinBox(PageText(57838), page);
    for (CTypedSpinBox* box : {deadZone, delay})
        box->SetRangeText(PageText(57798), 57798);
    m_deadZone = deadZone;
    m_deadZone->setRange(0, 999);
    m_delay = delay;
    m_delay->setRange(0, 255);
    m_deadZone->setObjectName(QStringLiteral("deadZone"));
    m_delay->setObjectName(QStringLiteral("delay"));
    // Each shows its range and default under the grid while it has the focus.
    m_deadZone->installEventFilter(this);
    m_delay->installEventFilter(this);
    // Leaving either box sends both values, because the model stores them as a pair and only when
    // both pass.
    const auto store = [this] { m_alarms.SetDeadZoneAndDelay(m_deadZone->value(), m_delay->value()); };
    connect(m_deadZone, &QSpinBox::editingFinished, this, store);
    connect(m_delay, &QSpinBox::editingFinished, this, store);
    auto* extra = new QFormLayout;
    extra->addRow(PageText(57837), m_deadZone);
    extra->addRow(PageText(57838), m_delay);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(modes);
    layout->addWidget(m_pages[3], 1);
    layout->addLayout(extra);
    return page;
}

QWidget* CCfgSheet::MakeSavePage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("savePage"));
    const auto group = [page](UINT title, std::initializer_list<std::pair<UINT, std::function<void()>>> buttons) {
        auto* box = new QGroupBox(PageText(title), page);
        auto* row = new QHBoxLayout(box);
        for (const auto& [id, fn] : buttons) {
            auto* b = new QPushButton(PageText(id), box);
            b->setObjectName(QStringLiteral("button%1").arg(id));
            // connect keeps its own copy of fn, so the button still works after the initializer
            // list is gone.
            QObject::connect(b, &QPushButton::clicked, page, fn);
            row->addWidget(b);
        }
        row->addStretch();
        return box;
    };
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group(57832, {{57832, [this] { m_save->SaveToFlash(); }}}));
    layout->addWidget(group(57833, {{57829, [this] { m_save->ResetBfm(); }}}));
    layout->addWidget(
        group(57834, {{57830, [this] { m_save->SetBfmLock(true); }}, {57831, [this] { m_save->SetBfmLock(false); }}}));
    layout->addWidget(
        group(57835, {{57827, [this] { m_save->SaveConfiguration(); }}, {57828, [this] { m_save->LoadConfiguration(); }}}));
    layout->addStretch();
    return page;
}

// On losing the focus the empty text makes ShowNote fall back to the current cell's note. The
// event itself still goes on to the spin box.
bool CCfgSheet::eventFilter(QObject* watched, QEvent* event)
{
    if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) && (watched == m_deadZone || watched == m_delay))
        m_pages[3]->ShowNote(event->type() == QEvent::FocusOut ? QString() : PageText(watched == m_deadZone ? 57611 : 57610));
    return QStackedWidget::eventFilter(watched, event);
}

void CCfgSheet::SetStation(CVarnConfigData* r)
{
    // The control page first: it fills the ranges the other pages bound their cells with.
    m_control.SetStation(r);
    m_channel.SetStation(r);
    m_stages.SetStation(r);
    m_alarms.SetStation(r);
    m_save->SetStation(r);
    ShowValues();
}

// Copies the record into the widgets. setCurrentIndex and setValue raise neither activated nor
// editingFinished, so nothing is written back from here.
void CCfgSheet::ShowValues()
{
    CVarnConfigData* r = Station();
    for (CCfgGridPage* p : m_pages)
        p->Refresh();
    for (int k = 0; k < 4; ++k) {
        m_modes[k]->setEnabled(r != nullptr);
        // A stored mode outside 0 to 14 shows as the nearest entry, 20 as 14 for example, while
        // the record keeps its value.
        m_modes[k]->setCurrentIndex(r ? std::clamp<int>(r->alarmMode[k], 0, 14) : 0);
    }
    m_deadZone->setValue(r ? r->deadZone : 0);
    m_delay->setValue(r ? r->delayTimes : 0);
}

// Numbers outside 0 to 4 go to the nearest page, 7 to the save page. The page being left is not
// checked here; that is what KillActive does.
void CCfgSheet::SetActivePage(int page)
{
    setCurrentIndex(std::clamp(page, 0, 4));
}

bool CCfgSheet::KillActive()
{
    const int page = currentIndex();
    // The save page has no grid model and can always be left.
    return page >= 4 || m_pages[page]->Model().KillActive();
}

// Page 3 gives the alarm grid itself, not the wrapper in the stack; the save page and numbers out
// of range give null.
CCfgGridPage* CCfgSheet::GridPage(int page) const
{
    return page >= 0 && page < 4 ? m_pages[page] : nullptr;
}

}  // namespace qel
