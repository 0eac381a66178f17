// The devices around the controller: their configuration from the stored files, their hooks
// around every scan, the link's requests that belong to them and their timers.
#include "extlib/compiler/ucodefile.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "extlib/gorlen/sysblockports.h"
#include "sim/controller/nxcontroller.h"
#include "sim/exec/nxdescription.h"
#include <QTimer>

using namespace tavrin;

INxDevice& CNxController::AddDevice(std::unique_ptr<INxDevice> device)
{
    INxDevice& d = *device;
    m_devices.push_back(std::move(device));
    m_deviceList.push_back(&d);
    if (!m_axisSource)
        m_axisSource = dynamic_cast<const INxAxisSource*>(&d);
    return d;
}

void CNxController::StartDevices()
{
    if (m_devicesStarted)
        return;
    m_devicesStarted = true;
    ConfigureDevices(m_store.Files());
    for (INxDevice* d : m_deviceList) {
        const int ms = d->TimerMs();
        if (ms <= 0)
            continue;
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [d] { d->OnTimer(); });
        timer->start(ms);
    }
}

bool CNxController::ReadSysBlock(const QByteArray& file, tagSysBlockInfo& info)
{
    CRawImage raw(ucode::emSSC);
    return !file.isEmpty() && raw.Decode(file) && info.SetFromDownloadImage(raw.m_body);
}

const tagSysBlockInfo* CNxController::StoredSysBlock()
{
    const QByteArray file = StoredFile(kSlotSysBlock);
    // The same bytes as last time are the same buffer: the store shares what it keeps.
    if (file.constData() != m_sysBlockRecordOf.constData() || file.size() != m_sysBlockRecordOf.size()) {
        auto info = std::make_shared<tagSysBlockInfo>();
        m_sysBlockRecord = ReadSysBlock(file, *info) ? std::move(info) : nullptr;
        m_sysBlockRecordOf = file;
    }
    return m_sysBlockRecord.get();
}

int CNxController::RunInputOf(const tagSysBlockInfo& info) const
{
    // One bit per input of the list the model offers: X0-X17 (bits 0-15), or X30-X35 (bits 0-5);
    // of several bits set the highest counts, as the system block's page reads them.
    const std::uint16_t word = info.GetU16(tagSysBlockInfo::nRunInputWord);
    const bool fromX0 = g_NxModelCapability(*m_model, u"InputPoint0to17") != 0;
    for (int k = fromX0 ? 15 : 5; k >= 0; --k)
        if (word >> k & 1)
            return fromX0 ? k : 030 + k;
    return -1;
}

bool CNxController::FormatForbidden()
{
    const tagSysBlockInfo* info = StoredSysBlock();
    return info && (info->GetU8(tagSysBlockInfo::nAdvancedFlags) & 0x10) != 0 && g_NxModelCapability(*m_model, u"FormatForbid") != 0;
}

void CNxController::WatchRunInput()
{
    if (m_runInput < 0)
        return;
    const bool on = m_mem.GetBit(CElemAddr::X, m_runInput);
    const bool rose = on && !m_runInputWas;
    m_runInputWas = on;
    if (rose && !m_running && m_runSwitch && m_program)
        StartRun();
}

bool CNxController::ConfigureDevices(const std::map<QString, QByteArray>& files)
{
    // Without a readable system block nothing of it is configured (the program's load reports it).
    const tagSysBlockInfo* info = StoredSysBlock();
    // A model without an Ethernet port takes no Ethernet settings.
    m_ethernetText = info && g_NxModelHasEthernet(*m_model) ? sysblockports::EthernetText(*info) : QString();
    m_runInput = info ? RunInputOf(*info) : -1;
    // An input that is on already when it is named has not risen.
    m_runInputWas = m_runInput >= 0 && m_mem.GetBit(CElemAddr::X, m_runInput);
    if (!m_devicesStarted)
        return true;
    const NxDownload download{files, info};
    for (const INxDevice* d : m_deviceList) {
        QString why;
        const std::uint16_t code = d->Check(download, &why);
        if (code == 0)
            continue;
        // Nothing of a refused download is applied: no program runs, and no device keeps a
        // part of it.
        m_loadFault.code = code;
        m_loadFault.why = why;
        AddFault(code, -1);
        m_running = false;
        const std::map<QString, QByteArray> none;
        for (INxDevice* e : m_deviceList)
            e->Configure(NxDownload{none, nullptr});
        return false;
    }
    for (INxDevice* d : m_deviceList)
        d->Configure(download);
    return true;
}

void CNxController::BeginTurn(bool answers)
{
    if (answers)
        TouchMemory();
    ++m_turnDepth;
}

void CNxController::EndTurn(bool answers)
{
    if (answers)
        TouchMemory();
    if (--m_turnDepth > 0 || !m_devicesStarted)
        return;
    for (INxDevice* d : m_deviceList)
        d->TurnEnded();
}

void CNxController::DeviceHooks(NxDeviceScan& scan, bool before)
{
    if (!m_devicesStarted)
        return;
    for (INxDevice* d : m_deviceList) {
        if (before)
            d->BeforeScan(scan);
        else
            d->AfterScan(scan);
    }
}

bool CNxController::IsDeviceRequest(std::uint16_t cmd)
{
    return cmd == kCmdGetMDIInfo || cmd == kCmdExtendSend || cmd == kCmdExtendRev;
}

std::uint16_t CNxController::OfferToDevices(NxSession& s, std::uint16_t cmd, const PayloadReader& rd, PayloadWriter& w)
{
    for (INxDevice* d : m_deviceList) {
        if (const std::optional<std::uint16_t> status = d->Answer(s, cmd, rd, w))
            return *status;
    }
    return kResError;
}
