// The link as the settings store keeps it: what the reader makes of missing and mistyped keys,
// and that the writer writes exactly what the reader takes back through the settings store.
#include "config/link/linksetup.h"
#include "extlib/gorlen/resourcecenter.h"
#include "platform/core/registry.h"
#include <QVariant>
#include <gtest/gtest.h>
#include <cstring>

TEST(LinkSetup, ReadFromTheStore)
{
    struct Case {
        QVariant connMode, protocol;
        int iface, proto;
    } cases[] = {
        {QVariant(), QVariant(), 0, 0}, {3, 2, 0, 0}, {1, 1, 1, 1}, {2, 0, 2, 0}, {QStringLiteral("1"), QStringLiteral("1"), 0, 0},
    };
    for (const Case& c : cases) {
        CResourceCenter store;
        if (c.connMode.typeId() == QMetaType::Int)
            store.SetInt("PlcConnMode", c.connMode.toInt());
        else if (c.connMode.isValid())
            store.SetString("PlcConnMode", c.connMode.toString());
        if (c.protocol.typeId() == QMetaType::Int)
            store.SetInt("CommunicaterProtocal", c.protocol.toInt());
        else if (c.protocol.isValid())
            store.SetString("CommunicaterProtocal", c.protocol.toString());
        const tagLinkSetup link = g_ReadLinkSettings(store);
        EXPECT_EQ(link.interfaceType, c.iface) << c.connMode.toString().toStdString();
        EXPECT_EQ(link.protocol, c.proto) << c.protocol.toString().toStdString();
    }
    // The address keys win over the record; the rest of the record is taken.
    CResourceCenter store;
    tagSerialInfo stored;
    stored.nPort = 4;
    stored.nIPAddr = 0x0101A8C0;
    stored.nTcpPort = 1234;
    store.SetBinary("CommunicaterConfig", g_SerialInfoToBytes(stored));
    store.SetInt("EPMIP", 0x0201A8C0);
    store.SetInt("EPMPORT", 9020);
    tagLinkSetup link = g_ReadLinkSettings(store);
    EXPECT_EQ(link.serial.nPort, 4);
    EXPECT_EQ(link.serial.nIPAddr, 0x0201A8C0);
    EXPECT_EQ(link.serial.nTcpPort, 9020);
    // Without any key: the initial record.
    link = g_ReadLinkSettings(CResourceCenter());
    EXPECT_EQ(link.serial.nBaudRate, 19200);
    EXPECT_EQ(link.serial.nIPAddr, 0x0A01A8C0);
    EXPECT_EQ(link.serial.nTcpPort, 9016);
}

TEST(LinkSetup, WhatIsWrittenIsReadBackThroughTheSettingsStore)
{
    CRegistry::DeleteKeyTree(CRegistry::ResourceKey());
    tagLinkSetup link;
    link.interfaceType = emInterfaceUSB;
    link.protocol = emProtocalModbus;
    link.serial = {7, 38400, 7, 2, 2, 0x2A01A8C0, 9030, 3, 10};
    link.modbus.nPort = 4;
    link.modbus.nBaudRate = 57600;
    link.device = QStringLiteral("/dev/ttyUSB3");
    CResourceCenter store;
    store.SetInt(QStringLiteral("nZoomScale"), 120);
    g_WriteLinkSettings(store, link);
    store.SaveToReg();
    CRegistry::Flush();

    const tagLinkSetup read = g_ReadStoredLinkSettings();
    EXPECT_EQ(read.interfaceType, link.interfaceType);
    EXPECT_EQ(read.protocol, link.protocol);
    EXPECT_EQ(std::memcmp(&read.serial, &link.serial, sizeof link.serial), 0);
    EXPECT_EQ(std::memcmp(&read.modbus, &link.modbus, sizeof link.modbus), 0);
    EXPECT_EQ(read.device, link.device);
    // Reading leaves this program's own settings alone.
    EXPECT_FALSE(CResourceCenter::Instance()->Contains(QStringLiteral("PlcConnMode")));
    CRegistry::DeleteKeyTree(CRegistry::ResourceKey());
}
