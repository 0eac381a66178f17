// The devices around the controller: what they take of the stored files, of every scan, of the
// state file and of standard input, and nxsim's list of them.
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/testing/testutil.h"
#include "sim/controller/nxcontroller.h"
#include "sim/devices/inverter/nxinverter.h"
#include "sim/devices/nxdevices.h"
#include "sim/state/nxstatefile.h"
#include "sim/tests/modbuspeer.h"
#include <QCryptographicHash>
#include <QDataStream>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

namespace {
// Copies D0 to D1 every scan.
class CCopyProgram : public IScanProgram {
public:
    // The stored bytes are ignored, so the text "copy" loads as a program and a load that fails in
    // these tests fails through a device's Check.
    bool Load(const std::map<QString, QByteArray>&, QString*) override { return true; }
    void Scan(CNxMemory& mem, const NxScanInput&, NxScanResult&) override
    {
        mem.SetWord(CElemAddr::D, 1, mem.GetWord(CElemAddr::D, 0));
    }
};

// Writes down what the controller gives it; writes D0 before every scan in RUN.
class CProbeDevice : public INxDevice {
public:
    QStringList log;
    // 0 accepts a download; any other value is what Check returns, and it comes back as the load
    // failure's code.
    std::uint16_t refusal = 0;
    // "new" differs both from a part read back from a state file and from the empty array
    // RestoreState sets when the file has none, so a test can tell the three apart.
    QByteArray part = "new";
    int ticks = 0;

    QString CommandPrefix() const override { return QStringLiteral("probe"); }
    bool HandleCommand(const QStringList& w, const NxSay& say) override
    {
        // value(1) gives an empty string when the word is missing, so a bare "probe" is refused
        // here instead of reading past the list.
        if (w.value(1) != QLatin1String("ping"))
            return false;
        say(QStringLiteral("pong"));
        return true;
    }
    std::uint16_t Check(const NxDownload&, QString* why) const override
    {
        if (refusal)
            *why = QStringLiteral("the probe refuses it");
        return refusal;
    }
    void Configure(const NxDownload& d) override
    {
        // A null sysBlock marks the call that withdraws a configuration, as after a refused
        // download; otherwise the count covers the files the controller now holds.
        log << (d.sysBlock ? QStringLiteral("configure with %1 files").arg(d.files.size()) : QStringLiteral("configure without"));
    }
    void BeforeScan(NxDeviceScan& s) override
    {
        log << QStringLiteral("before %1").arg(s.running ? "run" : "stop");
        // Writing only in RUN keeps D1 at 0 in the STOP tick, while in RUN the 7 must pass through
        // the program's copy to show up in AfterScan.
        if (s.running)
            s.memory.SetWord(CElemAddr::D, 0, 7);
    }
    void AfterScan(NxDeviceScan& s) override
    {
        log << QStringLiteral("after %1 D1=%2").arg(s.running ? "run" : "stop").arg(s.memory.GetWord(CElemAddr::D, 1));
    }
    void SaveState(NxStoredState& st) const override { st.devices[CommandPrefix()] = part; }
    void RestoreState(const NxStoredState& st) override
    {
        // A state without this device's part resets it to empty rather than leaving the old value
        // standing.
        const auto it = st.devices.find(CommandPrefix());
        part = it == st.devices.end() ? QByteArray() : it->second;
    }
    int TimerMs() const override { return 5; }
    void OnTimer() override { ++ticks; }
};

const NxModel& NX40() { return *g_FindNxModel(QStringLiteral("NX40")); }

std::map<QString, QByteArray> Download(bool withSysBlock = true)
{
    std::map<QString, QByteArray> files{{QStringLiteral("PLCAPP.UCD"), QByteArray("copy")}};
    if (withSysBlock)
        files[QStringLiteral("PLCAPP.SSC")] = g_SysBlockFile(tagSysBlockInfo{});
    return files;
}

struct Controller {
    CNxController ctl{NX40()};
    CProbeDevice* probe = nullptr;
    Controller()
    {
        // The factory has to be set before any files are stored, because StoreFiles already loads
        // the program through it.
        ctl.SetScanProgramFactory([] { return std::make_unique<CCopyProgram>(); });
        ctl.SetSimTime(true);
        // The controller owns the device and hands back a base reference; the cast holds because
        // the object was made as a CProbeDevice right here, and the pointer is good as long as ctl
        // lives.
        probe = static_cast<CProbeDevice*>(&ctl.AddDevice(std::make_unique<CProbeDevice>()));
    }
};
}  // namespace

TEST(NxDevices, TakeTheStoredFilesOnceStartedAndEveryTickAroundTheScan)
{
    Controller c;
    c.ctl.StoreFiles(Download());
    c.ctl.Tick();
    EXPECT_TRUE(c.probe->log.isEmpty()) << "nothing before the devices start";

    c.ctl.StartDevices();
    EXPECT_EQ(c.probe->log, QStringList{"configure with 2 files"});
    c.probe->log.clear();
    c.ctl.Tick();
    ASSERT_EQ(c.ctl.StartRun(), tavrin::kResOk);
    c.ctl.Tick();
    // In STOP the hooks still run (queued element accesses are served); in RUN the device's
    // write before the scan reaches the program, and the program's write is seen after it.
    EXPECT_EQ(c.probe->log, (QStringList{"before stop", "after stop D1=0", "before run", "after run D1=7"}));

    c.probe->log.clear();
    // This download carries only PLCAPP.UCD, yet the device is configured with 2 files: the new
    // program and the PLCAPP.SSC kept from the first download.
    c.ctl.StoreFiles(Download(false));
    c.ctl.Tick();
    EXPECT_EQ(c.probe->log.value(0), "configure with 2 files") << "the system block stored before stays";
    c.ctl.Tick();
    EXPECT_TRUE(testutil::WaitFor([&] { return c.probe->ticks >= 2; })) << "the device's timer";
}

TEST(NxDevices, ARefusedDownloadRunsNoProgramAndConfiguresNoDevice)
{
    Controller c;
    // The first probe accepts and this later one refuses, so the test shows that one refusal
    // rejects the download for every device.
    auto& second = static_cast<CProbeDevice&>(c.ctl.AddDevice(std::make_unique<CProbeDevice>()));
    second.refusal = 42;
    c.ctl.StartDevices();
    c.probe->log.clear();
    c.ctl.StoreFiles(Download());
    EXPECT_FALSE(c.ctl.HasProgram());
    EXPECT_EQ(c.ctl.LoadFailure().code, 42);
    EXPECT_EQ(c.ctl.LoadFailure().why, "the probe refuses it");
    EXPECT_EQ(c.probe->log.value(0), "configure without") << "the device that accepted keeps nothing of it";
    // The refusal is known as soon as StoreFiles returns; the tick is there so that the code can
    // be read from the SD area too.
    c.ctl.Tick();
    EXPECT_EQ(c.ctl.Memory().GetWord(CElemAddr::SD, nxspecial::kSdFault), 42);

    // The same files load once the refusal is lifted, so an earlier failure leaves nothing behind
    // that blocks a later download.
    second.refusal = 0;
    c.probe->log.clear();
    c.ctl.StoreFiles(Download());
    EXPECT_TRUE(c.ctl.HasProgram());
    EXPECT_EQ(c.probe->log.value(0), "configure with 2 files");
}

TEST(NxDevices, StandardInputReachesTheDeviceThatOwnsTheFirstWord)
{
    Controller c;
    QStringList said;
    const NxSay say = [&said](const QString& l) { said << l; };
    EXPECT_TRUE(g_NxDeviceCommand(c.ctl, {"probe", "ping"}, say));
    // The first word finds its device, so the result is true even though the device turns "pong"
    // down; the caller learns of that from the line said. Without an owner, as with "switch", the
    // result is false and nothing is said.
    EXPECT_TRUE(g_NxDeviceCommand(c.ctl, {"probe", "pong"}, say));
    EXPECT_FALSE(g_NxDeviceCommand(c.ctl, {"switch", "on"}, say));
    EXPECT_EQ(said, (QStringList{"pong", "unknown command: probe pong"}));

    // nxsim's devices: each prefix belongs to one device and is none of the controller's own words.
    CNxController ctl(NX40());
    g_NxAddDevices(ctl);
    std::set<QString> prefixes;
    for (const INxDevice* d : ctl.Devices()) {
        const QString prefix = d->CommandPrefix();
        if (prefix.isEmpty())
            continue;
        // insert reports false in second when the prefix is already in the set, which is how two
        // devices sharing a first word are caught.
        EXPECT_TRUE(prefixes.insert(prefix).second) << prefix.toStdString();
        // The controller must turn the bare prefix down; if it knew the word as well, one line of
        // input would have two takers.
        EXPECT_FALSE(ctl.HandleCommand({prefix}, say)) << prefix.toStdString();
        EXPECT_NE(prefix, "quit");
        EXPECT_NE(prefix, "sync");
    }
    // A lower bound, so that the loop above cannot pass merely because the list of devices is
    // empty or short.
    EXPECT_GE(prefixes.size(), 6u);
}

TEST(NxDevices, KeepTheirPartOfTheStateFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nx.state"));
    QString err;
    {
        Controller c;
        auto& inverter = static_cast<CNxInverter&>(c.ctl.AddDevice(std::make_unique<CNxInverter>(c.ctl)));
        inverter.RaiseFault(31);
        c.probe->part = "kept";
        ASSERT_TRUE(c.ctl.SetStateFile(path, &err)) << err.toStdString();
        ASSERT_TRUE(c.ctl.SaveState());
    }
    // The first controller is gone by now, so what this one holds can only come from the file. Its
    // part is checked without a tick: SetStateFile itself restores.
    Controller c;
    auto& inverter = static_cast<CNxInverter&>(c.ctl.AddDevice(std::make_unique<CNxInverter>(c.ctl)));
    ASSERT_TRUE(c.ctl.SetStateFile(path, &err)) << err.toStdString();
    EXPECT_EQ(c.probe->part, "kept");
    EXPECT_EQ(inverter.Info().wField[7], 31);
}

// A file of version 3 (before the devices' parts) still loads; parts beyond the caps are damage.
TEST(NxDevices, StateFilesOfTheLastVersionAndDamagedPartsAreTold)
{
    CNxMemory memory;
    memory.Init(*g_FindNxModel(QStringLiteral("NX20")));
    // sizes gives the decoder the model's area lengths to check against, st is the image that gets
    // encoded, and back receives each decoded result.
    NxStoredState st, sizes, back;
    g_NxCopyAreas(memory, st);
    g_NxCopyAreas(memory, sizes);
    const auto sealed = [](QByteArray body) { return body + QCryptographicHash::hash(body, QCryptographicHash::Sha256); };
    // Version 3: the same image without the parts' count, its version field saying 3.
    QByteArray v3 = g_EncodeNxState(QStringLiteral("NX20"), st);
    // Cuts the 32 bytes of the SHA-256 digest and the 4 bytes of the parts' count; sealed() then
    // puts a fresh digest over the changed body, so the version is what gets judged and not a
    // stale digest.
    v3.chop(32 + 4);
    v3[7] = 3;
    // Parts written by hand after a version-4 image of no parts.
    const auto withParts = [&](const QList<std::pair<QString, QByteArray>>& parts) {
        QByteArray body = g_EncodeNxState(QStringLiteral("NX20"), st);
        body.chop(32 + 4);
        QDataStream out(&body, QIODevice::Append);
        // The stream version is pinned because the encoding of Qt types may depend on it.
        out.setVersion(QDataStream::Qt_6_0);
        out << quint32(parts.size());
        for (const auto& [name, bytes] : parts)
            out << name << bytes;
        return sealed(body);
    };
    QList<std::pair<QString, QByteArray>> many;
    // The loop runs up to and including the cap, which makes one part too many. The names d0, d1
    // and so on differ, so the count alone is wrong.
    for (int i = 0; i <= int(kNxMaxDeviceParts); ++i)
        many.append({QStringLiteral("d%1").arg(i), QByteArray("x")});
    const struct {
        const char* name;
        QByteArray bytes;
        bool loads;
        std::size_t parts;
    } cases[] = {
        {"version 3", sealed(v3), true, 0},
        {"two parts", withParts({{"probe", "a"}, {"qel", "b"}}), true, 2},
        {"a part without a name", withParts({{"", "a"}}), false, 0},
        {"one name twice", withParts({{"probe", "a"}, {"probe", "b"}}), false, 0},
        {"a name too long", withParts({{QString(kNxMaxDeviceName + 1, QLatin1Char('n')), "a"}}), false, 0},
        {"too many parts", withParts(many), false, 0},
    };
    for (const auto& c : cases) {
        QString why;
        EXPECT_EQ(g_DecodeNxState(c.bytes, QStringLiteral("NX20"), sizes, back, &why), c.loads) << c.name << " " << why.toStdString();
        // back is shared by all cases, so its parts are counted only after a decode that
        // succeeded.
        if (c.loads) {
            EXPECT_EQ(back.devices.size(), c.parts) << c.name;
        }
    }
}
