/*
 * Converts the PC link between tagLinkSetup and the keys of a CResourceCenter. Reading lays stored
 * values over an initial link, so a key that is absent or refused leaves a usable default. Writing
 * goes through the same key constants and the same field-by-field byte conversion, which keeps the
 * two directions matched. The address and TCP port are stored twice, inside the link record and
 * under keys of their own.
 */
#include "config/link/linksetup.h"
#include "extlib/gorlen/resourcecenter.h"
#include <QtEndian>
#include <cstdint>
#include <cstring>

namespace {
template <typename T, size_t N> QByteArray FieldsToBytes(const T& rec)
{
    // Ties N to the struct: 9 fields make a 36-byte block, 11 make 44. A field added to a record
    // stops the build here until N follows, and blocks stored at the old size are then refused on
    // reading.
    static_assert(sizeof(T) == N * 4);
    std::int32_t f[N];
    std::memcpy(f, &rec, sizeof f);
    QByteArray b(qsizetype(N * 4), Qt::Uninitialized);
    for (size_t i = 0; i < N; ++i)
        qToLittleEndian(f[i], b.data() + 4 * i);
    return b;
}

template <typename T, size_t N> bool FieldsFromBytes(const QByteArray& b, T& out)
{
    static_assert(sizeof(T) == N * 4);
    // Returns before out is touched, so the caller's values survive a refused block.
    if (b.size() != qsizetype(N * 4))
        return false;
    std::int32_t f[N];
    for (size_t i = 0; i < N; ++i)
        f[i] = qFromLittleEndian<std::int32_t>(b.constData() + 4 * i);
    std::memcpy(&out, f, sizeof f);
    return true;
}

// A number as the store keeps it (a text or a block under the key is no number).
bool IsNumber(const CResourceCenter& store, const QString& key)
{
    // Reads twice with different defaults: a value that is no number comes back as 0 and then 1,
    // while a stored 5 gives 5 both times.
    return store.Contains(key) && store.GetInt(key, 0) == store.GetInt(key, 1);
}

const QString kRecord = QStringLiteral("CommunicaterConfig");
const QString kModbusRecord = QStringLiteral("CommunicaterConfigModbus");
const QString kInterface = QStringLiteral("PlcConnMode");
const QString kAddress = QStringLiteral("EPMIP");
const QString kTcpPort = QStringLiteral("EPMPORT");
const QString kProtocol = QStringLiteral("CommunicaterProtocal");
const QString kDevice = QStringLiteral("CommPortDevice");
}  // namespace

QByteArray g_SerialInfoToBytes(const tagSerialInfo& info) { return FieldsToBytes<tagSerialInfo, 9>(info); }
bool g_SerialInfoFromBytes(const QByteArray& b, tagSerialInfo& out) { return FieldsFromBytes<tagSerialInfo, 9>(b, out); }
QByteArray g_ModbusInfoToBytes(const tagModbusSerialInfo& info) { return FieldsToBytes<tagModbusSerialInfo, 11>(info); }
bool g_ModbusInfoFromBytes(const QByteArray& b, tagModbusSerialInfo& out)
{
    return FieldsFromBytes<tagModbusSerialInfo, 11>(b, out);
}

tagSerialInfo g_InitialSerialInfo()
{
    tagSerialInfo info;
    info.nPort = 1;
    info.nBaudRate = 19200;
    info.nDataBits = 8;
    info.nStopBits = 1;
    info.nParity = 0;
    // The first part of the address is the lowest byte: C0 A8 01 0A is 192.168.1.10.
    info.nIPAddr = 0x0A01A8C0;
    info.nTcpPort = 9016;
    info.nUSBIndex = 0;
    info.nTimeout = 0;
    return info;
}

tagLinkSetup g_ReadLinkSettings(const CResourceCenter& store)
{
    tagLinkSetup link;
    link.serial = g_InitialSerialInfo();
    const int mode = IsNumber(store, kInterface) ? store.GetInt(kInterface) : 0;
    link.interfaceType = mode == emInterfaceEthernet || mode == emInterfaceUSB ? mode : emInterfaceSerial;
    const auto ip = std::uint32_t(store.GetInt(kAddress, 0x0A01A8C0));
    const auto port = std::uint32_t(store.GetInt(kTcpPort, 9016));
    // The results can be ignored: a refused block leaves the initial serial link and the default
    // modbus record in place.
    g_SerialInfoFromBytes(store.GetBinary(kRecord), link.serial);
    g_ModbusInfoFromBytes(store.GetBinary(kModbusRecord), link.modbus);
    // The address and port keys always win over the copies inside the link record.
    link.serial.nIPAddr = std::int32_t(ip);
    link.serial.nTcpPort = std::int32_t(port);
    const int protocol = IsNumber(store, kProtocol) ? store.GetInt(kProtocol) : 0;
    link.protocol = protocol == emProtocalModbus ? emProtocalModbus : emProtocalProgramPort;
    link.device = store.GetString(kDevice);
    return link;
}

void g_WriteLinkSettings(CResourceCenter& store, const tagLinkSetup& link)
{
    store.SetBinary(kRecord, g_SerialInfoToBytes(link.serial));
    store.SetBinary(kModbusRecord, g_ModbusInfoToBytes(link.modbus));
    store.SetInt(kProtocol, link.protocol);
    store.SetInt(kInterface, link.interfaceType);
    // Needed besides the record, because the reader overwrites the record's address and port with
    // these two keys.
    store.SetInt(kAddress, link.serial.nIPAddr);
    store.SetInt(kTcpPort, link.serial.nTcpPort);
    store.SetString(kDevice, link.device);
}

tagLinkSetup g_ReadStoredLinkSettings()
{
    CResourceCenter stored;
    stored.LoadFromReg();
    return g_ReadLinkSettings(stored);
}
