#pragma once
// The main window's side of modem dialling: the library's AT calls, the number dialog, the
// modem status pane, timer 4 and the delayed hiding of the progress window.
#include "mainframe/modemdial.h"

#include <QObject>
#include <QTimer>

class CMainFrame;
class CDialProcessDlg;

class CFrameModem : public QObject, public IModemLink, public IModemDialHost {
    Q_OBJECT
public:
    explicit CFrameModem(CMainFrame& frame);
    ~CFrameModem() override;
    CModemDialer& Dialer() { return m_dialer; }
    CDialProcessDlg* Progress() const { return m_progress; }
    // Another link (tests); null: the library's.
    void SetLink(IModemLink* link) { m_link = link; }
    bool IsWatching() const { return m_watch.isActive(); }

    long IsConnected() override;
    long CmdSend(const QString& command) override;
    void Dial(const QString& number) override;
    void HangUp() override;

    std::optional<QString> AskNumber(const QString& stored) override;
    void SetModemPane(bool up) override;
    void SetWatchTimer(bool on) override;
    void HideProgressLater(int ms) override;
    void ProgressChanged() override;

private:
    CMainFrame& m_frame;
    CModemDialer m_dialer;
    CDialProcessDlg* m_progress;
    IModemLink* m_link = nullptr;
    QTimer m_watch;
    QTimer m_hide;
};
