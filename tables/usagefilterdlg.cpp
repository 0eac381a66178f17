/*
 * Builds the filter window in code and moves values between its controls and a CFilterModel, which
 * holds the checks, texts and enabled flags. PushValues carries the model out to the controls and
 * accept reads them back, while a click on a box reaches the model at once. An accepted filter is
 * announced to the owner window by WM_USAGE_FILTER; a refused one leaves the dialog open.
 */
#include "tables/usagefilterdlg.h"
#include "platform/core/messages.h"
#include "platform/core/strings.h"
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using dlgtext::T;

CFilterDlg::CFilterDlg(tagUsageFilter* filter, HWND owner, IHardwareQueryer* hardware) : m_model(filter, hardware), m_owner(owner)
{
    setWindowTitle(T("过滤"));
    auto* layout = new QVBoxLayout(this);
    auto* kinds = new QGroupBox(T("显示的元件"), this);
    auto* grid = new QGridLayout(kinds);
    grid->setHorizontalSpacing(8);
    constexpr int perColumn = tagUsageFilter::nDialogKinds / 2;
    for (int i = 0; i < tagUsageFilter::nDialogKinds; ++i) {
        // Kinds run down the left block, then the right one; a block takes four grid columns: box,
        // label, edit and gap. With twelve kinds perColumn is 6, so i = 7 lands in row 1, column
        // 4.
        const int row = i % perColumn, col = (i / perColumn) * 4;
        auto* box = new QCheckBox(tagUsageFilter::KindText(i), kinds);
        auto* edit = new QLineEdit(kinds);
        edit->setObjectName(QStringLiteral("Range%1").arg(tagUsageFilter::KindText(i)));
        edit->setMaxLength(11);
        // Room for the longest range the edit takes.
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00000-00000")) + 12);
        grid->addWidget(box, row, col);
        grid->addWidget(new QLabel(T("范围"), kinds), row, col + 1);
        grid->addWidget(edit, row, col + 2);
        m_boxes[size_t(i)] = box;
        m_edits[size_t(i)] = edit;
        // clicked reports the user's action and not setChecked, so PushValues can set the boxes
        // without calling back into the model.
        connect(box, &QCheckBox::clicked, this, [this, i](bool on) {
            m_model.OnKindClicked(i, on);
            m_edits[size_t(i)]->setEnabled(m_model.m_enabled[size_t(i)]);
        });
    }
    grid->setColumnMinimumWidth(3, 16);
    layout->addWidget(kinds);

    auto* all = new QGroupBox(this);
    auto* allLayout = new QVBoxLayout(all);
    m_pSelectAll = new QCheckBox(T("全部选择"), all);
    allLayout->addWidget(m_pSelectAll);
    allLayout->addWidget(new QLabel(T("范围示例:"), all));
    allLayout->addWidget(new QLabel(T("(*:显示所有    1-10:显示1-10)"), all));
    connect(m_pSelectAll, &QCheckBox::clicked, this, [this](bool on) {
        // The texts typed so far come along, so that unchecking changes nothing.
        for (int i = 0; i < tagUsageFilter::nDialogKinds; ++i)
            m_model.m_texts[size_t(i)] = m_edits[size_t(i)]->text();
        m_model.OnSelectAll(on);
        PushValues();
    });
    layout->addWidget(all);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(T("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(T("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Has to stay last: PushValues writes through m_boxes, m_edits and m_pSelectAll without null
    // checks.
    OnInitDialog();
}

void CFilterDlg::OnInitDialog()
{
    m_model.InitDialog();
    PushValues();
}

void CFilterDlg::PushValues()
{
    for (int i = 0; i < tagUsageFilter::nDialogKinds; ++i) {
        m_boxes[size_t(i)]->setChecked(m_model.m_checked[size_t(i)]);
        m_edits[size_t(i)]->setText(m_model.m_texts[size_t(i)]);
        m_edits[size_t(i)]->setEnabled(m_model.m_enabled[size_t(i)]);
    }
    m_pSelectAll->setChecked(m_model.m_bSelectAll);
}

void CFilterDlg::accept()
{
    // Typing in an edit is not connected to anything, so the texts have to be fetched here before
    // OnOK judges them.
    for (int i = 0; i < tagUsageFilter::nDialogKinds; ++i) {
        m_model.m_checked[size_t(i)] = m_boxes[size_t(i)]->isChecked();
        m_model.m_texts[size_t(i)] = m_edits[size_t(i)]->text();
    }
    int focus = -1;
    // A refusal may name no field; focus is then still -1, which must not index m_edits.
    if (!m_model.OnOK(focus)) {
        if (focus >= 0)
            m_edits[size_t(focus)]->setFocus();
        return;
    }
    // Told on this path alone: a refusal has returned above, and Cancel goes to reject.
    SendMessage(m_owner, WM_USAGE_FILTER, 0, 0);
    QDialog::accept();
}
