#include "config/canopen/sheetwidgets.h"
#include "config/canopen/canopenids.h"
#include "platform/core/strings.h"
#include "platform/widgets/propertysheet.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QHeaderView>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <algorithm>

QLineEdit* canopenui::Edit(const QString& text, QWidget* parent)
{
    return new QLineEdit(text, parent);
}

QLineEdit* canopenui::NumberEdit(const QString& text, QWidget* parent)
{
    auto* e = new QLineEdit(text, parent);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,10}")), e));
    return e;
}

QCheckBox* canopenui::Check(const QString& text, bool& flag, QWidget* parent)
{
    auto* c = new QCheckBox(text, parent);
    c->setChecked(flag);
    QObject::connect(c, &QCheckBox::toggled, c, [&flag](bool on) { flag = on; });
    return c;
}

QTreeWidget* canopenui::List(const QStringList& columns, QWidget* parent)
{
    auto* t = new QTreeWidget(parent);
    t->setRootIsDecorated(false);
    t->setHeaderLabels(columns);
    t->setAllColumnsShowFocus(true);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setUniformRowHeights(true);
    t->header()->setStretchLastSection(true);
    for (int c = 0; c < columns.size(); ++c)
        t->setColumnWidth(c, t->fontMetrics().horizontalAdvance(columns[c]) + 24);
    // The focused row white on blue, as in every list of the sheets; other rows keep their colours.
    QPalette pal = t->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(g, QPalette::Highlight, QColor(30, 144, 255));
        pal.setColor(g, QPalette::HighlightedText, Qt::white);
    }
    t->setPalette(pal);
    return t;
}

QIcon canopenui::ListImage(int image)
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(60, 60, 60));
    if (image <= 1) {
        p.setBrush(Qt::white);
        p.drawRect(3, 3, 13, 13);
        if (image == 1) {
            p.setPen(QPen(QColor(20, 20, 20), 2));
            p.drawLine(6, 10, 9, 13);
            p.drawLine(9, 13, 14, 6);
        }
    } else {
        p.drawRect(5, 5, 10, 10);
        p.drawLine(7, 10, 13, 10);
        if (image == 2)
            p.drawLine(10, 7, 10, 13);
    }
    return QIcon(pm);
}

QDialogButtonBox* canopenui::OkCancel(QDialog* dialog)
{
    auto* b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    b->button(QDialogButtonBox::Ok)->setText(g_LoadString(kIdsOk));
    b->button(QDialogButtonBox::Cancel)->setText(g_LoadString(kIdsCancel));
    QObject::connect(b, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(b, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return b;
}

void canopenui::WidenToColumns(QTreeWidget& list)
{
    int width = 2 * list.frameWidth() + list.verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < list.columnCount(); ++c)
        width += list.columnWidth(c);
    // A list never asks for more than a third of the screen: on a small or scaled screen the
    // sheet around several lists would otherwise grow past its edge and hide its buttons; the
    // list scrolls its columns instead.
    const QScreen* screen = list.screen() ? list.screen() : QGuiApplication::primaryScreen();
    if (screen)
        width = std::min(width, screen->availableGeometry().width() / 3);
    list.setMinimumWidth(width);
}

namespace {
class CColumnFractions : public QObject {
public:
    CColumnFractions(QTreeWidget& list, std::vector<double> fractions) : QObject(&list), m_list(list), m_fractions(std::move(fractions)) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Resize)
            Spread(m_list.viewport()->width());
        return QObject::eventFilter(o, e);
    }

private:
    // Each column its share of the width, but never narrower than its heading: what the
    // headings need beyond their shares comes from the columns with room to spare, the largest
    // share first.
    void Spread(int width)
    {
        const int n = std::min(int(m_fractions.size()), m_list.columnCount());
        std::vector<int> widths(static_cast<size_t>(n)), least(widths), order(widths);
        int total = 0;
        for (int c = 0; c < n; ++c) {
            least[size_t(c)] = m_list.header()->sectionSizeHint(c);
            widths[size_t(c)] = std::max(int(width * m_fractions[size_t(c)]), least[size_t(c)]);
            total += widths[size_t(c)];
            order[size_t(c)] = c;
        }
        std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return m_fractions[size_t(a)] > m_fractions[size_t(b)]; });
        for (int c : order) {
            const int take = std::clamp(total - width, 0, widths[size_t(c)] - least[size_t(c)]);
            widths[size_t(c)] -= take;
            total -= take;
        }
        for (int c = 0; c < n; ++c)
            m_list.setColumnWidth(c, widths[size_t(c)]);
    }

    QTreeWidget& m_list;
    std::vector<double> m_fractions;
};
}  // namespace

void canopenui::ColumnFractions(QTreeWidget& list, std::vector<double> fractions)
{
    list.viewport()->installEventFilter(new CColumnFractions(list, std::move(fractions)));
}

void canopenui::SheetButtons(CPropertySheet& sheet)
{
    // Every tab's caption stays readable: the tab bar neither elides nor scrolls, so its whole width
    // counts in the sheet's least size (a minimum width set here would hide the pages' own).
    QTabWidget* tabs = sheet.GetTabControl();
    tabs->tabBar()->setUsesScrollButtons(false);
    tabs->tabBar()->setElideMode(Qt::ElideNone);
    sheet.GetButton(IDOK)->setText(g_LoadString(kIdsOk));
    sheet.GetButton(IDCANCEL)->setText(g_LoadString(kIdsCancel));
    if (QPushButton* apply = sheet.GetButton(ID_APPLY_NOW))
        apply->hide();
}
