// The homing page of an axis: the switches it has, the homing methods that fit them with the
// picture of the chosen one, the speeds, and the inputs of a local pulse axis.
#include "config/ethercat/axis/axispagekit.h"
#include "config/ethercat/axis/axispages.h"
#include "config/ethercat/axis/homingpicture.h"
#include "platform/core/paths.h"
#include "platform/core/strings.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QStandardPaths>
#include <QVBoxLayout>

using dlgtext::T;
using namespace axispage;

// Lays the widgets out once, before an axis is known: signals in grid rows 0-5, the method in 6,
// logics in 7-9, numbers in 10-13 and the inputs from 14 on. The model comes later, from
// OnInitialUpdate, so the handlers test m_model before they use it.
CAxisReturnDlg::CAxisReturnDlg(CEtherCATDoc& doc, QWidget* parent) : CKeyedEditPage(doc, parent)
{
    auto* lay = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* g = new QGridLayout;
    const char* signalLabels[] = {"原点信号：", "Z信号：", "正限位：", "负限位：", "原点返回方向：", "原点输入方向："};
    // s is at once the grid row, the label index and the ESignal value, so signalLabels must keep
    // the enum's order. Values 0-3 are signals with the signal texts, 4 and 5 are directions.
    for (int s = 0; s < axishome::kSignals; ++s) {
        m_signal[size_t(s)] = NewCombo(this, s < 4 ? CAxisReturnModel::SignalTexts() : CAxisReturnModel::DirectionTexts());
        AddRow(g, s, T(signalLabels[s]), m_signal[size_t(s)]);
        // The origin and Z choices enable other fields and the fitting methods depend on the
        // signals, so a change needs the full Show and not just a new picture.
        connect(m_signal[size_t(s)], &QComboBox::activated, this, [this, s](int i) {
            if (m_model) {
                m_model->SetSignal(s, i);
                Show();
            }
        });
    }
    m_method = NewCombo(this);
    AddRow(g, 6, T("原点返回方式："), m_method);
    m_originLogic = NewCombo(this, CAxisReturnModel::LogicTexts());
    m_posLogic = NewCombo(this, CAxisReturnModel::LogicTexts());
    m_negLogic = NewCombo(this, CAxisReturnModel::LogicTexts());
    AddRow(g, 7, T("原点逻辑："), m_originLogic);
    AddRow(g, 8, T("硬件正限位逻辑："), m_posLogic);
    AddRow(g, 9, T("硬件负限位逻辑："), m_negLogic);
    m_speed = NewEdit(this);
    m_acc = NewEdit(this);
    m_approach = NewEdit(this);
    m_timeout = NewEdit(this, true);
    AddRow(g, 10, T("原点返回速度："), m_speed, QStringLiteral("Unit/s"));
    AddRow(g, 11, T("原点返回加速度："), m_acc, QStringLiteral("Unit/s2"));
    AddRow(g, 12, T("原点返回近点速度："), m_approach, QStringLiteral("Unit/s"));
    AddRow(g, 13, T("原点返回超时时间："), m_timeout, QStringLiteral("*10ms"));
    int row = 14;
    for (int r = 0; r < 3; ++r, ++row) {
        auto* label = new QLabel(CAxisReturnModel::InputLabel(r));
        m_inKind[size_t(r)] = NewCombo(this, {QStringLiteral("X"), QStringLiteral("M"), QStringLiteral("S")});
        m_inNo[size_t(r)] = NewEdit(this);
        auto* pair = new QWidget(this);
        auto* pl = new QHBoxLayout(pair);
        pl->setContentsMargins(0, 0, 0, 0);
        pl->addWidget(m_inKind[size_t(r)]);
        pl->addWidget(m_inNo[size_t(r)], 1);
        g->addWidget(label, row, 0);
        g->addWidget(pair, row, 1);
        // Label and field pair are both remembered, because Show hides these rows widget by
        // widget; one left out would stay visible for a bus axis.
        m_inputRow << label << pair;
        connect(m_inKind[size_t(r)], &QComboBox::activated, this, [this, r](int k) {
            if (m_model) {
                m_model->SetInputKind(r, k);
                Show();
            }
        });
        BindTypedNumber(
            m_inNo[size_t(r)], [this, r] { return m_model ? m_model->InputNoText(r) : QString(); },
            [this, r](const QString& t) { return !m_model || m_model->SetInputNo(r, t); });
    }
    auto* zLabel = new QLabel(T("Z信号输入选择："));
    m_zInput = NewCombo(this, axisprobe::InputTexts(u'X'));
    g->addWidget(zLabel, row, 0);
    g->addWidget(m_zInput, row, 1);
    m_inputRow << zLabel << m_zInput;
    left->addLayout(g);
    left->addStretch(1);
    lay->addLayout(left);
    m_picture = new QLabel(this);
    m_picture->setFixedSize(axishome::kPictureWidth, axishome::kPictureHeight);
    lay->addWidget(m_picture, 0, Qt::AlignTop);
    lay->addStretch(1);

    connect(m_method, &QComboBox::activated, this, [this](int i) {
        if (m_model) {
            m_model->SelectMethod(i);
            ShowPicture();
        }
    });
    connect(m_originLogic, &QComboBox::activated, this, [this](int i) {
        if (m_model)
            m_model->SetOriginLogic(i);
    });
    connect(m_posLogic, &QComboBox::activated, this, [this](int i) {
        if (m_model)
            m_model->SetSignal(-1, i);
    });
    connect(m_negLogic, &QComboBox::activated, this, [this](int i) {
        if (m_model)
            m_model->SetSignal(-2, i);
    });
    // textEdited fires for typing only, so the setText in OnInitialUpdate does not write the value
    // back and mark the project modified.
    connect(m_acc, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (m_model)
            m_model->SetHomeAcc(t);
    });
    BindTypedNumber(
        m_timeout, [this] { return m_model ? m_model->TimeoutText() : QString(); },
        [this](const QString& t) { return !m_model || m_model->SetTimeout(t); });
    // A speed is judged as a whole when editing ends, since a prefix such as the 1 of 100 could be
    // out of order with the other speed. The edit then shows what the model kept.
    connect(m_speed, &QLineEdit::editingFinished, this, [this] {
        if (m_model)
            m_speed->setText(m_model->CommitHomeSpeed(m_speed->text()));
    });
    connect(m_approach, &QLineEdit::editingFinished, this, [this] {
        if (m_model)
            m_approach->setText(m_model->CommitApproachSpeed(m_approach->text()));
    });
    connect(m_zInput, &QComboBox::activated, this, [this](int i) {
        if (m_model)
            m_model->SetZInput(i);
    });
}

// Binds the page to the document's current axis. The model is made afresh, and Init runs before
// anything is read from it, because it can still change the stored method.
void CAxisReturnDlg::OnInitialUpdate()
{
    tagEtherCATAxis* axis = EnabledFor(this, Doc().GetAxis());
    if (!axis)
        return;
    m_model = std::make_unique<CAxisReturnModel>(*axis, &Doc().Model(), Edited(Doc()));
    m_model->Init();
    // These fields are filled here and not in Show, so a later signal change leaves the texts of
    // the number edits alone.
    m_bShowing = true;
    m_speed->setText(m_model->HomeSpeedText());
    m_acc->setText(m_model->HomeAccText());
    m_approach->setText(m_model->ApproachSpeedText());
    m_timeout->setText(m_model->TimeoutText());
    m_originLogic->setCurrentIndex(m_model->OriginLogic());
    m_posLogic->setCurrentIndex(m_model->PosLimitLogic());
    m_negLogic->setCurrentIndex(m_model->NegLimitLogic());
    m_bShowing = false;
    Show();
}

// Brings the fields that depend on the signals in line with the model. It does not test m_model;
// its callers have checked or just made it.
void CAxisReturnDlg::Show()
{
    m_bShowing = true;
    for (int s = 0; s < axishome::kSignals; ++s)
        m_signal[size_t(s)]->setCurrentIndex(m_model->SignalIndex(s));
    m_signal[axishome::sgZ]->setEnabled(m_model->ZEnabled());
    m_signal[axishome::sgOriginInputDir]->setEnabled(m_model->OriginDirEnabled());
    FillCombo(m_method, m_model->MethodItems(), m_model->MethodIndex());
    for (QWidget* w : m_inputRow)
        w->setVisible(m_model->InputsShown());
    for (int r = 0; r < 3; ++r) {
        m_inKind[size_t(r)]->setCurrentIndex(m_model->InputKind(r));
        m_inNo[size_t(r)]->setText(m_model->InputNoText(r));
        m_inKind[size_t(r)]->setEnabled(m_model->InputEnabled(r));
        m_inNo[size_t(r)]->setEnabled(m_model->InputEnabled(r));
    }
    m_zInput->setCurrentIndex(m_model->ZInput());
    m_zInput->setEnabled(m_model->ZInputEnabled());
    m_bShowing = false;
    ShowPicture();
}

// Reads the method from the record and not from the list, so it must run after the model has
// written the choice.
void CAxisReturnDlg::ShowPicture()
{
    const tagEtherCATAxis* axis = Doc().GetAxis();
    if (!axis)
        return;
    const bool chinese = g_GetStringLanguage() == 2052;
    m_strPicture = axishome::PictureFile(g_fGetConfigPath(), QStandardPaths::writableLocation(QStandardPaths::CacheLocation),
                                         chinese, axis->m_wHomeMethod & 0xFF, axis->m_wAxisType == 1);
    QPixmap pm;
    if (!m_strPicture.isEmpty() && pm.load(m_strPicture)) {
        // A picture 800 pixels wide with a device pixel ratio of 2 takes 400 units of the layout,
        // so the label also fits it on scaled screens.
        m_picture->setFixedSize(pm.size() / pm.devicePixelRatio());
        m_picture->setPixmap(pm);
    } else {
        // Without a loadable file the old picture is taken off, or it would still illustrate the
        // method chosen before. The label keeps its last size as a grey field.
        m_picture->setPixmap(QPixmap());
        m_picture->setStyleSheet(QStringLiteral("background: rgb(240, 240, 240)"));
    }
}

// Commits a speed while the caret is still in its edit and editingFinished has not come yet. The
// model's text replaces the typed one.
void CAxisReturnDlg::CommitFocusedSpeed()
{
    for (QLineEdit* e : {m_speed, m_approach})
        if (e->hasFocus() && m_model) {
            e->setText(e == m_speed ? m_model->CommitHomeSpeed(e->text()) : m_model->CommitApproachSpeed(e->text()));
            e->setCursorPosition(int(e->text().size()));
        }
}

