/*
 * Puts windows over the two models of the property dialog. CFilePropDlg copies its fields into
 * CFilePropModel on OK and closes only if the model accepts them; its "…" button runs CIntListDlg
 * and passes the chosen number back to the model. CIntListDlg fills its lists on first show, and
 * header clicks go to the model, which sorts, before the list is refilled. The interrupt list's
 * caller must set m_nChosen before showing it and read it after OK.
 */
#include "app/dialogs/filepropdlg.h"
#include "app/dialogs/fileprop.h"
#include "platform/widgets/modalrunner.h"
#include "platform/core/strings.h"
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyleOptionFrame>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Each column as wide as its header text plus 15 pixels; the last fills the rest. The headers
// take clicks (a tree's do not by default): the first column's sorts the list.
void SetUpColumns(QTreeWidget* list, const QStringList& headers)
{
    // The labels come first because they create the columns whose widths are set below.
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->header()->setStretchLastSection(true);
    list->header()->setSectionsClickable(true);
    list->header()->setSortIndicatorShown(true);
    list->header()->setSortIndicator(0, Qt::AscendingOrder);
    const QFontMetrics fm(list->header()->font());
    for (int i = 0; i < headers.size(); ++i)
        list->setColumnWidth(i, fm.horizontalAdvance(headers[i]) + 15);
}

// The order the list is sorted in stands on the first column's header, whichever was clicked.
void ShowOrder(QTreeWidget* list, bool ascending)
{
    list->header()->setSortIndicator(0, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// Items are added in model order, and Qt's own sorting stays off. The selection handler relies on
// this: it passes an item's position to the model as the row number.
void FillList(QTreeWidget* list, const QVector<CIntListModel::Row>& rows)
{
    list->clear();
    for (const CIntListModel::Row& r : rows) {
        auto* item = new QTreeWidgetItem(list, r.texts);
        item->setData(0, Qt::UserRole, r.data);
    }
}
}

CSortList::CSortList(QWidget* parent) : QTreeWidget(parent) {}

CIntListDlg::CIntListDlg(const QString& caption, QWidget* parent)
    : QDialog(parent), m_model(std::make_unique<CIntListModel>(caption, g_AppInterruptMap(), g_AppRecords()))
{
    setWindowTitle(caption);
    m_free = new CSortList(this);
    m_assigned = new CSortList(this);
    m_current = new QLineEdit(this);
    // Read-only, so the text comes only from the model; accept() later reads the number back from
    // it.
    m_current->setReadOnly(true);
    auto* freeBox = new QGroupBox(g_DialogText(QStringLiteral("空闲中断")), this);
    (new QVBoxLayout(freeBox))->addWidget(m_free);
    auto* usedBox = new QGroupBox(g_DialogText(QStringLiteral("已分配中断")), this);
    (new QVBoxLayout(usedBox))->addWidget(m_assigned);
    auto* lists = new QHBoxLayout;
    lists->addWidget(freeBox);
    lists->addWidget(usedBox);
    auto* current = new QHBoxLayout;
    current->addWidget(new QLabel(g_DialogText(QStringLiteral("当前：")), this));
    current->addWidget(m_current);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(g_DialogText(QStringLiteral("确定")));
    buttons->button(QDialogButtonBox::Cancel)->setText(g_DialogText(QStringLiteral("取消")));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* l = new QVBoxLayout(this);
    l->addLayout(lists);
    l->addLayout(current);
    l->addWidget(buttons);
    SetUpColumns(m_free, CIntListModel::Headers(CIntListModel::emFree));
    SetUpColumns(m_assigned, CIntListModel::Headers(CIntListModel::emAssigned));
    // A row chosen by the arrow keys counts as one clicked (a list refilled empties the selection
    // without choosing anything).
    connect(m_free, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem*> selected = m_free->selectedItems();
        if (selected.isEmpty())
            return;
        // The row becomes a number in the model, and the box shows that number. OK takes the text
        // of this box, not the selection.
        m_model->OnSelectFree(m_free->indexOfTopLevelItem(selected.front()));
        m_current->setText(m_model->CurrentText());
    });
    connect(m_free->header(), &QHeaderView::sectionClicked, this, [this](int c) {
        // The model ignores columns other than the first, but Qt's header moves its sort arrow to
        // any clicked column. The arrow is therefore set again after every click. Refilling drops
        // the selection, while the current number stays.
        m_model->OnColumnClick(CIntListModel::emFree, c);
        m_free->m_bAscending = m_model->IsAscending(CIntListModel::emFree);
        ShowOrder(m_free, m_free->m_bAscending);
        FillList(m_free, m_model->Rows(CIntListModel::emFree));
    });
    connect(m_assigned->header(), &QHeaderView::sectionClicked, this, [this](int c) {
        m_model->OnColumnClick(CIntListModel::emAssigned, c);
        m_assigned->m_bAscending = m_model->IsAscending(CIntListModel::emAssigned);
        ShowOrder(m_assigned, m_assigned->m_bAscending);
        FillList(m_assigned, m_model->Rows(CIntListModel::emAssigned));
    });
}

// Defined here because the header only forward-declares CIntListModel, and unique_ptr needs the
// full type to delete it.
CIntListDlg::~CIntListDlg() = default;

void CIntListDlg::Fill()
{
    // Handed over before CurrentText is read, so the box opens with the caller's number. Init
    // doesn't change it, and OK without a new selection returns the same number.
    m_model->m_nChosen = m_nChosen;
    m_model->Init();
    FillList(m_free, m_model->Rows(CIntListModel::emFree));
    FillList(m_assigned, m_model->Rows(CIntListModel::emAssigned));
    m_current->setText(m_model->CurrentText());
}

void CIntListDlg::showEvent(QShowEvent* e)
{
    // Filled when it first shows, however it is run.
    if (!m_bFilled) {
        m_bFilled = true;
        Fill();
    }
    QDialog::showEvent(e);
}

void CIntListDlg::accept()
{
    // m_nChosen changes only here, so after Cancel the caller still finds the number it passed in.
    m_model->OnOK(m_current->text());
    m_nChosen = m_model->m_nChosen;
    QDialog::accept();
}

CFilePropDlg::CFilePropDlg(const tagFileProp& record, bool editable, QWidget* parent)
    : QDialog(parent), m_model(std::make_unique<CFilePropModel>(record, editable, g_AppInterruptMap(), g_AppRecords()))
{
    setWindowTitle(m_model->m_strCaption);
    m_name = new QLineEdit(m_model->m_strName, this);
    m_author = new QLineEdit(m_model->m_strAuthor, this);
    m_event = new QLineEdit(this);
    m_event->setReadOnly(true);
    // Called before the dialog is visible, so it only sets the text and the minimum width; the
    // layout does the rest on first show.
    ShowEvent();
    auto* choose = new QPushButton(QStringLiteral("…"), this);
    m_desc = new QPlainTextEdit(m_model->m_strDesc, this);
    // Enter starts a new line of the description; Tab goes on to the buttons.
    m_desc->setTabChangesFocus(true);
    auto* group = new QGroupBox(this);
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(g_DialogText(QStringLiteral("程序名称：")), group), 0, 0);
    grid->addWidget(m_name, 0, 1, 1, 2);
    grid->addWidget(new QLabel(g_DialogText(QStringLiteral("作者：")), group), 1, 0);
    grid->addWidget(m_author, 1, 1, 1, 2);
    auto* eventLabel = new QLabel(g_DialogText(QStringLiteral("中断事件：")), group);
    grid->addWidget(eventLabel, 2, 0);
    grid->addWidget(m_event, 2, 1);
    grid->addWidget(choose, 2, 2);
    grid->addWidget(new QLabel(g_DialogText(QStringLiteral("程序说明：")), group), 3, 0);
    grid->addWidget(m_desc, 4, 0, 1, 3);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(g_DialogText(QStringLiteral("确定")));
    buttons->button(QDialogButtonBox::Cancel)->setText(g_DialogText(QStringLiteral("取消")));
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* l = new QVBoxLayout(this);
    l->addWidget(group);
    l->addWidget(buttons);
    if (!m_model->IsInterruptRoutine()) {
        // The interrupt row goes; everything below moves up and the dialog gets shorter.
        eventLabel->hide();
        m_event->hide();
        choose->hide();
    }
    // For a record that can't be edited only OK is disabled; the fields still take typing. The
    // model's OnOK refuses such a record as well, so nothing gets through by another path.
    m_ok->setEnabled(m_model->IsEditable());
    connect(choose, &QPushButton::clicked, this, &CFilePropDlg::ChooseInterrupt);
}

CFilePropDlg::~CFilePropDlg() = default;

void CFilePropDlg::ChooseInterrupt()
{
    // The list opens on the number in the model, which may already differ from the record after an
    // earlier choice. A choice of -1 clears the interrupt. The result stays in the model until the
    // caller reads it after OK.
    CIntListDlg dlg(m_model->m_strCaption, this);
    dlg.m_nChosen = m_model->m_nNumber;
    if (g_RunModal(dlg) != QDialog::Accepted)
        return;
    m_model->SetInterrupt(dlg.m_nChosen);
    ShowEvent();
}

void CFilePropDlg::ShowEvent()
{
    // The event names the input, the edge and the number: the box grows to show all of it.
    m_event->setText(m_model->m_strEvent);
    // Setting the text leaves the cursor at its end, which would scroll a long event and hide its
    // beginning.
    m_event->setCursorPosition(0);
    QStyleOptionFrame opt;
    opt.initFrom(m_event);
    // Two average characters are added as slack, then the style adds its frame. The minimum is
    // worked out anew each time, so a shorter event lowers it again.
    const QSize text(m_event->fontMetrics().horizontalAdvance(m_event->text()) + 2 * m_event->fontMetrics().averageCharWidth(),
                     m_event->sizeHint().height());
    m_event->setMinimumWidth(m_event->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, text, m_event).width());
    // Once the dialog is on screen, a larger minimum width alone doesn't fit the window to its
    // contents.
    if (isVisible())
        adjustSize();
}

void CFilePropDlg::accept()
{
    // All fields go to the model before the check, which works on the model's copies. The widgets
    // keep the user's text if it is refused.
    m_model->m_strName = m_name->text();
    m_model->m_strAuthor = m_author->text();
    m_model->m_strDesc = m_desc->toPlainText();
    if (!m_model->OnOK()) {
        // A record that can't be edited is refused without a message and without a field to blame,
        // so the focus stays put.
        if (m_model->IsEditable()) {
            // Indexed by CFilePropModel::Field, so the order must stay name 0, author 1,
            // description 2.
            QWidget* refused[] = {m_name, m_author, m_desc};
            refused[m_model->FocusField()]->setFocus();
        }
        return;
    }
    // OnOK has trimmed the name; the edit is brought in line with what GetName returns.
    m_name->setText(m_model->m_strName);
    QDialog::accept();
}

// The getters read the model, not the widgets. After a refused OK they hold the refused texts, so
// they count only once the dialog was accepted.
QString CFilePropDlg::GetName() const { return m_model->m_strName; }
QString CFilePropDlg::GetAuthor() const { return m_model->m_strAuthor; }
QString CFilePropDlg::GetDescription() const { return m_model->m_strDesc; }
int CFilePropDlg::GetInterruptNumber() const { return m_model->m_nNumber; }
