#pragma once
// What the axis and group pages share: the edits and lists they are built of, the refill of an
// edit after a refusal, and the marks a change leaves on the project.
#include "config/ethercat/document/ecatcontrols.h"
#include "config/ethercat/document/ethercatdocs.h"
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <vector>

namespace axispage {

inline void DataModified() { CEtherCATDoc::SetDataModified(); }

inline QLineEdit* NewEdit(QWidget* parent, bool digits = false)
{
    auto* e = new QLineEdit(parent);
    if (digits)
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), e));
    return e;
}

inline CCustomComboBox* NewCombo(QWidget* parent, const QStringList& items = {})
{
    auto* c = new CCustomComboBox(parent);
    c->addItems(items);
    return c;
}

template <class Item> void FillCombo(QComboBox* box, const std::vector<Item>& items, int current)
{
    box->clear();
    for (const Item& i : items)
        box->addItem(i.text);
    box->setCurrentIndex(current);
}

// An edit's text after a refusal: the stored value again, the caret at the end, the focus kept.
inline void Restore(QLineEdit* e, const QString& text)
{
    e->setText(text);
    e->setCursorPosition(int(text.size()));
    e->setFocus();
}

// A page is enabled while the document shows its record; the record (or null).
template <class Record> Record* EnabledFor(QWidget* page, Record* record)
{
    page->setEnabled(record != nullptr);
    return record;
}

// "label [edit] unit" in a grid row.
inline void AddRow(QGridLayout* g, int row, const QString& label, QWidget* w, const QString& unit = {})
{
    g->addWidget(new QLabel(label), row, 0);
    g->addWidget(w, row, 1);
    if (!unit.isEmpty())
        g->addWidget(new QLabel(unit), row, 2);
}

}  // namespace axispage
