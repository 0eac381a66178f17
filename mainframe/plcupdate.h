#pragma once
// Rules of the firmware and FPGA update dialogs: the local check of an update file, the header
// check in the controller, the upgrade password, the confirmation code, entering upgrade mode and
// the transfer's progress and end. The dialogs (plcupdatedlg.h) bind widgets to these models.
#include <QString>
#include <cstdint>
#include <functional>

// Pauses the update procedure makes so that a real controller can settle (ms). Tests set them to 0.
struct tagUpdateWaits {
    int beforeHeader = 1000;
    int betweenTries = 2000;
    int beforeStop = 200;
    int beforeUpgrade = 5000;
    int beforeTransfer = 1000;
    int reread = 2000;
};

// The four upper-case hexadecimal digits the user must type back (0000-7FFF).
QString g_NewConfirmationCode();

// The whole file is read and checked locally (type, sub-type unless 0xFF, length, checksum, the
// transfer limit); a failure shows its message. Nothing is sent.
bool g_CheckUpdateFileLocally(std::uint8_t type, std::uint8_t subType, const QString& path, QByteArray* header = nullptr);
// What the file information box says about a firmware package: its name, type and sub-type,
// the version it brings, its length and whether its checksum holds; or why it cannot be used.
// Nothing is shown for an empty path.
QString g_DescribeFirmwareFile(const QString& path);
// The local check, then the header to the controller (up to three tries).
bool g_CheckUpdateFile(std::uint8_t type, std::uint8_t subType, int checkCode, const QString& path,
                       const tagUpdateWaits& waits = {});

class CFirmwareModel {
public:
    CFirmwareModel();
    ~CFirmwareModel();
    CFirmwareModel(const CFirmwareModel&) = delete;
    CFirmwareModel& operator=(const CFirmwareModel&) = delete;

    tagUpdateWaits waits;
    QString path, typedCode, modelText, versionText, status;
    // Told when the status changes while the procedure still runs (the waits block the thread:
    // the dialog shows the new state at once).
    std::function<void()> statusChanged;
    const QString& Code() const { return m_code; }

    bool CheckUpgradePassword();
    // "读取PLC信息": model and version texts; a failure is reported when asked.
    bool ReadPlcInfo(bool report);
    // "设置升级密码" succeeded: the dialog remembers the new password while it is open.
    void RememberPassword(const QString& password);
    void ClearUpgradePassword();
    // "升级" up to the start of the transfer; true when the transfer may start.
    bool PrepareUpgrade();
    // The end of the transfer (wParam of WM_TRANSFER_FILE_DONE); shows its message.
    void OnTransferDone(long result);

private:
    void SetStatus(unsigned id);
    // The update stopped the controller for the user and has ended here: the status line and the
    // communication page say so, and RUN is offered.
    void EndStop(bool unchanged);
    QString m_code;
    QString m_password;
    bool m_stopped = false;
};

class CFPGAModel {
public:
    CFPGAModel();
    tagUpdateWaits waits;
    QString path, typedCode, status;
    const QString& Code() const { return m_code; }
    bool PrepareDownload();
    void OnTransferDone(long result);

private:
    void EndStop(bool unchanged);
    QString m_code;
    bool m_stopped = false;
};

// WM_TRANSFER_PROGRESS: the bar's new position, or -1 to leave it (nothing in all).
int g_UpdateProgress(long done, long total);
