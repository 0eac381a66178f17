/*
 * Backs small shared widgets with little state of their own. The question dialog records its
 * answer before it closes, so the caller can tell its two accepting buttons apart. The spin box
 * works on the text of a buddy edit: a step first reads that text into the spin's value, then the
 * value change writes the result back in the current base. The zoom combo maps its list index to a
 * percentage by arithmetic, and its focus events set one flag shared by the whole process.
 */
#include "app/panes/smallcontrols.h"
#include "platform/core/strings.h"
#include "platform/core/textfit.h"
#include "platform/widgets/flexgridmodel.h"
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyleOptionSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace {
bool g_zoomFocus = false;
}

void SetColumnTitles(CFlexGridModel& grid, const QString& titles) { grid.SetColumnTitles(titles); }

CQueryDlg::CQueryDlg(const QString& caption, const QString& question, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    // The question names what it asks about, which may be a name of thousands of characters
    // without a break: shown by its start and end, the question stays within the screen.
    m_question = new QLabel(g_ShortenLongWords(question), this);
    m_question->setObjectName(QStringLiteral("1390"));
    m_question->setTextFormat(Qt::PlainText);
    m_question->setWordWrap(true);
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        m_question->setMaximumWidth(screen->availableGeometry().width() * 2 / 3);
    layout->addWidget(m_question);
    auto* buttons = new QHBoxLayout;
    auto* yes = new QPushButton(g_DialogText(QStringLiteral("是(&Y)")), this);
    auto* no = new QPushButton(g_DialogText(QStringLiteral("否(&N)")), this);
    auto* all = new QPushButton(g_DialogText(QStringLiteral("全是(&A)")), this);
    yes->setDefault(true);
    buttons->addWidget(yes);
    buttons->addWidget(no);
    buttons->addWidget(all);
    layout->addLayout(buttons);
    connect(yes, &QPushButton::clicked, this, &CQueryDlg::OnYes);
    connect(no, &QPushButton::clicked, this, &CQueryDlg::reject);
    connect(all, &QPushButton::clicked, this, &CQueryDlg::OnYesToAll);
}

void CQueryDlg::OnYes()
{
    // Both accepting buttons end with the same dialog result, so the answer is what tells them
    // apart; it is set first because accept() already notifies listeners.
    m_nAnswer = emYes;
    accept();
}

void CQueryDlg::OnYesToAll()
{
    m_nAnswer = emYesToAll;
    accept();
}

void CQueryDlg::reject()
{
    m_nAnswer = emNo;
    QDialog::reject();
}

CMultiBaseSpin::CMultiBaseSpin(QWidget* parent) : QSpinBox(parent)
{
    setWrapping(true);
    setAlignment(Qt::AlignRight);
    setGroupSeparatorShown(false);
}

void CMultiBaseSpin::SetBase(int base)
{
    setDisplayIntegerBase(base == 8 ? 8 : 10);
    // The buddy's text stays as typed and is read anew in the new base: "10" counts as 8 after a
    // switch to octal.
    if (m_buddy)
        TakeBuddyNumber();
}

void CMultiBaseSpin::SetBuddy(QLineEdit* buddy)
{
    m_buddy = buddy;
    buddy->installEventFilter(this);
    // Only the arrows show: the number is the buddy's.
    lineEdit()->hide();
    setFocusPolicy(Qt::NoFocus);
    QStyleOptionSpinBox opt;
    initStyleOption(&opt);
    const QRect up = style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxUp, this);
    // Keeps the part from the left edge of the up arrow plus one frame width: at 100 wide, with
    // the arrow at 82 and a frame of 2, it becomes 20.
    setFixedWidth(opt.rect.width() - up.left() + style()->pixelMetric(QStyle::PM_SpinBoxFrameWidth, &opt, this));
    connect(this, &QSpinBox::valueChanged, buddy, [this](int v) { m_buddy->setText(QString::number(v, displayIntegerBase()).toUpper()); });
}

void CMultiBaseSpin::TakeBuddyNumber()
{
    bool ok = false;
    const int typed = m_buddy->text().trimmed().toInt(&ok, displayIntegerBase());
    // Empty text or a digit outside the base, such as "8" in octal, leaves the last value in
    // place.
    if (!ok)
        return;
    // Without the blocker, valueChanged would overwrite the buddy's text while it is merely being
    // read.
    const QSignalBlocker quiet(this);
    setValue(typed);
}

void CMultiBaseSpin::stepBy(int steps)
{
    if (m_buddy)
        TakeBuddyNumber();
    // In octal a typed "17" was read as 15; one step up gives 16, which the valueChanged handler
    // writes as "20".
    QSpinBox::stepBy(steps);
}

bool CMultiBaseSpin::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_buddy && event->type() == QEvent::KeyPress && isEnabled()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            stepBy(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QSpinBox::eventFilter(watched, event);
}

CZoomComboButton::CZoomComboButton(QWidget* parent) : QComboBox(parent)
{
    setObjectName(QStringLiteral("ZoomCombo"));
    setEditable(false);
    FillZoomList();
}

void CZoomComboButton::FillZoomList()
{
    clear();
    for (int i = 0; i < 7; ++i)
        addItem(QStringLiteral("%1%").arg(50 + 25 * i));
    // Index 2 is 50 + 25 * 2, so the list starts at 100%.
    setCurrentIndex(2);
}

void CZoomComboButton::SelectZoom(int percent)
{
    if (percent < 50 || percent > 200 || (percent - 50) % 25 != 0)
        return;
    setCurrentIndex((percent - 50) / 25);
}

bool CZoomComboButton::HasZoomFocus() { return g_zoomFocus; }
void CZoomComboButton::SetZoomFocus(bool on) { g_zoomFocus = on; }

void CZoomComboButton::focusInEvent(QFocusEvent* e)
{
    QComboBox::focusInEvent(e);
    g_zoomFocus = true;
}

void CZoomComboButton::focusOutEvent(QFocusEvent* e)
{
    QComboBox::focusOutEvent(e);
    g_zoomFocus = false;
}
