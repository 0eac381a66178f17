/*
 * Drives modem dialling as a series of state changes that a window can draw. OnDial sends two
 * set-up commands, stores the number and starts the call; the outcome arrives later in OnResult,
 * which on success starts the timer behind OnWatchTimer. The methods share m_state, and the host
 * hears of a change only through Changed(), so a step edits the state first and announces it
 * afterwards.
 */
#include "mainframe/modemdial.h"

#include "extlib/gorlen/resourcecenter.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"

namespace {
const QString& DialNumberKey()
{
    static const QString name = QStringLiteral("DialPhoneNumber");
    return name;
}
}  // namespace

QString tagDialProgress::CancelText() const
{
    return g_LoadString(okEnabled ? 63218 : 63217);
}

CModemDialer::CModemDialer(IModemLink& link, IModemDialHost& host) : m_link(link), m_host(host) {}

QString CModemDialer::StoredNumber()
{
    return CResourceCenter::Instance()->GetString(DialNumberKey());
}

void CModemDialer::SetButtons(bool show, bool enableOk)
{
    m_state.buttonsShown = show;
    m_state.okEnabled = enableOk;
}

// Sets the flags only; the caller still has to reach Changed(), directly or through Initialise. It
// also locks the frame, so a state that should leave the frame usable must set frameEnabled after
// this call.
void CModemDialer::Show()
{
    m_state.visible = true;
    m_state.frameEnabled = false;
}

void CModemDialer::HideProgress()
{
    m_state.visible = false;
    m_state.frameEnabled = true;
    Changed();
}

// Sends one command and shows it on line1 while it runs, e.g. "ATE0 ..." after the loaded text. On
// refusal the window stays open with OK disabled and the frame released, so closing it is all that
// is left to do there.
bool CModemDialer::Initialise(const char* command)
{
    const QString cmd = QString::fromLatin1(command);
    m_state.line1 = g_LoadString(63240) + QLatin1Char(' ') + cmd + QStringLiteral(" ...");
    Changed();
    if (m_link.CmdSend(cmd) == 0)
        return true;
    m_state.line1 = g_LoadString(63069) + QLatin1Char(' ') + cmd + QLatin1Char(' ') + g_LoadString(63070);
    m_state.frameEnabled = true;
    SetButtons(true, false);
    Changed();
    return false;
}

void CModemDialer::OnDial()
{
    if (m_link.IsConnected() == 0) {
        AfxMessageBox(62847, MB_OK | MB_ICONINFORMATION);
        return;
    }
    // A cancelled dialog returns before any state is touched.
    const std::optional<QString> asked = m_host.AskNumber(StoredNumber());
    if (!asked)
        return;
    const QString number = asked->trimmed();
    SetButtons(false, true);
    m_state.caption = g_LoadString(63065);
    m_state.line2.clear();
    Show();
    // Echo off, then lowest speaker volume. The || stops at the first refusal, whose message then
    // stays on line1 and whose number is not stored.
    if (!Initialise("ATE0") || !Initialise("ATL0"))
        return;
    m_state.caption = m_state.line1 = g_LoadString(63065);
    m_state.line2 = g_LoadString(63066) + number + QStringLiteral("...");
    Changed();
    // Stored before dialling, because DialModem reads the number back from here when the call
    // fails and is redialled.
    CResourceCenter::Instance()->SetString(DialNumberKey(), number);
    m_link.Dial(number);
}

void CModemDialer::DialModem()
{
    const QString number = StoredNumber();
    SetButtons(false, true);
    m_state.caption = m_state.line1 = g_LoadString(63065);
    m_state.line2 = g_LoadString(63066) + number + QStringLiteral("...");
    Show();
    Changed();
    m_link.Dial(number);
}

void CModemDialer::OnHangUp()
{
    if (m_link.IsConnected() != 0) {
        SetButtons(false, true);
        Changed();
        AfxMessageBox(63073, MB_OK | MB_ICONINFORMATION);
        return;
    }
    m_state.caption = g_LoadString(63071);
    m_state.line1 = g_LoadString(63072);
    m_state.line2.clear();
    Show();
    Changed();
    m_link.HangUp();
}

std::optional<long> CModemDialer::OnInitialise()
{
    if (m_link.IsConnected() == 0) {
        AfxMessageBox(62878, MB_OK | MB_ICONINFORMATION);
        return std::nullopt;
    }
    // The order matters: AT&F restores the factory profile and would undo a later setting, ATS0=1
    // answers on the first ring, and AT&W saves the result, so it comes last.
    for (const char* cmd : {"AT&F", "ATS0=1", "AT&W"})
        if (m_link.CmdSend(QString::fromLatin1(cmd)) != 0)
            return 2;
    return 1;
}

void CModemDialer::OnResult(long wParam, long lParam)
{
    if (wParam == kDialResult) {
        if (lParam == 0) {
            SetButtons(false, true);
            m_state.caption = m_state.line1 = g_LoadString(63001);
            m_state.line2.clear();
            m_up = true;
            m_host.SetWatchTimer(true);
            m_host.SetModemPane(true);
            Changed();
            // The frame stays locked from Show() until this delayed HideProgress releases it.
            m_host.HideProgressLater(1000);
            return;
        }
        SetButtons(true, true);
        m_state.caption = g_LoadString(62998);
        m_state.okText = g_LoadString(62924);
        m_state.line1 = g_LoadString(62999);
        // The code picks the reason: -1 gives 63000, -3 gives 63003, and other non-zero codes give
        // 63004.
        m_state.line2 = g_LoadString(lParam == -1 ? 63000 : lParam == -3 ? 63003 : 63004);
        Show();
        // Must follow Show(), which has just cleared it.
        m_state.frameEnabled = true;
        Changed();
    } else if (wParam == kHangUpResult && lParam == 0) {
        m_up = false;
        m_host.SetWatchTimer(false);
        SetButtons(true, true);
        m_state.caption = g_LoadString(63005);
        m_state.okText = g_LoadString(63006);
        m_state.line1 = g_LoadString(63007);
        m_state.line2.clear();
        m_host.SetModemPane(false);
        Changed();
        m_host.HideProgressLater(500);
    }
}

void CModemDialer::OnWatchTimer()
{
    const long r = m_link.IsConnected();
    if (r == 0) {
        m_host.SetModemPane(true);
        return;
    }
    m_up = false;
    m_host.SetWatchTimer(false);
    // Other non-zero results open no window; the pane is just cleared below. With -2 the OK button
    // is enabled and carries 62924, so OnOk redials; with -1 it is disabled.
    if (r == -1 || r == -2) {
        // Told in words: the progress window shows the loss (the frame stays usable); a lost
        // call can be dialled again from it.
        m_state.caption = g_LoadString(62998);
        m_state.okText = g_LoadString(r == -2 ? 62924 : 63006);
        m_state.line1 = g_LoadString(r == -1 ? 63008 : 63009);
        m_state.line2.clear();
        SetButtons(true, r == -2);
        m_state.visible = true;
        m_state.frameEnabled = true;
    }
    m_host.SetModemPane(false);
    Changed();
}

void CModemDialer::OnOk()
{
    // The button's text decides its action: only 62924 means redial, so the states that offer a
    // redial must set exactly that string.
    if (m_state.buttonsShown && m_state.okText == g_LoadString(62924))
        DialModem();
}

void CModemDialer::OnCancel()
{
    if (m_state.buttonsShown)
        HideProgress();
}
