#pragma once
// A controller in the test's own thread running an assembled program with simulated time.
#include "extlib/gorlen/commtypes.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "ilasm.h"
#include "platform/core/archive.h"
#include "sim/nxcontroller.h"
#include "sim/nxelemtext.h"
#include <gtest/gtest.h>

// A system block image with retention ranges: {area (0 M, 1 S, 2 C, 3 T, 4 D, 5 R), start, count}.
inline QByteArray SysBlock(std::initializer_list<std::array<int, 3>> ranges, std::uint32_t model = 80)
{
    tagSysBlockInfo info;
    const int offsets[6] = {6, 14, 22, 30, 38, 46};
    for (const auto& r : ranges) {
        info.SetU16(offsets[r[0]], static_cast<std::uint16_t>(r[1]));
        info.SetU16(offsets[r[0]] + 2, static_cast<std::uint16_t>(r[2]));
    }
    QByteArray body;
    CArchive ar(&body);
    info.Serialize(ar);
    ar.Flush();
    return ucode::Wrap(ucode::emSSC, model, body);
}

struct Sim {
    std::unique_ptr<CNxController> ctl;

    explicit Sim(const QString& il, std::map<QString, QByteArray> extra = {}, const char* model = "NX40")
    {
        ctl = std::make_unique<CNxController>(*g_FindNxModel(QString::fromLatin1(model)));
        ctl->SetSimTime(true);
        extra[QStringLiteral("PLCAPP.UCD")] = ilasm::Assemble(il, ctl->Model().code);
        ctl->StoreFiles(extra);
    }
    void Set(const QString& items)
    {
        for (const QString& item : items.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            tavrin::WireElem e;
            std::uint32_t raw = 0;
            QString why;
            ASSERT_TRUE(g_NxParseSetting(item, e, raw, &why)) << why.toStdString();
            ASSERT_TRUE(ctl->Memory().Write(e, raw)) << item.toStdString();
        }
    }
    void Scans(int n)
    {
        for (int k = 0; k < n && ctl->IsRunning(); ++k)
            ctl->Tick();
    }
    QString Get(const QString& elem)
    {
        tavrin::WireElem e;
        QString why;
        std::uint32_t raw = 0;
        if (!g_NxParseElement(elem, e, &why) || !ctl->Memory().Read(e, raw))
            return QStringLiteral("?");
        return g_NxFormatValue(e, raw);
    }
};

