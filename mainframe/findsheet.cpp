#include "mainframe/findsheet.h"
#include "platform/core/messages.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

CFindSheet::CFindSheet(QWidget* owner, quint64 frameHwnd) : QDialog(owner), m_frame(frameHwnd)
{
    setObjectName(QStringLiteral("FindSheet"));
    setWindowTitle(g_LoadString(IDS_FIND_SHEET));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    const QString titles[3] = {g_DialogText(QStringLiteral("查找")), g_DialogText(QStringLiteral("替换")),
                               g_DialogText(QStringLiteral("定位"))};
    for (int i = 0; i < 3; ++i) {
        auto* page = new QWidget(m_tabs);
        auto* form = new QFormLayout(page);
        m_find[i] = new QLineEdit(page);
        form->addRow(titles[i], m_find[i]);
        auto* go = new QPushButton(titles[i], page);
        form->addRow(go);
        connect(go, &QPushButton::clicked, this, [this, i] { SendMessage(HWND(m_frame), WM_FIND_REPLACE, i == 2 ? 2 : i, 0); });
        m_tabs->addTab(page, titles[i]);
    }
    layout->addWidget(m_tabs);
}

void CFindSheet::SetPage(int page) { m_tabs->setCurrentIndex(qBound(0, page, 2)); }
int CFindSheet::GetPage() const { return m_tabs->currentIndex(); }
void CFindSheet::SetFindText(const QString& text)
{
    for (QLineEdit* e : m_find)
        e->setText(text);
}
QString CFindSheet::GetFindText() const { return m_find[m_tabs->currentIndex()]->text(); }
void CFindSheet::AllowReplace(bool allow)
{
    m_bReplace = allow;
    m_tabs->setTabEnabled(1, allow);
}
