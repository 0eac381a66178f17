#include "app/panes/smallcontrols.h"
#include "platform/core/strings.h"
#include "platform/widgets/flexgridmodel.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
bool g_zoomFocus = false;
}

void SetColumnTitles(CFlexGridModel& grid, const QString& titles) { grid.SetColumnTitles(titles); }

CQueryDlg::CQueryDlg(const QString& caption, const QString& question, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    m_question = new QLabel(question, this);
    m_question->setObjectName(QStringLiteral("1390"));
    m_question->setWordWrap(true);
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

bool g_MultiBaseStep(int base, int pos, int step, int minimum, int maximum, int& newPos, QString& text)
{
    if (base != 8)
        return false;
    const qint64 target = qint64(pos) + step;
    if (target < minimum || target > maximum)
        return false;
    // The digits of the position, read in octal.
    bool ok = false;
    const qint64 octal = QString::number(pos).toLongLong(&ok, 8);
    if (!ok)
        return false;
    const qint64 sum = octal + step;
    if (sum < 0)
        return false;
    text = QString::number(sum, 8);
    newPos = text.toInt(&ok, 10);
    return ok;
}

CMultiBaseSpin::CMultiBaseSpin(QWidget* parent) : QSpinBox(parent)
{
    setWrapping(true);
    setAlignment(Qt::AlignRight);
    setGroupSeparatorShown(false);
}

void CMultiBaseSpin::stepBy(int steps)
{
    int pos = 0;
    QString text;
    if (g_MultiBaseStep(m_nBase, value(), steps, minimum(), maximum(), pos, text)) {
        setValue(pos);
        return;
    }
    QSpinBox::stepBy(steps);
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
