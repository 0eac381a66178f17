/*
 * Shows the host's windows as rows and hands the chosen ones back through the host's callbacks.
 * Fill builds the rows and m_shown side by side, so a row number finds its window; Chosen turns
 * the selection back into windows, and UpdateButtons and the button handlers work from that.
 * Saving and closing end in another Fill, because either may change titles or remove windows.
 */
#include "app/dialogs/windowsdlg.h"
#include "platform/core/strings.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

using dlgtext::T;

CWindowsDlg::CWindowsDlg(Host host, QMdiSubWindow* front, QWidget* parent) : QDialog(parent), m_host(std::move(host))
{
    setWindowTitle(T("窗口管理"));
    auto* label = new QLabel(T("选择窗口(&W)："), this);
    m_pList = new QListWidget(this);
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A dozen windows in view before the list scrolls.
    m_pList->setMinimumHeight(m_pList->fontMetrics().height() * 14);
    label->setBuddy(m_pList);
    auto* ok = new QPushButton(T("确定"), this);
    m_pActivate = new QPushButton(T("激活(&A)"), this);
    m_pSave = new QPushButton(T("保存(&S)"), this);
    m_pClose = new QPushButton(T("关闭窗口(&C)"), this);
    m_pActivate->setDefault(true);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {m_pActivate, ok, m_pSave, m_pClose})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto* left = new QVBoxLayout;
    left->addWidget(label);
    left->addWidget(m_pList, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pActivate, &QPushButton::clicked, this, &CWindowsDlg::OnActivate);
    connect(m_pSave, &QPushButton::clicked, this, &CWindowsDlg::OnSave);
    connect(m_pClose, &QPushButton::clicked, this, &CWindowsDlg::OnCloseWindows);
    connect(m_pList, &QListWidget::itemSelectionChanged, this, &CWindowsDlg::UpdateButtons);
    connect(m_pList, &QListWidget::itemDoubleClicked, this, &CWindowsDlg::OnActivate);
    // Comes after the buttons exist, since Fill ends in UpdateButtons. A null front starts with no
    // row chosen.
    Fill(front ? QList<QMdiSubWindow*>{front} : QList<QMdiSubWindow*>{});
    resize(std::max(width(), fontMetrics().averageCharWidth() * 60), height());
}

void CWindowsDlg::Fill(const QList<QMdiSubWindow*>& chosen)
{
    m_pList->clear();
    m_shown.clear();
    // Rows line up whether a window has an icon or not: each takes a small icon's room.
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    m_pList->setIconSize(QSize(side, side));
    QPixmap blank(side, side);
    blank.fill(Qt::transparent);
    for (QMdiSubWindow* w : m_host.windows ? m_host.windows() : QList<QMdiSubWindow*>{}) {
        // A window whose close was taken is hidden until it goes.
        if (!w || w->isHidden())
            continue;
        auto* item = new QListWidgetItem(w->windowIcon().isNull() ? QIcon(blank) : w->windowIcon(), w->windowTitle(), m_pList);
        // Added before the row is selected: the selection signal runs UpdateButtons, and Chosen
        // then looks this row up in m_shown.
        m_shown << w;
        if (chosen.contains(w)) {
            item->setSelected(true);
            // Moves only the current row. The overload without a flag would select this row alone
            // and drop those chosen before it.
            m_pList->setCurrentItem(item, QItemSelectionModel::Current);
        }
    }
    UpdateButtons();
}

// Gives the windows in row order, whatever order they were clicked in. A window destroyed since
// the last Fill has a null QPointer and is left out.
QList<QMdiSubWindow*> CWindowsDlg::Chosen() const
{
    QList<QMdiSubWindow*> out;
    for (int row = 0; row < m_pList->count(); ++row)
        if (m_pList->item(row)->isSelected() && row < m_shown.size() && m_shown[row])
            out << m_shown[row];
    return out;
}

void CWindowsDlg::UpdateButtons()
{
    const qsizetype n = Chosen().size();
    m_pActivate->setEnabled(n == 1);
    m_pSave->setEnabled(n > 0);
    m_pClose->setEnabled(n > 0);
}

void CWindowsDlg::OnActivate()
{
    const QList<QMdiSubWindow*> chosen = Chosen();
    // A double-click gets here without the button's enabled state, so the count is checked again.
    if (chosen.size() != 1)
        return;
    if (m_host.activate)
        m_host.activate(chosen.front());
    accept();
}

void CWindowsDlg::OnSave()
{
    const QList<QMdiSubWindow*> chosen = Chosen();
    // With three chosen and the second one's save failing, the first is saved, the third is not
    // tried, and all three are passed to Fill as chosen.
    for (QMdiSubWindow* w : chosen)
        if (m_host.save && !m_host.save(w))
            break;   // the save said why; the windows after it wait for the next try
    // The rows show the titles as they are now: a saved window has lost its "*".
    Fill(chosen);
}

void CWindowsDlg::OnCloseWindows()
{
    const QList<QMdiSubWindow*> chosen = Chosen();
    if (chosen.isEmpty() || !m_host.close)
        return;
    // The host may destroy windows while closing them; a QPointer turns null then, where the plain
    // pointers in chosen would dangle.
    QList<QPointer<QMdiSubWindow>> watched;
    for (QMdiSubWindow* w : chosen)
        watched << w;
    // The result is not needed: the loop below sees from each window whether it stayed.
    m_host.close(chosen);
    // The windows the user kept stay chosen for the next try.
    QList<QMdiSubWindow*> kept;
    for (const QPointer<QMdiSubWindow>& w : watched)
        if (w && !w->isHidden())
            kept << w;
    Fill(kept);
}
