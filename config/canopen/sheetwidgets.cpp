#include "config/canopen/sheetwidgets.h"
#include "config/canopen/canopenids.h"
#include "platform/core/strings.h"
#include "platform/widgets/propertysheet.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>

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
    t->setStyleSheet(QStringLiteral("QTreeWidget::item { border-right: 1px solid #d0d0d0; border-bottom: 1px solid #d0d0d0; }"));
    return t;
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

void canopenui::SheetButtons(CPageSheet& sheet)
{
    sheet.GetButton(IDOK)->setText(g_LoadString(kIdsOk));
    sheet.GetButton(IDCANCEL)->setText(g_LoadString(kIdsCancel));
    if (QPushButton* apply = sheet.GetButton(ID_APPLY_NOW))
        apply->hide();
}
