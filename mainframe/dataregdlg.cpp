/*
 * Runs the modal exchange that copies D registers from the controller into the project's data
 * block. The constructor gives the model its register range and leaves both write buttons
 * disabled; a successful OnRead fills the grid from the model's words and enables them. The grid
 * is a view: changing a row's form rewrites its text, while writing takes the model's words. After
 * the dialog closes, g_OnReadDataRegisters asks the model where the last write went and from that
 * decides whether an editor window must be reloaded.
 */
#include "mainframe/dataregdlg.h"
#include "app/mdidocbase.h"
#include "app/childframe.h"
#include "app/strovikapp.h"
#include "app/panes/smallcontrols.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/tavrin/communicater.h"
#include "mainframe/mainfrm.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/flexgridmodel.h"
#include "platform/widgets/modalrunner.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
using dlgtext::T;
}

CReadDataRegDlg::CReadDataRegDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CReadDataRegDlg"));
    setWindowTitle(T("读取数据寄存器值"));
    // Must come before the first read: until a range is set the model holds 0..-1, which refuses
    // every register number.
    m_model.InitFromProject();
    m_first = new QLineEdit(this);
    m_last = new QLineEdit(this);
    for (QLineEdit* e : {m_first, m_last})
        e->setMaxLength(4);
    m_grid = new CFlexGrid(this);
    CFlexGridModel& g = m_grid->Grid();
    g.SetCols(4);
    g.SetRows(1);
    g.SetFixedRows(1);
    g.SetFixedCols(0);
    SetColumnTitles(g, g_LoadString(62727));
    const int widths[] = {400, 800, 1200, 1200};
    for (int c = 0; c < 4; ++c)
        g.SetColWidth(c, widths[c]);
    // The drop-down is built from the same string that FormNames splits, so the position of a
    // chosen text among the names is its Form value.
    g.SetColComboList(3, g_LoadString(62731));
    // The widths hold the titles and forms of one language only; the drop-down shows the forms
    // whole.
    m_grid->WidenColumnsToTitles();
    m_grid->WidenColumnToFit(3, CReadDataRegModel::FormNames(), true);
    // The value column holds the widest form of a word whole (sixteen binary digits).
    QStringList widest;
    // These two words cover the long cases: 0x8000 gives -32768, the longest signed text, and
    // 0xFFFF gives 65535 and 8#177777; both need sixteen binary digits.
    for (int form = 0; form < CReadDataRegModel::emFormCount; ++form)
        widest << CReadDataRegModel::FormatValue(0x8000, form) << CReadDataRegModel::FormatValue(0xFFFF, form);
    m_grid->WidenColumnToFit(2, widest);
    g.SetEditable(CFlexGridModel::EditKbdMouse);
    // Editing is limited to the form column, because a number typed into the value column would
    // not reach the model and so would not be written.
    g.Events.BeforeEdit = [](int, int col, bool& cancel) { cancel = col != 3; };
    g.Events.AfterEdit = [this](int row, int col) {
        if (col == 3)
            OnFormChanged(row);
    };
    auto* read = m_read = new QPushButton(T("从RAM读取"), this);
    m_merge = new QPushButton(T("合并到数据块"), this);
    m_overwrite = new QPushButton(T("覆盖数据块"), this);
    auto* exit = new QPushButton(T("退出"), this);
    m_merge->setEnabled(false);
    m_overwrite->setEnabled(false);
    // Qt makes push buttons in a dialog auto-default; without this, Enter in a range edit would
    // press one of them.
    for (QPushButton* b : {read, m_merge, m_overwrite, exit})
        b->setAutoDefault(false);
    connect(read, &QPushButton::clicked, this, &CReadDataRegDlg::OnRead);
    connect(m_merge, &QPushButton::clicked, this, [this] { OnWrite(false); });
    connect(m_overwrite, &QPushButton::clicked, this, [this] { OnWrite(true); });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    auto* range = new QHBoxLayout;
    range->addWidget(new QLabel(QStringLiteral("D"), this));
    range->addWidget(m_first);
    range->addWidget(new QLabel(QStringLiteral("~ D"), this));
    range->addWidget(m_last);
    range->addWidget(read);
    range->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(T("(一次最大可读取500个地址值)"), this));
    buttons->addStretch();
    buttons->addWidget(m_merge);
    buttons->addWidget(m_overwrite);
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(range);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(520, 480);
}

void CReadDataRegDlg::OnRead()
{
    // The buttons and rows are reset before the read, so a refused or failed one leaves no old
    // rows on show and nothing to write.
    m_merge->setEnabled(false);
    m_overwrite->setEnabled(false);
    CFlexGridModel& g = m_grid->Grid();
    g.SetRows(1);
    CReadDataRegModel::Focus focus = CReadDataRegModel::emFocusNone;
    if (!m_model.Read(m_first->text(), m_last->text(), focus)) {
        // A communication failure leaves the focus at emFocusNone, since neither number is to
        // blame; the cursor then stays where it was.
        if (focus != CReadDataRegModel::emFocusNone)
            (focus == CReadDataRegModel::emFocusFirst ? m_first : m_last)->setFocus();
        m_grid->SyncLayout();
        return;
    }
    const QVector<WORD>& values = m_model.Values();
    const QString signedForm = CReadDataRegModel::FormNames().value(CReadDataRegModel::emSigned);
    // One row more than there are values, for the title row. With First() at 100, values[2] lands
    // in row 3 as number 3, D102.
    g.SetRows(values.size() + 1);
    for (int i = 0; i < values.size(); ++i) {
        g.SetTextMatrix(i + 1, 0, QString::number(i + 1));
        g.SetTextMatrix(i + 1, 1, QStringLiteral("D%1").arg(m_model.First() + i));
        g.SetTextMatrix(i + 1, 2, CReadDataRegModel::FormatValue(values[i], CReadDataRegModel::emSigned));
        g.SetTextMatrix(i + 1, 3, signedForm);
    }
    m_grid->SyncLayout();
    m_merge->setEnabled(true);
    m_overwrite->setEnabled(true);
}

// Formats from the model's word and not from the text in the cell, so forms can be switched in any
// order without loss: 0xFFFF shows as -1, then 16#FFFF, then 65535. A row outside the values or an
// unknown form name changes nothing.
void CReadDataRegDlg::OnFormChanged(int row)
{
    CFlexGridModel& g = m_grid->Grid();
    const int index = row - g.FixedRows();
    const int form = int(CReadDataRegModel::FormNames().indexOf(g.TextMatrix(row, 3)));
    if (index < 0 || index >= m_model.Values().size() || form < 0)
        return;
    g.SetTextMatrix(row, 2, CReadDataRegModel::FormatValue(m_model.Values()[index], form));
}

// The result needs no handling here: WriteDataBlock shows its own messages, and the model
// remembers a success for g_OnReadDataRegisters.
void CReadDataRegDlg::OnWrite(bool overwrite) { m_model.WriteDataBlock(overwrite); }

void g_OnReadDataRegisters()
{
    CStrovikApp* app = AfxGetApp();
    if (CCommunicater::GetProtocal() == emProtocalModbus) {
        CDataManageCenter* dc = app ? app->GetDataManageCenter() : nullptr;
        // Under Modbus the command needs an open project and a nonzero capability; other protocols
        // go straight to the dialog.
        if (!app || !app->IsProjectOpen() || !dc || dc->GetCapability(QStringLiteral("MenuEVCUPRG")) == 0) {
            AfxMessageBox(62864);
            return;
        }
    }
    CReadDataRegDlg dlg;
    g_RunModal(dlg);
    if (!dlg.Model().Written())
        return;
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->GetMainFrame()) : nullptr;
    const int id = dlg.Model().WrittenFileId();
    // The open document already shows the block, and reloading it from the file would drop its
    // unsaved edits.
    if (dlg.Model().WrittenToDocument())
        return;
    // The file was written although its window is open, which happens when the document did not
    // take the text. Closing before opening makes the window load the new file. A non-null frame
    // implies a non-null app.
    if (frame && frame->FindChildByDocId(id)) {
        AfxMessageBox(63054);
        frame->CloseDocWindow(id);
        app->OpenProjectFile(id);
    } else {
        AfxMessageBox(63055);
    }
}
