// The older cam-switch table without its window: the rows it shows, the mirror, the cell rules
// with their messages and focus, add and delete, and what OK writes.
#include "config/cam/cammandrillmodel.h"
#include <gtest/gtest.h>

namespace {
// D0..D7999, M0..M7999, Y0..Y377 (values 0..255).
const tagCamElemRanges kOldRanges{0, 7999, 0, 7999, 0, 0377};
const std::function<bool()> kNoQuestion;

tagMandrill OldSwitch(std::int16_t type, std::uint16_t no, double pos, int fwd, int back)
{
    return {pos, type, no, std::int16_t(fwd), std::int16_t(back), 0};
}

tagCamSwitchSet OldSet(std::vector<tagMandrill> list, bool sync = false, int firstD = 0)
{
    tagCamSwitchSet s;
    s.nSlaveOutput = 3;
    s.nSyncToElem = sync ? 1 : 0;
    s.nSyncStartD = std::uint16_t(firstD);
    s.lstSwitches = std::move(list);
    return s;
}

// The rows as "kind:cells" with the cells of columns 2..7 joined by "|".
QStringList Shown(const CCamMandrillModel& m)
{
    QStringList out;
    for (int r = 0; r < int(m.Rows().size()); ++r) {
        QStringList cells;
        for (int c = CCamMandrillModel::colType; c < CCamMandrillModel::nCols; ++c)
            cells << m.CellText(r, c);
        out << QString(QLatin1Char("EWA"[m.Rows()[size_t(r)].kind])) + QLatin1Char(':') + cells.join(u'|');
    }
    return out;
}

struct Asked {
    int count = 0;
    bool answer = true;
    std::function<bool()> Fn()
    {
        return [this] {
            ++count;
            return answer;
        };
    }
};
}  // namespace

TEST(CamMandrillModel, RowsMirrorTheRecord)
{
    // Two runs of M10 apart and a Y17 run: three element rows; an unknown backward action shows empty.
    const tagCamSwitchSet set =
        OldSet({OldSwitch(emSwitchElemM, 10, 5.7, emSwitchOn, emSwitchOff), OldSwitch(emSwitchElemM, 10, 50, emSwitchOff, 9),
                OldSwitch(emSwitchElemY, 017, 70, emSwitchInv, emSwitchNA), OldSwitch(emSwitchElemM, 10, 80, 0, 1)},
               true, 100);
    CCamMandrillModel pulses(set, 0, "100", kOldRanges);
    pulses.Renumber(kNoQuestion);
    EXPECT_EQ(Shown(pulses), (QStringList{"E:M|10||||", "W:||5|100|ON|OFF", "W:||50|106|OFF|", "E:Y|17||||", "W:||70|112|INV|NA",
                                          "E:M|10||||", "W:||80|118|NA|ON", "A:|||||"}));
    EXPECT_EQ(pulses.LastD(), 123);
    CCamMandrillModel mm(set, 1, "100", kOldRanges);
    EXPECT_EQ(mm.CellText(1, CCamMandrillModel::colPos), "5.70");
    // Pictures: add on element and append rows, delete on element and switch rows.
    const struct {
        int row, col;
        bool has;
    } pictures[] = {{0, 0, true}, {0, 1, true}, {1, 0, false}, {1, 1, true}, {7, 0, true}, {7, 1, false}};
    for (const auto& p : pictures)
        EXPECT_EQ(pulses.HasPicture(p.row, p.col), p.has) << p.row << "," << p.col;
}

TEST(CamMandrillModel, MirrorNumbering)
{
    const auto three = OldSet({OldSwitch(0, 1, 0, 0, 0), OldSwitch(0, 1, 1, 0, 0), OldSwitch(1, 2, 2, 0, 0)}, true, 100);
    CCamMandrillModel m(three, 0, "100", kOldRanges);
    m.Renumber(kNoQuestion);
    EXPECT_EQ(m.MirrorD(1), 100);
    EXPECT_EQ(m.MirrorD(2), 106);
    EXPECT_EQ(m.MirrorD(4), 112);
    EXPECT_EQ(m.MirrorD(0), -1) << "element rows have no block";
    EXPECT_EQ(m.LastD(), 117);
    // Off: column 5 empties, the edits keep their numbers.
    m.SetSync(false, kNoQuestion);
    EXPECT_EQ(m.CellText(1, CCamMandrillModel::colElem), "");
    EXPECT_EQ(m.FirstD(), 100);
    EXPECT_EQ(m.LastD(), 117);

    // D maximum 7999, first D 7990, two switch rows: ticking asks; yes moves the mirror down.
    const auto two = OldSet({OldSwitch(0, 1, 0, 0, 0), OldSwitch(0, 1, 1, 0, 0)}, true, 7990);
    CCamMandrillModel yes(two, 0, "100", kOldRanges);
    yes.SetSync(false, kNoQuestion);
    Asked ask;
    yes.SetSync(true, ask.Fn());
    EXPECT_EQ(ask.count, 1);
    EXPECT_TRUE(yes.IsSync());
    EXPECT_EQ(yes.FirstD(), 7988);
    EXPECT_EQ(yes.LastD(), 7999);
    // No turns the mirror off.
    CCamMandrillModel no(two, 0, "100", kOldRanges);
    Asked refuse{0, false};
    EXPECT_FALSE(no.Renumber(refuse.Fn()));
    EXPECT_FALSE(no.IsSync());
    EXPECT_EQ(no.CellText(1, CCamMandrillModel::colElem), "");
}

TEST(CamMandrillModel, FirstDChecks)
{
    const auto two = OldSet({OldSwitch(0, 1, 0, 0, 0), OldSwitch(0, 1, 1, 0, 0)}, true, 100);
    const struct {
        const char* text;
        unsigned msg;
        int firstD;
    } cases[] = {{"200", 0, 200},
                 {"7988", 0, 7988},
                 {"7989", 62683, 100},
                 {"-1", 62683, 100},
                 {"8000", 62683, 100},
                 {"abc", CCamMandrillModel::nMsgNotInteger, 100},
                 {"", CCamMandrillModel::nMsgNotInteger, 100}};
    for (const auto& c : cases) {
        CCamMandrillModel m(two, 0, "100", kOldRanges);
        m.Renumber(kNoQuestion);
        const tagMandrillCheck check = m.SetFirstD(c.text, kNoQuestion);
        EXPECT_EQ(check.nMsg, c.msg) << c.text;
        EXPECT_EQ(check.focus, c.msg ? tagMandrillCheck::FirstD : tagMandrillCheck::None) << c.text;
        EXPECT_EQ(m.FirstD(), c.firstD) << c.text;
        EXPECT_EQ(m.LastD(), c.firstD + 11) << c.text;
    }
}

TEST(CamMandrillModel, CellRules)
{
    const auto set = OldSet({OldSwitch(emSwitchElemM, 10, 5, 1, 2), OldSwitch(emSwitchElemY, 017, 70, 3, 0)});
    CCamMandrillModel m(set, 0, "100", kOldRanges);
    CCamMandrillModel mm(set, 1, "99.5", kOldRanges);
    // Which cells edit: rows 0 element, 1 switch, 4 append.
    const struct {
        int row, col;
        bool edits;
    } edits[] = {{0, 2, true},  {0, 3, true},  {0, 4, false}, {0, 5, false}, {0, 6, false}, {0, 7, false},
                 {1, 2, false}, {1, 3, false}, {1, 4, true},  {1, 5, false}, {1, 6, true},  {1, 7, true},
                 {4, 0, false}, {4, 3, false}, {4, 4, false}, {0, 0, false}, {1, 1, false}};
    for (const auto& e : edits)
        EXPECT_EQ(m.CanEdit(e.row, e.col), e.edits) << e.row << "," << e.col;
    EXPECT_TRUE(m.StartsEditOnDoubleClick(3));
    EXPECT_TRUE(m.StartsEditOnDoubleClick(4));
    EXPECT_FALSE(m.StartsEditOnDoubleClick(6));

    const struct {
        const CCamMandrillModel* model;
        int row, col;
        const char* text;
        unsigned msg;
    } checks[] = {
        {&m, 1, 4, "100", 0},      {&m, 1, 4, "0", 0},       {&m, 1, 4, "101", 63431},  {&m, 1, 4, "-1", 63431},
        {&m, 1, 4, "12.5", 63431}, {&m, 1, 4, "x", 63431},   {&mm, 1, 4, "99.5", 0},    {&mm, 1, 4, "99.51", 63431},
        {&mm, 1, 4, "99.499", 0},  {&mm, 1, 4, "99.497", 0}, {&mm, 1, 4, "inf", 63431}, {&m, 0, 3, "7999", 0},
        {&m, 0, 3, "8000", 62683}, {&m, 0, 3, "-1", 62683},  {&m, 0, 3, "ab", 62683},   {&m, 2, 3, "18", 62291},
        {&m, 2, 3, "377", 0},      {&m, 2, 3, "400", 62683}, {&m, 2, 3, "", 62291},     {&m, 2, 3, "1a", 62291},
        {&m, 0, 2, "Y", 0},        {&m, 2, 2, "M", 0},       {&m, 0, 3, "10", 0},
    };
    for (const auto& c : checks) {
        const tagMandrillCheck check = c.model->Validate(c.row, c.col, c.text);
        EXPECT_EQ(check.nMsg, c.msg) << c.row << "," << c.col << " " << c.text;
        EXPECT_EQ(check.focus, c.msg ? tagMandrillCheck::Cell : tagMandrillCheck::None) << c.text;
    }
    // Type Y over an M number with an 8: the row's number is checked as octal.
    CCamMandrillModel typed(OldSet({OldSwitch(emSwitchElemM, 18, 5, 1, 2)}), 0, "100", kOldRanges);
    EXPECT_EQ(typed.Validate(0, 2, "Y").nMsg, 62291u);

    // After an edit: positions and numbers rewritten, actions by name.
    m.AfterEdit(1, 4, " 42 ");
    mm.AfterEdit(1, 4, "3.456");
    m.AfterEdit(0, 3, "011");
    m.AfterEdit(1, 6, "INV");
    m.AfterEdit(1, 7, "NA");
    EXPECT_EQ(m.CellText(1, 4), "42");
    EXPECT_EQ(mm.CellText(1, 4), "3.46");
    EXPECT_EQ(m.CellText(0, 3), "11");
    EXPECT_EQ(m.CellText(1, 6), "INV");
    EXPECT_EQ(m.CellText(1, 7), "NA");
}

TEST(CamMandrillModel, AddAndDelete)
{
    // M10 and a Y whose number reads 10 in decimal: the new element skips 10.
    const auto set = OldSet(
        {OldSwitch(emSwitchElemM, 0, 5, 1, 2), OldSwitch(emSwitchElemM, 10, 6, 1, 2), OldSwitch(emSwitchElemY, 010, 7, 1, 2)});
    CCamMandrillModel m(set, 1, "100", {0, 7999, 0, 12, 0, 0377});
    EXPECT_EQ(m.GetFreeMNumber(), 1);
    const int append = int(m.Rows().size()) - 1;
    EXPECT_TRUE(m.Click(append, 0, kNoQuestion).Ok());
    EXPECT_EQ(Shown(m).mid(append, 3), (QStringList{"E:M|1||||", "W:||0.00||NA|NA", "A:|||||"}));
    // An element row's add puts a switch row after its group.
    EXPECT_TRUE(m.Click(0, 0, kNoQuestion).Ok());
    EXPECT_EQ(Shown(m).mid(0, 4), (QStringList{"E:M|0||||", "W:||5.00||ON|OFF", "W:||0.00||NA|NA", "E:M|10||||"}));
    // Clicks where no picture stands do nothing.
    const auto before = Shown(m);
    m.Click(1, 0, kNoQuestion);
    m.Click(int(m.Rows().size()) - 1, 1, kNoQuestion);
    EXPECT_EQ(Shown(m), before);
    // Deleting the only switch row of M10 leaves its element row; deleting M0's element row
    // takes its switch rows.
    m.Click(4, 1, kNoQuestion);
    EXPECT_EQ(Shown(m).mid(3, 2), (QStringList{"E:M|10||||", "E:Y|10||||"}));
    m.Click(0, 1, kNoQuestion);
    EXPECT_EQ(Shown(m).first(), "E:M|10||||");
    // Every M from the minimum used: 0.
    CCamMandrillModel full(OldSet({OldSwitch(0, 0, 0, 0, 0), OldSwitch(0, 1, 0, 0, 0)}), 0, "100", {0, 7999, 0, 1, 0, 7});
    EXPECT_EQ(full.GetFreeMNumber(), 0);
}

TEST(CamMandrillModel, AddRefusedWhenTheMirrorWouldNotFit)
{
    // First D 7988 and two switch rows end at 7999: one more block does not fit.
    const auto two = OldSet({OldSwitch(0, 1, 0, 0, 0), OldSwitch(0, 1, 1, 0, 0)}, true, 7988);
    CCamMandrillModel m(two, 0, "100", kOldRanges);
    m.Renumber(kNoQuestion);
    const auto before = Shown(m);
    const tagMandrillCheck add = m.Click(0, 0, kNoQuestion);
    EXPECT_EQ(add.nMsg, 62683u);
    EXPECT_EQ(add.focus, tagMandrillCheck::None);
    EXPECT_EQ(m.Click(3, 0, kNoQuestion).nMsg, 62683u);
    EXPECT_EQ(Shown(m), before);
    // Without the mirror the row is added; the store's cap on switch points holds.
    m.SetSync(false, kNoQuestion);
    EXPECT_TRUE(m.Click(0, 0, kNoQuestion).Ok());
    EXPECT_EQ(m.SwitchRows(), 3);
    std::vector<tagMandrill> many(tagCamSettings::nMaxSwitches, OldSwitch(0, 1, 0, 0, 0));
    CCamMandrillModel capped(OldSet(many), 0, "100", kOldRanges);
    capped.Click(0, 0, kNoQuestion);
    capped.Click(int(capped.Rows().size()) - 1, 0, kNoQuestion);
    EXPECT_EQ(capped.SwitchRows(), tagCamSettings::nMaxSwitches);
}

TEST(CamMandrillModel, StoreWalksTheRows)
{
    // Two element rows of M10, an element row without switch rows and a Y row.
    auto set = OldSet(
        {OldSwitch(emSwitchElemM, 10, 5, 1, 2), OldSwitch(emSwitchElemM, 11, 6, 1, 2), OldSwitch(emSwitchElemY, 017, 7.9, 3, 1)},
        true, 40);
    set.lstSwitches[0].nBackAction = 3;
    CCamMandrillModel m(set, 0, "100", kOldRanges);
    m.Renumber(kNoQuestion);
    m.AfterEdit(2, 3, "10");     // the second element becomes M10 too
    m.Click(3, 1, kNoQuestion);  // its only switch row goes; the element row stays
    m.AfterEdit(3, 2, "Y");
    m.AfterEdit(3, 3, "20");  // Y20
    m.AfterEdit(4, 7, "OFF");
    tagCamSwitchSet out = set;
    out.nSlaveOutput = 5;
    m.Store(out);
    EXPECT_EQ(out.nSlaveOutput, 5) << "the switch set's slave output is left";
    EXPECT_EQ(out.nSyncToElem, 1);
    EXPECT_EQ(out.nSyncStartD, 40);
    ASSERT_EQ(out.lstSwitches.size(), 2u);
    const tagMandrill want[] = {{5, emSwitchElemM, 10, 1, 2, 0}, {7, emSwitchElemY, 020, 3, 2, 0}};
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(out.lstSwitches[i], want[i]) << i;

    // Two element rows of the same element are both stored, each with its switch points.
    CCamMandrillModel twice(OldSet({OldSwitch(0, 10, 1, 1, 0), OldSwitch(1, 3, 2, 2, 0), OldSwitch(0, 10, 3, 3, 0)}), 0, "100",
                            kOldRanges);
    twice.AfterEdit(2, 2, "M");
    twice.AfterEdit(2, 3, "10");
    tagCamSwitchSet again;
    twice.Store(again);
    ASSERT_EQ(again.lstSwitches.size(), 3u);
    EXPECT_EQ(again.lstSwitches[1].nElemNo, 10);
    EXPECT_EQ(again.lstSwitches[1].nAction, 2);
    EXPECT_EQ(again.nSyncToElem, 0);
}
