#pragma once
// A controller in the test's own thread running an assembled program with simulated time.
#include "extlib/gorlen/commtypes.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "cmpfixture.h"
#include "ilasm.h"
#include "platform/core/archive.h"
#include "sim/controller/nxcontroller.h"
#include "sim/devices/nxdevices.h"
#include "sim/memory/nxelemtext.h"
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

// How a test program becomes PLCAPP.UCD: compiled by the compiler (cmpfixture.h syntax), or
// assembled as it stands (ilasm.h syntax) for code the compiler would refuse to write.
enum class Build { Compiled, Assembled };

struct Sim {
    std::unique_ptr<CNxController> ctl;

    explicit Sim(const QString& il, std::map<QString, QByteArray> extra = {}, Build build = Build::Compiled,
                 const char* model = "NX40")
    {
        ctl = std::make_unique<CNxController>(*g_FindNxModel(QString::fromLatin1(model)));
        // The devices a program reaches (the cam channels, the expansion modules), as in nxsim.
        g_NxAddStandardDevices(*ctl, nullptr, false);
        ctl->SetSimTime(true);
        std::map<QString, QByteArray> files;
        if (build == Build::Compiled) {
            QString why;
            files = simcmp::Compile(il, QString::fromLatin1(model), &why);
            if (files.empty())
                ADD_FAILURE() << "the compiler refuses the program: " << why.toStdString() << "\n" << il.toStdString();
        } else {
            files[QStringLiteral("PLCAPP.UCD")] = ilasm::Assemble(il, ctl->Model().code);
        }
        for (auto& [name, bytes] : extra)
            files[name] = bytes;
        ctl->StoreFiles(files);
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

