/*
 * Lets the user edit the steps of a speed envelope in a modal dialog. The widgets show what the
 * outline model holds, and the model works on its own copy of the steps. New, Update and OK first
 * move the input fields into the model, then let it check or change its steps; a refusal is shown
 * by g_ShowPTOCheck, and on success the widgets are filled from the model again. The configuration
 * receives the steps in Apply, after an accepted OK, so cancelling leaves its steps as they were.
 */
#include "platform/core/prompt.h"
#include "plugins/ferrik/ferrikstrings.h"
#include "plugins/ferrik/ptodialogs.h"
#include "plugins/ferrik/ptopages.h"
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// The profile frame: the model draws into an image of the frame's size in device pixels.
class CPTOProfileView : public QWidget {
public:
    CPTOProfileView(const CPTOOutline& model, QWidget* parent) : QWidget(parent), m_model(model)
    {
        setObjectName(QStringLiteral("9006"));
        setMinimumSize(360, 200);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const qreal ratio = devicePixelRatioF();
        // A null image cannot be painted on, so the size is kept at 1×1 or more. A view of 360×200
        // at a ratio of 1.5 gives an image of 540×300.
        QImage image((size() * ratio).expandedTo({1, 1}), QImage::Format_RGB32);
        // With the ratio set, drawImage spreads the 540×300 pixels over 360×200 logical units;
        // without it the picture would come out too large and be cut off.
        image.setDevicePixelRatio(ratio);
        m_model.DrawProfile(image);
        QPainter p(this);
        p.drawImage(0, 0, image);
        p.setPen(palette().color(QPalette::Mid));
        // An outline drawn with a pen reaches one pixel past the rectangle's width and height, so
        // without the −1 the right and bottom edges would fall outside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    // The view reads the dialog's model at paint time and keeps no copy, so update() is enough to
    // show a change.
    const CPTOOutline& m_model;
};
}  // namespace

CPTOOutLineDefDlg::CPTOOutLineDefDlg(tagPTOConfig& config, QWidget* parent) : QDialog(parent), m_config(config), m_model(config)
{
    using ferrik::Text;
    setWindowTitle(Text(IDS_PTO_OUTLINE_TITLE));
    auto* layout = new QVBoxLayout(this);
    m_graph = new CPTOProfileView(m_model, this);
    layout->addWidget(m_graph, 1);

    auto* box = new QGroupBox(Text(17123), this);
    auto* grid = new QGridLayout(box);
    auto* intro = new QLabel(Text(17124), box);
    intro->setWordWrap(true);
    grid->addWidget(intro, 0, 0, 1, 4);
    m_step = new QLabel(box);
    grid->addWidget(m_step, 1, 0, 1, 4);
    // The limits bound the arrows only: a typed speed outside them stays in the field and reaches
    // the model's check.
    m_speed = new CPTONumberSpin(box, int(config.nMinSpeed), int(config.nMaxSpeed));
    m_speed->setObjectName(QString::number(IDC_PTO_STEP_SPEED));
    m_pulses = new CPTONumberSpin(box, 0, int(kPTOMaxPulses));
    m_pulses->setObjectName(QString::number(IDC_PTO_STEP_PULSES));
    m_range = new QLabel(m_model.RangeText(), box);
    m_total = new QLineEdit(box);
    m_total->setReadOnly(true);
    grid->addWidget(new QLabel(Text(17125), box), 2, 0);
    grid->addWidget(m_speed, 2, 1);
    grid->addWidget(m_range, 2, 2, 1, 2);
    grid->addWidget(new QLabel(Text(17126), box), 3, 0);
    grid->addWidget(m_pulses, 3, 1);
    grid->addWidget(new QLabel(Text(17127), box), 3, 2);
    grid->addWidget(new QLabel(Text(17128), box), 4, 0);
    grid->addWidget(m_total, 4, 1);
    grid->addWidget(new QLabel(Text(17127), box), 4, 2);
    grid->setColumnStretch(3, 1);
    auto* stepButtons = new QHBoxLayout;
    m_new = new QPushButton(Text(17129), box);
    m_update = new QPushButton(Text(17130), box);
    m_delete = new QPushButton(Text(17131), box);
    m_prev = new QPushButton(Text(17132), box);
    m_nextStep = new QPushButton(Text(17133), box);
    m_new->setObjectName(QStringLiteral("9009"));
    m_update->setObjectName(QStringLiteral("9010"));
    m_delete->setObjectName(QStringLiteral("9007"));
    m_prev->setObjectName(QStringLiteral("9008"));
    m_nextStep->setObjectName(QStringLiteral("9015"));
    for (QPushButton* b : {m_new, m_update, m_delete, m_prev, m_nextStep}) {
        // Push buttons in a dialog are auto-default, so Enter in a field could otherwise press one
        // of these and change the steps.
        b->setAutoDefault(false);
        stepButtons->addWidget(b);
    }
    grid->addLayout(stepButtons, 5, 0, 1, 4);
    layout->addWidget(box);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(Text(17134), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("ok"));
    buttons->addButton(Text(17122), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPTOOutLineDefDlg::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPTOOutLineDefDlg::OnCancel);
    connect(m_new, &QPushButton::clicked, this, &CPTOOutLineDefDlg::OnNewStep);
    connect(m_update, &QPushButton::clicked, this, &CPTOOutLineDefDlg::OnUpdateStep);
    connect(m_delete, &QPushButton::clicked, this, &CPTOOutLineDefDlg::OnDeleteStep);
    connect(m_prev, &QPushButton::clicked, this, &CPTOOutLineDefDlg::OnPrevious);
    connect(m_nextStep, &QPushButton::clicked, this, &CPTOOutLineDefDlg::OnNext);
    resize(640, 560);
    Refresh();
}

QString CPTOOutLineDefDlg::CurrentText() const
{
    return m_step->text();
}

QString CPTOOutLineDefDlg::TotalText() const
{
    return m_total->text();
}

// Moves both fields into the model. When the pulses do not read, the message is shown, the focus
// goes to them and the model keeps its former fields.
bool CPTOOutLineDefDlg::TakeFields()
{
    // The speed is checked with the step (its message names the motor's range); the pulses by
    // their own range first.
    m_speed->interpretText();
    quint32 pulses = 0;
    // Taken from the text and not from value(), so that an emptied field is refused instead of
    // standing for an earlier number.
    if (!g_ShowPTOCheck(g_ReadPTONumber(m_pulses->cleanText(), 1, kPTOMaxPulses, IDC_PTO_STEP_PULSES, pulses), this))
        return false;
    // The spin box's own range starts at 0, so the cast never sees a negative speed.
    m_model.SetFields(quint32(m_speed->value()), pulses);
    return true;
}

// Overwrites the input fields too, so numbers typed but not taken into a step are lost here. Call
// it after the model has changed, not after a refusal.
void CPTOOutLineDefDlg::Refresh()
{
    m_step->setText(m_model.CurrentText());
    m_speed->setValue(int(m_model.FieldSpeed()));
    m_pulses->setValue(int(m_model.FieldPulses()));
    m_total->setText(QString::number(m_model.Total()));
    m_prev->setEnabled(m_model.CanPrevious());
    m_nextStep->setEnabled(m_model.CanNext());
    m_update->setEnabled(m_model.CanEdit());
    m_delete->setEnabled(m_model.CanEdit());
    m_graph->update();
}

void CPTOOutLineDefDlg::OnNewStep()
{
    // A refusal of the fields or of the step skips Refresh, which leaves the typed numbers in
    // place to be corrected.
    if (TakeFields() && g_ShowPTOCheck(m_model.NewStep(), this))
        Refresh();
}

void CPTOOutLineDefDlg::OnUpdateStep()
{
    if (TakeFields() && g_ShowPTOCheck(m_model.UpdateStep(), this)) {
        // The same step stays current and the fields already show its numbers, so the total and
        // the graph are what needs renewing.
        m_total->setText(QString::number(m_model.Total()));
        m_graph->update();
    }
}

void CPTOOutLineDefDlg::OnDeleteStep()
{
    m_model.DeleteStep();
    Refresh();
}

// Moving between steps does not take the fields first: changes not confirmed with Update are
// replaced by the numbers of the step arrived at.
void CPTOOutLineDefDlg::OnPrevious()
{
    m_model.Previous();
    Refresh();
}

void CPTOOutLineDefDlg::OnNext()
{
    m_model.Next();
    Refresh();
}

void CPTOOutLineDefDlg::OnOK()
{
    if (!TakeFields())
        return;
    QList<tagPTOCheck> messages;
    const bool ok = m_model.FinalCheck(messages);
    // Messages are shown whether or not the steps are accepted; the returned flag decides, not an
    // empty list.
    for (const tagPTOCheck& m : messages)
        g_ShowPTOCheck(m, this);
    if (!ok) {
        // The refused step is selected; its focus was set by its message.
        const int current = m_model.Current();
        // Selecting the step again puts its stored numbers back over those TakeFields has just
        // set, so that Refresh shows the step itself.
        m_model.SelectStep(current);
        Refresh();
        return;
    }
    m_model.Apply(m_config);
    accept();
}

void CPTOOutLineDefDlg::OnCancel()
{
    // Any answer but Yes keeps the dialog open with the steps edited so far.
    if (AfxMessageBox(ferrik::Text(IDS_PTO_CANCEL_OUTLINE), MB_YESNO | MB_ICONQUESTION, IDS_PTO_CANCEL_OUTLINE) == IDYES)
        QDialog::reject();
}
