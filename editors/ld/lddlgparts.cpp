#include "editors/ld/lddlgparts.h"
#include "platform/core/strings.h"
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>

namespace {
// The value column takes at most a given number of characters.
class CValueDelegate : public QStyledItemDelegate {
public:
    CValueDelegate(int maxLength, QObject* parent) : QStyledItemDelegate(parent), m_nMax(maxLength) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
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
    QObject::connect(box, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    return box;
}

CLDValueGrid::CLDValueGrid(const QStringList& titles, int valueColumn, int maxLength, std::vector<double> widths, QWidget* parent)
    : QTableWidget(0, int(titles.size()), parent), m_nValueColumn(valueColumn), m_widths(std::move(widths))
{
    setHorizontalHeaderLabels(titles);
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    setItemDelegateForColumn(valueColumn, new CValueDelegate(maxLength, this));
    viewport()->installEventFilter(this);
    connect(this, &QTableWidget::cellChanged, this, [this](int r, int c) {
        if (!m_bFilling && c == m_nValueColumn)
            emit valueEdited(r, item(r, c)->text());
    });
}

void CLDValueGrid::SetRows(const QList<QStringList>& rows)
{
    m_bFilling = true;
    setRowCount(int(rows.size()));
    const QColor face = palette().color(QPalette::Button);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < columnCount(); ++c) {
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

QString CLDValueGrid::Value(int row) const
{
    const QTableWidgetItem* cell = item(row, m_nValueColumn);
    return cell ? cell->text() : QString();
}

void CLDValueGrid::SetValue(int row, const QString& value)
{
    if (QTableWidgetItem* cell = item(row, m_nValueColumn))
        cell->setText(value);
}

void CLDValueGrid::SetColumnWidths()
{
    const int w = viewport()->width();
    // A column is never narrower than its title.
    for (int c = 0; c < int(m_widths.size()) && c < columnCount() - 1; ++c)
        if (m_widths[size_t(c)] > 0)
            setColumnWidth(c, std::max(int(w * m_widths[size_t(c)]), horizontalHeader()->sectionSizeHint(c)));
}

bool CLDValueGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == viewport() && event->type() == QEvent::Resize)
        SetColumnWidths();
    return QTableWidget::eventFilter(watched, event);
}

void CLDValueGrid::keyPressEvent(QKeyEvent* event)
{
    // Delete empties the value cell.
    if (event->key() == Qt::Key_Delete && currentColumn() == m_nValueColumn && currentItem()) {
        currentItem()->setText(QString());
        return;
    }
    QTableWidget::keyPressEvent(event);
}
