#pragma once
// What the axis and group pages share: the edits and lists they are built of, the refill of an
// edit after a refusal, and the marks a change leaves on the project.
#include "config/ethercat/document/ecatcontrols.h"
#include "config/ethercat/document/ethercatdocs.h"
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QValidator>
#include <functional>
#include <vector>

namespace axispage {

// What a page hands its model to call after each change it wrote into the record: the project
// and the document are modified, and the change is a step of the document's undo.
inline std::function<void()> Edited(CEtherCATDoc& doc)
{
    return [&doc] { doc.ItemEdited(); };
}

// The edits take numbers only: no letter is typed in. Each keystroke that leaves a whole number
// is stored at once; an edit left empty or half typed ("-", ".") shows the number it last held,
// which is the stored one, so that what the edit shows is what the record holds.
class CAxisNumberValidator : public QValidator {
public:
    CAxisNumberValidator(bool digits, QObject* parent) : QValidator(parent), m_digits(digits) {}
    State validate(QString& input, int&) const override
    {
        static const QRegularExpression whole(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
        static const QRegularExpression part(QStringLiteral("^[+-]?\\.?$"));
        static const QRegularExpression digits(QStringLiteral("^\\d{1,9}$"));
        const bool ok = m_digits ? digits.match(input).hasMatch() : whole.match(input).hasMatch();
        if (ok) {
            m_last = input;
            return Acceptable;
        }
        return input.isEmpty() || (!m_digits && part.match(input).hasMatch()) ? Intermediate : Invalid;
    }
    void fixup(QString& input) const override { input = m_last; }

private:
    bool m_digits;
    mutable QString m_last;
};

inline QLineEdit* NewEdit(QWidget* parent, bool digits = false)
{
    auto* e = new QLineEdit(parent);
    e->setValidator(new CAxisNumberValidator(digits, e));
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
