#pragma once
// What the CANopen tests of the records share: the EDS files of tests/data/eds, and the PDOs of a
// slave as one line each (communication index, enabled flag, COB-ID, transmission type, inhibit
// time, event timer, mapped bits, registers and the mapping as index/sub-index:bits).
#include "extlib/fieldbus/canopencfg.h"
#include "extlib/fieldbus/edsfile.h"
#include "platform/testing/testpaths.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace canopentest {
inline CEdsFile Fixture(const char* name)
{
    CEdsFile f;
    EXPECT_EQ(f.Read(g_TestDataPath(QStringLiteral("eds/") + QLatin1String(name))), eds::ok);
    return f;
}

inline QStringList Pdos(const std::vector<tagCanPdo>& list)
{
    QStringList out;
    for (const tagCanPdo& p : list) {
        QStringList m;
        for (const tagCanMapping& e : p.arrMapping)
            m << QStringLiteral("%1/%2:%3").arg(e.wIndex, 4, 16).arg(e.bySubIndex).arg(e.nBitLen);
        out << QStringLiteral("%1 en%2 cob%3 tt%4 inh%5 ev%6 bits%7 D%8-D%9 [%10]")
                   .arg(p.wCommIndex, 4, 16)
                   .arg(p.bEnable)
                   .arg(p.dwCobId, 0, 16)
                   .arg(p.byTransType)
                   .arg(p.wInhibitTime)
                   .arg(p.wEventTimer)
                   .arg(p.byTotalBits)
                   .arg(p.wFirstReg)
                   .arg(p.wLastReg)
                   .arg(m.join(' '));
    }
    return out;
}

// A PDO placed on the registers first..last (as stored, a damaged range too) with so many empty
// mappings.
inline tagCanPdo PlacedPdo(std::uint16_t comm, int first, int last, int mappings)
{
    tagCanPdo p;
    p.wCommIndex = comm;
    p.wFirstReg = std::uint16_t(first);
    p.wLastReg = std::uint16_t(last);
    p.arrMapping.resize(size_t(mappings));
    return p;
}
}  // namespace canopentest
