#pragma once
// The start-up picture: shown once per start for a second, gone at the first click or key.
#include <QPixmap>
#include <QWidget>

class CSplashWnd : public QWidget {
    Q_OBJECT
public:
    static void EnableSplashScreen(bool enable);
    // Shows the splash over owner unless disabled, already shown or without its picture.
    static void ShowSplashScreen(QWidget* owner, const QPixmap& picture = QPixmap());
    // True (handled) for the mouse and key presses that remove the splash while it exists.
    static bool FilterAppMessage(QEvent* e);
    static CSplashWnd* Instance();
    static constexpr int kTimeoutMs = 1000;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    CSplashWnd(QWidget* owner, const QPixmap& picture);
    ~CSplashWnd() override;
    void HideSplashScreen();
    QPixmap m_picture;
    QWidget* m_owner;
};
