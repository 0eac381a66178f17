/*
 * Lets the user pick one guide from a sorted list and keeps the chosen name for the caller.
 * CInstructionDlgModel holds the names and the choice, while CInstructionDlg shows them and passes
 * row numbers to the model, so list rows and model indices must match. A row of -1 stands for no
 * selection: it empties the label, and the next button then brings a message and leaves the dialog
 * open. The constructor leaves the list empty, so SetWizardList has to be called before the dialog
 * is run.
 */
#include "editors/ld/instrguidedlg.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/icons/iconset.h"
#include "resources/quillet_ids.h"
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

void CInstructionDlgModel::SetWizardList(const QStringList& names)
{
    m_names = names;
    // Sorted in the model and not in the widget, so that an index means the same name in both.
    m_names.sort(Qt::CaseInsensitive);
    m_strSelected.clear();
}

QString CInstructionDlgModel::SelectionText(int index) const
{
    // Covers the row -1 and an empty list alike; the empty text clears the label.
    if (index < 0 || index >= m_names.size())
        return {};
    return g_FormatString(IDS_WIZARD_SELECTED, {m_names[index]});
}

bool CInstructionDlgModel::OnNext(int index)
{
    // Cleared first, so that a refused attempt leaves no earlier choice behind.
    m_strSelected.clear();
    if (index < 0 || index >= m_names.size()) {
        AfxMessageBox(IDS_SELECT_WIZARD, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    m_strSelected = m_names[index];
    return true;
}

CInstructionDlg::CInstructionDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CInstructionDlg"));
    setWindowTitle(g_DialogText(QStringLiteral("指令向导")));
    auto* picture = new QLabel(this);
    picture->setPixmap(g_IconByName(QStringLiteral("tree-wizard")).pixmap(QSize(64, 64)));
    picture->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    picture->setMinimumWidth(96);
    picture->setContentsMargins(0, 12, 0, 0);
    auto* intro = new QLabel(
        g_DialogText(QStringLiteral("该指令向导会指导您简单快速的生成复杂的指令，该向导将会为您要生成的指令提供一些必须的选项，"
                                    "您只要根据该向导填写必须的参数，完成后，向导将为所选配置生成指令的程序代码。")),
        this);
    intro->setWordWrap(true);
    auto* prompt = new QLabel(g_DialogText(QStringLiteral("以下是向导支持的指令公式列表，请您选择您想要配置的指令公式")), this);
    prompt->setWordWrap(true);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("guideList"));
    m_list->setMinimumHeight(120);
    m_selection = new QLabel(this);
    m_selection->setObjectName(QStringLiteral("guideSelection"));
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* next = buttons->addButton(g_DialogText(QStringLiteral("下一步")), QDialogButtonBox::AcceptRole);
    next->setDefault(true);
    buttons->addButton(g_DialogText(QStringLiteral("取消")), QDialogButtonBox::RejectRole);
    // Goes to OnNext and not straight to accept, so the dialog closes only when the model took the
    // row.
    connect(buttons, &QDialogButtonBox::accepted, this, &CInstructionDlg::OnNext);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A guide is chosen when its entry is selected (a click, the arrow keys); the list's current
    // entry alone, which it takes with the keyboard's focus, is no choice.
    connect(m_list, &QListWidget::itemSelectionChanged, this, &CInstructionDlg::OnSelChange);

    auto* text = new QVBoxLayout;
    text->addWidget(intro);
    text->addSpacing(6);
    text->addWidget(prompt);
    text->addWidget(m_list, 1);
    text->addWidget(m_selection);
    auto* body = new QHBoxLayout;
    body->addWidget(picture);
    body->addLayout(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(buttons);
    resize(520, 340);
}

void CInstructionDlg::SetWizardList(const QStringList& names)
{
    m_model.SetWizardList(names);
    m_list->clear();
    // Filled from the model, whose order may differ from that of names.
    m_list->addItems(m_model.Names());
    // No entry is current either, so that the list does not make its first one current as the
    // keyboard comes in: Down then takes the first.
    m_list->setCurrentIndex(QModelIndex());
    m_list->clearSelection();
    m_selection->clear();
}

int CInstructionDlg::ChosenRow() const
{
    // The list is left in its default single-selection mode, so the first selected item is the
    // only one.
    const QList<QListWidgetItem*> chosen = m_list->selectedItems();
    return chosen.isEmpty() ? -1 : m_list->row(chosen.front());
}

void CInstructionDlg::OnSelChange()
{
    m_selection->setText(m_model.SelectionText(ChosenRow()));
}

void CInstructionDlg::OnNext()
{
    if (m_model.OnNext(ChosenRow()))
        accept();
}
