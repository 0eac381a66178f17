// The chart's side of monitoring: which steps go into the watch buffer and what comes back into
// them (shared records, forced steps, values not read, steps scrolled into view).
#include "app/strovikapp.h"
#include "editors/sfc/sfcdebugcmds.h"
#include "editors/sfc/sfcdoc.h"
#include "extlib/gorlen/commtypes.h"
#include "resources/quillet_ids.h"

#include <gtest/gtest.h>

namespace {

class CMonitorEnv : public ISFCDocEnv {
public:
    CForceTable forces;
    int watchListChanged = 0;
    bool ShowSymbol() const override { return false; }
    QString OtherForm(const QString& text, bool toSymbol) const override
    {
        return !toSymbol && text == QLatin1String("Filling") ? QStringLiteral("S21") : QString();
    }
    const ISymbolSource* Symbols() const override { return nullptr; }
    IHardwareQueryer* Hardware() const override { return nullptr; }
    void Message(const QString&) override {}
    QStringList PaletteNames() const override { return {}; }
    const CForceTable* ForceTable() const override { return &forces; }
    void WatchListChanged() override { ++watchListChanged; }
};

SFCElemPtr MonElem(int type, std::uint32_t row, std::uint32_t col, const char* text)
{
    const tagCoordinate cell(row, col);
    const QString t = QString::fromUtf8(text);
    return CSFCElemBase::CreateElem(type, &cell, &t);
}

// S0, S20 twice (one record), "Filling" (the symbol of S21), S22 forced, S23 far below, a jump.
struct MonitorFixture {
    CStrovikApp app;
    CMonitorEnv env;
    CSFCDoc doc;
    MonitorFixture()
    {
        doc.SetEnvironment(&env);
        CSFCElemList list{MonElem(0, 0, 0, "S0"),  MonElem(1, 2, 0, "S20"), MonElem(1, 2, 2, "S20"),  MonElem(1, 4, 0, "Filling"),
                          MonElem(1, 4, 2, "S22"), MonElem(4, 5, 0, "S0"),  MonElem(1, 200, 0, "S23")};
        doc.PlaceElements(&list);
        tagSoftAddr forced;
        forced.strAddr = QStringLiteral("S22");
        forced.strValue = QStringLiteral("ON");
        env.forces.AddForceAddr(forced);
        doc.SetVisibleCells(QRect(0, 0, 8, 30));  // columns 0-7, rows 0-29
    }
    SFCElemPtr At(std::uint32_t row, std::uint32_t col) { return doc.GetSFCMap()->At(tagCoordinate(row, col)); }
    // Answers the buffer's elements as the link would: value per address, read or not.
    static void Answer(CMonitElemBuffer& buffer, const std::map<QString, QString>& values)
    {
        std::uint32_t version = 0;
        const QVector<tagSoftAddr> elems = buffer.GetElemList(&version);
        QVector<QString> texts;
        QVector<int> valid;
        for (const tagSoftAddr& e : elems) {
            const auto it = values.find(e.strAddr);
            texts << (it == values.end() ? QString() : it->second);
            valid << (it != values.end() ? 1 : 0);
        }
        ASSERT_TRUE(buffer.SetElemValues(version, texts, valid));
    }
};

QStringList Addresses(const CMonitElemBuffer& buffer)
{
    QStringList out;
    for (const tagSoftAddr& e : buffer.GetElemList(nullptr))
        out << e.strAddr;
    out.sort();
    return out;
}

}  // namespace

TEST(SFCMonitor, WatchBufferHoldsTheShownUnforcedSteps)
{
    MonitorFixture f;
    CMonitElemBuffer buffer;
    EXPECT_FALSE(f.doc.FillMonitorBuffer(&buffer));  // not monitoring
    EXPECT_TRUE(f.doc.SetMonitorMode(TRUE));
    EXPECT_FALSE(f.doc.SetMonitorMode(TRUE));
    ASSERT_TRUE(f.doc.FillMonitorBuffer(&buffer));
    // S20 once for its two steps, the symbol's address, no forced S22, nothing below row 29, no jump.
    EXPECT_EQ(Addresses(buffer), (QStringList{"S0", "S20", "S21"}));
    for (const tagSoftAddr& e : buffer.GetElemList(nullptr))
        EXPECT_EQ(e.nDataType, emGCMDataBool);
}

TEST(SFCMonitor, ValuesComeBackIntoTheSteps)
{
    MonitorFixture f;
    f.doc.SetMonitorMode(TRUE);
    CMonitElemBuffer buffer;
    f.doc.FillMonitorBuffer(&buffer);
    MonitorFixture::Answer(buffer, {{"S0", "OFF"}, {"S20", "ON"}});  // S21 not read
    f.At(4, 0)->SetDebugValue(QStringLiteral("OFF"));
    ASSERT_TRUE(f.doc.ReadMonitorBuffer(&buffer));
    EXPECT_EQ(f.At(0, 0)->GetDebugValue(), "OFF");
    EXPECT_TRUE(f.At(2, 0)->IsActiveStep());
    EXPECT_TRUE(f.At(2, 2)->IsActiveStep());        // the shared record
    EXPECT_EQ(f.At(4, 0)->GetDebugValue(), "OFF");  // not read: left as shown
    EXPECT_TRUE(f.At(4, 2)->GetForceProperty());    // forced: the force table's value
    EXPECT_EQ(f.At(4, 2)->GetDebugValue(), "ON");
    EXPECT_EQ(f.At(200, 0)->GetDebugValue(), QString());  // not shown
    EXPECT_EQ(f.At(5, 0)->GetDebugValue(), QString());    // a jump is never monitored
    EXPECT_EQ(f.env.watchListChanged, 0);

    // Scrolled: the new steps are asked for at once and again when a read misses them.
    f.doc.SetVisibleCells(QRect(0, 190, 8, 30));
    EXPECT_EQ(f.env.watchListChanged, 1);
    f.doc.ReadMonitorBuffer(&buffer);
    EXPECT_EQ(f.env.watchListChanged, 2);
    buffer.ClearBuffer();  // the main window collects every document's list into an empty buffer
    f.doc.FillMonitorBuffer(&buffer);
    EXPECT_EQ(Addresses(buffer), QStringList{"S23"});

    // Out of monitoring the steps keep their last values, and scrolling asks for nothing.
    EXPECT_TRUE(f.doc.SetMonitorMode(FALSE));
    f.doc.SetVisibleCells(QRect(0, 0, 8, 30));
    EXPECT_EQ(f.env.watchListChanged, 2);
    EXPECT_TRUE(f.At(2, 0)->IsActiveStep());
    EXPECT_FALSE(f.doc.ReadMonitorBuffer(&buffer));
}

TEST(SFCMonitor, CommandRulesAndTheirRecords)
{
    MonitorFixture f;
    const SFCElemPtr s0 = f.At(0, 0), s20 = f.At(2, 0), s22 = f.At(4, 2), jump = f.At(5, 0);
    const UINT W = ID_DEBUG_WRITE, F = ID_DEBUG_FORCE, U = ID_DEBUG_UNFORCE, UA = ID_DEBUG_UNFORCE_ALL,
               RA = ID_DEBUG_READ_ALL_FORCED, ADD = ID_ADD_TO_MONITOR_FIRST;
    struct Case {
        const char* what;
        int monitor;
        bool isProtected;
        CSFCElemList selection;
        std::vector<UINT> enabled;  // of W, F, U, UA, RA, ADD
    };
    const Case cases[] = {
        {"one step, monitoring", 1, false, {s20}, {W, F, UA, RA, ADD}},
        {"two steps: no write", 1, false, {s0, s20}, {F, UA, RA, ADD}},
        {"a forced step can be unforced", 1, false, {s22}, {W, F, U, UA, RA, ADD}},
        {"a jump alone", 1, false, {jump}, {UA, RA}},
        {"not monitoring", 0, false, {s20, s22}, {ADD}},
        {"protected: the chart's own commands go", 1, true, {s20, s22}, {UA, RA, ADD}},
        {"nothing selected", 1, false, {}, {UA, RA}},
    };
    for (const Case& c : cases) {
        const tagSFCDebugState state{c.monitor, c.isProtected};
        std::vector<UINT> enabled;
        for (UINT id : {W, F, U, UA, RA, ADD})
            if (g_SFCDebugCommandEnabled(id, state, f.doc, c.selection, &f.env.forces))
                enabled.push_back(id);
        EXPECT_EQ(enabled, c.enabled) << c.what;
    }
    // Force offers the steps of a selection with a transition under "0" and "1"; unforce only the
    // forced one; write the single step.
    CSoftAddrMap records;
    g_SFCDebugRecords(F, f.doc, {jump, s20, s22}, &f.env.forces, records);
    ASSERT_EQ(records.GetCount(), 2);
    EXPECT_EQ(records.Find("0")->strAddr, "S20");
    EXPECT_EQ(records.Find("1")->strAddr, "S22");
    g_SFCDebugRecords(U, f.doc, {jump, s20, s22}, &f.env.forces, records);
    ASSERT_EQ(records.GetCount(), 1);
    EXPECT_EQ(records.Find("0")->strAddr, "S22");
    g_SFCDebugRecords(W, f.doc, {f.At(4, 0)}, &f.env.forces, records);
    ASSERT_EQ(records.GetCount(), 1);
    EXPECT_EQ(records.Find("0")->strAddr, "S21");  // the symbol's address
    EXPECT_EQ(records.Find("0")->nDataType, emGCMDataBool);
}
