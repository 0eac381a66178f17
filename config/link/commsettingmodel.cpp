/*
 * Holds the state and the decisions of the link settings, without any controls. It works directly
 * on the caller's record, connected flag and interface number, and keeps a copy of the values it
 * started with so that RestoreLink can put the library back. Init has to come first; after that
 * OnInterfaceChange and OnTest may move the library, and OnOK or OnCancel ends the session.
 * m_bLibraryMoved tells whether the library differs from the link in use, and m_bTestRunning
 * blocks the other actions while a test handles events.
 */
#include "config/link/commsettingmodel.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include <QRegularExpression>
#include <cerrno>
#include <iterator>

// Port numbers count from 1 as COM names do: COM3 and /dev/ttyS2 both give 3. A name that fits
// neither form, such as /dev/ttyUSB0, gives 0 and has to be carried by its device path.
int g_SerialPortNumber(const QString& text)
{
    static const QRegularExpression com(QStringLiteral("^COM(\\d{1,4})$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression ttyS(QStringLiteral("^/dev/ttyS(\\d{1,4})$"));
    const QString t = text.trimmed();
    if (auto m = com.match(t); m.hasMatch())
        return m.captured(1).toInt();
    if (auto m = ttyS.match(t); m.hasMatch())
        return m.captured(1).toInt() + 1;
    return 0;
}

// A busy port is named if the library told which one it was. A result without a text of its own
// gives an empty string, which callers have to allow for.
QString g_LinkFailureReason(long result, int openError, const QString& target)
{
    if (result == 4 && openError == EBUSY && !target.isEmpty())
        return g_DialogText(QStringLiteral("串口%1已被另一个程序占用：请先在那个程序里断开或关闭它。")).arg(target);
    switch (result) {
    case 3: return g_DialogText(QStringLiteral("控制器没有在规定的时间内应答。"));
    case 4: return g_DialogText(QStringLiteral("端口无法打开或对方拒绝连接。"));
    case 15: return g_DialogText(QStringLiteral("对方有应答，但不是控制器的应答。"));
    default: return {};
    }
}

namespace {
QString ParityLetter(int parity) { return parity == 0 ? QStringLiteral("N") : parity == 1 ? QStringLiteral("O") : QStringLiteral("E"); }

// Converts between the record, which has the first part of the address in its lowest byte, and the
// address box, which has it in the highest: 0xC0A8010A becomes 0x0A01A8C0. Applied twice it gives
// the value back, so one function serves both directions.
std::uint32_t SwapBytes(std::uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

void Tell(UINT id, const QString& extra, UINT icon)
{
    // The stock text is trimmed so that a line break at its end does not leave an empty line
    // before the reason.
    const QString text = extra.isEmpty() ? g_LoadString(id) : g_LoadString(id).trimmed() + u'\n' + extra;
    AfxMessageBox(text, MB_OK | icon, id);
}
}  // namespace

// The order in which OnTest tries the settings: the current one first, then 8 rates with 6
// framings each, 49 in all. The current setting can come up again later in the table.
std::array<CCommSettingModel::Framing, 49> CCommSettingModel::FramingTable(const tagSerialInfo& current)
{
    std::array<Framing, 49> t{};
    t[0] = {current.nBaudRate, current.nDataBits, current.nStopBits, current.nParity, 150};
    static const int bauds[] = {115200, 9600, 57600, 38400, 19200, 1200, 2400, 4800};
    // 8-none-1, 8-even-1, 8-odd-1, 8-none-2, 8-even-2, 8-odd-2
    static const int framings[6][2] = {{0, 1}, {2, 1}, {1, 1}, {0, 2}, {2, 2}, {1, 2}};
    int i = 1;
    for (int baud : bauds) {
        // Slower lines get a longer wait for the answer: 400 at 1200 baud, down to 100 from 9600
        // upwards.
        const int wait = baud == 1200 ? 400 : baud == 2400 ? 200 : baud == 4800 ? 150 : 100;
        for (const auto& f : framings)
            t[size_t(i++)] = {baud, 8, f[1], f[0], wait};
    }
    return t;
}

// The record and the interface are copied here, before anything can change them; RestoreLink
// relies on these copies. The pointers are dereferenced at once, so they may not be null.
CCommSettingModel::CCommSettingModel(ILinkLibrary& lib, tagSerialInfo* record, int* connected, int* iface, const QString& device)
    : m_lib(lib), m_pRecord(record), m_pConnected(connected), m_pInterface(iface), m_strDevice(device), m_inUse(*record),
      m_inUseInterface(*iface), m_inUseDevice(device)
{
    // The address box shows the record's peer whatever the interface.
    m_nIPHost = SwapBytes(std::uint32_t(record->nIPAddr));
}

CCommSettingModel::Enables CCommSettingModel::GetEnables() const
{
    Enables e{};
    e.ports = e.test = m_nChoice == 0;
    e.ip = e.port = m_nChoice == 1;
    e.usb = m_nChoice == 2;
    e.timeout = m_bHighLatency;
    return e;
}

void CCommSettingModel::Init()
{
    m_bTestRunning = false;
    // A timeout of 0 in the record means that the high latency mode is off; Finish writes it the
    // same way.
    if (m_pRecord->nTimeout != 0) {
        m_bHighLatency = true;
        m_strTimeoutBox = QString::number(m_pRecord->nTimeout);
    }
    m_nPeerType = 0;
    // ShowRecord looks the record's port up in this list, so the list has to be filled first.
    RefillSerialPorts();
    // The framing the link uses now, not a fixed entry.
    m_nBaudSelection = BaudIndex(m_pRecord->nBaudRate);
    ShowRecord();
    // If the interface number is none of the three, ShowRecord has fallen back to serial, and this
    // call then moves the library to serial as well. Otherwise it just shows the record again.
    OnInterfaceChange(m_nChoice);
    // For Ethernet, ShowRecord has already put the record's own port into the box, and the default
    // of the peer type would overwrite it.
    if (*m_pInterface != emInterfaceEthernet)
        OnPeerTypeChange(m_nPeerType);
}

int CCommSettingModel::BaudIndex(int baud)
{
    for (int i = 0; i < int(std::size(nBaudRates)); ++i)
        if (nBaudRates[i] == baud)
            return i;
    // A rate outside the list selects nothing in the box.
    return -1;
}

void CCommSettingModel::RefillSerialPorts()
{
    m_serialPorts = m_lib.SerialPorts();
}

void CCommSettingModel::ShowRecord()
{
    switch (*m_pInterface) {
    case emInterfaceEthernet:
        m_nIPHost = SwapBytes(std::uint32_t(m_pRecord->nIPAddr));
        m_nPeerType = m_pRecord->nTcpPort == 9016 ? 0 : 1;
        // The port in use: a simulator or a forwarded link listens on a port of its own.
        m_strPortBox = m_pRecord->nTcpPort > 0 && m_pRecord->nTcpPort <= 65535 ? QString::number(m_pRecord->nTcpPort)
                                                                                 : QStringLiteral("9016");
        m_nChoice = 1;
        break;
    case emInterfaceUSB: {
        // A negative count is treated as no devices.
        const int n = std::max(0, m_lib.GetUSBCount());
        m_usbEntries.clear();
        for (int i = 0; i < n; ++i)
            m_usbEntries << QStringLiteral("USB%1").arg(i);
        // An index beyond the devices present selects nothing: with two devices the entries are
        // USB0 and USB1, and a record with index 2 gives -1.
        m_nUSBSelection = m_pRecord->nUSBIndex >= 0 && m_pRecord->nUSBIndex < n ? m_pRecord->nUSBIndex : -1;
        m_nChoice = 2;
        break;
    }
    default: {
        // The port of the record: its device when one was chosen by path, else the list entry of
        // its number.
        const int n = m_pRecord->nPort;
        QString text;
        // A port this machine does not have is not offered: OK then asks for one.
        if (!m_strDevice.isEmpty() && g_SerialPortNumber(m_strDevice) == n)
            text = m_strDevice;
        else if (n > 0 && m_serialPorts.contains(QStringLiteral("/dev/ttyS%1").arg(n - 1)))
            text = QStringLiteral("/dev/ttyS%1").arg(n - 1);
        else if (n > 0 && m_serialPorts.contains(QStringLiteral("COM%1").arg(n)))
            text = QStringLiteral("COM%1").arg(n);
        m_strPortText = text;
        m_nChoice = 0;
        break;
    }
    }
}

void CCommSettingModel::OnInterfaceChange(int choice)
{
    if (m_bTestRunning || choice < 0 || choice > 2)
        return;
    m_nChoice = choice;
    // The choice numbers are also the interface values. The old link is closed before the library
    // is switched, and the flag makes OnCancel put it back.
    if (*m_pInterface != choice) {
        m_bLibraryMoved = true;
        m_lib.Close();
        *m_pInterface = choice;
        m_lib.SetInterface(EnumInterfaceType(choice));
    }
    ShowRecord();
}

void CCommSettingModel::OnPeerTypeChange(int index)
{
    m_nPeerType = index;
    m_strPortBox = index == 0 ? QStringLiteral("9016") : QStringLiteral("502");
}

void CCommSettingModel::ApplyPortText()
{
    const QString text = m_strPortText.trimmed();
    m_pRecord->nPort = g_SerialPortNumber(text);
    // Only a path is kept as a device: "/dev/ttyS2" gives port 3 and the path, "COM3" gives port 3
    // and an empty device.
    m_strDevice = text.startsWith(u'/') ? text : QString();
    m_bLibraryMoved = true;
    m_lib.SetSerialDevice(m_pRecord->nPort, m_strDevice);
}

// Writes the timeout into the record, held to the range 0 to 10: "15" gives 10, "7" gives 7, and
// an empty box gives 0.
void CCommSettingModel::Finish()
{
    if (!m_bHighLatency) {
        m_pRecord->nTimeout = 0;
        return;
    }
    const int t = m_strTimeoutBox.trimmed().toInt();
    m_pRecord->nTimeout = t > 10 ? 10 : t < 1 ? 0 : t;
}

QString CCommSettingModel::Reason(long result)
{
    QString target;
    const int error = m_lib.OpenError(&target);
    return g_LinkFailureReason(result, error, target);
}

// Puts the library back to the interface, device and record the dialog started with. It opens
// nothing itself and leaves the caller's record alone, so messages built afterwards can still name
// the port that was tried.
void CCommSettingModel::RestoreLink()
{
    m_lib.Close();
    m_lib.SetInterface(EnumInterfaceType(m_inUseInterface));
    m_lib.SetSerialDevice(m_inUse.nPort, m_inUseDevice);
    m_lib.SetRecord(m_inUse);
    m_bLibraryMoved = false;
}

bool CCommSettingModel::OnCancel()
{
    if (m_bTestRunning)
        return false;
    // If nothing was moved, the link in use is left untouched and stays open.
    if (m_bLibraryMoved)
        RestoreLink();
    return true;
}

// Returns true when the dialog may close. Each branch closes the old link, sets up the chosen one
// and probes it; a failed probe restores the library before the message is shown.
bool CCommSettingModel::OnOK()
{
    if (m_bTestRunning)
        return false;
    switch (m_nChoice) {
    case 0: {
        // A closed link opens again as it was at the next call: only a switch moves the library.
        m_lib.Close();
        m_lib.Wait(100);
        if (m_strPortText.trimmed().isEmpty()) {
            Tell(62784, {}, MB_ICONEXCLAMATION);
            return false;
        }
        ApplyPortText();
        m_bLibraryMoved = true;
        m_lib.SetInterface(emInterfaceSerial);
        const long r = m_lib.OpenAndProbe(*m_pRecord);
        if (r == 1) {
            *m_pConnected = 1;
            *m_pInterface = emInterfaceSerial;
            m_bLibraryMoved = false;
            Tell(62773, {}, MB_ICONINFORMATION);
            Finish();
            return true;
        }
        // Closed again because the modem command has to open the port in its own way. It is tried
        // after result 3, where the port opened but nothing answered in time; a port that did not
        // open is not asked.
        m_lib.Close();
        if (r == 3 && m_lib.ProbeModem(*m_pRecord) == 0) {
            // A modem, not a controller, is on the port: the link goes through it once dialled.
            *m_pConnected = 0;
            *m_pInterface = emInterfaceSerial;
            m_bLibraryMoved = false;
            Tell(62773, g_DialogText(QStringLiteral("此端口上是调制解调器（Modem）：请用“PLC”菜单“Modem”下的“拨号连接”拨通远程的控制器。")),
                 MB_ICONINFORMATION);
            Finish();
            return true;
        }
        // The cause is fetched before RestoreLink makes further calls to the library.
        const QString reason = Reason(r);
        RestoreLink();
        const QString port = m_strDevice.isEmpty() ? QStringLiteral("COM%1").arg(m_pRecord->nPort) : m_strDevice;
        if (r == 4) {
            // The port itself could not be had: the stock text says so, the reason names the
            // port and why.
            Tell(62783, reason.contains(port) ? reason : port + QStringLiteral(": ") + reason, MB_ICONEXCLAMATION);
        } else {
            // The port opened and something else went wrong: no word of a port in use or broken.
            const QString head = g_DialogText(QStringLiteral("通过串口%1连接PLC失败。")).arg(port);
            AfxMessageBox(reason.isEmpty() ? head : head + u'\n' + reason, MB_OK | MB_ICONEXCLAMATION, 62783);
        }
        return false;
    }
    case 1: {
        const std::uint32_t ip = SwapBytes(m_nIPHost);
        m_bLibraryMoved = true;
        m_lib.Close();
        m_lib.Wait(100);
        m_lib.SetInterface(emInterfaceEthernet);
        // Kept so that a failed probe leaves the record with its old peer.
        const std::int32_t oldIp = m_pRecord->nIPAddr, oldPort = m_pRecord->nTcpPort;
        bool portOk = false;
        const int port = m_strPortBox.trimmed().toInt(&portOk);
        // The edit allows up to five digits, so 70000 gets this far and is refused here. The
        // library has already been switched by then and has to be restored.
        if (!portOk || port < 1 || port > 65535) {
            RestoreLink();
            Tell(63383, g_DialogText(QStringLiteral("端口号应为1到65535之间的数。")), MB_ICONEXCLAMATION);
            return false;
        }
        m_pRecord->nIPAddr = std::int32_t(ip);
        m_pRecord->nTcpPort = port;
        const long r = m_lib.OpenAndProbe(*m_pRecord);
        if (r == 1) {
            *m_pConnected = 1;
            *m_pInterface = emInterfaceEthernet;
            m_bLibraryMoved = false;
            Tell(63384, {}, MB_ICONINFORMATION);
            Finish();
            return true;
        }
        const QString reason = Reason(r);
        m_pRecord->nIPAddr = oldIp;
        m_pRecord->nTcpPort = oldPort;
        RestoreLink();
        Tell(63383, reason, MB_ICONEXCLAMATION);
        *m_pConnected = 0;
        return false;
    }
    case 2: {
        const QString text = m_nUSBSelection >= 0 && m_nUSBSelection < m_usbEntries.size() ? m_usbEntries[m_nUSBSelection] : QString();
        // Checked before the library is touched, so there is nothing to restore.
        if (text.isEmpty()) {
            Tell(64187, {}, MB_ICONEXCLAMATION);
            return false;
        }
        // Cuts off the three letters in front: "USB1" gives 1.
        m_pRecord->nUSBIndex = text.mid(3).toInt();
        m_bLibraryMoved = true;
        m_lib.Close();
        m_lib.Wait(100);
        m_lib.SetInterface(emInterfaceUSB);
        const long r = m_lib.OpenAndProbe(*m_pRecord);
        if (r != 1) {
            const QString reason = Reason(r);
            RestoreLink();
            Tell(63400, reason, MB_ICONEXCLAMATION);
            *m_pConnected = 0;
            return false;
        }
        *m_pConnected = 1;
        *m_pInterface = emInterfaceUSB;
        m_bLibraryMoved = false;
        Tell(63401, {}, MB_ICONINFORMATION);
        Finish();
        return true;
    }
    default: return false;
    }
}

void CCommSettingModel::CancelTest()
{
    // Does nothing after the first call of a test. The flag ends the loop in OnTest, and the
    // library call breaks off the step that is under way.
    if (!m_bTestRunning || m_bTestCancelled)
        return;
    m_bTestCancelled = true;
    m_lib.CancelTest();
}

void CCommSettingModel::OnTest(const std::function<void()>& progress)
{
    if (m_bTestRunning || m_nChoice != 0)
        return;
    m_bTestRunning = true;
    m_bLibraryMoved = true;
    m_bTestCancelled = false;
    // Taken before Finish and ApplyPortText change the record, so a failed test can undo the
    // timeout and the framing.
    const tagSerialInfo backup = *m_pRecord;
    const int baudShown = m_nBaudSelection;
    Finish();
    if (!m_strPortText.trimmed().isEmpty())
        ApplyPortText();
    // The table holds copies of the current values, so the loop can write to the record without
    // changing the first entry.
    const auto table = FramingTable(*m_pRecord);
    // Reads the record at the moment of the call. With 64230 the text names the port before the
    // framing; otherwise it gives the framing alone.
    auto progressText = [this](UINT id) {
        const tagSerialInfo& r = *m_pRecord;
        const QStringList rest = {QString::number(r.nBaudRate), ParityLetter(r.nParity), QString::number(r.nDataBits),
                                  QString::number(r.nStopBits)};
        if (id == 64230 && !m_strDevice.isEmpty())   // a port named by its device path, as typed
            return g_DialogText(QStringLiteral("进度:")) + m_strDevice + u':' + rest.join(u',');
        return id == 64230 ? g_FormatString(id, QStringList{QString::number(r.nPort)} + rest)
                           : g_FormatString(id, rest);
    };
    bool found = false;
    QByteArray answer;
    QString portRefusal;  // the port itself could not be had: why, naming it
    for (const Framing& f : table) {
        m_pRecord->nBaudRate = f.baud;
        m_pRecord->nDataBits = f.dataBits;
        m_pRecord->nStopBits = f.stopBits;
        m_pRecord->nParity = f.parity;
        m_strProgress = progressText(64230);
        for (int i = 0; i < 8; ++i)
            if (QString::number(nBaudRates[i]).startsWith(QString::number(f.baud))) {
                m_nBaudSelection = i;
                break;
            }
        if (progress)
            progress();
        // The callback handles events, so a stop can arrive before the step starts. TestBaudRate
        // clears the library's own cancel flag at its start, and without this check the step would
        // run to its end.
        if (m_bTestCancelled)
            break;
        answer.clear();
        const long r = m_lib.TestBaudRate(*m_pRecord, f.wait, &answer);
        // Success counts only without a cancel, as the user may have pressed stop while the answer
        // was coming in.
        if (r == 1 && !m_bTestCancelled) {
            found = true;
            break;
        }
        if (m_bTestCancelled)
            break;
        // A port that cannot be opened (held by another program, not there) answers no framing:
        // the test ends with the port and the cause.
        QString target;
        // The library is asked for the cause just for result 4. Any other failure means this
        // setting got no usable answer, and the next one is tried.
        if (const int openError = r == 4 ? m_lib.OpenError(&target) : 0; openError != 0) {
            const QString port = m_strDevice.isEmpty() ? QStringLiteral("COM%1").arg(m_pRecord->nPort) : m_strDevice;
            const QString reason = g_LinkFailureReason(4, openError, target.isEmpty() ? port : target);
            portRefusal = reason.contains(port) || reason.contains(target) ? reason : port + QStringLiteral(": ") + reason;
            break;
        }
    }
    if (found) {
        // The controller tells its own framing in the first answer byte when bit 3 is set, and
        // the rate of its line after it (a line whose ends take any rate, as a pseudo-terminal
        // does, answers at every rate tried).
        if (!answer.isEmpty() && (std::uint8_t(answer[0]) & 0x08)) {
            const std::uint8_t b = std::uint8_t(answer[0]);
            // For a first byte of 0xA8, bits 4 and 5 give parity 2 (even), bit 6 is 0 for one stop
            // bit, and bit 7 is 1 for eight data bits.
            m_pRecord->nParity = (b >> 4) & 3;
            m_pRecord->nStopBits = ((b >> 6) & 1) + 1;
            m_pRecord->nDataBits = ((b >> 7) & 1) + 7;
            if (answer.size() >= 5) {
                const auto u = [&answer](int i) { return std::uint32_t(std::uint8_t(answer[i])); };
                // The rate follows with its lowest byte first: 00 C2 01 00 is 0x1C200, or 115200.
                const std::uint32_t baud = u(1) | u(2) << 8 | u(3) << 16 | u(4) << 24;
                // A rate of 0 or above 4000000 is ignored, and the one that was tried stays in the
                // record.
                if (baud > 0 && baud <= 4000000) {
                    m_pRecord->nBaudRate = std::int32_t(baud);
                    // A rate that is not in the list leaves the box at the entry chosen during the
                    // search.
                    for (int i = 0; i < 8; ++i)
                        if (nBaudRates[i] == int(baud))
                            m_nBaudSelection = i;
                }
            }
            // Sets the link up anew with the framing the controller named, which can differ from
            // the one that got the answer.
            m_lib.OpenAndProbe(*m_pRecord);
        }
        m_bTestRunning = false;
        m_strProgress = progressText(64258);
        if (progress)
            progress();
        return;
    }
    if (m_bTestCancelled) {
        // No callback and no message here: the user asked for the stop, and the dialog shows the
        // text once this method returns.
        m_strProgress = g_DialogText(QStringLiteral("进度:测试已取消"));
    } else {
        m_strProgress = g_LoadString(64231);
        if (progress)
            progress();
        // The general message is for a search that tried every setting; a port that could not be
        // opened gets its own reason instead.
        if (portRefusal.isEmpty())
            Tell(64229, {}, MB_ICONEXCLAMATION);
        else
            Tell(62783, portRefusal, MB_ICONEXCLAMATION);
    }
    // The port number survives the restore, to agree with the device path that ApplyPortText has
    // stored; the timeout and framing go back to what they were.
    const int port = m_pRecord->nPort;
    *m_pRecord = backup;
    m_pRecord->nPort = port;
    m_nBaudSelection = baudShown;  // the box shows the rate of the record again
    *m_pInterface = emInterfaceSerial;
    m_bTestRunning = false;
}
