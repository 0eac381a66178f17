/*
 * Puts a modem dialer to work in the main window. Menu commands enter the dialer, which calls back
 * here on two sides: as its link, for the AT calls, and as its host, for the number dialog, the
 * status pane, the timers and the progress window. The link calls go to a replacement link when
 * one is set and otherwise to the library.
 */
#include "mainframe/mainfrm_modem.h"

#include "extlib/tavrin/communicater.h"
#include "mainframe/commreport.h"
#include "mainframe/mainfrm.h"
#include "mainframe/modemdlgs.h"
#include "mainframe/monitorpanes.h"
#include "platform/core/messages.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_ids.h"

// The dialer is built before the link pointer, the timers and the progress window, so its
// constructor must not call back into this object.
CFrameModem::CFrameModem(CMainFrame& frame)
    : m_frame(frame), m_dialer(*this, *this), m_progress(new CDialProcessDlg(m_dialer, &frame))
{
    m_progress->hide();
    m_watch.setInterval(5000);  // timer 4
    connect(&m_watch, &QTimer::timeout, this, [this] { m_dialer.OnWatchTimer(); });
    m_hide.setSingleShot(true);
    connect(&m_hide, &QTimer::timeout, this, [this] { m_dialer.HideProgress(); });
}

CFrameModem::~CFrameModem()
{
    // The window refers to the dialer: it goes first.
    delete m_progress;
}

// Connection checks and commands block until the result is returned; dialling and hanging up run
// asynchronously and are given the frame's window handle.
long CFrameModem::IsConnected()
{
    return m_link ? m_link->IsConnected() : CCommunicater::ATIsConnected(emExecuteBlock, emCommandLevelNormal);
}

long CFrameModem::CmdSend(const QString& command)
{
    return m_link ? m_link->CmdSend(command) : CCommunicater::ATCmdSend(command, emExecuteBlock, emCommandLevelNormal);
}

void CFrameModem::Dial(const QString& number)
{
    if (m_link)
        m_link->Dial(number);
    else
        CCommunicater::ATDial(number, m_frame.GetSafeHwnd(), emExecuteAsync, emCommandLevelNormal);
}

void CFrameModem::HangUp()
{
    if (m_link)
        m_link->HangUp();
    else
        CCommunicater::ATHangUp(m_frame.GetSafeHwnd(), emExecuteAsync, emCommandLevelNormal);
}

// An empty result means the dialog was not accepted, which differs from an accepted empty number.
std::optional<QString> CFrameModem::AskNumber(const QString& stored)
{
    CDialDlg dlg(stored, &m_frame);
    if (g_RunModal(dlg) != QDialog::Accepted)
        return std::nullopt;
    return dlg.GetPhoneNumber();
}

void CFrameModem::SetModemPane(bool up)
{
    m_frame.SetModemPane(up);
}

void CFrameModem::SetWatchTimer(bool on)
{
    // Starting a running timer begins its 5000 ms anew, so a repeated call postpones the next
    // tick.
    if (on)
        m_watch.start();
    else
        m_watch.stop();
}

void CFrameModem::HideProgressLater(int ms)
{
    // A second request replaces the first: 3000 ms asked 1000 ms after another request hides at
    // 4000.
    m_hide.start(ms);
}

void CFrameModem::ProgressChanged()
{
    // A newer state (a redial, a hang-up) cancels a pending hiding; the dialer asks for one after
    // its last change.
    m_hide.stop();
    m_progress->Refresh();
}

void CMainFrame::SetModemPane(bool up)
{
    SetStatusPane(ID_INDICATOR_MODEM, up ? g_LoadString(62848) : QString(), up ? emStatusModem : emStatusNoBitmap);
}

void CMainFrame::RegisterModemCommands()
{
    OnCommand(ID_MODEM_DIAL, [this] { m_pModem->Dialer().OnDial(); });
    OnCommand(ID_MODEM_HANGUP, [this] { m_pModem->Dialer().OnHangUp(); });
    OnCommand(ID_MODEM_INIT, [this] {
        // Without a result nothing is reported.
        if (const std::optional<long> result = m_pModem->Dialer().OnInitialise())
            g_ReportCommResult(*result, g_LoadString(63074));
    });
}
