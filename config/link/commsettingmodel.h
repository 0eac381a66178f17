#pragma once
// The rules of the PC-to-controller link settings dialog, without widgets: which interface is
// chosen, which controls are enabled, the framing search over a serial port, and OK, which
// switches the communication library to the chosen link and accepts it only when the
// controller answers, or, on a serial port where no controller answers, when a modem does (the
// controller is then reached by dialling it). The library is reached through ILinkLibrary so
// tests can script it.
#include "extlib/gorlen/commtypes.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

// The communication library calls of the dialog. Results are the library's (1 = success).
class ILinkLibrary {
public:
    virtual ~ILinkLibrary() = default;
    virtual void SetInterface(EnumInterfaceType type) = 0;
    virtual void Close() = 0;
    // Takes the record and opens its link: 1 when open and the controller answered, else the
    // library's result (3 no answer in time, 4 the port or peer could not be reached).
    virtual long OpenAndProbe(const tagSerialInfo& record) = 0;
    // Asks the record's serial port whether a modem is on it ("AT"): 0 when one answered.
    virtual long ProbeModem(const tagSerialInfo& record) = 0;
    virtual int GetUSBCount() = 0;
    // Opens the record's framing and asks the controller to answer at it.
    virtual long TestBaudRate(const tagSerialInfo& record, int wait, QByteArray* answer) = 0;
    // The serial device of port number `port` (empty: the library's default for that number).
    virtual void SetSerialDevice(int port, const QString& device) = 0;
    // The serial ports of this machine (device paths).
    virtual QStringList SerialPorts() = 0;
    virtual void Wait(int ms) = 0;
    // Ends the test call that is waiting for an answer (the user cancelled the test).
    virtual void CancelTest() {}
    // Takes the record for the next call without opening anything.
    virtual void SetRecord(const tagSerialInfo& record) { (void)record; }
    // Why the last opening failed: the system's error number (EBUSY: another program holds the
    // port) and the port it named; 0 when unknown.
    virtual int OpenError(QString* target) { (void)target; return 0; }
};

// The port number a serial port list text stands for: "COMn" → n; "/dev/ttySk" → k + 1 (the
// library's device for COM k+1); any other device path → 0 (the library is given the path).
int g_SerialPortNumber(const QString& text);

// The cause of a failed link in words, for the box that reports it: a result of the library
// (3 no answer in time, 4 the port or peer could not be reached, 15 an answer that was no
// controller's), and why the opening failed when the library knows (openError EBUSY: another
// program holds the port named by target). Empty when there is nothing more to say.
QString g_LinkFailureReason(long result, int openError = 0, const QString& target = {});

class CCommSettingModel {
public:
    static constexpr int nBaudRates[8] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    struct Framing {
        int baud, dataBits, stopBits, parity, wait;
    };
    // The 49 framings of the search; entry 0 is the record's current one.
    static std::array<Framing, 49> FramingTable(const tagSerialInfo& current);

    // record, connected and interface are the caller's; the record is changed in place.
    CCommSettingModel(ILinkLibrary& lib, tagSerialInfo* record, int* connected, int* iface, const QString& device = {});

    // Controls (what the widget shows and edits).
    int m_nChoice = -1;             // 0 serial, 1 Ethernet, 2 USB
    int m_nPeerType = 0;            // 0 main module, 1 Ethernet module; the list stays disabled
    QString m_strPortBox;           // the peer's TCP port: the record's, or 9016 / 502 by peer type
    std::uint32_t m_nIPHost = 0;    // peer address, host byte order
    QStringList m_serialPorts;
    QString m_strPortText;          // the serial port chosen or typed
    QStringList m_usbEntries;
    int m_nUSBSelection = -1;
    int m_nBaudSelection = -1;      // index into nBaudRates (shows the framing found)
    bool m_bHighLatency = false;
    QString m_strTimeoutBox = QStringLiteral("1");
    QString m_strProgress;
    bool m_bTestRunning = false;
    bool m_bTestCancelled = false;

    struct Enables {
        bool ports, test, ip, port, usb, timeout;
    };
    Enables GetEnables() const;

    // The first transfer to the controls.
    void Init();
    // Index of a baud rate in nBaudRates; -1 for one the list does not have.
    static int BaudIndex(int baud);
    // A click on a radio button (nothing while a test runs).
    void OnInterfaceChange(int choice);
    // The serial port list drops down: filled anew.
    void RefillSerialPorts();
    void OnPeerTypeChange(int index);
    // Runs the framing search; `progress` is called after each step with the progress text.
    // A cancel (CancelTest, from inside a step or from progress) ends it after the step with the
    // record as it was and no message.
    void OnTest(const std::function<void()>& progress = {});
    void CancelTest();
    // True when the link was proven and the dialog ends with IDOK.
    bool OnOK();
    // True when the dialog may end with IDCANCEL (not while a test runs); the library is then
    // back on the link it had when the dialog opened.
    bool OnCancel();

    // The serial device chosen by OK (empty for "COMn" texts); the caller keeps it with the link.
    QString GetDevice() const { return m_strDevice; }

private:
    void ShowRecord();
    void Finish();
    void ApplyPortText();
    // The reason behind a failed link, behind the dialog's message.
    QString Reason(long result);
    // A link that was not taken leaves the library on the link in use when the dialog opened.
    void RestoreLink();

    ILinkLibrary& m_lib;
    tagSerialInfo* m_pRecord;
    int* m_pConnected;
    int* m_pInterface;
    QString m_strDevice;
    // The link in use when the dialog opened, and whether the library was moved off it since.
    tagSerialInfo m_inUse;
    int m_inUseInterface;
    QString m_inUseDevice;
    bool m_bLibraryMoved = false;
};
