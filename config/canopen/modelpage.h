#pragma once
// A page of a CANopen sheet over its model, which checks the page when the user leaves it: the
// page's edits go into the model first, and the edit of a refused value takes the focus. A page
// binds each edit to its field (and the text it stands for) as it builds it.
#include "platform/widgets/propertysheet.h"

#include <QLineEdit>
#include <QString>
#include <vector>

template <class Model>
class CCanopenModelPage : public CPropertyPage {
public:
    CCanopenModelPage(const QString& caption, Model& model, typename Model::Page page)
        : CPropertyPage(caption), m_model(model), m_page(page)
    {
    }

    bool OnSetActive() override
    {
        m_model.ActivatePage(m_page);
        return true;
    }
    bool OnKillActive() override
    {
        Read();
        if (m_model.LeavePage(m_page))
            return true;
        FocusRefused();
        return false;
    }
    // The bound edits into the model (the other widgets write at once); nothing before the page
    // is built.
    void Read()
    {
        if (!IsCreated())
            return;
        for (const Binding& b : m_bindings)
            if (b.text)
                *b.text = static_cast<QLineEdit*>(b.widget)->text();
    }
    void FocusRefused()
    {
        for (const Binding& b : m_bindings)
            if (b.field == m_model.FocusField()) {
                b.widget->setFocus();
                return;
            }
    }

protected:
    // The edit stands for text, which the model checks as field.
    QLineEdit* Bind(typename Model::Field field, QLineEdit* edit, QString& text)
    {
        m_bindings.push_back({field, edit, &text});
        return edit;
    }
    // A widget that writes at once and takes the focus when the model refuses field.
    template <class W>
    W* Bind(typename Model::Field field, W* widget)
    {
        m_bindings.push_back({field, widget, nullptr});
        return widget;
    }

    Model& m_model;

private:
    struct Binding {
        typename Model::Field field;
        QWidget* widget;
        QString* text;   // for an edit read on leaving; null for one that writes at once
    };
    const typename Model::Page m_page;
    std::vector<Binding> m_bindings;
};
