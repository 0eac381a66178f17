// Every answer of the link at its largest still fits one frame: the controller's lists at their
// caps (faults, force table, watch list, samples) and the requests at theirs.
#include "extlib/tavrin/watchwire.h"
#include "extlib/tavrin/wirehelpers.h"
#include "sim/controller/nxcontroller.h"
#include "sim/devices/extport/nxextport.h"
#include "sim/devices/inverter/nxinverter.h"
#include "sim/state/nxfilestore.h"
#include <QThread>
#include <gtest/gtest.h>

using namespace tavrin;

namespace answerstest {
struct Largest {
    const char* what;
    std::uint16_t cmd;
    Bytes payload;
};
}  // namespace answerstest

TEST(NxAnswers, EachAnswerFitsItsFrameAtItsLargest)
{
    using namespace answerstest;
    CNxController ctl(*g_FindNxModel(QStringLiteral("NX40")));
    ctl.AddDevice(std::make_unique<CNxExtensionModule>());
    ctl.AddDevice(std::make_unique<CNxInverter>());
    NxSession* s = ctl.NewSession();
    const auto send = [&](std::uint16_t cmd, Bytes payload) {
        Frame f;
        f.seq = 7;
        f.cmd = cmd;
        f.payload = std::move(payload);
        return ctl.Handle(*s, f);
    };

    // The lists at their caps: far more faults than are kept, a full force table (128 bits and
    // 16 words), a download to upload, sampling of six channels for longer than one answer holds.
    for (int i = 0; i < 5000; ++i)
        ctl.AddFault(std::uint16_t(i), i);
    std::vector<WireElemValue> bits, words;
    for (int i = 0; i < CForceTable::kMaxForcedBits; ++i)
        bits.push_back({WireElem{CElemAddr::M, std::uint32_t(i), 0xFF, emGCMDataBool}, 1});
    for (int i = 0; i < CForceTable::kMaxForcedWords; ++i)
        words.push_back({WireElem{CElemAddr::D, std::uint32_t(i), 0xFF, emGCMDataWord}, 7});
    for (const auto* list : {&bits, &words}) {
        PayloadWriter w;
        EncodeElemValues(w, *list);
        ASSERT_EQ(send(kCmdForce, w.Take()).status, kResOk);
    }
    ctl.StoreFiles({{QStringLiteral("PLCAPP.DB"), QByteArray(int(kBlockSize) * 3, 'x')}});
    PayloadWriter osc;
    osc.U16(8).U8(std::uint8_t(kMaxOscilloChannels));
    for (std::size_t i = 0; i < kMaxOscilloChannels; ++i)
        WriteElem(osc, WireElem{CElemAddr::D, std::uint32_t(i), 0xFF, emGCMDataDWord});
    ASSERT_EQ(send(kCmdOscilloSet, osc.Take()).status, kResOk);
    ASSERT_EQ(send(kCmdOscilloRun, Bytes{1}).status, kResOk);

    // The requests at their caps.
    std::vector<WireElem> watch;
    for (std::size_t i = 0; i < kMaxWatchElems; ++i)
        watch.push_back(WireElem{CElemAddr::D, std::uint32_t(i), 0xFF, emGCMDataDWord});
    PayloadWriter watchSet, watchEdit, series, elems, upload, errCurrent, errHistory, extend;
    EncodeElemList(watchSet, watch);
    WatchEdit edit;
    edit.baseCount = kWatchReplaceAll;
    edit.added = watch;
    EncodeWatchEdit(watchEdit, edit);
    WriteElem(series, WireElem{CElemAddr::D, 0, 0xFF, emGCMDataWord});
    series.U16(std::uint16_t(kMaxSeriesWords));
    std::vector<WireElemValue> many;
    for (std::size_t i = 0; i < kMaxRequestElems; ++i)
        many.push_back({WireElem{CElemAddr::D, std::uint32_t(100 + i), 0xFF, emGCMDataWord}, 1});
    EncodeElemValues(elems, many);
    upload.U16(emCmdUploadDataBlock);
    errCurrent.U16(emCmdErrorCurrent);
    errHistory.U16(emCmdErrorHistory);
    extend.Raw(Bytes(kMaxExtendFrame, 0x01));
    const Largest cases[] = {
        {"hello", kCmdHello, PayloadWriter().U16(kLinkVersion).Take()},
        {"information", kCmdGetInfo, {}},
        {"current faults", kCmdErrorInfo, errCurrent.Take()},
        {"fault history", kCmdErrorInfo, errHistory.Take()},
        {"watch list", kCmdWatchSet, watchSet.Take()},
        {"watch values with the force table", kCmdWatchRead, {}},
        {"watch edit", kCmdWatchEdit, watchEdit.Take()},
        {"packed watch values", kCmdWatchReadPacked, {}},
        {"force table", kCmdForceTable, {}},
        {"write statuses", kCmdWrite, elems.Take()},
        {"series", kCmdReadSeries, series.Take()},
        {"upload begin", kCmdUploadBegin, upload.Take()},
        {"upload block", kCmdUploadBlock, PayloadWriter().U32(0).Take()},
        {"extension frame", kCmdExtendSend, extend.Take()},
        {"extension answer", kCmdExtendRev, {}},
        {"inverter", kCmdGetMDIInfo, {}},
    };
    for (const Largest& c : cases) {
        const Frame r = send(c.cmd, c.payload);
        EXPECT_EQ(r.status, kResOk) << c.what;
        EXPECT_LE(r.payload.size(), kMaxPayload) << c.what;
        EXPECT_FALSE(EncodeFrame(r).empty()) << c.what;
    }
    // The current faults answer holds the newest ones, as many as are kept.
    PayloadWriter again;
    again.U16(emCmdErrorCurrent);
    const Frame faults = send(kCmdErrorInfo, again.Take());
    PayloadReader rd(faults.payload);
    EXPECT_EQ(rd.U16(), CNxController::kNxMaxFaults);

    // Samples of more than one answer's worth: the answer holds as many as it can carry.
    QThread::msleep(2100);
    const Frame samples = send(kCmdOscilloGet, {});
    ASSERT_EQ(samples.status, kResOk);
    PayloadReader srd(samples.payload);
    srd.U8();
    EXPECT_EQ(srd.U16(), 2000);
    EXPECT_FALSE(EncodeFrame(samples).empty());
    ctl.EndSession(s);
}
