#pragma once
// Dialling a remote controller through a modem on the serial link: the sequence the main window
// runs for its dial, hang-up and initialise commands, the modem results and the link watch,
// kept without widgets. The progress window shows State(); the frame gives the number dialog,
// the status pane, the watch timer and the delayed hiding through IModemDialHost.
#include <QString>
#include <optional>

// The library's modem calls (CCommunicater's AT functions in the running program). Dial and
// HangUp return at once; their outcome comes back through CModemDialer::OnResult.
class IModemLink {
public:
    virtual ~IModemLink() = default;
    virtual long IsConnected() = 0;                    // 0 up, -1 serial port failure, -2 link lost, other: none
    virtual long CmdSend(const QString& command) = 0;  // 0 accepted
    virtual void Dial(const QString& number) = 0;
    virtual void HangUp() = 0;
};

class IModemDialHost {
public:
    virtual ~IModemDialHost() = default;
    // The number dialog with the stored number; nothing when cancelled.
    virtual std::optional<QString> AskNumber(const QString& stored) = 0;
    virtual void SetModemPane(bool up) = 0;
    virtual void SetWatchTimer(bool on) = 0;  // every 5000 ms
    // Hides the progress after ms milliseconds (a timer, not a pause).
    virtual void HideProgressLater(int ms) = 0;
    virtual void ProgressChanged() = 0;
};

struct tagDialProgress {
    bool visible = false;  // shown (and the main window disabled unless frameEnabled)
    bool frameEnabled = true;
    QString caption;
    QString line1;
    QString line2;
    QString okText;  // empty: the template's "确定"
    bool buttonsShown = false;
    bool okEnabled = true;
    QString CancelText() const;  // "取消" with OK enabled, "关闭" without
};

class CModemDialer {
public:
    static constexpr int kDialResult = 133;
    static constexpr int kHangUpResult = 134;

    CModemDialer(IModemLink& link, IModemDialHost& host);
    const tagDialProgress& State() const { return m_state; }
    bool IsUp() const { return m_up; }

    void OnDial();     // command "通过Modem连接"
    void DialModem();  // redial with the stored number, without initialising
    void OnHangUp();
    // Sends AT&F, ATS0=1, AT&W; the result to report (1 all accepted, 2 otherwise), or nothing
    // when a modem link is up (62878 told).
    std::optional<long> OnInitialise();
    void OnResult(long wParam, long lParam);
    void OnWatchTimer();
    void OnOk();
    void OnCancel();
    // The delayed hiding has come.
    void HideProgress();

    static QString StoredNumber();

private:
    void SetButtons(bool show, bool enableOk);
    void Show();
    bool Initialise(const char* command);
    void Changed() { m_host.ProgressChanged(); }

    IModemLink& m_link;
    IModemDialHost& m_host;
    tagDialProgress m_state;
    bool m_up = false;
};
