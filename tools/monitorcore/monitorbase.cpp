/*
 * Runs the shared behaviour of the monitor windows: sampling, element writes, link settings and
 * the import and export of files. OnRun toggles sampling. The engine reports back through
 * WM_MONITOR_DATA, and OnMessage passes blocks to ConsumeBlock, write results to TakeWriteOutcomes
 * and a worker's end to OnRun. The link is shared with the engine, so it is closed only when
 * neither m_running nor the worker needs it, and failure causes are read from it before that where
 * a start or a direct write fails.
 */
#include "tools/monitorcore/monitorbase.h"
#include "config/link/commsettingmodel.h"
#include "extlib/gorlen/csvdatamanager.h"
#include "platform/core/prompt.h"
#include "tools/monitorcore/monitorfile.h"
#include "tools/monitorcore/modelelems.h"
#include "tools/monitorcore/monitorkit.h"
#include "platform/core/strings.h"
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <cstring>
#include "tools/monitorcore/monitorlink.h"
#include <algorithm>

CMonitorModelBase::CMonitorModelBase(IOscilloLink& link, const MessageIds& ids) : m_osc(link), m_engine(link), m_ids(ids)
{
    m_serialInfo.nBaudRate = 19200;
    // The engine's messages go to this window, where OnMessage takes them.
    m_engine.SetTarget(GetSafeHwnd());
}

// The worker must end while the engine and the members it works with still exist.
CMonitorModelBase::~CMonitorModelBase() { m_engine.StopWorker(); }

void CMonitorModelBase::Notify(void (IMonitorView::*what)())
{
    // The view is optional. The call through the member pointer is still virtual, so the window's
    // override runs.
    if (m_view)
        (m_view->*what)();
}

unsigned CMonitorModelBase::ClampPeriod(long long typed)
{
    if (typed <= 0)
        return 1;
    // Compared as long long before narrowing, so a huge number becomes 200 instead of wrapping
    // round; -5 and 0 have already become 1.
    return unsigned(std::min<long long>(typed, 200));
}

void CMonitorModelBase::ApplyLink(bool withInterface)
{
    // Another link may lead to another controller: its model is asked again.
    if (m_modelLearned) {
        // Only a model learned from the controller is forgotten; one given through
        // SetControllerModel stays.
        m_controllerModel.clear();
        m_modelLearned = false;
    }
    if (withInterface)
        m_osc.SetInterface(EnumInterfaceType(m_interface));
    m_osc.SetProtocol(EnumProtocalType(m_protocol));
    m_osc.SetSerialDevice(m_serialInfo.nPort, m_device);
    m_osc.SetConfig(m_serialInfo);
    LetGoOfLinkWhenIdle();
}

void CMonitorModelBase::LetGoOfLinkWhenIdle()
{
    // Both tests are needed: after the worker ends by itself, m_running stays true until its
    // message has been handled.
    if (!m_running && !m_engine.IsWorkerRunning())
        m_osc.CloseLink();
}

void CMonitorModelBase::OnRun()
{
    if (m_running) {
        // The order matters: the worker ends before the stop command uses the link, and m_running
        // is cleared before LetGoOfLinkWhenIdle, which would otherwise keep the link open. The
        // view is told last, when AfterStop has done its part.
        m_engine.StopWorker();
        m_running = false;
        m_engine.SendStop();
        LetGoOfLinkWhenIdle();
        AfterStop();
        Notify(&IMonitorView::RunStateChanged);
        return;
    }
    m_engine.StopWorker();
    const QVector<tagOscilloElem> channels = StartChannels();
    if (channels.isEmpty()) {
        AfxMessageBox(m_ids.noChannel);
        return;
    }
    BeforeStart();
    // Started on its own, the monitor learns the model from the controller it samples.
    if (m_controllerModel.isEmpty()) {
        int code = 0;
        // A failed read does not prevent the start. With no answer, or a code no installed model
        // has, the name stays empty and the next start asks again.
        if (m_osc.ReadModelCode(&code) == 1) {
            m_controllerModel = g_ModelNameOfCode(code);
            m_modelLearned = !m_controllerModel.isEmpty();
        }
    }
    const auto r = m_engine.Start(channels, m_period, m_interface);
    if (r != CSamplingEngine::emStarted) {
        // The cause is read from the link before it goes.
        TellLinkFailure(r == CSamplingEngine::emSetupFailed ? m_ids.setupFailed : m_ids.runFailed, m_engine.LastFailure());
        LetGoOfLinkWhenIdle();
        return;
    }
    ShowGrantedPeriod();
    m_running = true;
    Notify(&IMonitorView::RunStateChanged);
}

std::vector<tagElemKind> CMonitorModelBase::ChannelKinds(const std::vector<tagElemKind>& programKinds) const
{
    return g_ModelElemKinds(programKinds, m_controllerModel);
}

void CMonitorModelBase::ShowGrantedPeriod()
{
    if (m_engine.Granted() != m_engine.Requested()) {
        // The engine counts eight units to one of m_period: a grant of 160 shows as 20. A grant
        // below 8 would divide to 0, so 1 is the least.
        m_period = std::max(1u, unsigned(m_engine.Granted() / 8));
        Notify(&IMonitorView::ShowFields);
    }
}

void CMonitorModelBase::StopWorkerForClose() { m_engine.StopWorker(); }

QString CMonitorModelBase::LinkCause(long result)
{
    QString target;
    const int error = m_osc.OpenError(&target);
    return g_LinkFailureReason(result, error, target);
}

void CMonitorModelBase::TellLinkFailure(UINT id, long result)
{
    // The cause is fetched before the box opens. When there is none, the message text stands
    // alone.
    const QString cause = LinkCause(result);
    AfxMessageBox(cause.isEmpty() ? g_LoadString(id) : g_LoadString(id).trimmed() + u'\n' + cause, MB_ICONERROR, id);
}

void CMonitorModelBase::SetWriteStatus(const QString& text, bool failed)
{
    // Both fields are set before the notification, since the view reads them when it is told.
    m_writeStatus = text;
    m_writeFailed = failed;
    Notify(&IMonitorView::WriteStatusChanged);
}

void CMonitorModelBase::OnWrite()
{
    tagElemWrite w;
    QString refusal;
    // A refused input appears only in the status text, without a message box; nothing reaches the
    // engine.
    if (!g_PrepareElemWrite(m_writeAddress, m_writeValue, m_writeTypeIndex, w, &refusal)) {
        SetWriteStatus(refusal, true);
        return;
    }
    // While sampling the worker sends it before its next read; a full queue refuses it openly.
    if (!m_running) {
        // A direct write leaves its outcome in the engine like a queued one, so both are reported
        // by the same code. The link may go only afterwards, because LinkCause asks it for the
        // error.
        m_engine.WriteNow(w);
        TakeWriteOutcomes();
        LetGoOfLinkWhenIdle();
    } else if (m_engine.QueueWrite(w)) {
        SetWriteStatus(g_DialogText(QStringLiteral("等待写入：%1 = %2")).arg(w.address, w.value), false);
    } else {
        const QString why = g_DialogText(QStringLiteral("未写入%1：前面的写入还没有发出。")).arg(w.address);
        SetWriteStatus(why, true);
        AfxMessageBox(g_LoadString(m_ids.writeFailed).trimmed() + u'\n' + why, MB_ICONERROR, m_ids.writeFailed);
    }
}

void CMonitorModelBase::TakeWriteOutcomes()
{
    // Several writes may have finished since the last look. The status ends up showing the last of
    // them, while the failures are gathered: of three writes with two failed, one box lists two
    // lines.
    const std::vector<tagWriteOutcome> outcomes = m_engine.TakeWriteOutcomes();
    QStringList failures;
    for (const tagWriteOutcome& o : outcomes) {
        if (o.result == 1) {
            SetWriteStatus(g_DialogText(QStringLiteral("已写入：%1 = %2")).arg(o.write.address, o.write.value), false);
            continue;
        }
        // The controller answers a write it does not make with an error.
        const QString cause = o.result == 2 ? g_DialogText(QStringLiteral("控制器拒绝写入这个元件。")) : LinkCause(o.result);
        const QString text = cause.isEmpty() ? g_DialogText(QStringLiteral("未写入%1。")).arg(o.write.address)
                                             : g_DialogText(QStringLiteral("未写入%1：%2")).arg(o.write.address, cause);
        SetWriteStatus(text, true);
        failures << text;
    }
    if (!failures.isEmpty())
        AfxMessageBox(g_LoadString(m_ids.writeFailed).trimmed() + u'\n' + failures.join(u'\n'), MB_ICONERROR, m_ids.writeFailed);
}

// Posted rather than called, so the load runs from the message loop after the window's
// initialisation has returned.
void CMonitorModelBase::PostInitialLoad() { PostMessage(GetSafeHwnd(), WM_MONITOR_DATA, 2, 2); }

LRESULT CMonitorModelBase::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != WM_MONITOR_DATA)
        return 0;
    if (wParam == 1) {
        if (tagOscilloData* block = m_engine.ReadyBlock()) {
            if (!block->arrVal.isEmpty())
                ConsumeBlock(*block);
            // An empty block must be given back too, or the engine would not get its buffer again.
            m_engine.ReleaseReady();
        }
    } else if (wParam == 2 && lParam == 0) {
        // The worker has ended: stop as the Run button does, keep the data.
        if (m_running)
            OnRun();
        TellLinkFailure(m_ids.readFailed, m_engine.LastFailure());
    } else if (wParam == 2 && (lParam == 1 || lParam == 4)) {
        TakeWriteOutcomes();
    } else if (wParam == 2 && lParam == 2) {
        // The file is loaded first so that the start link can replace its link settings. The reset
        // makes that happen once; a later load keeps what it reads.
        LoadStartupFile();
        if (m_startLink) {
            m_interface = m_startLink->interfaceType;
            m_serialInfo = m_startLink->serial;
            m_protocol = m_startLink->protocol;
            m_device = m_startLink->device;
            m_startLink.reset();
            ApplyLink(true);
            Notify(&IMonitorView::ShowFields);
        }
    }
    return 0;
}

void CMonitorModelBase::ReportSaveFailure(const QString& path)
{
    if (m_saveFailureTold)
        return;
    m_saveFailureTold = true;
    AfxMessageBox(g_FormatString(m_ids.saveFailed, {QDir::toNativeSeparators(path)}), MB_ICONEXCLAMATION, m_ids.saveFailed);
}

bool CMonitorModelBase::SaveAtClose()
{
    // The result is false at each failed save, even when the box has been shown before and stays
    // away.
    if (SaveBinary(SettingsPath()))
        return true;
    ReportSaveFailure(SettingsPath());
    return false;
}

void CMonitorModelBase::AdoptLink(int iface, const tagSerialInfo& link, bool confirmPeer)
{
    // Compares the bytes of the whole struct, so a field added to tagSerialInfo takes part by
    // itself as long as it is plain data without pointers.
    const bool differs = iface != m_interface || std::memcmp(&link, &m_serialInfo, sizeof link) != 0;
    if (confirmPeer && differs &&
        AfxMessageBox(g_FormatString(m_ids.peer, {g_LinkText(iface, link)}), MB_YESNO | MB_ICONQUESTION, m_ids.peer) != IDYES)
        return;
    // Files keep no device path: one chosen for another port number does not follow.
    if (link.nPort != m_serialInfo.nPort)
        m_device.clear();
    // Only the members change here; the library learns of them when ApplyLink is called.
    m_interface = iface;
    m_serialInfo = link;
}

void CMonitorModelBase::OnExport()
{
    if (m_running)
        return;
    if (!HasChannels()) {
        AfxMessageBox(m_ids.noChannel);
        return;
    }
    const QString name = QString::fromLatin1(m_ids.filterName);
    const QString filter = QStringLiteral("%1(*.csv);;%1(*.data)").arg(name);
    const QString path = g_PromptSaveFileCallerAsks(QString(), filter, QStringLiteral("data"), g_TimestampName());
    if (path.isEmpty())
        return;
    // The save prompt leaves the overwrite question to its caller, so it is asked here.
    if (QFileInfo::exists(path) && AfxMessageBox(m_ids.exists, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const bool ok = g_IsDataPath(path) ? SaveBinary(path) : ExportCsvFile(path);
    if (ok) {
        AfxMessageBox(m_ids.exported, MB_ICONINFORMATION);
        return;
    }
    // The cause is worked out only after the failure, from the specific to the general: a refusal
    // of the path itself, then a missing folder, then a plain write failure.
    QString cause = g_MonitorWriteRefusal(path);
    if (cause.isEmpty())
        cause = QFileInfo(path).absoluteDir().exists() ? g_DialogText(QStringLiteral("文件无法写入"))
                                                        : g_DialogText(QStringLiteral("无法建立文件所在的文件夹"));
    TellFileRefused(m_ids.exportFailed, path, cause);
}

void CMonitorModelBase::TellFileRefused(UINT id, const QString& path, const QString& cause)
{
    const QString text = g_LoadString(id).trimmed() + u'\n' + QDir::toNativeSeparators(path) + u'\n' +
                         g_DialogText(QStringLiteral("原因：%1")).arg(cause);
    AfxMessageBox(text, MB_ICONEXCLAMATION, id);
}

void CMonitorModelBase::OnImport()
{
    if (m_running)
        return;
    const QString name = QString::fromLatin1(m_ids.filterName);
    const QString path = g_PromptOpenFile(QString(), QStringLiteral("%1(*.csv);;%1(*.data)").arg(name));
    if (path.isEmpty())
        return;
    // The form decides the size limit as well as the reader, both here and in the second check
    // below.
    const bool binary = g_IsDataPath(path);
    // The file as a file first: a FIFO would wait for a writer, a huge file fill the memory.
    if (const QString cause = g_MonitorFileRefusal(path, binary ? kMaxMonitorFileBytes : CCsvDataManager::nMaxFileBytes);
        !cause.isEmpty()) {
        TellFileRefused(m_ids.importFailed, path, cause);
        return;
    }
    // Cleared so that a reason left by an earlier import cannot be shown for this file.
    m_fileRefusal.clear();
    if (binary ? LoadBinary(path, true) : ImportCsvFile(path)) {
        AfxMessageBox(m_ids.imported, MB_ICONINFORMATION);
        return;
    }
    QString cause = m_fileRefusal;
    // The reader's own reason comes first. Without one the file is checked again, as it may have
    // changed since the first check, and only then the general text is used.
    if (cause.isEmpty())
        cause = g_MonitorFileRefusal(path, binary ? kMaxMonitorFileBytes : CCsvDataManager::nMaxFileBytes);
    if (cause.isEmpty())
        cause = g_DialogText(QStringLiteral("文件无法读取"));
    TellFileRefused(m_ids.importFailed, path, cause);
}
