/*
 * Puts up one start-up window and takes it down again by time or by input. EnableSplashScreen has
 * to come before ShowSplashScreen, which creates the window and disarms itself; the timer or
 * FilterAppMessage then ends in HideSplashScreen. The shared g_instance tells whether a splash is
 * up and is cleared before the window closes.
 */
#include "mainframe/splashwnd.h"
#include "platform/core/strings.h"
#include <QEvent>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace {
bool g_enabled = false;
CSplashWnd* g_instance = nullptr;

// The start-up picture: product name and line on the product colours.
QPixmap DrawPicture()
{
    QPixmap pm(420, 240);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, pm.height());
    g.setColorAt(0, QColor(0x1F, 0x4E, 0x79));
    g.setColorAt(1, QColor(0x0B, 0x25, 0x3D));
    // A new pixmap's content is undefined, so the gradient has to cover all of it.
    p.fillRect(pm.rect(), g);
    p.setPen(QColor(0xE8, 0xF1, 0xFA));
    QFont f = p.font();
    f.setPixelSize(34);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 60, pm.width(), 50), Qt::AlignCenter, g_LoadString(AFX_IDS_APP_TITLE));
    f.setPixelSize(16);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(0, 115, pm.width(), 30), Qt::AlignCenter, g_DialogText(QStringLiteral("PLC编程/调试软件")));
    p.setPen(QColor(0x9F, 0xC5, 0xE8));
    f.setPixelSize(12);
    p.setFont(f);
    p.drawText(QRect(0, pm.height() - 36, pm.width() - 16, 24), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("NX"));
    return pm;
}
}

void CSplashWnd::EnableSplashScreen(bool enable) { g_enabled = enable; }
CSplashWnd* CSplashWnd::Instance() { return g_instance; }

void CSplashWnd::ShowSplashScreen(QWidget* owner, const QPixmap& given)
{
    if (!g_enabled || g_instance)
        return;
    // The picture given comes first, then the resource, then the drawn one.
    QPixmap picture = given.isNull() ? QPixmap(QStringLiteral(":/bitmaps/581.png")) : given;
    if (picture.isNull())
        picture = DrawPicture();
    g_instance = new CSplashWnd(owner, picture);
    g_enabled = false;  // never twice in one run
}

CSplashWnd::CSplashWnd(QWidget* owner, const QPixmap& picture)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint), m_picture(picture), m_owner(owner)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::ArrowCursor);
    // The size is in logical pixels: 840 x 480 at ratio 2 gives a window of 420 x 240.
    resize(picture.size() / picture.devicePixelRatio());
    // Needs the final size: on a 1920 x 1080 screen at the origin, 420 x 240 lands at (750, 420).
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
    show();
    // Bound to this window, so the timer lapses if the splash goes earlier.
    QTimer::singleShot(kTimeoutMs, this, &CSplashWnd::HideSplashScreen);
}

CSplashWnd::~CSplashWnd()
{
    // Covers a splash deleted with its owner, without HideSplashScreen.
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
    // Cleared before closing, so the next key or click is no longer swallowed by FilterAppMessage
    // while the window awaits its deletion.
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
