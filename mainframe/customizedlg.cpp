/*
 * Lets the user change the toolbars in a dialog with a page for commands and a page for toolbars.
 * All edits go to the dialog's own copy of the toolbar set; after a successful one Changed refills
 * the button list and hands the whole set to the host, so changes take effect while the dialog is
 * open. The toolbar being edited is the one chosen in the target combo box, which CurrentToolbar
 * reads for both pages. Buttons, double clicks and drops that add something all meet in
 * DropCommand, where command id 0 stands for a separator. Showing and hiding a toolbar bypasses
 * the set and goes straight to the host.
 */
#include "mainframe/customizedlg.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_ids.h"
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using dlgtext::T;

namespace {
// Holds a command id in the command and button lists, but a toolbar id in the list of toolbars.
constexpr int kCommandRole = Qt::UserRole;

// Returns 0 for foreign data and for text that is no number. As 0 is also the separator's id, a
// separator cannot arrive by a drag; it comes through OnAddSeparator.
UINT CommandOfMime(const QMimeData* mime)
{
    if (!mime || !mime->hasFormat(QString::fromLatin1(kCommandMimeType)))
        return 0;
    bool ok = false;
    const UINT id = QString::fromLatin1(mime->data(QString::fromLatin1(kCommandMimeType))).toUInt(&ok);
    return ok ? id : 0;
}

// The command list hands its commands out as drags.
class CCommandList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    QStringList mimeTypes() const override { return {QString::fromLatin1(kCommandMimeType)}; }
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override
    {
        // Without mime data the list view starts no drag.
        if (items.isEmpty())
            return nullptr;
        auto* mime = new QMimeData;
        // Only the first item travels, its id as decimal text that CommandOfMime parses again: 120
        // goes as "120".
        mime->setData(QString::fromLatin1(kCommandMimeType), QByteArray::number(items.first()->data(kCommandRole).toUInt()));
        return mime;
    }
};
}  // namespace

CToolbarNameDlg::CToolbarNameDlg(const QString& name, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ToolbarNameDlg"));
    setWindowTitle(T("工具栏名称"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(T("工具栏名称(&T):"), this);
    layout->addWidget(label);
    m_pEdit = new QLineEdit(name, this);
    label->setBuddy(m_pEdit);  // Alt+T reaches the name; the label shows no "&"
    m_pEdit->setMaxLength(CToolbarSet::kMaxNameLength);
    // With the whole name selected, the first key typed replaces the proposed name.
    m_pEdit->selectAll();
    layout->addWidget(m_pEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(T("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(T("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('M')) * 28);
}

QString CToolbarNameDlg::Name() const { return m_pEdit->text(); }
void CToolbarNameDlg::SetName(const QString& name) { m_pEdit->setText(name); }

// The dialog closes only through QDialog::accept, so returning early keeps it open with the
// refused name selected. The check sees the trimmed name, but Name() returns the text as typed, so
// a caller has to trim it again, as AskName does. Without a refusal function every name is
// accepted.
void CToolbarNameDlg::accept()
{
    if (m_refusal) {
        if (const QString why = m_refusal(Name().trimmed()); !why.isEmpty()) {
            AfxMessageBox(why, MB_OK | MB_ICONEXCLAMATION);
            m_pEdit->setFocus();
            m_pEdit->selectAll();
            return;
        }
    }
    QDialog::accept();
}

CCustomizeDlg::CCustomizeDlg(const CToolbarSet& set, std::vector<tagCommandCategory> categories, tagCustomizeHost host, QWidget* parent)
    : QDialog(parent), m_set(set), m_categories(std::move(categories)), m_host(std::move(host))
{
    setObjectName(QStringLiteral("CustomizeDlg"));
    setWindowTitle(T("自定义"));
    auto* layout = new QVBoxLayout(this);
    m_pTabs = new QTabWidget(this);
    // Both pages have to exist before the lists are filled: FillToolbarLists writes to the combo
    // box of the first page and the list of the second, and SelectToolbar switches buttons on the
    // second.
    m_pTabs->addTab(MakeCommandsPage(), T("命令"));
    m_pTabs->addTab(MakeToolbarsPage(), T("工具栏"));
    layout->addWidget(m_pTabs);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(T("关闭"), QDialogButtonBox::RejectRole);
    close->setDefault(true);
    QPushButton* help = buttons->addButton(T("帮助"), QDialogButtonBox::HelpRole);
    // The button has the reject role but ends in accept, since the edits have already been
    // applied. Leaving with Esc does not take them back either.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
    connect(help, &QPushButton::clicked, this, [this] {
        if (m_host.help)
            m_host.help();
    });
    layout->addWidget(buttons);
    FillToolbarLists();
    SelectCategory(0);
}

QWidget* CCustomizeDlg::MakeCommandsPage()
{
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    auto* categoriesLabel = new QLabel(T("类别(&G):"), page);
    auto* commandsLabel = new QLabel(T("命令(&D):"), page);
    grid->addWidget(categoriesLabel, 0, 0);
    grid->addWidget(commandsLabel, 0, 1);
    m_pCategories = new QListWidget(page);
    categoriesLabel->setBuddy(m_pCategories);
    m_pCategories->setObjectName(QStringLiteral("Categories"));
    for (const tagCommandCategory& c : m_categories)
        m_pCategories->addItem(c.name);
    // The width is measured from the entries, so the list must be filled before this.
    m_pCategories->setMaximumWidth(m_pCategories->sizeHintForColumn(0) + 40);
    // FillCommands uses m_pCommands, which is created just below; no row may become current before
    // that.
    connect(m_pCategories, &QListWidget::currentRowChanged, this, [this] { FillCommands(); });
    grid->addWidget(m_pCategories, 1, 0);
    m_pCommands = new CCommandList(page);
    m_pCommands->setObjectName(QStringLiteral("Commands"));
    commandsLabel->setBuddy(m_pCommands);
    m_pCommands->setDragEnabled(true);
    m_pCommands->setDragDropMode(QAbstractItemView::DragOnly);
    connect(m_pCommands, &QListWidget::itemDoubleClicked, this, [this] { OnAddCommand(); });
    grid->addWidget(m_pCommands, 1, 1);

    // The toolbar the commands go to, with its buttons.
    auto* right = new QVBoxLayout;
    auto* targetRow = new QHBoxLayout;
    auto* targetLabel = new QLabel(T("工具栏(&T):"), page);
    targetRow->addWidget(targetLabel);
    m_pTarget = new QComboBox(page);
    targetLabel->setBuddy(m_pTarget);
    m_pTarget->setObjectName(QStringLiteral("TargetToolbar"));
    // This also fires while FillToolbarLists empties and refills the combo box, so FillButtons has
    // to cope with no toolbar being chosen.
    connect(m_pTarget, &QComboBox::currentIndexChanged, this, [this] { FillButtons(); });
    targetRow->addWidget(m_pTarget, 1);
    right->addLayout(targetRow);
    m_pButtons = new QListWidget(page);
    m_pButtons->setObjectName(QStringLiteral("Buttons"));
    m_pButtons->setAcceptDrops(true);
    // An item view receives its drag and drop events on the viewport, so a filter on the list
    // itself would miss them.
    m_pButtons->viewport()->installEventFilter(this);
    right->addWidget(m_pButtons, 1);
    grid->addLayout(right, 0, 2, 2, 1);

    auto* actions = new QVBoxLayout;
    // The helper captures locals by reference and serves only while the page is built; the slots
    // it connects live on and therefore capture only the dialog.
    auto add = [&](const char* text, const char* name, auto slot) {
        auto* b = new QPushButton(T(text), page);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, slot);
        actions->addWidget(b);
    };
    add("添加(&A) >>", "AddCommand", [this] { OnAddCommand(); });
    add("分隔符(&S)", "AddSeparator", [this] { OnAddSeparator(); });
    add("移除(&M)", "RemoveButton", [this] { OnRemoveButton(); });
    add("上移(&U)", "MoveUp", [this] { OnMoveButton(-1); });
    add("下移(&W)", "MoveDown", [this] { OnMoveButton(1); });
    actions->addStretch(1);
    grid->addLayout(actions, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    auto* hint = new QLabel(T("将命令拖到工具栏上，或选择工具栏后点“添加”。"), page);
    hint->setWordWrap(true);
    grid->addWidget(hint, 2, 0, 1, 4);
    return page;
}

QWidget* CCustomizeDlg::MakeToolbarsPage()
{
    auto* page = new QWidget(this);
    auto* row = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    auto* toolbarsLabel = new QLabel(T("工具栏(&A):"), page);
    left->addWidget(toolbarsLabel);
    m_pToolbars = new QListWidget(page);
    toolbarsLabel->setBuddy(m_pToolbars);
    m_pToolbars->setObjectName(QStringLiteral("Toolbars"));
    // itemChanged reports changes made by code as well as the user's ticks. Without the flag,
    // filling the list would call the host's show for the toolbars being listed.
    connect(m_pToolbars, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!m_bFilling && m_host.show)
            m_host.show(item->data(kCommandRole).toUInt(), item->checkState() == Qt::Checked);
    });
    connect(m_pToolbars, &QListWidget::currentRowChanged, this, [this] {
        const bool user = CToolbarSet::IsUserToolbar(CurrentToolbar());
        // Both buttons are created further down, so the list must stay empty until the page is
        // complete.
        m_pRename->setEnabled(user);
        m_pDelete->setEnabled(user);
        if (!m_bFilling)
            SelectToolbar(CurrentToolbar());
    });
    left->addWidget(m_pToolbars);
    row->addLayout(left, 1);
    auto* actions = new QVBoxLayout;
    actions->addSpacing(fontMetrics().height());
    auto add = [&](const char* text, const char* name, auto slot) {
        auto* b = new QPushButton(T(text), page);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, slot);
        actions->addWidget(b);
        return b;
    };
    add("新建(&N)...", "NewToolbar", [this] { OnNewToolbar(); });
    m_pRename = add("重命名(&E)...", "RenameToolbar", [this] { OnRenameToolbar(); });
    m_pDelete = add("删除(&D)", "DeleteToolbar", [this] { OnDeleteToolbar(); });
    add("重新设置(&R)", "ResetToolbar", [this] { OnResetToolbar(); });
    add("全部重新设置(&L)", "ResetAll", [this] { OnResetAll(); });
    actions->addStretch(1);
    row->addLayout(actions);
    return page;
}

// The categories are searched in order and the first text found wins. Where a category has fewer
// texts than commands, the id found there may have no text, and the search goes on to the next
// category and at last to the host.
QString CCustomizeDlg::CommandText(UINT id) const
{
    // The menus' text where a menu offers the command, else what the frame knows of it.
    for (const tagCommandCategory& c : m_categories)
        if (const qsizetype i = c.commands.indexOf(id); i >= 0 && i < c.texts.size())
            return c.texts[i];
    return m_host.commandText ? m_host.commandText(id) : QString::number(id);
}

QIcon CCustomizeDlg::CommandIcon(UINT id) const
{
    // A command without a picture keeps its text in line with the others.
    QIcon icon = id && m_host.commandIcon ? m_host.commandIcon(id) : QIcon();
    if (icon.isNull()) {
        QPixmap blank(16, 16);
        blank.fill(Qt::transparent);
        icon = QIcon(blank);
    }
    return icon;
}

QString CCustomizeDlg::Caption(UINT toolbar) const
{
    // A user toolbar's name is taken from the dialog's own set, which already holds a rename; for
    // a built-in one the host is asked.
    if (const tagToolbarSpec* b = m_set.Find(toolbar); b && CToolbarSet::IsUserToolbar(toolbar))
        return b->name;
    return m_host.toolbarCaption ? m_host.toolbarCaption(toolbar) : QString::number(toolbar);
}

void CCustomizeDlg::FillToolbarLists()
{
    // Has to be read before the combo box is cleared, because CurrentToolbar takes its answer from
    // there.
    const UINT current = CurrentToolbar();
    m_bFilling = true;
    m_pToolbars->clear();
    m_pTarget->clear();
    for (const tagToolbarSpec& b : m_set.Bars()) {
        auto* item = new QListWidgetItem(Caption(b.id), m_pToolbars);
        item->setData(kCommandRole, b.id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(m_host.isShown && m_host.isShown(b.id) ? Qt::Checked : Qt::Unchecked);
        m_pTarget->addItem(Caption(b.id), b.id);
    }
    m_bFilling = false;
    // A remembered toolbar that is gone is replaced by the first one in SelectToolbar. Both
    // fallbacks take front(), so the set must hold at least one toolbar.
    SelectToolbar(current ? current : m_set.Bars().front().id);
}

void CCustomizeDlg::SelectToolbar(UINT toolbar)
{
    if (!m_set.Find(toolbar))
        toolbar = m_set.Bars().front().id;
    // Keeps the row handler of the toolbar list from calling SelectToolbar again while the row is
    // being set.
    m_bFilling = true;
    for (int i = 0; i < m_pToolbars->count(); ++i)
        if (m_pToolbars->item(i)->data(kCommandRole).toUInt() == toolbar)
            m_pToolbars->setCurrentRow(i);
    m_bFilling = false;
    m_pTarget->setCurrentIndex(m_pTarget->findData(toolbar));
    // Setting the combo box refills the buttons only when its index changes, so they are refilled
    // here for the case that it stays the same.
    FillButtons();
    const bool user = CToolbarSet::IsUserToolbar(toolbar);
    m_pRename->setEnabled(user);
    m_pDelete->setEnabled(user);
}

// 0 means that no toolbar is chosen.
UINT CCustomizeDlg::CurrentToolbar() const { return m_pTarget && m_pTarget->currentIndex() >= 0 ? m_pTarget->currentData().toUInt() : 0; }

void CCustomizeDlg::SelectCategory(int index)
{
    if (index >= 0 && index < m_pCategories->count())
        m_pCategories->setCurrentRow(index);
    // setCurrentRow sends no signal when the row is already current, hence the direct call. An
    // index out of range keeps the present category.
    FillCommands();
}

void CCustomizeDlg::FillCommands()
{
    m_pCommands->clear();
    const int row = m_pCategories->currentRow();
    if (row < 0 || row >= int(m_categories.size()))
        return;
    const tagCommandCategory& c = m_categories[size_t(row)];
    for (qsizetype i = 0; i < c.commands.size(); ++i) {
        auto* item = new QListWidgetItem(i < c.texts.size() ? c.texts[i] : CommandText(c.commands[i]), m_pCommands);
        item->setData(kCommandRole, c.commands[i]);
        item->setIcon(CommandIcon(c.commands[i]));
    }
    // A current row lets the add button work at once, without a click in the list.
    if (m_pCommands->count())
        m_pCommands->setCurrentRow(0);
}

// Looks only through the category now listed, so SelectCategory has to come first if the command
// belongs to another one.
bool CCustomizeDlg::SelectCommand(UINT command)
{
    for (int i = 0; i < m_pCommands->count(); ++i)
        if (m_pCommands->item(i)->data(kCommandRole).toUInt() == command) {
            m_pCommands->setCurrentRow(i);
            return true;
        }
    return false;
}

void CCustomizeDlg::FillButtons()
{
    // Clearing the list loses the current row, so it is noted first and restored at the end.
    const int row = m_pButtons->currentRow();
    m_pButtons->clear();
    const tagToolbarSpec* b = m_set.Find(CurrentToolbar());
    if (!b)
        return;
    for (UINT id : b->buttons) {
        auto* item = new QListWidgetItem(id == 0 ? T("—— 分隔符 ——") : CommandText(id), m_pButtons);
        item->setData(kCommandRole, id);
        item->setIcon(CommandIcon(id));
    }
    // The old row is brought into the new range: after removing the last of five buttons, row 4
    // becomes 3. A row of -1 becomes 0.
    if (m_pButtons->count())
        m_pButtons->setCurrentRow(std::clamp(row, 0, m_pButtons->count() - 1));
}

// To be called after m_set has been altered. It keeps the row number, not the button, so a caller
// that wants a certain button selected must set the row afterwards.
void CCustomizeDlg::Changed()
{
    FillButtons();
    if (m_host.apply)
        m_host.apply(m_set);
}

// Puts a command, or a separator for 0, at the given position of a toolbar; -1 stands for the end.
// When the set refuses the insertion, neither the lists nor the host are touched.
void CCustomizeDlg::DropCommand(UINT toolbar, int pos, UINT command)
{
    if (m_set.InsertButton(toolbar, pos, command)) {
        // The toolbar is switched before Changed, which refills the buttons of the current one;
        // the row set last then falls in the right list.
        if (toolbar != CurrentToolbar())
            SelectToolbar(toolbar);
        Changed();
        m_pButtons->setCurrentRow(pos < 0 ? m_pButtons->count() - 1 : pos);
    }
}

void CCustomizeDlg::OnAddCommand()
{
    QListWidgetItem* item = m_pCommands->currentItem();
    if (!item)
        return;
    const int row = m_pButtons->currentRow();
    // The command goes behind the selected button: with row 2 selected it is inserted at 3.
    // DropCommand then selects it, so commands added one after another keep their order.
    DropCommand(CurrentToolbar(), row < 0 ? -1 : row + 1, item->data(kCommandRole).toUInt());
}

void CCustomizeDlg::OnAddSeparator()
{
    const int row = m_pButtons->currentRow();
    DropCommand(CurrentToolbar(), row < 0 ? -1 : row + 1, 0);
}

void CCustomizeDlg::OnRemoveButton()
{
    // The row is -1 when nothing is selected and is passed on unchecked, so the range check rests
    // with RemoveButton.
    if (m_set.RemoveButton(CurrentToolbar(), m_pButtons->currentRow()))
        Changed();
}

void CCustomizeDlg::OnMoveButton(int step)
{
    const int row = m_pButtons->currentRow();
    // A step of -1 moves up and 1 moves down. On row 0 a step up asks for row -1, and it is
    // MoveButton's answer that decides whether anything happens.
    if (m_set.MoveButton(CurrentToolbar(), row, row + step)) {
        Changed();
        // The selection follows the moved button, so repeated clicks carry the same one further.
        m_pButtons->setCurrentRow(row + step);
    }
}

// Changes name only after OK and returns true only for a name that is free. The toolbar given as
// except does not count as a rival, so a rename may keep the old name; a new toolbar passes 0.
bool CCustomizeDlg::AskName(QString& name, UINT except)
{
    // The name is checked on OK, so that a refused one stays in the open dialog to be corrected.
    CToolbarNameDlg dlg(name, this);
    dlg.SetRefusal([this, except](const QString& typed) {
        if (m_set.IsNameFree(typed, except))
            return QString();
        return typed.isEmpty() ? T("请输入工具栏名称。") : T("已有同名的工具栏，请输入其它名称。");
    });
    if (g_RunModal(dlg) != QDialog::Accepted)
        return false;
    name = dlg.Name().trimmed();
    return m_set.IsNameFree(name, except);
}

void CCustomizeDlg::OnNewToolbar()
{
    // Checked before the name is asked for, so that nobody types a name in vain.
    if (std::count_if(m_set.Bars().begin(), m_set.Bars().end(), [](const tagToolbarSpec& b) { return CToolbarSet::IsUserToolbar(b.id); }) >=
        CToolbarSet::kMaxUserToolbars) {
        AfxMessageBox(T("最多只能创建10个用户工具栏。"), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Finds the first free proposal: with numbers 1 and 2 taken, 3 is offered.
    int n = 1;
    while (!m_set.IsNameFree(T("自定义 %1").arg(n)))
        ++n;
    QString name = T("自定义 %1").arg(n);
    if (!AskName(name, 0))
        return;
    const UINT id = m_set.AddUserToolbar(name);
    if (!id)
        return;
    // The host gets the new set first, so that it knows the toolbar when show names its id.
    Changed();
    if (m_host.show)
        m_host.show(id, true);
    // Filled only after show, because the ticks come from the host's isShown.
    FillToolbarLists();
    // FillToolbarLists returns to the toolbar chosen before, so the new one is selected
    // separately.
    SelectToolbar(id);
}

void CCustomizeDlg::OnRenameToolbar()
{
    const UINT id = CurrentToolbar();
    const tagToolbarSpec* b = m_set.Find(id);
    if (!b || !CToolbarSet::IsUserToolbar(id))
        return;
    // A copy, because AskName writes the new name into it while the set still holds the old one.
    QString name = b->name;
    if (!AskName(name, id) || !m_set.RenameUserToolbar(id, name))
        return;
    Changed();
    // Changed refills only the buttons; the names in the toolbar list and the combo box need this
    // call.
    FillToolbarLists();
}

void CCustomizeDlg::OnDeleteToolbar()
{
    const UINT id = CurrentToolbar();
    // The conditions run from left to right, so the toolbar is deleted only after it proved to be
    // a user toolbar and the question was answered with OK.
    if (!CToolbarSet::IsUserToolbar(id) ||
        AfxMessageBox(T("确实要删除工具栏“%1”吗？").arg(Caption(id)), MB_OKCANCEL | MB_ICONQUESTION) != IDOK || !m_set.DeleteUserToolbar(id))
        return;
    // The combo box still holds the deleted id here, so FillButtons finds no toolbar and leaves
    // the list empty. FillToolbarLists then drops the entry and falls back to the first toolbar.
    Changed();
    FillToolbarLists();
}

void CCustomizeDlg::OnResetToolbar()
{
    const UINT id = CurrentToolbar();
    // The dialog keeps no earlier set to return to, so the question comes before the reset.
    if (m_set.Find(id) && AfxMessageBox(T("确实要重新设置工具栏“%1”吗？").arg(Caption(id)), MB_OKCANCEL | MB_ICONQUESTION) == IDOK) {
        m_set.ResetToolbar(id);
        Changed();
    }
}

void CCustomizeDlg::OnResetAll()
{
    if (AfxMessageBox(T("确实要重新设置全部工具栏吗？"), MB_OKCANCEL | MB_ICONQUESTION) == IDOK) {
        m_set.ResetAll();
        Changed();
    }
}

bool CCustomizeDlg::eventFilter(QObject* watched, QEvent* e)
{
    // Commands dragged onto the toolbar's button list go in where they are let go.
    if (watched == m_pButtons->viewport()) {
        // Both events derive from QDropEvent, so the cast fits either. Returning true keeps them
        // from the list widget, whose own handling does not know this format.
        if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
            auto* de = static_cast<QDropEvent*>(e);
            if (CommandOfMime(de->mimeData())) {
                de->acceptProposedAction();
                return true;
            }
        } else if (e->type() == QEvent::Drop) {
            auto* de = static_cast<QDropEvent*>(e);
            if (const UINT id = CommandOfMime(de->mimeData())) {
                // The position is relative to the viewport, as indexAt expects. A drop on row 2
                // inserts at 2, ahead of the button there; a drop below the last row finds no
                // index and appends.
                const QModelIndex at = m_pButtons->indexAt(de->position().toPoint());
                DropCommand(CurrentToolbar(), at.isValid() ? at.row() : -1, id);
                de->acceptProposedAction();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, e);
}
