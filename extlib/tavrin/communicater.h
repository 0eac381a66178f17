#pragma once
// CCommunicater: the suite's one door to the controller. Every transaction returns a long,
// 1 = success (other results: docs/protocol.md). Execute mode 1 blocks the calling thread
// (any thread; the UI thread is never needed); mode 0 queues the call on the library's worker
// and returns 1 at once, the result is posted to the given window. Command level 0 calls are
// served before queued level 1 calls (transfers, watch reads) and between the blocks of a
// running transfer.
#include "extlib/gorlen/commtypes.h"
#include <QByteArray>
#include <QString>
#include <QVector>
#include <cstdint>

enum EnumExecuteMode : int { emExecuteAsync = 0, emExecuteBlock = 1 };
enum EnumCommandLevel : int { emCommandLevelNormal = 0, emCommandLevelBackground = 1 };
enum EnumGCMState : int { emGCMStateStop = 0, emGCMStateRun = 1 };

enum EnumCommunicaterCmd : int {
    emCmdWriteWatchElem = 72,
    emCmdReadWatchElem = 73,
    emCmdUnforceAll = 77,
    emCmdClearElemValue = 78,
    emCmdClearProgram = 80,
    emCmdDefaultConfig = 81,
    emCmdClearDataBlock = 82,
    emCmdFormat = 83,
    emCmdRun = 84,
    emCmdStop = 85,
    emCmdReset = 86,
    emCmdSetUploadPsw = 87,
    emCmdCheckUploadPsw = 88,
    emCmdSetDownloadPsw = 89,
    emCmdCheckDownloadPsw = 90,
    emCmdSetClockPsw = 91,
    emCmdCheckClockPsw = 92,
    emCmdDownloadUCode = 93,
    emCmdDownloadSysBlock = 94,
    emCmdDownloadDataBlock = 95,
    emCmdDownloadPOU = 96,
    emCmdDownloadGVT = 97,
    emCmdDownloadDatBlock = 98,
    emCmdUploadUCode = 99,
    emCmdUploadSysBlock = 100,
    emCmdUploadDataBlock = 101,
    emCmdUploadPOU = 102,
    emCmdUploadGVT = 103,
    emCmdUploadDatBlock = 104,
    emCmdEnterOnline = 110,
    emCmdProgramValidate = 117,
    emCmdForce = 121,
    emCmdUnforce = 122,
    emCmdWriteElem = 124,
    emCmdSolidify = 129,
    emCmdLeaveOnline = 131,
    emCmdClearPlcError = 132,
    emCmdForbidUpload = 135,
    emCmdAllowUpload = 136,
    emCmdClearInverterError = 139,
    emCmdCheckFirmwareBuffer = 144,
    emCmdCheckFPGABuffer = 145,
    emCmdOscilloSetChannel = 146,
    emCmdOscilloRun = 148,
    emCmdErrorCurrent = 149,
    emCmdErrorHistory = 150,
    emCmdErrorClearHistory = 151,
    emCmdDownloadFPGA = 153,
    emCmdSetUpgradePsw = 154,
    emCmdClearUpgradePsw = 155,
    emCmdCheckUpgradePsw = 156,
    emCmdUpgrade = 157,  // single command: enter upgrade; transfer: firmware
};

enum : UINT { WM_MODEM_DIAL = 133, WM_MODEM_HANGUP = 134 };  // wParam of WM_MODEM_RESULT

// Controller information record, 84 bytes, all fields little-endian on the wire.
struct tagGCMInfo {
    std::uint16_t wModelCode = 0;        // 1
    std::uint16_t wCPUVersion = 0;       // 2: version x 100
    std::uint16_t wCapacity = 0;         // 3: K steps
    std::uint16_t wSysErrCode = 0;       // 4
    std::uint16_t wExeErrCode = 0;       // 5
    std::uint16_t wBattery = 0;          // 6: volts x 10
    std::uint16_t wScanTime = 0;         // 7: ms x 10
    std::uint16_t wMinScanTime = 0;      // 8
    std::uint16_t wMaxScanTime = 0;      // 9
    std::uint16_t wRunState = 0;         // 10
    std::uint16_t wBatteryState = 0;     // 11
    std::uint16_t wReserved12 = 0;       // 12
    std::uint16_t wLocalIO = 0;          // 13: low byte outputs, high byte inputs
    std::uint16_t wExtIO = 0;            // 14
    std::uint16_t wExtModule[8] = {};    // 15-22
    std::uint16_t wLocalAnalog = 0;      // 23
    std::uint16_t wReserved24 = 0;       // 24
    std::uint16_t wCommModule[4] = {};   // 25-28
    std::uint16_t wLeftModule = 0;       // 29
    std::uint16_t wFPGAVersion = 0;      // 30
    std::uint16_t wAxisCount = 0;        // 31
    std::uint16_t wReserved32 = 0;       // 32
    // Sizes of the files stored in the controller, in upload order of the progress dialog.
    std::uint32_t dwUCodeSize = 0;
    std::uint32_t dwPOUSize = 0;
    std::uint32_t dwGVTSize = 0;
    std::uint32_t dwSysBlockSize = 0;
    std::uint32_t dwDataBlockSize = 0;
};
static_assert(sizeof(tagGCMInfo) == 84, "controller information record is 84 bytes");

// Inverter information: ten 16-bit fields.
struct tagMDIInfo {
    std::uint16_t wField[10] = {};
};

struct tagGCMTime {
    std::uint16_t wYear = 0, wMonth = 0, wDay = 0, wHour = 0, wMinute = 0, wSecond = 0;
};

struct tagErrorInfo {
    std::uint16_t wCode = 0;      // 0 = empty record
    std::int32_t nStep = -1;      // program step, -1 none
    std::int32_t bTimeOnly = 0;   // only the time of day is valid
    std::uint16_t wYear = 0, wMonth = 0, wDay = 0, wHour = 0, wMinute = 0, wSecond = 0;
};

// Program check of the stored program: the 16-bit CRC-16/CCITT-FALSE of the stored program
// code file in the second field.
struct tagProgramCheck {
    std::uint16_t wResult = 0;
    std::uint16_t wProgramCRC = 0;
    std::uint32_t dwProgramSize = 0;
};

// One of the project's files the controller keeps, by its download transfer code (93-98): held or
// not, its size and the CRC-32 of its bytes as the download sent them.
struct tagStoredFile {
    std::uint16_t wCode = 0;
    bool bHeld = false;
    std::uint32_t dwSize = 0;
    std::uint32_t dwCrc32 = 0;
};
// The controller's stored files; bKnown is false when the controller's link version does not
// name them (it is then not asked).
struct tagStoredFiles {
    bool bKnown = false;
    QVector<tagStoredFile> arrFiles;
};

// Sampling (one to six channels).
struct tagOscilloElem {
    QString strName;              // "D100", "X17" (decimal on the link) or "AXISn"
    std::int16_t nAxisItem = 0;   // axis process-data item, 0 for plain elements
    std::int32_t nDataType = emGCMDataInt;
    std::int32_t nColor = 0;
};
struct tagOscilloSetting {
    std::int32_t nRun = 0;
    std::uint16_t wPeriod = 0;    // eighths of a millisecond
    std::uint16_t wGranted = 0;   // period in force, set by the library
    QVector<tagOscilloElem> arrElem;
};
struct tagOscilloVal {
    std::uint32_t nCount = 0;            // sampling periods since the start
    QVector<std::uint32_t> arrValue;     // one raw word per channel
};
struct tagOscilloData {
    QVector<tagOscilloVal> arrVal;
    QVector<std::int32_t> arrType;
};

// The result record that travels with WM_FORCE_RESULT (lParam is the payload pointer).
inline tagCommunicateResult* g_CommResultFromLParam(LPARAM l)
{
    return static_cast<tagCommunicateResult*>(reinterpret_cast<CMsgPayload*>(l));
}

class CCommunicater {
public:
    static void Instance();
    static void Destroy();

    // Link selection and configuration.
    static void SetInterface(EnumInterfaceType type);
    static EnumInterfaceType GetInterface();
    static void SetProtocal(const EnumProtocalType* protocol);
    static EnumProtocalType GetProtocal();
    // Takes the link record; the window gets WM_COMM_RUN_REPORT when an Ethernet link comes
    // up (wParam 1) or drops (wParam 0). The next call opens the link with the record.
    static long SetCommunicatCPPCfg(const tagSerialInfo* info, HWND wnd);
    static long SetCommunicatModbusCfg(const tagModbusSerialInfo* info, HWND wnd);
    // Opens the link of the record now; nonzero when it is open.
    static long OpenCPPSerialPort(const tagSerialInfo* info);
    static long CloseCPPSerialPort();
    static long CloseModbusSerialPort();
    static int GetUSBCount();
    // Device of serial port COMn and of USB device USBn (defaults /dev/ttyS<n-1>, /dev/ttyACM<n>);
    // an empty name restores the default. A pty path stands in for hardware in tests.
    static void SetSerialDeviceName(int port, const QString& device);
    static void SetUSBDeviceName(int index, const QString& device);
    // The link the next call uses, as a person names it: "127.0.0.1:9016", "/dev/ttyS0 115200".
    static QString DescribeLink();
    // Why the last opening of the link failed: the system's error number (EBUSY: another
    // program holds the serial port) and the port or peer it named; 0 when the last opening
    // succeeded or its cause is not known.
    static int LastOpenError(QString* target = nullptr);
    // Response time-out in ms; 0 restores the default (2000 ms, or the record's high-latency
    // time-out). Never below 1000 ms on serial and USB links.
    static void SetResponseTimeout(int ms);
    static long TestBauteRate(unsigned char* result, int wait, QByteArray* answer, HWND wnd = 0,
                              EnumExecuteMode mode = emExecuteBlock, EnumCommandLevel level = emCommandLevelNormal);
    // While on, a request waiting for the controller's answer gives up at once with a time-out
    // (a link test cancelled by the user); the caller switches it off again.
    static void CancelWaiting(bool on);

    // Controller state and records. Asynchronous GetGCMState posts WM_PLC_STATE with wParam the
    // result and lParam the state (1 run, 0 stop, -1 when it could not be read).
    static long GetGCMState(EnumGCMState* state, HWND wnd, EnumExecuteMode mode, EnumCommandLevel level);
    static long GetGCMInfo(tagGCMInfo* info, EnumExecuteMode mode, EnumCommandLevel level);
    static long GetMDIInfo(tagMDIInfo* info, EnumExecuteMode mode, EnumCommandLevel level);
    static long GetPlcErrorInfo(int cmd, QVector<tagErrorInfo>* list, EnumExecuteMode mode, EnumCommandLevel level);
    static long GetGCMClock(tagGCMTime* time, EnumExecuteMode mode, EnumCommandLevel level);
    static long SetGCMClock(const tagGCMTime* time, EnumExecuteMode mode, EnumCommandLevel level);
    static long SingleCommand(int cmd, HWND wnd, EnumExecuteMode mode, EnumCommandLevel level);

    // Passwords (never sent in clear: challenge-response with HMAC-SHA256).
    // kResBusy: the controller takes no password check for a while after several wrong answers.
    static long CheckPassword(int cmd, const QString& password, EnumExecuteMode mode, EnumCommandLevel level);
    // Whether the controller holds a password of this kind (cmd: a check code), asked without
    // checking one: a guess would count as a wrong answer where wrong answers lock checks out.
    static long HasPassword(int cmd, bool* has, EnumExecuteMode mode, EnumCommandLevel level);
    static long SettingPassword(int cmd, const QString& oldPassword, const QString& newPassword,
                                EnumExecuteMode mode, EnumCommandLevel level);

    static long CheckBuffer(int cmd, const BYTE* data, int length, EnumExecuteMode mode, EnumCommandLevel level);
    static long ProgramValidate(tagProgramCheck* check, int cmd, EnumExecuteMode mode, EnumCommandLevel level);
    // The project's files the controller keeps (what a program compare holds against the
    // project's compiled files). 1 also from a controller that does not name them: then
    // files->bKnown is false.
    static long GetStoredFiles(tagStoredFiles* files, EnumExecuteMode mode, EnumCommandLevel level);

    // Transfers: WM_TRANSFER_PROGRESS per block (wParam block index from 0, lParam block count;
    // firmware and FPGA: bytes done, bytes in all) and one WM_TRANSFER_FILE_DONE (wParam the
    // result, 1 = success) per call.
    static long Download(const QString& path, int cmd, HWND wnd, EnumExecuteMode mode, EnumCommandLevel level);
    static long Upload(const QString& path, int cmd, HWND wnd, EnumExecuteMode mode, EnumCommandLevel level);
    // The files of one download as a set (codes 93-98): a controller of link version 4 keeps each
    // file aside once it took it, and none of them reaches its program until ApplyDownloadSet
    // names them all; it then applies them together, once (1), or, when it does not hold each
    // of them, drops the set and keeps what it had (2). With apply false the set is dropped. An
    // earlier controller takes each file as it arrives: DownloadInSet is Download, applying
    // answers 1 at once, and HoldsDownloadSets is false (also before the link was first opened).
    static long DownloadInSet(const QString& path, int cmd, HWND wnd, EnumExecuteMode mode, EnumCommandLevel level);
    static long ApplyDownloadSet(const QVector<int>& codes, bool apply, EnumExecuteMode mode, EnumCommandLevel level);
    static bool HoldsDownloadSets();

    // Monitoring: the buffer's element list is registered once and read in one request per
    // cycle. Asynchronous calls answer with WM_COMM_RESULT (wParam result, lParam 72 or 73).
    // A buffer must stay alive until ClearWatchCommand returned or its requests answered.
    static long WriteWatchElem(int cmd, int programType, CMonitElemBuffer* buffer, HWND wnd,
                               EnumExecuteMode mode, EnumCommandLevel level);
    static long ReadWatchElemValue(CMonitElemBuffer* buffer, HWND wnd, EnumExecuteMode mode, EnumCommandLevel level);
    // Ends the watch reads: drops queued watch requests, waits for a running one, tells the controller.
    static long ClearWatchCommand();
    static long ReadFouceElemTable(CSoftAddrMap* map, EnumExecuteMode mode, EnumCommandLevel level);

    // Force, unforce, write. Asynchronous: both maps pass to the library and come back in the
    // WM_FORCE_RESULT record. Blocking: the caller keeps its maps; 1 when every element took effect.
    static long Force(CSoftAddrMap* map, HWND wnd, CSoftAddrMap* rest, EnumExecuteMode mode, EnumCommandLevel level);
    static long Unforce(CSoftAddrMap* map, HWND wnd, CSoftAddrMap* rest, EnumExecuteMode mode, EnumCommandLevel level);
    static long WriteElemValue(CSoftAddrMap* map, HWND wnd, CSoftAddrMap* rest, EnumExecuteMode mode, EnumCommandLevel level);
    static long ReadSeriesWordElem(const QString& first, WORD count, WORD* values, EnumExecuteMode mode, EnumCommandLevel level);

    // Storage card (mask of contents).
    static long SendPlcDataToCard(unsigned char mask, EnumExecuteMode mode, EnumCommandLevel level);
    static long SendCardDataToPlc(unsigned char mask, EnumExecuteMode mode, EnumCommandLevel level);
    static long ClearStorageCard(unsigned char mask, EnumExecuteMode mode, EnumCommandLevel level);

    // A telephone modem on the serial link (docs/protocol.md). ATIsConnected: 0 while a call is
    // up, -1 serial port failure, -2 the call was lost (told once), 1 no call. ATCmdSend: one
    // "AT..." command while no call is up; 0 OK, 1 refused or unanswered, -1 serial port
    // failure. ATDial: 0 connected (the controller answered through the call), -1 serial port
    // failure, -3 no dial tone, -4 no connection. ATHangUp: 0 hung up, -1 no call, -4 the modem
    // did not confirm (the port closes all the same). Asynchronous dial and hang-up post
    // WM_MODEM_RESULT with wParam WM_MODEM_DIAL or WM_MODEM_HANGUP and the result in lParam.
    static long ATIsConnected(EnumExecuteMode mode, EnumCommandLevel level);
    static long ATCmdSend(const QString& command, EnumExecuteMode mode, EnumCommandLevel level);
    static long ATDial(const QString& number, HWND wnd, EnumExecuteMode mode, EnumCommandLevel level);
    static long ATHangUp(HWND wnd, EnumExecuteMode mode, EnumCommandLevel level);

    // Frames passed through the controller to an extension module. For frames that begin with
    // 0x03 the answer replaces the frame in the buffer (at most capacity bytes; 0: length).
    static long ExtendCommSend(BYTE* frame, int length, EnumExecuteMode mode, EnumCommandLevel level, int capacity = 0);
    static long ExtendCommRev(BYTE* buffer, EnumExecuteMode mode, EnumCommandLevel level, int capacity = 256);

    // Sampling.
    static long OscilloSetData(int cmd, tagOscilloSetting* setting, EnumExecuteMode mode, EnumCommandLevel level);
    static long OscilloGetData(tagOscilloData* data, HWND wnd, EnumExecuteMode mode, EnumCommandLevel level);
    static long OscilloWriteElem(CSoftAddrMap* map);
};
