/*
 * Supplies the button row and the parameter table used by ladder dialogs. The table fills its
 * cells from string lists, lets one column be edited through a length-limiting delegate, and
 * reports changes in that column by signal, except while rows are being filled. Its column widths
 * are worked out again whenever the viewport is resized, from each column's share and the width of
 * its title.
 */
#include "editors/ld/lddlgparts.h"
#include "platform/core/strings.h"
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {
// The value column takes at most a given number of characters.
class CValueDelegate : public QStyledItemDelegate {
public:
    CValueDelegate(int maxLength, QObject* parent) : QStyledItemDelegate(parent), m_nMax(maxLength) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The base class chooses the editor for the cell's data; the limit applies only when that
        // is a line edit.
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->setMaxLength(m_nMax);
        return w;
    }

private:
    int m_nMax;
};
}  // namespace

QDialogButtonBox* g_LDDialogButtons(QDialog* dlg)
{
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg);
    box->button(QDialogButtonBox::Ok)->setText(g_DialogText(QStringLiteral("确定")));
    box->button(QDialogButtonBox::Cancel)->setText(g_DialogText(QStringLiteral("取消")));
    // accept and reject are virtual, so a dialog's own override runs when its button is pressed.
    // The box is a child of dlg and is deleted with it.
    QObject::connect(box, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    return box;
}

CLDValueGrid::CLDValueGrid(const QStringList& titles, int valueColumn, int maxLength, std::vector<double> widths, QWidget* parent)
    : QTableWidget(0, int(titles.size()), parent), m_nValueColumn(valueColumn), m_widths(std::move(widths))
{
    setHorizontalHeaderLabels(titles);
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(false);  // the last column takes the rest (SetColumnWidths)
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    // The table is the delegate's parent and deletes it; the view itself does not take ownership
    // of a delegate.
    setItemDelegateForColumn(valueColumn, new CValueDelegate(maxLength, this));
    // The viewport is watched rather than the table, because its width also changes when the
    // vertical scroll bar appears or goes.
    viewport()->installEventFilter(this);
    // Wide enough for every title: the columns give up their parts rather than cut one.
    horizontalHeader()->ensurePolished();
    // Room for the frame and the vertical scroll bar is included, so the titles still fit when the
    // bar is shown.
    setMinimumWidth(TitlesWidth() + 2 * frameWidth() + verticalScrollBar()->sizeHint().width());
    connect(this, &QTableWidget::cellChanged, this, [this](int r, int c) {
        if (!m_bFilling && c == m_nValueColumn)
            emit valueEdited(r, item(r, c)->text());
    });
}

void CLDValueGrid::SetRows(const QList<QStringList>& rows)
{
    // Every setItem below raises cellChanged; the flag keeps filling from being reported as
    // typing.
    m_bFilling = true;
    setRowCount(int(rows.size()));
    const QColor face = palette().color(QPalette::Button);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < columnCount(); ++c) {
            // A row shorter than the column count gives empty cells. The table owns its items, and
            // setItem deletes the one it replaces.
            auto* cell = new QTableWidgetItem(rows[r].value(c));
            cell->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            cell->setToolTip(rows[r].value(c));
            if (c == m_nValueColumn) {
                cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
            } else {
                // The other columns read as fixed.
                cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                cell->setBackground(face);
            }
            setItem(r, c, cell);
        }
    m_bFilling = false;
}

// A row outside the table has no item and gives an empty string.
QString CLDValueGrid::Value(int row) const
{
    const QTableWidgetItem* cell = item(row, m_nValueColumn);
    return cell ? cell->text() : QString();
}

// m_bFilling is not set here, so a changed value is reported through valueEdited just like a typed
// one. A handler that calls SetValue must allow for being entered again.
void CLDValueGrid::SetValue(int row, const QString& value)
{
    if (QTableWidgetItem* cell = item(row, m_nValueColumn))
        cell->setText(value);
}

int CLDValueGrid::TitlesWidth() const
{
    int sum = 0;
    for (int c = 0; c < columnCount(); ++c)
        sum += horizontalHeader()->sectionSizeHint(c);
    return sum;
}

// Example with a width of 400, parts 0.5 and 0.4, and titles of 60, 60 and 80. The columns start
// at 200, 160 and 80, which is 40 too many. The first two can spare 140 and 100, so they give up
// 23 and 17 and become 177 and 143, leaving exactly 80 for the last.
void CLDValueGrid::SetColumnWidths()
{
    const int w = viewport()->width();
    const int n = columnCount();
    if (n == 0)
        return;
    // Each column takes its part of the width but is never narrower than its title; what the
    // titles take beyond their parts comes off the columns with room to spare, so that the last
    // column (which takes the rest) keeps its title too and the grid never scrolls sideways.
    std::vector<int> width(size_t(n), 0), least(size_t(n), 0);
    int total = 0;
    for (int c = 0; c < n; ++c) {
        least[size_t(c)] = horizontalHeader()->sectionSizeHint(c);
        const double part = c < int(m_widths.size()) ? m_widths[size_t(c)] : 0;
        // The last column enters the sum with only its title width, since it receives the
        // remainder at the end. A column without a part keeps its current width, or its title
        // width if that is larger.
        width[size_t(c)] = c == n - 1 ? least[size_t(c)] : std::max(part > 0 ? int(w * part) : columnWidth(c), least[size_t(c)]);
        total += width[size_t(c)];
    }
    int excess = total - w;
    int spare = 0;
    for (int c = 0; c < n - 1; ++c)
        spare += width[size_t(c)] - least[size_t(c)];
    if (excess > 0 && spare > 0) {
        const int take = std::min(excess, spare);
        int taken = 0;
        for (int c = 0; c < n - 1; ++c) {
            const int room = width[size_t(c)] - least[size_t(c)];
            // Each column gives in proportion to its spare room. The last of them takes what
            // integer division left over, so the cuts add up to take. The product is formed in 64
            // bits to avoid overflow.
            const int cut = c == n - 2 ? std::min(room, take - taken) : int(qint64(take) * room / spare);
            width[size_t(c)] -= cut;
            taken += cut;
        }
    }
    // The last column takes the rest.
    int used = 0;
    for (int c = 0; c < n - 1; ++c) {
        setColumnWidth(c, width[size_t(c)]);
        used += width[size_t(c)];
    }
    setColumnWidth(n - 1, std::max(least[size_t(n - 1)], w - used));
}

bool CLDValueGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == viewport() && event->type() == QEvent::Resize)
        SetColumnWidths();
    // The event is only observed; passing it on lets the table do its own resize handling.
    return QTableWidget::eventFilter(watched, event);
}

void CLDValueGrid::keyPressEvent(QKeyEvent* event)
{
    // Delete empties the value cell.
    if (event->key() == Qt::Key_Delete && currentColumn() == m_nValueColumn && currentItem()) {
        // Setting the text raises cellChanged, so clearing a cell is reported through valueEdited
        // with an empty string.
        currentItem()->setText(QString());
        return;
    }
    QTableWidget::keyPressEvent(event);
}
