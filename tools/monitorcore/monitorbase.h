#pragma once
// What the main windows of the two monitor programs share, without widgets: the link settings,
// the period, the sampling engine and its messages, the element write and the deferred load of
// the settings file. The window binds its controls to it and is told of changes through
// IMonitorView; message boxes go through the prompt service.
#include "config/link/linksetup.h"
#include "extlib/gorlen/commtypes.h"
#include "platform/core/messages.h"
#include "tools/monitorcore/monitorkit.h"
#include "tools/monitorcore/samplingengine.h"
#include <QString>
#include <QVector>
#include <optional>

class IOscilloLink;

class IMonitorView {
public:
    virtual ~IMonitorView() = default;
    // Sampling started or stopped: the Run caption and the enabled controls.
    virtual void RunStateChanged() {}
    // The field values (period, division, write fields, check boxes) changed.
    virtual void ShowFields() {}
    // The channel list or a channel's look changed: rebuild the grid.
    virtual void ChannelsChanged() {}
    // Values, cursors or the data changed: refresh the value and cursor columns.
    virtual void ReadoutsChanged() {}
    virtual void Maximize() {}
    // What became of the last element write changed (m_writeStatus).
    virtual void WriteStatusChanged() {}
};

class CMonitorModelBase : public CMsgWnd {
public:
    // The programs number their messages differently.
    struct MessageIds {
        UINT noChannel, setupFailed, runFailed, readFailed, writeFailed;
        // Export and import: file exists, exported, export failed, imported, import failed;
        // a save that failed; the question whether to take a file's link.
        UINT exists, exported, exportFailed, imported, importFailed, saveFailed, peer;
        const char* filterName;  // "Sequence Data"
    };
    CMonitorModelBase(IOscilloLink& link, const MessageIds& ids);
    ~CMonitorModelBase() override;

    void SetView(IMonitorView* view) { m_view = view; }
    IOscilloLink& Link() { return m_osc; }
    CSamplingEngine& Engine() { return m_engine; }

    // Run: starts or stops sampling. A monitor that does not sample holds no link: stopped (by
    // Run or a failed read), refused at the start, or done with a write, it lets go of it, so
    // that the environment or another program can have the serial port.
    void OnRun();
    bool IsRunning() const { return m_running; }
    // Close: ends the worker; the controller keeps sampling.
    void StopWorkerForClose();

    // Period (ms) as the edit leaves it: 0 becomes 1, above 200 becomes 200.
    static unsigned ClampPeriod(long long typed);
    unsigned m_period = 20;

    // Link settings (the dialog edits them; SetCommunicatCPPCfg after it, OK or Cancel).
    tagSerialInfo m_serialInfo;
    int m_interface = emInterfaceSerial;
    int m_protocol = emProtocalProgramPort;
    QString m_device;  // the serial device when the port was chosen by its path
    // Hands the link settings to the library (after the dialog and after a load).
    void ApplyLink(bool withInterface);
    // The link this window starts on (the environment's, when it started the program): taken
    // after the settings file has been loaded, in place of the file's.
    void HandStartLink(const tagLinkSetup& link) { m_startLink = link; }

    // The element write fields; OnWrite writes at once, or queues the write for the worker
    // while sampling.
    QString m_writeAddress;
    QString m_writeValue;
    int m_writeTypeIndex = 1;
    void OnWrite();
    // What became of the last write, in words (written, waiting to be sent, or not written and
    // why); failed marks a write that was not made.
    QString m_writeStatus;
    bool m_writeFailed = false;

    bool m_maximized = false;

    // The controller model the channels are chosen for ("NX46"): the one the environment named at
    // the start, else the one the controller reported when sampling started; empty while unknown.
    void SetControllerModel(const QString& model)
    {
        m_controllerModel = model;
        m_modelLearned = false;
    }
    const QString& ControllerModel() const { return m_controllerModel; }
    // The element kinds the channel dialog offers: of the program's kinds, the model's (every
    // installed model's while the model is unknown).
    std::vector<tagElemKind> ChannelKinds(const std::vector<tagElemKind>& programKinds) const;

    // "Export Data" and "Import Data" with their dialogs and messages: a path whose last four
    // characters are "data" (exact case) is the binary form, any other CSV. A refused file is
    // named with its cause: the file itself (not a regular file, a link loop, too large, ...)
    // before anything of it is read, then what it holds (not text, too many rows, damaged).
    void OnExport();
    void OnImport();
    // The save when the window has closed; a failure is reported once.
    bool SaveAtClose();
    virtual QString SettingsPath() const = 0;

    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Posts the deferred load of the settings file (the window's last initialisation step).
    void PostInitialLoad();

protected:
    // Called at the start, before the set-up: the channels to sample (empty: message).
    virtual QVector<tagOscilloElem> StartChannels() = 0;
    virtual void BeforeStart() {}
    // After sampling has stopped (by Run or because the worker ended).
    virtual void AfterStop() {}
    // Takes the ready block's records (only called when it holds some).
    virtual void ConsumeBlock(tagOscilloData& block) = 0;
    // The deferred load at start-up.
    virtual void LoadStartupFile() = 0;
    // The file forms of the program.
    virtual bool SaveBinary(const QString& path) const = 0;
    virtual bool LoadBinary(const QString& path, bool confirmPeer) = 0;
    virtual bool ExportCsvFile(const QString& path) const = 0;
    virtual bool ImportCsvFile(const QString& path) = 0;
    virtual bool HasChannels() const { return true; }
    // Closes the link unless sampling runs.
    void LetGoOfLinkWhenIdle();
    // A failed save is told once per window.
    void ReportSaveFailure(const QString& path);
    // A refused import or export in one box: the program's message, the file and the cause.
    void TellFileRefused(UINT id, const QString& path, const QString& cause);
    // Takes the link read from a file; with confirmPeer a link other than the present one is
    // shown and taken only when the user agrees.
    void AdoptLink(int iface, const tagSerialInfo& link, bool confirmPeer);
    // The granted period differs from the requested one.
    void ShowGrantedPeriod();
    // Message id's text with the cause of the library's result behind it, in one box.
    void TellLinkFailure(UINT id, long result);
    // The cause of a failed call in words (empty when the library gives none).
    QString LinkCause(long result);
    void SetWriteStatus(const QString& text, bool failed);
    // Shows what became of the writes sent since the last look; the failed ones in one box.
    void TakeWriteOutcomes();
    void Notify(void (IMonitorView::*what)());

    IOscilloLink& m_osc;
    CSamplingEngine m_engine;
    IMonitorView* m_view = nullptr;
    bool m_running = false;
    MessageIds m_ids;
    bool m_saveFailureTold = false;
    // Why the last import of a file was refused for what it holds (set by the file forms).
    QString m_fileRefusal;
    std::optional<tagLinkSetup> m_startLink;
    QString m_controllerModel;
    bool m_modelLearned = false;  // reported by the controller (forgotten with a new link)
};
