/*
 * Runs the wizard's four pages in a stack over one shared configuration. Next asks the active page
 * to store its fields and moves on only if that succeeds; after the first page it also runs the
 * outline dialog, whose steps decide the size of the register table on the second. SetActivePage
 * calls ShowPage on the page left and on the page entered, so fields are reloaded from the
 * configuration. Pages store as they are passed and not at Finish, so earlier values are already
 * in the configuration when the user cancels.
 */
#include "platform/core/prompt.h"
#include "platform/widgets/modalrunner.h"
#include "plugins/ferrik/ferrikstrings.h"
#include "plugins/ferrik/ptodialogs.h"
#include "plugins/ferrik/ptopages.h"
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <limits>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
using ferrik::Text;

// The wizard's picture: a stepped speed envelope over a blue ground.
class CPTOWizardPicture : public QWidget {
public:
    explicit CPTOWizardPicture(QWidget* parent) : QWidget(parent)
    {
        // Only the width is fixed; the points below are fractions of the size, so the drawing
        // stretches with the height.
        setFixedWidth(130);
        setMinimumHeight(280);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient ground(0, 0, 0, height());
        ground.setColorAt(0, QColor(32, 78, 140));
        ground.setColorAt(1, QColor(12, 36, 74));
        p.fillRect(rect(), ground);
        const double w = width(), h = height();
        // y grows downwards, so the axis has the larger value. At a height of 280 the axis lies at
        // 201.6 and the top at 84; a factor of 0.5 gives 142.8, halfway up.
        const double base = h * 0.72, top = h * 0.30;
        QPainterPath env;
        env.moveTo(w * 0.08, base);
        env.lineTo(w * 0.22, base - (base - top) * 0.5);
        env.lineTo(w * 0.40, base - (base - top) * 0.5);
        env.lineTo(w * 0.52, top);
        env.lineTo(w * 0.72, top);
        env.lineTo(w * 0.80, base - (base - top) * 0.3);
        env.lineTo(w * 0.86, base - (base - top) * 0.3);
        env.lineTo(w * 0.94, base);
        QPainterPath area = env;
        // The curve starts and ends on the axis, so closing it adds the base line. This is done on
        // a copy, which keeps that line out of the yellow stroke.
        area.closeSubpath();
        p.fillPath(area, QColor(255, 255, 255, 46));
        p.setPen(QPen(QColor(250, 200, 60), 2.5));
        p.drawPath(env);
        p.setPen(QPen(QColor(255, 255, 255, 150), 1.2));
        p.drawLine(QPointF(w * 0.06, base), QPointF(w * 0.96, base));
        p.drawLine(QPointF(w * 0.08, base + 2), QPointF(w * 0.08, h * 0.22));
        // The pulse train under the axis, denser where the speed is high.
        p.setPen(QPen(QColor(255, 255, 255, 200), 1.2));
        const double y0 = h * 0.80, y1 = h * 0.86;
        for (double x = w * 0.10; x < w * 0.92;) {
            p.drawLine(QPointF(x, y0), QPointF(x, y1));
            // The gap depends on where the line just drawn stands: at a width of 130 it is 2.86
            // under the top level, 5.2 under the half level and 9.1 elsewhere. It must stay above
            // zero, or the loop would not end.
            const double f = (x > w * 0.5 && x < w * 0.74) ? 0.022 : (x > w * 0.2 && x < w * 0.42 ? 0.04 : 0.07);
            x += w * f;
        }
    }
};

// The field id becomes the object name, which is what g_ShowPTOCheck looks for when a refusal has
// to move the focus.
QSpinBox* PTOSpin(QWidget* parent, int lo, int hi, int field)
{
    auto* s = new CPTONumberSpin(parent, lo, hi);
    s->setObjectName(QString::number(field));
    s->setMinimumWidth(110);
    return s;
}

QLabel* PTOLabel(unsigned id, QWidget* parent, bool wrap = false)
{
    auto* l = new QLabel(Text(id), parent);
    l->setWordWrap(wrap);
    return l;
}
}  // namespace

// A number field with two ranges: the spin box itself takes 0 up to the largest int, while lo and
// hi bound the arrows only. A typed 70000 in a field up to 65535 therefore stays as typed, and the
// page's check can refuse it with a message instead of the box blocking the digit.
CPTONumberSpin::CPTONumberSpin(QWidget* parent, int lo, int hi) : QSpinBox(parent), m_lo(lo), m_hi(hi)
{
    setRange(0, std::numeric_limits<int>::max());
}

// Clamping also brings a typed number back into the limits: one step down from 70000 in a field up
// to 65535 gives 65535, not 69999.
void CPTONumberSpin::stepBy(int steps)
{
    setValue(std::clamp(value() + steps, m_lo, m_hi));
    selectAll();
}

// The inherited version would go by the wide range and leave the arrows enabled past the limits.
// Above the upper limit only the way down is open, below the lower one only the way up.
QAbstractSpinBox::StepEnabled CPTONumberSpin::stepEnabled() const
{
    StepEnabled e = StepNone;
    if (value() < m_hi)
        e |= StepUpEnabled;
    if (value() > m_lo)
        e |= StepDownEnabled;
    return e;
}

// Returns true without a message for a passed check, so callers can chain it with && or return it
// directly. A failed check is shown and gives false.
bool g_ShowPTOCheck(const tagPTOCheck& check, QWidget* window)
{
    if (check.Passed())
        return true;
    // The focus is set before the box opens, so that the user is back in the refused field when it
    // closes. The search goes through nested widgets, so fields inside group boxes are found.
    // Without a window, or with field 0, the focus stays.
    if (window && check.nFocus)
        if (auto* field = window->findChild<QWidget*>(QString::number(check.nFocus)))
            field->setFocus();
    AfxMessageBox(ferrik::Format(check.nStringId, check.args), check.bPlainBox ? MB_OK : MB_OK | MB_ICONINFORMATION,
                  check.nStringId);
    return false;
}

// ---- Page 1

CInputSpeedTimePage::CInputSpeedTimePage(const tagGuideParam& param, QWidget* parent) : CPTOPageBase(parent), m_param(param)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PTOLabel(17101, this, true));
    auto* portBox = new QGroupBox(Text(17102), this);
    auto* port = new QHBoxLayout(portBox);
    port->addWidget(PTOLabel(17103, portBox));
    m_output = new QComboBox(portBox);
    m_output->setObjectName(QString::number(IDC_PTO_OUTPUT));
    // The texts must read just as g_StoreSpeedPage accepts them, since StoreData hands the chosen
    // one on unchanged.
    for (int i = 0; i < 8; ++i)
        m_output->addItem(QStringLiteral("Y%1").arg(i));
    port->addWidget(m_output);
    port->addStretch();
    layout->addWidget(portBox);

    auto row = [this](QGridLayout* grid, int r, unsigned label, QSpinBox* spin, unsigned unit) {
        grid->addWidget(PTOLabel(label, this, true), r, 0);
        grid->addWidget(spin, r, 1);
        grid->addWidget(PTOLabel(unit, this), r, 2);
    };
    auto* speedBox = new QGroupBox(Text(17104), this);
    auto* speed = new QGridLayout(speedBox);
    // The same limit for the model is used again when the page is stored, so the arrows cannot go
    // past what the check accepts.
    m_max = PTOSpin(speedBox, 1, int(tagPTOConfig::MaxSpeedLimit(param.nModelID)), IDC_PTO_MAX_SPEED);
    m_min = PTOSpin(speedBox, 1, 65535, IDC_PTO_MIN_SPEED);
    row(speed, 0, 17105, m_max, 17110);
    row(speed, 1, 17106, m_min, 17110);
    speed->setColumnStretch(0, 1);
    layout->addWidget(speedBox);
    auto* timeBox = new QGroupBox(Text(17107), this);
    auto* time = new QGridLayout(timeBox);
    m_acc = PTOSpin(timeBox, 50, 30000, IDC_PTO_ACC_TIME);
    m_dec = PTOSpin(timeBox, 50, 30000, IDC_PTO_DEC_TIME);
    row(time, 0, 17108, m_acc, 17111);
    row(time, 1, 17109, m_dec, 17111);
    time->setColumnStretch(0, 1);
    layout->addWidget(timeBox);
    layout->addStretch();
}

void CInputSpeedTimePage::ShowPage()
{
    // The configuration arrives through SetData; until then there is nothing to load.
    if (!m_config)
        return;
    m_output->setCurrentText(m_config->strOutput);
    m_max->setValue(int(m_config->nMaxSpeed));
    m_min->setValue(int(m_config->nMinSpeed));
    m_acc->setValue(int(m_config->nAccTime));
    m_dec->setValue(int(m_config->nDecTime));
}

bool CInputSpeedTimePage::StoreData(tagPTOConfig& config)
{
    // The texts are passed on and not value(), so an emptied field is refused as not being a
    // number.
    const tagPTOSpeedFields f{m_output->currentText(), m_max->cleanText(), m_min->cleanText(), m_acc->cleanText(),
                              m_dec->cleanText()};
    return g_ShowPTOCheck(g_StoreSpeedPage(f, m_param.nModelID, config), this);
}

// ---- Page 2

CAssignElemAddrPage::CAssignElemAddrPage(const tagGuideParam& param, QWidget* parent) : CPTOPageBase(parent), m_param(param)
{
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(Text(17112), this);
    auto* inner = new QVBoxLayout(box);
    m_needed = new QLabel(box);
    m_needed->setWordWrap(true);
    inner->addWidget(m_needed);
    auto* row = new QHBoxLayout;
    m_start = new QLineEdit(box);
    m_start->setObjectName(QString::number(IDC_PTO_START));
    m_end = new QLabel(box);
    m_end->setMinimumWidth(90);
    auto* def = new QPushButton(Text(17113), box);
    def->setObjectName(QStringLiteral("9005"));
    row->addWidget(m_start);
    row->addWidget(m_end);
    row->addStretch();
    row->addWidget(def);
    inner->addLayout(row);
    layout->addWidget(box);
    layout->addStretch();
    // setText emits this signal as well when the text changes, so the default button renews the
    // end element without a call of its own.
    connect(m_start, &QLineEdit::textChanged, this, &CAssignElemAddrPage::UpdateEnd);
    connect(def, &QPushButton::clicked, this, &CAssignElemAddrPage::OnDefault);
}

void CAssignElemAddrPage::ShowPage()
{
    if (!m_config)
        return;
    // The outline dialog may have changed the number of steps since the page was last shown, so
    // the text is made anew on each showing.
    m_needed->setText(g_PTONeededText(int(m_config->steps.size())));
    m_start->setText(ferrik::Format(IDS_PTO_START_FORMAT, {QString::number(m_config->nStartD)}));
    // Needed although setText may already have triggered it: with an unchanged start no signal
    // comes, yet the table may have grown. At D3000, going from three steps to four moves the end
    // from 3016 to 3020.
    UpdateEnd();
}

void CAssignElemAddrPage::UpdateEnd()
{
    // A text that does not read leaves the end element as it was.
    const QString end = g_PTOEndText(m_start->text(), m_config ? int(m_config->steps.size()) : 0);
    if (!end.isEmpty())
        m_end->setText(end);
}

// Fills the field only; the configuration takes the start when the page is stored.
void CAssignElemAddrPage::OnDefault()
{
    m_start->setText(ferrik::Format(IDS_PTO_START_FORMAT, {QStringLiteral("3000")}));
}

QString CAssignElemAddrPage::NeededText() const
{
    return m_needed->text();
}

QString CAssignElemAddrPage::EndText() const
{
    return m_end->text();
}

bool CAssignElemAddrPage::StoreData(tagPTOConfig& config)
{
    // This refusal names no field, so there is no window to search for one.
    if (!g_ShowPTOCheck(g_StoreElementPage(m_start->text(), m_param, config), nullptr))
        return false;
    // The search covers the range just stored, both ends included. writers is optional; without it
    // the page passes with no question.
    const QStringList places = writers ? writers(config.nStartD, config.nLastD) : QStringList();
    if (places.isEmpty())
        return true;
    // The table would overwrite what the program keeps there (or the program the table): the
    // user decides, knowing which lines; a reflex Enter keeps the page.
    if (AfxMessageBox(ferrik::Format(IDS_PTO_RANGE_WRITTEN, {QString::number(config.nStartD), QString::number(config.nLastD),
                                                             g_PTOPlacesText(places)}),
                      MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, IDS_PTO_RANGE_WRITTEN) == IDYES)
        return true;
    // Reached when the user declines: the start is selected so that another can be typed over it.
    // The declined range stays in the configuration until the page is stored again, which has to
    // happen before the wizard goes on.
    m_start->setFocus();
    m_start->selectAll();
    return false;
}

// ---- Page 3

CSubProgramPage::CSubProgramPage(const tagGuideParam& param, QWidget* parent) : CPTOPageBase(parent), m_param(param)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PTOLabel(17114, this, true));
    auto* box = new QGroupBox(Text(17115), this);
    auto* grid = new QGridLayout(box);
    // Both names start from fixed texts, not from the configuration.
    m_param_name = new QLineEdit(QStringLiteral("PLS_SET"), box);
    m_exec_name = new QLineEdit(QStringLiteral("PLS_EXE"), box);
    m_param_name->setObjectName(QString::number(IDC_PTO_PARAM_NAME));
    m_exec_name->setObjectName(QString::number(IDC_PTO_EXEC_NAME));
    // Stops typing at the length that g_StoreNamePage checks.
    for (QLineEdit* e : {m_param_name, m_exec_name})
        e->setMaxLength(kPTOMaxNameLength);
    grid->addWidget(PTOLabel(17116, box, true), 0, 0);
    grid->addWidget(m_param_name, 0, 1);
    grid->addWidget(PTOLabel(17117, box, true), 1, 0);
    grid->addWidget(m_exec_name, 1, 1);
    grid->setColumnStretch(0, 1);
    layout->addWidget(box);
    layout->addWidget(PTOLabel(17118, this, true));
    layout->addStretch();
}

bool CSubProgramPage::StoreData(tagPTOConfig& config)
{
    // The names are not trimmed, so a blank before or after one is refused as an invalid
    // character.
    return g_ShowPTOCheck(g_StoreNamePage(m_param_name->text(), m_exec_name->text(), m_param, config), this);
}

// ---- Page 4

CEndPage::CEndPage(QWidget* parent) : CPTOPageBase(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PTOLabel(17119, this, true));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("17049"));
    layout->addWidget(m_list, 1);
    layout->addWidget(PTOLabel(17120, this, true));
}

void CEndPage::ShowPage()
{
    // ShowPage runs more than once for the same page; without clearing, the summary lines would
    // pile up.
    m_list->clear();
    if (m_config)
        m_list->addItems(g_PTOSummary(*m_config));
}

QStringList CEndPage::Lines() const
{
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i)
        out << m_list->item(i)->text();
    return out;
}

// ---- The wizard

CPTOWizardDlg::CPTOWizardDlg(tagPTOConfig& config, QWidget* parent) : QDialog(parent), m_config(config)
{
    setWindowTitle(Text(IDS_PTO_WIZARD_TITLE));
    auto* outer = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    body->addWidget(new CPTOWizardPicture(this));
    m_stack = new QStackedWidget(this);
    m_stack->setMinimumWidth(460);
    body->addWidget(m_stack, 1);
    outer->addLayout(body, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_previous = new QPushButton(Text(17121), this);
    m_next = new QPushButton(Text(IDS_PTO_NEXT), this);
    m_cancel = new QPushButton(Text(17122), this);
    m_previous->setObjectName(QStringLiteral("previous"));
    m_next->setObjectName(QStringLiteral("next"));
    m_cancel->setObjectName(QStringLiteral("cancel"));
    // There is nothing before the first page; OnNext enables the button once that page is left.
    m_previous->setEnabled(false);
    m_next->setDefault(true);
    for (QPushButton* b : {m_previous, m_next, m_cancel})
        buttons->addWidget(b);
    outer->addLayout(buttons);
    connect(m_previous, &QPushButton::clicked, this, &CPTOWizardDlg::OnPrevious);
    connect(m_next, &QPushButton::clicked, this, &CPTOWizardDlg::OnNext);
    connect(m_cancel, &QPushButton::clicked, this, &CPTOWizardDlg::OnCancel);
}

// Pages are shown in the order they are added. The page needs its configuration before it can be
// activated, because SetActivePage calls ShowPage, and it must be in both the list and the stack,
// whose indexes have to agree. The first page added becomes the active one.
void CPTOWizardDlg::AddPage(CPTOPageBase* page)
{
    page->SetData(&m_config);
    m_pages << page;
    m_stack->addWidget(page);
    if (m_current < 0)
        SetActivePage(0);
    // A single page is also the last, so the button reads Finish until a second one is added.
    m_next->setText(Text(m_pages.size() < 2 ? IDS_PTO_FINISH : IDS_PTO_NEXT));
}

void CPTOWizardDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // AddPage has filled the first page already; it is filled again here to show the configuration
    // as it stands when the window appears.
    if (CPTOPageBase* page = Page(m_current))
        page->ShowPage();
}

// Refuses an index outside the pages and changes nothing then. Since the page being left is
// reloaded, numbers typed there but not stored are dropped when the user goes back.
bool CPTOWizardDlg::SetActivePage(int index)
{
    if (index < 0 || index >= m_pages.size())
        return false;
    if (CPTOPageBase* old = Page(m_current))
        old->ShowPage();  // reloads (the speed page) from the record as it is hidden
    m_current = index;
    m_stack->setCurrentIndex(index);
    m_pages[index]->ShowPage();
    return true;
}

void CPTOWizardDlg::OnNext()
{
    // The last page is not asked to store anything; Next acts as Finish there. This test must come
    // first, as there is no page to move on to.
    if (m_current == m_pages.size() - 1) {
        accept();
        return;
    }
    // Storing comes before the outline dialog, whose model is built from the configuration and so
    // needs the new speeds and ramp times.
    if (!m_pages[m_current]->StoreData(m_config))
        return;
    if (m_current == 0) {
        // The dialog opens each time the first page is passed, also after going back, and starts
        // from the steps stored so far. Cancelling it keeps the wizard on the first page, with the
        // speeds already stored.
        CPTOOutLineDefDlg outline(m_config, this);
        if (g_RunModal(outline) != QDialog::Accepted)
            return;
    }
    SetActivePage(m_current + 1);
    // m_current is the new page by now, so the button changes on arrival at the last one.
    if (m_current == m_pages.size() - 1)
        m_next->setText(Text(IDS_PTO_FINISH));
    m_previous->setEnabled(true);
}

void CPTOWizardDlg::OnPrevious()
{
    if (m_current <= 0)
        return;
    // Tested before the move, while m_current still tells whether the last page is being left.
    if (m_current == m_pages.size() - 1)
        m_next->setText(Text(IDS_PTO_NEXT));
    SetActivePage(m_current - 1);
    m_previous->setEnabled(m_current > 0);
}

void CPTOWizardDlg::OnCancel()
{
    // Any answer but Yes returns to the wizard with the page as it was.
    if (AfxMessageBox(Text(IDS_PTO_CANCEL_WIZARD), MB_YESNO | MB_ICONQUESTION, IDS_PTO_CANCEL_WIZARD) == IDYES)
        QDialog::reject();
}

// Gives true only when the wizard was finished. On false the configuration may still hold values
// from the pages passed, so the caller has to go by the result.
bool g_RunPTOWizard(tagPTOConfig& config, const tagGuideParam& param, QWidget* parent,
                    const std::function<QStringList(int, int)>& writers)
{
    CPTOWizardDlg wizard(config, parent);
    // The order matters: OnNext runs the outline dialog after the page at index 0, so the speed
    // page must come first, and the summary must come last because the last page is never stored.
    // The pages are children of the wizard and are deleted with it.
    wizard.AddPage(new CInputSpeedTimePage(param, &wizard));
    auto* elements = new CAssignElemAddrPage(param, &wizard);
    elements->writers = writers;
    wizard.AddPage(elements);
    wizard.AddPage(new CSubProgramPage(param, &wizard));
    wizard.AddPage(new CEndPage(&wizard));
    return g_RunModal(wizard) == QDialog::Accepted;
}
