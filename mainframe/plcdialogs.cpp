/*
 * Builds the dialogs that work on the connected controller (passwords, clock, storage card,
 * information, faults) and the functions that open them. The input dialogs pass what was entered
 * to a model object, close when it accepts, and otherwise stay open, most of them with the refused
 * field focused. The clock and information functions read the controller first and open no window
 * unless the read returns 1. The fault dialogs share a grid with a detail text below it: the
 * history is read on request, while the current faults are polled by a worker thread that must
 * have ended before its dialog goes.
 */
#include "mainframe/plcdialogs.h"
#include "app/project/customthread.h"
#include "app/strovikapp.h"
#include "mainframe/commreport.h"
#include "mainframe/plcfaults.h"
#include "mainframe/plcops.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/flexgridmodel.h"
#include "platform/widgets/modalrunner.h"
#include <QCursor>
#include "platform/widgets/waitcursor.h"
#include <QCheckBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
using dlgtext::T;

// A field of the clock. Typing takes any number of the field's width, so that what is typed stays
// as typed and "设置时间" refuses a value the field cannot hold, naming the field; the arrows step
// through the values it can hold (the day through the days of the month chosen), wrapping.
class CClockSpin : public QSpinBox {
public:
    // The upper limit is the largest number of that many digits: 2 gives 99, 4 gives 9999. It only
    // bounds the typing; the steps of the arrows are set apart, by SetSteps().
    CClockSpin(int digits, QWidget* parent) : QSpinBox(parent)
    {
        int widest = 9;
        for (int i = 1; i < digits; ++i)
            widest = widest * 10 + 9;
        setRange(0, widest);
    }
    // The upper end is never taken below the lower one, so the span in stepBy() is at least 1 and
    // its remainder never divides by zero.
    void SetSteps(int low, int high)
    {
        m_low = low;
        m_high = std::max(low, high);
    }
    void stepBy(int steps) override
    {
        // With steps 0 to 59, one up from 59 gives 60 % 60 = 0, and one down from 0 gives -1,
        // which the added span turns into 59. A typed 75 starts from -1 going up and lands on 0,
        // or from 60 going down and lands on 59.
        const int span = m_high - m_low + 1;
        int from = value();
        // A value beyond the steps (typed, or sent by the controller) steps in from the nearer end.
        if (from > m_high)
            from = steps > 0 ? m_low - 1 : m_high + 1;
        else if (from < m_low)
            from = steps > 0 ? m_low - 1 : m_high + 1;
        // The second "+ span" and "% span" are needed because a C++ remainder keeps the sign of a
        // negative number. The base class is then given the distance to the target, which is right
        // only as long as the single step stays at its default of 1.
        const int to = m_low + (((from - m_low + steps) % span) + span) % span;
        QSpinBox::stepBy(to - value());
    }

protected:
    // A plain spin box disables the arrow at each end of its range. Here both stay enabled, as
    // stepBy() wraps.
    StepEnabled stepEnabled() const override { return isReadOnly() ? StepNone : (StepUpEnabled | StepDownEnabled); }
    // A plain spin box puts its last value back when its text is emptied and the focus leaves it
    // or Enter is pressed, so that "设置时间" would write the old value without a word. The
    // emptied text stays, for the check to refuse naming the field.
    void focusOutEvent(QFocusEvent* e) override
    {
        const QString typed = lineEdit()->text();
        QSpinBox::focusOutEvent(e);
        KeepUnfinished(typed);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        const QString typed = lineEdit()->text();
        QSpinBox::keyPressEvent(e);
        // Other keys must not get here: typing the first digit into an emptied field changes the
        // text from unfinished to valid, and putting the earlier text back would undo that digit.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            KeepUnfinished(typed);
    }

private:
    void KeepUnfinished(const QString& typed)
    {
        // validate() may change the text it is given, so it gets a copy. Only an unfinished text
        // such as an empty one is put back; a valid number stays as the base class left it.
        QString text = typed;
        int pos = 0;
        if (lineEdit()->text() != typed && validate(text, pos) == QValidator::Intermediate) {
            // Without the blocker the spin box would take the restored text for a new edit.
            // value() goes on returning the last number while the field is empty, which is why
            // OnSetTime() reads the texts.
            const QSignalBlocker quiet(lineEdit());
            lineEdit()->setText(typed);
        }
    }
    int m_low = 0;
    int m_high = 0;
};

QLineEdit* PasswordEdit(QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setEchoMode(QLineEdit::Password);
    e->setMaxLength(kMaxPlcPasswordLength);
    return e;
}

void WipeEdit(QLineEdit* e)
{
    if (!e)
        return;
    QString t = e->text();
    t.fill(u'\0');
    e->clear();
}

QDialogButtonBox* OkCancel(QDialog* dlg)
{
    auto* box = new QDialogButtonBox(dlg);
    box->addButton(T("确定"), QDialogButtonBox::AcceptRole);
    box->addButton(T("取消"), QDialogButtonBox::RejectRole);
    // accept() is virtual, so the button reaches the dialog's own override and its check, not just
    // the closing in QDialog.
    QObject::connect(box, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    return box;
}

void FocusAll(QLineEdit* e)
{
    // With the whole text selected, the next key replaces the refused entry.
    e->setFocus();
    e->selectAll();
}
}

// ---- Controller passwords -------------------------------------------------------------------

CSetPassWordDlg::CSetPassWordDlg(int kind, QWidget* parent) : QDialog(parent), m_model(kind)
{
    setObjectName(QStringLiteral("CSetPassWordDlg"));
    setWindowTitle(g_LoadString(m_model.TitleId()));
    auto* form = new QFormLayout;
    m_old = PasswordEdit(this);
    m_new = PasswordEdit(this);
    m_confirm = PasswordEdit(this);
    form->addRow(T("旧密码："), m_old);
    form->addRow(T("新密码："), m_new);
    form->addRow(T("确认密码："), m_confirm);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(OkCancel(this));
}

CSetPassWordDlg::~CSetPassWordDlg()
{
    // Needed for a cancel, where accept() has not emptied the edits. The edits still exist here,
    // since child widgets are deleted later, by the base class destructor. The second step blanks
    // a password that TakeNewPassword() has not fetched.
    Wipe();
    m_taken.fill(u'\0');
}

void CSetPassWordDlg::Wipe()
{
    WipeEdit(m_old);
    WipeEdit(m_new);
    WipeEdit(m_confirm);
}

void CSetPassWordDlg::accept()
{
    CSetPassWordModel::Focus focus = CSetPassWordModel::emFocusNone;
    // A refusal leaves the dialog open with its entries. The focus moves only when the model names
    // the new password or the confirmation; with emFocusNone it stays where it is.
    if (!m_model.OnOK(m_old->text(), m_new->text(), m_confirm->text(), focus)) {
        if (focus == CSetPassWordModel::emFocusNew)
            FocusAll(m_new);
        else if (focus == CSetPassWordModel::emFocusConfirm)
            FocusAll(m_confirm);
        return;
    }
    // The new password has to be copied before Wipe() empties its edit. For the other kinds
    // m_taken stays empty, and so does the result of TakeNewPassword().
    if (m_model.Kind() == 3)
        m_taken = m_new->text();
    Wipe();
    QDialog::accept();
}

QString CSetPassWordDlg::TakeNewPassword()
{
    // Hands the password out once; a second call returns an empty string. Blanking m_taken does
    // not harm p, because QString detaches from shared text before changing it.
    QString p = m_taken;
    m_taken.fill(u'\0');
    m_taken.clear();
    return p;
}

// ---- Clock ----------------------------------------------------------------------------------

CSetGCMTimeDlg::CSetGCMTimeDlg(const tagGCMTime& time, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CSetGCMTimeDlg"));
    setWindowTitle(T("PLC时间"));
    // The model must have its values before the loop: Range() is given the month, values[1], and
    // the year, values[0], to find the limits of the day.
    m_model.SetTime(time);
    for (int i = 0; i < CGCMTimeModel::emFieldCount; ++i) {
        auto* s = new CClockSpin(i == CGCMTimeModel::emYear ? 4 : 2, this);
        s->setAlignment(Qt::AlignRight);
        int low = 0, high = 0;
        CGCMTimeModel::Range(CGCMTimeModel::Field(i), m_model.values[1], m_model.values[0], low, high);
        s->SetSteps(low, high);
        // The edit shows what the controller sent even outside the steps; the check refuses it.
        s->setValue(m_model.values[i]);
        s->setMinimumWidth(90);
        m_spins[i] = s;
    }
    // Connected only after the loop. The year and the month get their values there before the
    // day's spin box exists, and UpdateDayRange() uses that one.
    connect(m_spins[CGCMTimeModel::emMonth], &QSpinBox::valueChanged, this, [this] { UpdateDayRange(); });
    connect(m_spins[CGCMTimeModel::emYear], &QSpinBox::valueChanged, this, [this] { UpdateDayRange(); });
    auto* date = new QGroupBox(T("日期设置"), this);
    auto* dateForm = new QFormLayout(date);
    auto* time_ = new QGroupBox(T("时间设置"), this);
    auto* timeForm = new QFormLayout(time_);
    // Fields 0 to 2 are the date and 3 to 5 the time, so one pass fills both groups: i = 1 adds
    // the month to one and the minute to the other.
    for (int i = 0; i < 3; ++i) {
        dateForm->addRow(CGCMTimeModel::FieldLabel(CGCMTimeModel::Field(i)), m_spins[i]);
        timeForm->addRow(CGCMTimeModel::FieldLabel(CGCMTimeModel::Field(i + 3)), m_spins[i + 3]);
    }
    auto* groups = new QHBoxLayout;
    groups->addWidget(time_);
    groups->addWidget(date);
    auto* setButton = new QPushButton(T("设置时间"), this);
    auto* nowButton = new QPushButton(T("获取当前时间"), this);
    auto* closeButton = new QPushButton(T("关闭窗口"), this);
    // Enter in a field therefore presses this button, after the field has handled the key itself.
    // An emptied field must still be empty by then, see CClockSpin::keyPressEvent().
    setButton->setDefault(true);
    connect(setButton, &QPushButton::clicked, this, &CSetGCMTimeDlg::OnSetTime);
    connect(nowButton, &QPushButton::clicked, this, &CSetGCMTimeDlg::OnGetCurrentTime);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(nowButton);
    buttons->addStretch();
    buttons->addWidget(setButton);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(buttons);
}

void CSetGCMTimeDlg::UpdateDayRange()
{
    int low = 1, high = 31;
    // After a change to a month of 30 days a shown 31 stays, but the arrows know the new end: up
    // goes to 1, down to 30. The cast below holds because the constructor creates every field as a
    // CClockSpin.
    CGCMTimeModel::Range(CGCMTimeModel::emDay, m_spins[CGCMTimeModel::emMonth]->value(),
                         m_spins[CGCMTimeModel::emYear]->value(), low, high);
    // The value itself is not changed: a day beyond the new month is refused by the check.
    static_cast<CClockSpin*>(m_spins[CGCMTimeModel::emDay])->SetSteps(low, high);
}

void CSetGCMTimeDlg::OnGetCurrentTime()
{
    // The computer's local time, read once so that all six fields belong to the same second. It
    // only fills the fields; nothing goes to the controller before "设置时间" is pressed.
    const QDateTime now = QDateTime::currentDateTime();
    const int v[] = {now.date().year(), now.date().month(), now.date().day(),
                     now.time().hour(), now.time().minute(), now.time().second()};
    for (int i = 0; i < CGCMTimeModel::emFieldCount; ++i)
        m_spins[i]->setValue(v[i]);
}

void CSetGCMTimeDlg::OnSetTime()
{
    std::array<QString, CGCMTimeModel::emFieldCount> texts;
    for (int i = 0; i < CGCMTimeModel::emFieldCount; ++i)
        texts[i] = m_spins[i]->cleanText();
    // emFieldCount stands for "no field" here. OnSet() runs only when TakeTexts() has accepted all
    // the texts, and either of them can name the field to focus.
    CGCMTimeModel::Field focus = CGCMTimeModel::emFieldCount;
    if (m_model.TakeTexts(texts, focus) && m_model.OnSet(focus)) {
        accept();
        return;
    }
    // A refused field gets the focus with its text selected; a failed write keeps the values.
    if (focus != CGCMTimeModel::emFieldCount) {
        m_spins[focus]->setFocus();
        m_spins[focus]->selectAll();
    }
}

// ---- Storage card ---------------------------------------------------------------------------

CStorageCardDlg::CStorageCardDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CStorageCardDlg"));
    setWindowTitle(T("存储卡"));
    auto* group = new QGroupBox(T("传送对象"), this);
    auto* grid = new QGridLayout(group);
    // The order is fixed by Run(), which reads the boxes by index. They fill a grid of two
    // columns: box 3 goes to row 1, column 1.
    static const char* const texts[] = {"用户程序", "系统块", "数据块", "全局变量表"};
    for (int i = 0; i < 4; ++i) {
        m_boxes[i] = new QCheckBox(T(texts[i]), group);
        grid->addWidget(m_boxes[i], i / 2, i % 2);
    }
    auto* buttons = new QHBoxLayout;
    const std::pair<const char*, CStorageCardModel::Op> ops[] = {
        {"PLC->存储卡", CStorageCardModel::emToCard}, {"存储卡->PLC", CStorageCardModel::emToPlc}, {"清除", CStorageCardModel::emClear}};
    for (const auto& [text, op] : ops) {
        auto* b = new QPushButton(T(text), this);
        // Push buttons in a dialog are auto-default, so Enter would press one of them. With this
        // off, a transfer or a clearing starts only from its own button.
        b->setAutoDefault(false);
        // "op = op" copies the operation into the handler, which outlives the local table; a
        // structured binding also cannot be captured by plain name before C++20.
        connect(b, &QPushButton::clicked, this, [this, op = op] { Run(op); });
        buttons->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
}

void CStorageCardDlg::Run(CStorageCardModel::Op op)
{
    // The boxes are read afresh on each press, so a changed choice counts after a failed attempt,
    // which leaves the dialog open.
    m_model.program = m_boxes[0]->isChecked();
    m_model.sysBlock = m_boxes[1]->isChecked();
    m_model.dataBlock = m_boxes[2]->isChecked();
    m_model.gvt = m_boxes[3]->isChecked();
    if (m_model.Run(op))
        QDialog::accept();
}

CSettingCardPswDlg::CSettingCardPswDlg(int kind, QWidget* parent) : QDialog(parent), m_model(kind)
{
    setObjectName(QStringLiteral("CSettingCardPswDlg"));
    setWindowTitle(g_LoadString(m_model.TitleId()));
    m_password = PasswordEdit(this);
    m_confirm = PasswordEdit(this);
    auto* form = new QFormLayout;
    form->addRow(T("密码："), m_password);
    form->addRow(T("确认密码："), m_confirm);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(OkCancel(this));
}

CSettingCardPswDlg::~CSettingCardPswDlg()
{
    WipeEdit(m_password);
    WipeEdit(m_confirm);
}

void CSettingCardPswDlg::accept()
{
    CSettingCardPswModel::Focus focus = CSettingCardPswModel::emFocusNone;
    if (!m_model.OnOK(m_password->text(), m_confirm->text(), focus)) {
        // Unlike the controller password dialog, this one moves the focus on every refusal: to the
        // password unless the model names the confirmation.
        FocusAll(focus == CSettingCardPswModel::emFocusConfirm ? m_confirm : m_password);
        return;
    }
    WipeEdit(m_password);
    WipeEdit(m_confirm);
    QDialog::accept();
}

// ---- Information dialogs --------------------------------------------------------------------

QTreeWidget* g_CreatePropertyList(const std::vector<tagPropGroup>& groups, QWidget* parent)
{
    auto* tree = new QTreeWidget(parent);
    tree->setColumnCount(2);
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setAlternatingRowColors(true);
    for (const tagPropGroup& g : groups) {
        auto* top = new QTreeWidgetItem(tree, QStringList{g.name});
        QFont bold = top->font(0);
        bold.setBold(true);
        top->setFont(0, bold);
        top->setFirstColumnSpanned(true);
        for (const tagPropRow& r : g.rows)
            new QTreeWidgetItem(top, QStringList{r.name, r.value});
    }
    // Expanded before the column is measured, because rows inside a collapsed group do not count
    // towards its width. The 24 pixels added below are room beyond the widest name.
    tree->expandAll();
    tree->resizeColumnToContents(0);
    tree->setColumnWidth(0, tree->columnWidth(0) + 24);
    return tree;
}

CGCMInfoDlg::CGCMInfoDlg(const tagGCMInfoView& view, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CGCMInfoDlg"));
    setWindowTitle(T("PLC信息"));
    m_props = g_CreatePropertyList(view.groups, this);
    m_modules = new QTableWidget(int(view.modules.size()), 6, this);
    m_modules->setHorizontalHeaderLabels(g_GCMModuleColumns());
    m_modules->verticalHeader()->hide();
    m_modules->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_modules->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Each module row must hold at least six texts, one for each column; the inner loop does not
    // check it.
    for (int r = 0; r < int(view.modules.size()); ++r)
        for (int c = 0; c < 6; ++c)
            m_modules->setItem(r, c, new QTableWidgetItem(view.modules[r][c]));
    static const int parts[] = {60, 150, 40, 40, 50, 70};
    const int width = 560;
    // Scales the proportions to pixels: 60 becomes 60 * 560 / 430 = 78 and 150 becomes 195.
    // Multiplying first keeps the integer division from cutting each ratio to 0.
    for (int c = 0; c < 6; ++c)
        m_modules->setColumnWidth(c, parts[c] * width / 430);
    m_modules->horizontalHeader()->setStretchLastSection(true);
    m_modules->setMaximumHeight(130);
    auto* ok = new QDialogButtonBox(this);
    ok->addButton(T("确定"), QDialogButtonBox::AcceptRole);
    connect(ok, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_props, 1);
    layout->addWidget(m_modules);
    layout->addWidget(ok);
    resize(620, 720);
}

CMDIInfoDlg::CMDIInfoDlg(const std::vector<tagPropGroup>& groups, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CMDIInfoDlg"));
    setWindowTitle(T("变频器信息"));
    m_props = g_CreatePropertyList(groups, this);
    auto* ok = new QDialogButtonBox(this);
    ok->addButton(T("确定"), QDialogButtonBox::AcceptRole);
    connect(ok, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_props, 1);
    layout->addWidget(ok);
    resize(420, 380);
}

// ---- Faults ---------------------------------------------------------------------------------

CPlcFaultDlgBase::CPlcFaultDlgBase(QWidget* parent) : QDialog(parent)
{
    m_grid = new CFlexGrid(this);
    // m_faults keeps no grid of its own but works on the model of m_grid. Rows therefore change
    // through m_faults, and SyncLayout() on m_grid follows in the dialogs.
    m_faults = std::make_unique<CPlcFaultGrid>(m_grid->Grid());
    m_faults->Setup();
    CFlexGridModel& g = m_grid->Grid();
    g.SetEditable(CFlexGridModel::EditNone);
    g.SetSelectionMode(CFlexGridModel::SelByRow);
    g.SetExtendLastCol(true);
    // 780 pixels at 15 twips each are 11700 twips, so the first columns get 975, 2340, 1462, 1462
    // and 2340. The last column of the grid extends over the space left.
    const int w = 780 * 15;  // client width in twips
    const int widths[] = {w / 12, w / 5, w / 8, w / 8, w / 5};
    for (int c = 0; c < 5; ++c)
        g.SetColWidth(c, widths[c]);
    g.Events.AfterRowColChange = [this](int, int, int, int) { UpdateDetail(); };
    g.Events.DblClick = [this] { OnDoubleClick(m_grid->Grid().Row()); };
    m_detail = new QPlainTextEdit(this);
    m_detail->setReadOnly(true);
    m_detail->setMaximumHeight(110);
    resize(820, 460);
}

// Defaulted here rather than in the class, since deleting m_faults needs the complete type
// CPlcFaultGrid.
CPlcFaultDlgBase::~CPlcFaultDlgBase() = default;

QString CPlcFaultDlgBase::DetailShown() const { return m_detail->toPlainText(); }

void CPlcFaultDlgBase::UpdateDetail()
{
    // Runs on row changes and again after each merge of current faults. When the code is the one
    // last shown, the text is not set again, which would lose the user's scroll position and
    // selection every few seconds.
    const QString code = m_faults->CodeOfRow(m_grid->Grid().Row());
    if (code == m_shownCode)
        return;
    m_detail->setPlainText(CPlcFaultGrid::DetailText(code));
    m_shownCode = code;
}

void CPlcFaultDlgBase::OnDoubleClick(int row)
{
    // A step of 0 or less means that the row leads to no place in the program, and the double
    // click does nothing.
    const int step = m_faults->StepOfRow(row);
    if (step > 0)
        if (CStrovikApp* app = AfxGetApp())
            app->GotoProgramStep(step);
}

namespace {
// Shared by both fault dialogs. The layout is returned so that each can add its own row of buttons
// below the detail text; the grid takes the spare height.
QVBoxLayout* FaultLayout(QDialog* dlg, CFlexGrid* grid, QPlainTextEdit* detail)
{
    auto* layout = new QVBoxLayout(dlg);
    layout->addWidget(grid, 1);
    layout->addWidget(new QLabel(T("故障原因和消除条件："), dlg));
    layout->addWidget(detail);
    return layout;
}
}

CPlcErrorHistoryDlg::CPlcErrorHistoryDlg(QWidget* parent) : CPlcFaultDlgBase(parent)
{
    setObjectName(QStringLiteral("CPlcErrorHistoryDlg"));
    setWindowTitle(T("历史故障"));
    QVBoxLayout* layout = FaultLayout(this, m_grid, m_detail);
    auto* buttons = new QHBoxLayout;
    auto* refresh = new QPushButton(T("刷新"), this);
    auto* clear = new QPushButton(T("清除历史故障"), this);
    auto* close = new QPushButton(T("关闭"), this);
    connect(refresh, &QPushButton::clicked, this, &CPlcErrorHistoryDlg::Refresh);
    connect(clear, &QPushButton::clicked, this, &CPlcErrorHistoryDlg::ClearHistory);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(refresh);
    buttons->addWidget(clear);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // The history is read here, so the window appears with its rows already in place.
    Refresh();
}

void CPlcErrorHistoryDlg::Refresh()
{
    CWaitCursor wait;
    // Cleared before the read, so after a failure the grid is empty instead of showing an older
    // list as if it were current.
    m_faults->ClearRows();
    QVector<tagErrorInfo> list;
    if (g_ReadPlcFaults(emCmdErrorHistory, list) == 1) {
        m_faults->FillHistory(list);
        // The first row below the fixed ones is selected, if there is one. UpdateDetail() is then
        // called directly, so the text does not depend on the grid reporting a change of row.
        if (m_faults->DataRows() > 0)
            m_grid->Grid().SetRowCol(m_grid->Grid().FixedRows(), 0);
        UpdateDetail();
    }
    m_grid->Grid().SetLeftCol(0);
    m_grid->SyncLayout();
}

void CPlcErrorHistoryDlg::ClearHistory() { g_ClearPlcFaultHistory(); }

CPlcErrorDlg::CPlcErrorDlg(QWidget* parent) : CPlcFaultDlgBase(parent), m_thread(std::make_unique<CCustomThread>())
{
    setObjectName(QStringLiteral("CPlcErrorDlg"));
    setWindowTitle(T("当前故障"));
    QVBoxLayout* layout = FaultLayout(this, m_grid, m_detail);
    QPalette pal = m_detail->palette();
    pal.setColor(QPalette::Base, Qt::white);
    m_detail->setPalette(pal);
    auto* buttons = new QHBoxLayout;
    auto* clear = new QPushButton(T("清空界面"), this);
    auto* history = new QPushButton(T("历史故障"), this);
    auto* reset = new QPushButton(T("故障复位"), this);
    reset->setEnabled(false);  // the controller offers no fault reset of its own
    auto* ok = new QPushButton(T("确定"), this);
    auto* cancel = new QPushButton(T("取消"), this);
    connect(clear, &QPushButton::clicked, this, &CPlcErrorDlg::ClearDisplay);
    connect(history, &QPushButton::clicked, this, &CPlcErrorDlg::OpenHistory);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(clear);
    buttons->addWidget(history);
    buttons->addWidget(reset);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Started last: the worker uses the dialog at once, through the owner pointer passed here, so
    // everything it reaches has to be built by then.
    m_thread->Start(&CPlcErrorDlg::Worker, this);
}

CPlcErrorDlg::~CPlcErrorDlg()
{
    // The worker holds a plain pointer to this dialog, so destruction waits until the thread has
    // ended, asking again every 10 ms.
    while (m_thread->IsRunning() && !m_thread->Stop())
        QThread::msleep(10);
}

unsigned CPlcErrorDlg::Worker(void* param)
{
    auto* p = static_cast<CCustomThread::Param*>(param);
    auto* dlg = static_cast<CPlcErrorDlg*>(p->pOwner);
    while (!CCustomThread::ShouldStop(param)) {
        // No reading is started while the history window is open; the loop just goes on waiting.
        // OpenHistory() sets the flag on the dialog's thread.
        if (!dlg->HistoryOpen()) {
            QVector<tagErrorInfo> list;
            // The read may block, and it does so on this thread, leaving the window responsive.
            // The list is local and copied into the queued call, so a later reading cannot change
            // one that still waits.
            const long rc = g_ReadPlcFaults(emCmdErrorCurrent, list, false);
            // The list is merged on the dialog's own thread; a dialog gone by then takes nothing.
            QMetaObject::invokeMethod(dlg, [dlg, rc, list] { dlg->OnFaultsRead(rc, list); }, Qt::QueuedConnection);
        }
        // A pause of about 5 seconds, 50 times 100 ms. Cut up like this, it notices a stop request
        // within about a tenth of a second.
        for (int i = 0; i < 50 && !CCustomThread::ShouldStop(param); ++i)
            QThread::msleep(100);
    }
    return 0;
}

void CPlcErrorDlg::OnFaultsRead(long result, const QVector<tagErrorInfo>& list)
{
    // A failed reading is reported and the rows already shown stay.
    if (result != 1) {
        g_ReportCommResult(result, g_LoadString(64359));
        return;
    }
    CFlexGridModel& g = m_grid->Grid();
    // Painting is held back so that the merge shows as one change. It must be switched on again on
    // every path, so no return may be added in between.
    g.SetRedraw(false);
    m_faults->MergeCurrent(list);
    if (m_faults->DataRows() > 0)
        UpdateDetail();
    g.SetRedraw(true);
    m_grid->SyncLayout();
}

void CPlcErrorDlg::ClearDisplay()
{
    m_faults->ClearRows();
    m_detail->clear();
    m_grid->SyncLayout();
}

void CPlcErrorDlg::OpenHistory()
{
    // Set before the history dialog is created, because its constructor already reads from the
    // controller. A reading that the worker has begun is not interrupted.
    m_historyOpen = 1;
    CPlcErrorHistoryDlg history(this);
    g_RunModal(history);
    m_historyOpen = 0;
}

void CPlcErrorDlg::done(int r)
{
    // Accept and reject both end in done(), so each way of closing passes here. While the worker
    // has not ended, the dialog stays open and the user can close it again later.
    if (!m_thread->Stop())
        return;
    QDialog::done(r);
}

// ---- Commands -------------------------------------------------------------------------------

void g_OnSetPlcPassword(int kind)
{
    CSetPassWordDlg dlg(kind);
    g_RunModal(dlg);
}

void g_OnPlcClock()
{
    QString model;
    if (!g_ReadPlcModel(model, nullptr))
        return;
    // This model gets a message in place of the dialog, and its clock is not read. The name is
    // compared without regard to case.
    if (model.compare(QLatin1String("KR52A"), Qt::CaseInsensitive) == 0) {
        AfxMessageBox(63223);
        return;
    }
    tagGCMTime t;
    const long rc = CCommunicater::GetGCMClock(&t, emExecuteBlock, emCommandLevelNormal);
    if (rc != 1) {
        g_ReportCommResult(rc, g_LoadString(63038));
        return;
    }
    CSetGCMTimeDlg dlg(t);
    g_RunModal(dlg);
}

void g_OnStorageCard()
{
    CStorageCardDlg dlg;
    g_RunModal(dlg);
}

void g_OnCardPassword(int kind)
{
    CSettingCardPswDlg dlg(kind);
    g_RunModal(dlg);
}

void g_OnPlcInfo()
{
    tagGCMInfo info;
    // The result is handed to g_NoteRunInfoRead() before it is tested, so the status line learns
    // of a failed read as well.
    const long rc = CCommunicater::GetGCMInfo(&info, emExecuteBlock, emCommandLevelNormal);
    // What the controller says of its run state reaches the status line too.
    g_NoteRunInfoRead(rc, info);
    if (rc != 1) {
        g_ReportCommResult(rc, g_LoadString(63040));
        return;
    }
    CGCMInfoDlg dlg(g_BuildGCMInfoView(info));
    g_RunModal(dlg);
}

void g_OnInverterInfo()
{
    tagMDIInfo info;
    const long rc = CCommunicater::GetMDIInfo(&info, emExecuteBlock, emCommandLevelNormal);
    if (rc != 1) {
        g_ReportCommResult(rc, g_LoadString(63308));
        return;
    }
    CMDIInfoDlg dlg(g_BuildMDIInfoView(info));
    g_RunModal(dlg);
}

void g_OnPlcFaults()
{
    // Nothing is read here. The dialog's worker makes the first reading as soon as it starts, so
    // the window can open before any fault is listed.
    CPlcErrorDlg dlg;
    g_RunModal(dlg);
}

void g_OnPlcFaultHistory()
{
    CPlcErrorHistoryDlg dlg;
    g_RunModal(dlg);
}
