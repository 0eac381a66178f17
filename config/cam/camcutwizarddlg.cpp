/*
 * Shows the parameters of a rotary or chasing cut instruction as a form beside a drawing of the
 * resulting cycle, and lets the user change them. A CCutWizardModel made from the instruction text
 * holds the values and the rules; the widgets are filled from it once, in the constructor. The
 * preview button and OK both copy the widgets back through Exchange() first, then ask the model:
 * Preview() checks and rebuilds the drawn cycle, Check() only checks. A refusal is shown in a box
 * and keeps the dialog open.
 */
#include "config/cam/camcutdlg.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using dlgtext::T;

CCamInsCutDlg::CCamInsCutDlg(CCutWizardModel::Kind kind, const QString& text, bool readOnly, const QList<unsigned>& dataTypes,
                             QWidget* parent)
    : QDialog(parent), m_model(std::make_unique<CCutWizardModel>(kind, text, dataTypes))
{
    const bool rotary = kind == CCutWizardModel::Kind::RotaryCut;
    setWindowTitle(rotary ? T("飞剪") : T("追剪"));
    auto* top = new QHBoxLayout(this);
    m_preview = new CCutPreviewFrame(
        [this] {
            // The cycle is read when the frame asks for it, not when the dialog is built, so
            // OnPreview needs only an update() to show a rebuilt one. in.points refers to the
            // model's own list, not to a copy.
            tagCamPreviewInput in;
            const tagCutCycle& c = m_model->Cycle();
            in.points = &c.points;
            in.dMasterLength = c.dMasterLength;
            in.position = {c.dSlaveLow, c.dSlaveHigh};
            in.mode = CamRangeMode::Raised;
            in.dLabelSpan = c.dMasterLength;
            in.bDecimals = true;
            return in;
        },
        0, true, this);
    top->addWidget(m_preview, 1);

    auto* right = new QVBoxLayout;
    auto* picture = new QLabel(this);
    picture->setPixmap(
        QPixmap::fromImage(g_CutSchematicImage(!rotary, rotary ? QSize(480, 280) : QSize(480, 373), false, devicePixelRatioF())));
    right->addWidget(picture);
    auto* form = new QGridLayout;
    const auto label = [kind](int field) { return CCutWizardModel::FieldLabel(kind, field); };
    int row = 0;
    for (int field : m_model->Fields()) {
        form->addWidget(new QLabel(label(field), this), row, 0);
        if (field == kWizMode) {
            m_mode = new QComboBox(this);
            if (rotary)
                m_mode->addItems({T("0:起点非同步区中点"), T("1:起点同步区中点")});
            else
                m_mode->addItems({T("0:起点加速段"), T("1:起点同步段")});
            // The item index is the mode number itself, here and in Exchange(), so the items must
            // stay in the order 0, 1.
            m_mode->setCurrentIndex(m_model->Mode());
            form->addWidget(m_mode, row, 1);
        } else {
            auto* e = new QLineEdit(m_model->Text(field), this);
            m_edits[field] = e;
            form->addWidget(e, row, 1);
        }
        auto* operand = new QLabel(m_model->Label(field), this);
        operand->setObjectName(QStringLiteral("operand%1").arg(CCutWizardModel::LabelId(field)));
        form->addWidget(operand, row, 2);
        ++row;
    }
    form->setColumnStretch(2, 1);
    right->addLayout(form);
    right->addStretch();
    auto* buttons = new QHBoxLayout;
    auto* previewBtn = new QPushButton(T("预览"), this);
    auto* ok = new QPushButton(T("确定"), this);
    auto* cancel = new QPushButton(T("取消"), this);
    buttons->addWidget(previewBtn);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    right->addLayout(buttons);
    top->addLayout(right, 0);
    ok->setEnabled(!readOnly);
    ok->setDefault(!readOnly);
    connect(previewBtn, &QPushButton::clicked, this, &CCamInsCutDlg::OnPreview);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(1200, 640);
}

void CCamInsCutDlg::Exchange()
{
    // Texts go in as typed, numbers or not; the model judges them afterwards in Check() or
    // Preview().
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it)
        m_model->SetText(it.key(), it.value()->text());
    m_model->SetMode(m_mode->currentIndex());
}

void CCamInsCutDlg::OnPreview()
{
    Exchange();
    tagCutMessage msg;
    if (!m_model->Preview(&msg)) {
        AfxMessageBox(msg.text);
        // msg.focus is a field id. The mode list is not in m_edits, so value() gives null for it
        // and the focus is left alone.
        if (QLineEdit* e = m_edits.value(msg.focus))
            e->setFocus();
        return;
    }
    m_preview->update();
}

void CCamInsCutDlg::accept()
{
    Exchange();
    tagCutMessage msg;
    if (!m_model->Check(&msg)) {
        AfxMessageBox(msg.text);
        if (QLineEdit* e = m_edits.value(msg.focus))
            e->setFocus();
        return;
    }
    QDialog::accept();
}
