/*
 * Puts two windows over the element write and force models: a modal batch dialog around a grid,
 * and a modeless dialog that sets one element at a time. The batch dialog lets its model fill the
 * grid and asks it on OK whether to close. The set-element dialog copies its widgets into the
 * model before a write button acts, and copies the model back after new elements arrive. The
 * models build and send the requests; the windows only lay out, move text and manage their
 * lifetime.
 */
#include "mainframe/debugdlg.h"
#include "app/strovikapp.h"
#include "mainframe/mainfrm.h"
#include "platform/core/strings.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/flexgridmodel.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_ids.h"
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
using dlgtext::T;

}  // namespace

// ---- The batch dialog -----------------------------------------------------------------------------

CDebugDlg::CDebugDlg(int mode, const CSoftAddrMap* elems, QWidget* parent, const tagDebugEnv& env)
    : QDialog(parent), m_grid(new CFlexGrid(this))
{
    setObjectName(QStringLiteral("CDebugDlg"));
    // The model keeps a reference to the grid's model. It is destroyed with the members, before
    // QDialog deletes the grid as a child widget, so its destructor can still reach the grid.
    m_model = std::make_unique<CDebugModel>(mode, elems, m_grid->Grid(), env);
    // Enter on the last element confirms the force or the write.
    m_grid->SetEnterOnLastRowLeaves(true);
    // Must run before the width is summed below, since it sets the column widths and hides columns
    // according to the mode.
    m_model->InitDialog();
    setWindowTitle(g_LoadString(m_model->CaptionId()));
    auto* box = new QDialogButtonBox(this);
    box->addButton(T("确定"), QDialogButtonBox::AcceptRole);
    // Mode 4 only lists elements and sends nothing, so there is nothing to cancel.
    if (mode != CDebugModel::emReadAllForced)
        box->addButton(T("取消"), QDialogButtonBox::RejectRole);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addWidget(box);
    // Wide enough for the visible columns, tall enough for a dozen rows.
    int width = 0;
    // The widths are in twips and hidden columns don't count: write mode sums 1000+1000+2000+500 =
    // 4500, unforce 2500 without the value column, read-all 4000 without the check column.
    for (int c = 0; c < CDebugModel::colCount; ++c)
        if (!m_grid->Grid().ColHidden(c))
            width += CFlexGrid::TwipsToPixels(m_grid->Grid().ColWidth(c));
    m_grid->setMinimumSize(width + 24, m_grid->DefaultRowHeight() * 12);
    m_grid->SyncLayout();
}

CDebugDlg::~CDebugDlg() = default;

// OK closes the dialog only if the model agrees. On false the model has left the grid at the cell
// to correct, so the focus goes back there and the user can type at once.
void CDebugDlg::accept()
{
    const bool close = m_model->OnOK();
    m_grid->viewport()->update();
    if (close)
        QDialog::accept();
    else
        m_grid->setFocus();
}

int g_RunDebugDlg(int mode, const CSoftAddrMap* elems, QWidget* parent)
{
    // The dialog lives on the stack for the modal run, so the elements need to stay valid only
    // until this call returns.
    CDebugDlg dlg(mode, elems, parent ? parent : g_GetMainFrame());
    return g_RunModal(dlg);
}

void g_ShowReadAllForcedDlg() { g_RunDebugDlg(CDebugModel::emReadAllForced, nullptr); }

// ---- The set-element dialog -------------------------------------------------------------------------

CDebugNewDlg::CDebugNewDlg(const tagDebugEnv& env, QWidget* parent) : QDialog(parent), m_model(env)
{
    setObjectName(QStringLiteral("CDebugNewDlg"));
    setWindowTitle(T("设置元件"));
    setModal(false);
    m_bit = new QComboBox(this);
    m_bit->setEditable(true);
    m_word = new QComboBox(this);
    m_word->setEditable(true);
    m_radix = new QComboBox(this);
    m_radix->addItems({T("10进制"), T("16进制")});
    m_type = new QComboBox(this);
    m_type->addItems(CDebugNewModel::TypeTexts());
    m_value = new QLineEdit(this);
    for (QComboBox* c : {m_bit, m_word})
        c->setMinimumContentsLength(10);

    static const char* const texts[] = {"写入ON", "写入OFF", "写入ON/OFF取反", "设置", "关闭"};
    for (int i = 0; i < 5; ++i) {
        m_buttons[i] = new QPushButton(T(texts[i]), this);
        // With auto-default on, a focused button would take Enter as a click, and the key would
        // not reach keyPressEvent, which closes the dialog.
        m_buttons[i]->setAutoDefault(false);
    }
    // The model works from its own strings, not from the widgets, so they must be copied in before
    // each write.
    connect(m_buttons[0], &QPushButton::clicked, this, [this] { TakeIntoModel(); m_model.WriteOn(); });
    connect(m_buttons[1], &QPushButton::clicked, this, [this] { TakeIntoModel(); m_model.WriteOff(); });
    connect(m_buttons[2], &QPushButton::clicked, this, [this] { TakeIntoModel(); m_model.WriteToggle(); });
    connect(m_buttons[3], &QPushButton::clicked, this, [this] { TakeIntoModel(); m_model.OnSet(); });
    connect(m_buttons[4], &QPushButton::clicked, this, &QDialog::hide);
    // activated fires on the user's choice only, so filling the box from code doesn't come through
    // here.
    connect(m_word, &QComboBox::activated, this, [this](int index) {
        m_model.SelectWordItem(index);
        m_type->setCurrentText(m_model.m_strType);
    });

    auto* bits = new QGroupBox(T("位软元件"), this);
    auto* bitLayout = new QGridLayout(bits);
    bitLayout->addWidget(m_bit, 0, 0, 1, 3);
    for (int i = 0; i < 3; ++i)
        bitLayout->addWidget(m_buttons[i], 1, i);
    auto* words = new QGroupBox(T("字软元件"), this);
    auto* wordLayout = new QGridLayout(words);
    wordLayout->addWidget(m_word, 0, 0, 1, 3);
    wordLayout->addWidget(new QLabel(T("数据类型"), words), 1, 0);
    wordLayout->addWidget(m_type, 1, 1);
    wordLayout->addWidget(m_radix, 1, 2);
    wordLayout->addWidget(new QLabel(T("值"), words), 2, 0);
    wordLayout->addWidget(m_value, 2, 1);
    wordLayout->addWidget(m_buttons[3], 2, 2);
    auto* close = new QHBoxLayout;
    close->addStretch();
    close->addWidget(m_buttons[4]);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bits);
    layout->addWidget(words);
    layout->addLayout(close);
    FillFromModel();
}

CDebugNewDlg::~CDebugNewDlg() = default;

QPushButton* CDebugNewDlg::Button(int id) const
{
    // Parallel to m_buttons: number 6 stands at index 3, the set button. An unknown number gives
    // null.
    static const int ids[] = {3, 4, 5, 6, 2};
    for (int i = 0; i < 5; ++i)
        if (ids[i] == id)
            return m_buttons[i];
    return nullptr;
}

void CDebugNewDlg::SetElements(const CSoftAddrMap* elems, int index)
{
    // Refilling overwrites every input widget, so what the user typed or chose, such as the radix,
    // is saved in the model first.
    TakeIntoModel();
    m_model.SetElements(elems, index);
    if (elems)
        FillFromModel();
}

void CDebugNewDlg::FillFromModel()
{
    auto fill = [](QComboBox* box, const std::vector<CDebugNewModel::tagListItem>& items, int selected) {
        box->clear();
        for (const auto& it : items)
            box->addItem(it.text, it.data);
        // Adding to an empty box may select its first entry, so the model's choice is applied
        // last; -1 goes with an empty list.
        box->setCurrentIndex(selected);
    };
    fill(m_bit, m_model.BitItems(), m_model.m_nBitIndex);
    fill(m_word, m_model.WordItems(), m_model.m_nWordIndex);
    m_type->setCurrentText(m_model.m_strType);
    m_radix->setCurrentIndex(m_model.m_nRadix);
    m_value->setText(m_model.m_strValue);
}

void CDebugNewDlg::TakeIntoModel()
{
    m_model.m_strBitElem = m_bit->currentText();
    m_model.m_strWordElem = m_word->currentText();
    // Any index but 1, including -1 for no selection, counts as decimal.
    m_model.m_nRadix = m_radix->currentIndex() == 1 ? 1 : 0;
    m_model.m_strType = m_type->currentText();
    m_model.m_strValue = m_value->text();
}

// Leaves the destruction to the main window if it holds this very dialog; otherwise just hides.
// The object may be gone afterwards, so callers must not touch members once this returns.
void CDebugNewDlg::DestroyThroughFrame()
{
    if (CMainFrame* frame = g_GetMainFrame(); frame && frame->GetSetElementDlg() == this)
        frame->DestroySetElementDlg();
    else
        hide();
}

void CDebugNewDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        DestroyThroughFrame();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CDebugNewDlg::closeEvent(QCloseEvent* event)
{
    // Accepted before the call below, after which neither the dialog nor its members should be
    // used.
    event->accept();
    DestroyThroughFrame();
}
