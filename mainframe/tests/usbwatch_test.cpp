#include "mainframe/usbwatch.h"
#include <gtest/gtest.h>

TEST(UsbWatch, RemovalClosesOnlyAUsbLink)
{
    struct Case { int iface; int counts[4]; int closes; } cases[] = {
        {2, {1, 1, 0, 0}, 1},  // the device goes: the USB link closes once
        {2, {0, 1, 1, 1}, 0},  // a device arriving changes nothing
        {1, {1, 0, 0, 0}, 0},  // Ethernet link: left alone
        {0, {2, 1, 1, 1}, 0},  // serial link: left alone
        {2, {2, 1, 0, 0}, 2},  // two devices leave one after the other
    };
    for (const Case& c : cases) {
        int at = 0, closes = 0;
        CUsbRemovalWatcher w;
        w.deviceCount = [&] { return c.counts[at]; };
        w.interfaceType = [&] { return c.iface; };
        w.closeLink = [&] { ++closes; };
        for (at = 0; at < 4; ++at)
            w.Poll();
        EXPECT_EQ(closes, c.closes) << c.iface;
    }
}
