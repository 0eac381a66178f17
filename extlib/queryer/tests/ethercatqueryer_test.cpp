/*
 * Runs the EtherCAT queryer over one device description file. Bad files, a missing one and a
 * directory must give a null queryer. With a good file, a record from the device list serves as
 * the key by which the queryer then fills the larger slave and configuration structures.
 */
#include "extlib/fieldbus/ethercatcfg.h"
#include "extlib/queryer/ethercatqueryer.h"
#include "extlib/queryer/queryer.h"
#include "platform/testing/testpaths.h"

#include <gtest/gtest.h>

namespace {

QString Fixture(const char* name)
{
    return g_SourcePath(QStringLiteral("extlib/fieldbus/tests/data/esi/") + QLatin1String(name));
}

TEST(EthercatQueryer, AnswersOverOneDescriptionFile)
{
    IQueryerCreater creater(1033);
    for (const char* bad : {"broken.xml", "notesi.xml", "missing.xml"})
        EXPECT_EQ(creater.CreateEthercatQueryer(Fixture(bad)), nullptr) << bad;
    EXPECT_EQ(creater.CreateEthercatQueryer(g_SourcePath("extlib/fieldbus/tests/data/esi")), nullptr);

    IEthercatQueryer* q = creater.CreateEthercatQueryer(Fixture("drives.xml"));
    ASSERT_NE(q, nullptr);
    std::vector<tagEtherCATSlaveInfo> devices;
    ASSERT_TRUE(q->GetDeviceList(devices));
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[1].m_strVendorName, "Other Vendor");
    EXPECT_TRUE(devices[0].m_strEsiFile.isEmpty());

    tagEtherCATSlave slave;
    // Assigns just the base part: it identifies the device, and GetSlaveInfo adds the rest, such
    // as the two output PDOs.
    static_cast<tagEtherCATSlaveInfo&>(slave) = devices[0];
    ASSERT_TRUE(q->GetSlaveInfo(&slave));
    EXPECT_EQ(slave.m_arrOutputPdo.size(), 2u);
    tagEtherCATCfg desc;
    static_cast<tagEtherCATSlaveInfo&>(desc) = devices[0];
    ASSERT_TRUE(q->UpdateSlave(&desc));
    EXPECT_EQ(desc.m_arrDcOpMode.size(), 3);
    slave.m_strNodeName = "kept";
    // Defaults go into empty fields: the cleared vendor name comes back, the node name already set
    // stays.
    slave.m_strVendorName.clear();
    EXPECT_TRUE(q->FillSlaveDefaults(&slave));
    EXPECT_EQ(slave.m_strVendorName, "Quillet Drives");
    EXPECT_EQ(slave.m_strNodeName, "kept");

    tagEtherCATSlave other;
    other.m_dwVendorId = 5;
    EXPECT_FALSE(q->GetSlaveInfo(&other));
    q->Release();
}

}  // namespace
