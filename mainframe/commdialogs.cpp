/*
 * Builds a two-line, two-button progress box whose owner sets the texts and button states and
 * supplies the callbacks for the clicks. The label of the first button also decides what its click
 * does, so SetButton1Text changes behaviour and not just wording.
 */
#include "mainframe/commdialogs.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CDialProcessDlg::CDialProcessDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Dialog403"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    m_line1 = new QLabel(this);
    m_line2 = new QLabel(this);
    layout->addWidget(m_line1);
    layout->addWidget(m_line2);
    auto* buttons = new QHBoxLayout;
    m_button1 = new QPushButton(this);
    m_button2 = new QPushButton(g_LoadString(IDS_CANCEL), this);
    buttons->addWidget(m_button1);
    buttons->addWidget(m_button2);
    layout->addLayout(buttons);
    // The label is compared at each click: under any text but the redial string, or without
    // onRedial, nothing happens.
    connect(m_button1, &QPushButton::clicked, this, [this] {
        if (m_button1->text() == g_LoadString(IDS_REDIAL) && onRedial)
            onRedial();
    });
    // A set onHide replaces hide(), so the callback has to hide the dialog itself.
    connect(m_button2, &QPushButton::clicked, this, [this] {
        if (onHide)
            onHide();
        else
            hide();
    });
}

void CDialProcessDlg::SetTextLine1(const QString& text) { m_line1->setText(text); }
void CDialProcessDlg::SetTextLine2(const QString& text) { m_line2->setText(text); }
void CDialProcessDlg::SetButton1Text(const QString& text) { m_button1->setText(text); }
QString CDialProcessDlg::TextLine1() const { return m_line1->text(); }
QString CDialProcessDlg::TextLine2() const { return m_line2->text(); }

void CDialProcessDlg::SetButtons(bool show, bool enable)
{
    m_button1->setVisible(show);
    m_button1->setEnabled(enable);
    m_button2->setVisible(show);
    // Button 2 is relabelled but never disabled, so SetButtons(true, false) still leaves a button
    // that closes.
    m_button2->setText(g_LoadString(enable ? IDS_CANCEL : IDS_CLOSE));
}
