#pragma once
// What the axis and group pages share: the edits and lists they are built of, the refill of an
// edit after a refusal, and the marks a change leaves on the project.
#include "config/ethercat/document/ecatcontrols.h"
#include "config/ethercat/document/ethercatdocs.h"
#include "platform/core/heldmessages.h"
#include <QEvent>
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

// An edit whose every keystroke goes into the record and whose number may be refused: typing
// "70000" stores 7, 70, 700 and 7000 on the way, so a refusal of the whole number must bring back
// the value the record held before the typing began, not the prefix the last keystroke left.
// stored() is the record's value as the edit shows it; store(text) writes a typed text (an empty
// one changes nothing) and is false, after telling the user, when it refuses. A value the record
// keeps in place of the typed one shows at once, selected, so that the
// next key replaces it.
class CTypedNumberEdit : public QObject {
public:
    CTypedNumberEdit(QLineEdit* edit, std::function<QString()> stored, std::function<bool(const QString&)> store)
        : QObject(edit), m_edit(edit), m_stored(std::move(stored)), m_store(std::move(store))
    {
        edit->installEventFilter(this);
        // The page wrote the edit (a page shown again, an undo): the next key begins afresh.
        connect(edit, &QLineEdit::textChanged, this, [this] {
            if (!m_edit->isModified())
                m_typing = false;
        });
        connect(edit, &QLineEdit::textEdited, this, &CTypedNumberEdit::Typed);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)
            m_typing = false;
        return false;
    }

private:
    void Typed(const QString& text)
    {
        if (!m_typing) {
            m_before = m_stored();
            m_typing = true;
        }
        const QString before = m_before;
        bool refused = false;
        {
            // The refusal is read with the record, the edit and the tab back as they were
            // before the typing, not with the prefix the keys before stored.
            CHeldMessages refusal;
            refused = !m_store(text);
            if (refused) {
                m_typing = false;
                // The edit shows the value again before the record takes it back: no typed edit
                // then stands, and the tab drops a "*" that only the typing had put there.
                m_edit->setText(before);
                m_store(before);
                Restore(m_edit, m_stored());
            }
        }
        if (refused)
            return;
        const QString now = m_stored();
        if (!text.trimmed().isEmpty() && text.trimmed().toLongLong() != now.toLongLong()) {
            m_edit->setText(now);
            m_edit->selectAll();
        }
    }

    QLineEdit* m_edit;
    std::function<QString()> m_stored;
    std::function<bool(const QString&)> m_store;
    QString m_before;
    bool m_typing = false;
};

inline void BindTypedNumber(QLineEdit* edit, std::function<QString()> stored, std::function<bool(const QString&)> store)
{
    new CTypedNumberEdit(edit, std::move(stored), std::move(store));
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
