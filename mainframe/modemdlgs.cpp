#include "mainframe/modemdlgs.h"

#include "platform/core/strings.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <algorithm>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using dlgtext::T;

void KeepTitleWhole(QWidget& window)
{
    // The window manager cuts a title wider than the window: room for it and the title bar's
    // buttons.
    const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
    window.setMinimumWidth(std::max(window.minimumWidth(), title.horizontalAdvance(window.windowTitle()) + 8 * title.height()));
}

CDialDlg::CDialDlg(const QString& number, QWidget* parent) : QDialog(parent), m_number(number)
{
    setObjectName(QStringLiteral("CDialDlg"));
    setWindowTitle(T("Modem拨号连接"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    m_edit = new QLineEdit(number, this);
    m_edit->setObjectName(QStringLiteral("id1052"));
    m_edit->setMinimumWidth(m_edit->fontMetrics().horizontalAdvance(QString(20, QLatin1Char('0'))));
    row->addWidget(new QLabel(T("电话号码:"), this));
    row->addWidget(m_edit);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* dial = new QPushButton(T("拨号"), this);
    dial->setDefault(true);
    auto* cancel = new QPushButton(T("取消"), this);
    buttons->addWidget(dial);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(dial, &QPushButton::clicked, this, &CDialDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CDialDlg::reject);
    KeepTitleWhole(*this);
}

void CDialDlg::accept()
{
    m_number = m_edit->text().trimmed();
    QDialog::accept();
}

CDialProcessDlg::CDialProcessDlg(CModemDialer& dialer, QWidget* parent) : QDialog(parent), m_dialer(dialer)
{
    setObjectName(QStringLiteral("CDialProcessDlg"));
    setWindowTitle(T("Modem拨号"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    m_line1 = new QLabel(this);
    m_line2 = new QLabel(this);
    m_line1->setMinimumWidth(m_line1->fontMetrics().horizontalAdvance(QString(30, QLatin1Char('0'))));
    layout->addWidget(m_line1);
    layout->addWidget(m_line2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(T("确定"), this);
    m_cancel = new QPushButton(T("取消"), this);
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, [this] { m_dialer.OnOk(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_dialer.OnCancel(); });
    qApp->installEventFilter(this);
}

bool CDialProcessDlg::eventFilter(QObject* watched, QEvent* e)
{
    if (!m_holdOthers || !isVisible())
        return false;
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        break;
    case QEvent::Close:
        if (!e->spontaneous())  // only the window manager's close box is the user's
            return false;
        break;
    default: return false;
    }
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w)  // a menu command's shortcut: the frame's commands wait
        return e->type() == QEvent::Shortcut;
    // This window, and a box or menu opened over it, take their input.
    const QWidget* top = w->window();
    if (top == this || top->isModal() || (top->windowFlags() & Qt::Popup) == Qt::Popup)
        return false;
    e->ignore();
    return true;
}

QString CDialProcessDlg::Line1() const
{
    return m_line1->text();
}

QString CDialProcessDlg::Line2() const
{
    return m_line2->text();
}

void CDialProcessDlg::reject()
{
    // Esc and the close box act as the Cancel button: only while it is shown.
    m_dialer.OnCancel();
}

void CDialProcessDlg::Refresh()
{
    const tagDialProgress& s = m_dialer.State();
    if (!s.caption.isEmpty()) {
        setWindowTitle(s.caption);
        KeepTitleWhole(*this);
    }
    m_line1->setText(s.line1);
    m_line2->setText(s.line2);
    m_ok->setText(s.okText.isEmpty() ? T("确定") : s.okText);
    m_ok->setVisible(s.buttonsShown);
    m_ok->setEnabled(s.okEnabled);
    m_cancel->setVisible(s.buttonsShown);
    m_cancel->setText(s.CancelText());
    // While the frame is to be disabled the other windows take no input (eventFilter), and the
    // window itself stays usable. Its modality is not changed for that: a window hidden and shown
    // again at once may stay unmapped, and the failure window with its redial would not appear.
    m_holdOthers = s.visible && !s.frameEnabled;
    if (s.visible && !isVisible()) {
        adjustSize();
        if (QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
        show();
    } else if (!s.visible && isVisible()) {
        hide();
    }
}
