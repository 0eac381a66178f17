/*
 * Connects the grid, the D-register edits and the buttons of the dialog to a CCamMandrillModel,
 * which holds the rows while they are edited. Grid events pass through the model first, and their
 * results are then written back to the widgets. Grid row 0 is the header, so each handler
 * subtracts one to get the model row. Changes stay in the model until accept stores them in the
 * caller's switch set; cancelling leaves that set as it was.
 */
#include "config/cam/cammandrilldlg.h"
#include "app/strovikapp.h"
#include "config/cam/camdlgs.h"
#include "config/cam/cammandrillmodel.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/modalrunner.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using dlgtext::T;

namespace {
using Col = CCamMandrillModel;

// Message 0 means nothing was refused and shows no box, so callers may pass any result
// unconditionally. The not-an-integer code has its text here; other values are used as message
// ids.
void ShowMandrillRefusal(unsigned msg)
{
    if (msg == CCamMandrillModel::nMsgNotInteger)
        AfxMessageBox(T("请输入一个整数。"), MB_OK | MB_ICONEXCLAMATION);
    else if (msg)
        AfxMessageBox(msg);
}
}  // namespace

// The set is dereferenced at once to build the model and its pointer is kept for accept, so it
// must be non-null and outlive the dialog.
CCamMandrillDlg::CCamMandrillDlg(tagCamSwitchSet* set, int unit, const QString& masterLength, const tagCamElemRanges& ranges,
                                 bool editable, QWidget* parent)
    : QDialog(parent), m_set(set), m_editable(editable),
      m_model(std::make_unique<CCamMandrillModel>(*set, unit, masterLength, ranges))
{
    setWindowTitle(T("电子凸轮顶杆"));
    auto* top = new QVBoxLayout(this);
    auto* form = new QGridLayout;
    form->addWidget(new QLabel(T("主轴长度："), this), 0, 0);
    auto* length = new QLineEdit(masterLength, this);
    length->setEnabled(false);
    length->setMaximumWidth(120);
    form->addWidget(length, 0, 1);
    m_sync = new QCheckBox(T("同步到软元件"), this);
    m_sync->setEnabled(editable);
    m_dKind = new QComboBox(this);
    m_dKind->addItem(QStringLiteral("D"));
    m_firstD = new QLineEdit(this);
    m_lastD = new QLineEdit(this);
    // The last D is computed by the model from the first D and the number of switches, so it can't
    // be typed.
    m_lastD->setEnabled(false);
    m_firstD->setMaximumWidth(90);
    m_lastD->setMaximumWidth(90);
    auto* syncRow = new QHBoxLayout;
    syncRow->addWidget(m_dKind);
    syncRow->addWidget(m_firstD);
    syncRow->addWidget(new QLabel(QStringLiteral("—"), this));
    syncRow->addWidget(m_lastD);
    syncRow->addStretch();
    form->addWidget(m_sync, 1, 0);
    form->addLayout(syncRow, 1, 1, 1, 2);
    form->setColumnStretch(2, 1);
    top->addLayout(form);

    m_grid = new CFlexGrid(this);
    m_grid->setMinimumHeight(240);
    top->addWidget(m_grid, 1);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(T("确定"), this);
    auto* cancel = new QPushButton(T("取消"), this);
    ok->setDefault(true);
    ok->setEnabled(editable);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);

    CFlexGridModel& g = m_grid->Grid();
    g.SetFontName(g_LoadString(63108));
    g.SetCols(Col::nCols);
    g.SetFixedRows(1);
    g.SetFixedCols(0);
    g.SetLeftCol(0);
    g.SetColumnTitles(QStringLiteral("Add|Del|Type|Addr|M-Pos|Elem|F-Action|B-Action"));
    const int widths[] = {500, 500, 600, 700, 700, 800, 820};
    for (int c = 0; c < int(std::size(widths)); ++c)
        g.SetColWidth(c, widths[c]);
    g.SetColComboList(Col::colType, QStringLiteral("M|Y"));
    g.SetColComboList(Col::colAction, CCamMandrillModel::ActionNames().join(u'|'));
    g.SetColComboList(Col::colBack, CCamMandrillModel::ActionNames().join(u'|'));
    g.SetEditable(editable ? CFlexGridModel::EditKbdMouse : CFlexGridModel::EditNone);
    // The header arrives as model row -1, which CanEdit refuses, so it needs no test of its own
    // here.
    g.Events.BeforeEdit = [this](int row, int col, bool& cancel) { cancel = !m_model->CanEdit(row - 1, col); };
    g.Events.DblClick = [this] {
        CFlexGridModel& grid = m_grid->Grid();
        if (m_model->StartsEditOnDoubleClick(grid.MouseCol()) && grid.MouseRow() >= 1 && !grid.IsEditing())
            grid.EditCell(grid.MouseRow(), grid.MouseCol());
    };
    // The typed text is checked while the cell is still being edited; cancelling keeps it out of
    // AfterEdit, which stores without checking the range again.
    g.Events.ValidateEdit = [this](int row, int col, bool& cancel) {
        const tagMandrillCheck check = m_model->Validate(row - 1, col, m_grid->Grid().EditText());
        if (!check.Ok()) {
            ShowMandrillRefusal(check.nMsg);
            cancel = true;
        }
    };
    g.Events.AfterEdit = [this](int row, int col) {
        m_model->AfterEdit(row - 1, col, m_grid->Grid().TextMatrix(row, col));
        // The model may normalise what was typed, so the cell is rewritten with the stored text.
        m_grid->Grid().SetTextMatrix(row, col, m_model->CellText(row - 1, col));
    };
    g.Events.Click = [this] {
        const int row = m_grid->Grid().MouseRow(), col = m_grid->Grid().MouseCol();
        // The add and delete pictures are clicked rather than edited, so the grid's edit mode
        // doesn't cover them and the read-only state is tested here.
        if (!m_editable || row < 1 || !m_model->HasPicture(row - 1, col))
            return;
        const tagMandrillCheck check = m_model->Click(row - 1, col, [this] { return AskFix(); });
        ShowMandrillRefusal(check.nMsg);
        // Runs after a refusal too, because Click renumbers the mirror in every case where it acts
        // on a picture.
        Refresh();
    };
    // clicked is emitted for user action only, so the setChecked in Refresh doesn't come back into
    // this handler.
    connect(m_sync, &QCheckBox::clicked, this, [this](bool on) {
        m_model->SetSync(on, [this] { return AskFix(); });
        Refresh();
    });
    connect(m_firstD, &QLineEdit::editingFinished, this, [this] { ApplyFirstD(); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Opening: a stored mirror that no longer fits the model's D range asks to move down.
    m_model->Renumber([this] { return AskFix(); });
    Refresh();
    resize(480, 420);
}

// Defined here, where CCamMandrillModel is complete, because the header only forward declares it
// and unique_ptr needs the full type to delete it.
CCamMandrillDlg::~CCamMandrillDlg() = default;

bool CCamMandrillDlg::AskFix()
{
    return AfxMessageBox(62686, MB_YESNO) == IDYES;
}

// Returns true when there is nothing to take: the mirror is off or the text equals the stored
// number. This keeps a mere loss of focus from renumbering.
bool CCamMandrillDlg::ApplyFirstD()
{
    if (!m_model->IsSync() || m_firstD->text() == QString::number(m_model->FirstD()))
        return true;
    const tagMandrillCheck check = m_model->SetFirstD(m_firstD->text(), [this] { return AskFix(); });
    if (!check.Ok()) {
        ShowMandrillRefusal(check.nMsg);
        m_firstD->setFocus();
    }
    // After a refusal this puts the model's unchanged first D back into the edit; after success it
    // shows the new numbers in the grid.
    Refresh();
    return check.Ok();
}

void CCamMandrillDlg::FillGrid()
{
    CFlexGridModel& g = m_grid->Grid();
    const auto& rows = m_model->Rows();
    // One row more than the model has, for the header; model row r is drawn in grid row r + 1.
    g.SetRows(int(rows.size()) + 1);
    static const QImage addPic = g_CamGridPicture(true);
    static const QImage delPic = g_CamGridPicture(false);
    for (int r = 0; r < int(rows.size()); ++r) {
        for (int c = 0; c < Col::nCols; ++c) {
            g.SetTextMatrix(r + 1, c, m_model->CellText(r, c));
            const bool picture = c <= Col::colDel && m_model->HasPicture(r, c);
            // An empty QVariant clears the picture, which matters after an insert or delete, when
            // a grid row may now show another kind of row.
            g.SetCellPicture(r + 1, c, picture ? QVariant(c == Col::colAdd ? addPic : delPic) : QVariant());
        }
        // The mirror register is calculated and never editable, so its text is grey.
        g.SetCellForeColor(r + 1, Col::colElem, QColor(192, 192, 192));
    }
    m_grid->SyncLayout();
}

// Brings all widgets in line with the model, including the sync box, since a renumbering may have
// switched the mirror off or moved its first D.
void CCamMandrillDlg::Refresh()
{
    const bool sync = m_model->IsSync();
    m_sync->setChecked(sync);
    m_dKind->setEnabled(sync && m_editable);
    m_firstD->setEnabled(sync && m_editable);
    m_firstD->setText(QString::number(m_model->FirstD()));
    m_lastD->setText(QString::number(m_model->LastD()));
    FillGrid();
}

// Reading only, OK does nothing and the dialog is left through reject. A refused first D keeps the
// dialog open with nothing stored.
void CCamMandrillDlg::accept()
{
    // A first D typed but not yet taken is checked as on leaving its edit.
    if (!m_editable || !ApplyFirstD())
        return;
    // The live set is rewritten before the data centre is told that it changed.
    m_model->Store(*m_set);
    if (CStrovikApp* app = AfxGetApp())
        if (CDataManageCenter* dc = app->GetDataManageCenter())
            dc->SetModifyFlag(TRUE);
    QDialog::accept();
}

bool g_RunCamMandrillDlg(tagCamSwitchSet* set, int unit, const QString& masterLength, bool editable, QWidget* parent)
{
    // Tested before the dialog is built, because its constructor dereferences the set.
    if (!set)
        return false;
    CCamMandrillDlg dlg(set, unit, masterLength, g_CamElemRanges(), editable, parent);
    return g_RunModal(dlg) == QDialog::Accepted;
}
