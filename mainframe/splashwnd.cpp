#include "mainframe/splashwnd.h"
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace {
bool g_enabled = false;
CSplashWnd* g_instance = nullptr;
}

void CSplashWnd::EnableSplashScreen(bool enable) { g_enabled = enable; }
CSplashWnd* CSplashWnd::Instance() { return g_instance; }

void CSplashWnd::ShowSplashScreen(QWidget* owner, const QPixmap& given)
{
    if (!g_enabled || g_instance)
        return;
    const QPixmap picture = given.isNull() ? QPixmap(QStringLiteral(":/bitmaps/581.png")) : given;
    if (picture.isNull())
        return;  // no picture: start-up goes on without a splash
    g_instance = new CSplashWnd(owner, picture);
    g_enabled = false;  // never twice in one run
}

CSplashWnd::CSplashWnd(QWidget* owner, const QPixmap& picture)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint), m_picture(picture), m_owner(owner)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::ArrowCursor);
    resize(picture.size() / picture.devicePixelRatio());
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
    show();
    QTimer::singleShot(kTimeoutMs, this, &CSplashWnd::HideSplashScreen);
}

CSplashWnd::~CSplashWnd()
{
    if (g_instance == this)
        g_instance = nullptr;
}

bool CSplashWnd::FilterAppMessage(QEvent* e)
{
    if (!g_instance)
        return false;
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress:
        g_instance->HideSplashScreen();
        return true;
    default: return false;
    }
}

void CSplashWnd::HideSplashScreen()
{
    QWidget* owner = m_owner;
    if (g_instance == this)
        g_instance = nullptr;
    close();
    if (owner)
        owner->update();
}

void CSplashWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, m_picture);
}
