// The unit conversion page of an axis: the mechanics that turn the user's Unit into pulses, the
// formula, and the pictures of the two mechanisms it describes.
#include "config/ethercat/axis/axispagekit.h"
#include "config/ethercat/axis/axispages.h"
#include "config/ethercat/axis/mechpicture.h"
#include "platform/core/strings.h"
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

using dlgtext::T;
using namespace axispage;

// Builds the controls and connects them, but fills in nothing: the model exists only after
// OnInitialUpdate, so each handler first checks m_model. The index in m_edits is fixed as pulses,
// travel, numerator, denominator, and the handlers and OnInitialUpdate rely on it.
CAxisUnitDlg::CAxisUnitDlg(CEtherCATDoc& doc, QWidget* parent) : CKeyedEditPage(doc, parent)
{
    auto* lay = new QVBoxLayout(this);
    auto* box = new QGroupBox(ecatdoc::PageText(ecatdoc::pgAxisUnit), this);
    auto* g = new QGridLayout(box);
    const char* labels[] = {"电机/编码器旋转一圈的脉冲数：", "工作台旋转一圈的移动量：", "齿轮比分子：", "齿轮比分母："};
    const char* units[] = {"(Pulses)", "(Unit)", "(1~65535)", "(1~65535)"};
    for (int i = 0; i < 4; ++i) {
        m_edits[size_t(i)] = NewEdit(box, i != 1);
        AddRow(g, i, T(labels[i]), m_edits[size_t(i)], QString::fromLatin1(units[i]));
    }
    m_reverse = new QCheckBox(T("反向"), box);
    g->addWidget(m_reverse, 4, 0);
    g->setColumnStretch(3, 1);
    lay->addWidget(box);
    // The formula as a fraction in three grid rows. With 10000 pulses, gear 2 to 1 and a travel of
    // 10, moving 5 units takes 10000 * 2 / (10 * 1) * 5 = 10000 pulses.
    auto* formula = new QGroupBox(box);
    auto* fl = new QGridLayout(formula);
    fl->addWidget(new QLabel(T("脉冲数(Pulse) =")), 0, 0, 3, 1);
    fl->addWidget(new QLabel(T("电机/编码器旋转一圈的脉冲数 * 齿轮比分子")), 0, 1, Qt::AlignHCenter);
    auto* bar = new QFrame(formula);
    bar->setFrameShape(QFrame::HLine);
    fl->addWidget(bar, 1, 1);
    fl->addWidget(new QLabel(T("工作台旋转一圈的移动量 * 齿轮比分母")), 2, 1, Qt::AlignHCenter);
    fl->addWidget(new QLabel(T("*  移动距离(Unit)")), 0, 2, 3, 1);
    fl->setColumnStretch(3, 1);
    lay->addWidget(formula);
    // How the quantities sit in the mechanics: a table on a lead screw, a disc.
    auto* pictures = new QHBoxLayout;
    for (size_t i = 0; i < m_pictures.size(); ++i) {
        m_pictures[i] = new CDrawnPicture(mechpic::kWidth, mechpic::kHeight, this);
        const auto mechanism = i == 0 ? mechpic::emLeadScrew : mechpic::emDisc;
        // The mechanism is captured by value because painting happens after the loop has ended;
        // the language is asked for at each painting.
        m_pictures[i]->SetPainter([mechanism](QPainter& p) {
            mechpic::DrawMechanism(p, mechanism, mechpic::emUnitConversion, g_GetStringLanguage() == 2052);
        });
        pictures->addWidget(m_pictures[i]);
    }
    pictures->addStretch(1);
    lay->addLayout(pictures);
    lay->addStretch(1);
    // textEdited reports typing and not setText, and m_bShowing also keeps the handler quiet while
    // the page fills its edits.
    connect(m_edits[0], &QLineEdit::textEdited, this, [this](const QString& t) {
        if (m_model && !m_bShowing)
            m_model->SetPulse(t);
    });
    connect(m_edits[1], &QLineEdit::textEdited, this, [this](const QString& t) {
        if (m_model && !m_bShowing)
            m_model->SetTravel(t);
    });
    for (const bool numerator : {true, false})
        BindTypedNumber(
            m_edits[numerator ? 2 : 3],
            [this, numerator] { return !m_model ? QString() : numerator ? m_model->GearNumText() : m_model->GearDenText(); },
            [this, numerator](const QString& t) {
                // Without a model, or while the page is being filled, the text counts as accepted,
                // so nothing is refused or stored.
                return !m_model || m_bShowing || (numerator ? m_model->SetGearNum(t) : m_model->SetGearDen(t));
            });
    // clicked is not emitted by setChecked, so filling the page cannot store the flag.
    connect(m_reverse, &QCheckBox::clicked, this, [this](bool on) {
        if (m_model)
            m_model->SetReverse(on);
    });
}

void CAxisUnitDlg::OnInitialUpdate()
{
    tagEtherCATAxis* axis = EnabledFor(this, Doc().GetAxis());
    if (!axis)
        return;
    // The model keeps a reference to the axis, so the record must outlive it.
    m_model = std::make_unique<CAxisUnitModel>(*axis, Edited(Doc()));
    // Set around the whole filling, so that showing the record is not taken for an edit and does
    // not mark the document modified.
    m_bShowing = true;
    const QString texts[] = {m_model->PulseText(), m_model->TravelText(), m_model->GearNumText(), m_model->GearDenText()};
    for (int i = 0; i < 4; ++i)
        m_edits[size_t(i)]->setText(texts[i]);
    m_reverse->setEnabled(m_model->ReverseEnabled());
    m_reverse->setChecked(m_model->ReverseChecked());
    m_bShowing = false;
}

