// The checks of the wizard's pages: what each refuses, with which message and focus.
#include "plugins/ferrik/ferrikstrings.h"
#include "plugins/ferrik/ptopages.h"
#include <gtest/gtest.h>

namespace {
// The D range and the program names the pages check against. PLS_SET is already taken here, so the
// name tests can run into it.
tagGuideParam PagesParam()
{
    tagGuideParam p;
    p.nDFirst = 0;
    p.nDLast = 7999;
    p.lstFileNames = QStringList{"MAIN", "SBR_1", "PLS_SET"};
    return p;
}
}  // namespace

TEST(PTOSpeedPage, RangesAndMinBelowMax)
{
    struct Case {
        int model;
        const char *max, *min, *acc, *dec;
        unsigned id;
        int focus;
    };
    // The speed limit follows the model: 150000 is too much for 50, and 100000 is still allowed
    // for 40. Each value's own range is checked before the two speeds are compared, so a minimum
    // of 65536 over a maximum of 1000 is reported as out of range at the minimum field. Equal
    // speeds are refused like reversed ones, with the focus on the maximum. Text that is no number
    // has a message of its own.
    const Case cases[] = {
        {80, "200000", "500", "1000", "1000", 0, 0},
        {80, "200001", "500", "1000", "1000", IDS_PTO_INT_RANGE, IDC_PTO_MAX_SPEED},
        {50, "150000", "500", "1000", "1000", IDS_PTO_INT_RANGE, IDC_PTO_MAX_SPEED},
        {40, "100000", "500", "1000", "1000", 0, 0},
        {80, "1000", "65536", "1000", "1000", IDS_PTO_INT_RANGE, IDC_PTO_MIN_SPEED},
        {80, "1000", "500", "49", "1000", IDS_PTO_INT_RANGE, IDC_PTO_ACC_TIME},
        {80, "1000", "500", "50", "30001", IDS_PTO_INT_RANGE, IDC_PTO_DEC_TIME},
        {80, "500", "500", "1000", "1000", IDS_PTO_MIN_NOT_BELOW_MAX, IDC_PTO_MAX_SPEED},
        {80, "400", "500", "1000", "1000", IDS_PTO_MIN_NOT_BELOW_MAX, IDC_PTO_MAX_SPEED},
        {80, "x", "500", "1000", "1000", IDS_PTO_NUMBER, IDC_PTO_MAX_SPEED},
    };
    for (const Case& c : cases) {
        tagPTOConfig config = tagPTOConfig::ForModel(c.model);
        const tagPTOConfig before = config;
        const tagPTOCheck r = g_StoreSpeedPage({"Y2", c.max, c.min, c.acc, c.dec}, c.model, config);
        EXPECT_EQ(r.nStringId, c.id) << c.max << " " << c.min;
        EXPECT_EQ(r.nFocus, c.focus) << c.max;
        if (c.id == 0) {
            EXPECT_EQ(config.strOutput, QStringLiteral("Y2"));
            EXPECT_EQ(config.nMaxSpeed, QString::fromLatin1(c.max).toUInt());
        } else {
            EXPECT_EQ(config.nMaxSpeed, before.nMaxSpeed) << "nothing stored";
            // The output Y2 was valid in itself; the page stores all of its values or none.
            EXPECT_EQ(config.strOutput, QStringLiteral("Y0"));
        }
    }
    ferrik::SetLanguage(1033);
    tagPTOConfig config;
    // The upper bound in the message comes from the model passed in, 100000 for 50, and not from
    // the record, whose default maximum is 200000.
    const tagPTOCheck r = g_StoreSpeedPage({"Y0", "150000", "500", "1000", "1000"}, 50, config);
    EXPECT_EQ(ferrik::Format(r.nStringId, r.args), QStringLiteral("Please enter an integer between 1 and 100000."));
}

TEST(PTOElementPage, StartElementForms)
{
    struct Case {
        const char* text;
        bool reads;
        int start;
    };
    // Accepted is a capital D followed directly by ASCII digits, with blanks or tabs allowed only
    // around the whole. A sign, an inner blank, full-width digits and a number too large for an
    // int are refused.
    const Case cases[] = {{" D100 ", true, 100},      {"D0", true, 0},     {"d100", false, 0},  {"D 100", false, 0},
                          {"D-5", false, 0},          {"D", false, 0},     {"", false, 0},      {"D+5", false, 0},
                          {"D99999999999", false, 0}, {"\tD7\t", true, 7}, {"D１２", false, 0}, {"DD1", false, 0}};
    for (const Case& c : cases) {
        // Starting from -1 shows that D0 really writes its 0.
        int start = -1;
        EXPECT_EQ(g_ParsePTOStart(QString::fromUtf8(c.text), start), c.reads) << c.text;
        if (c.reads) {
            EXPECT_EQ(start, c.start) << c.text;
        }
    }
}

TEST(PTOElementPage, RangeAndMessages)
{
    ferrik::SetLanguage(1033);
    const tagGuideParam param = PagesParam();
    tagPTOConfig config;
    config.steps = {{1000, 100}, {2000, 100}};
    // Two steps need 2 × 4 + 5 = 13 registers, so a table from D3000 ends at D3000 + 13 - 1 =
    // D3012. A start that does not parse gives an empty end text.
    EXPECT_EQ(g_PTONeededText(2),
              QStringLiteral("The envelope configuration needs 13 D elements, please input the initial D element "
                             "number below."));
    EXPECT_EQ(g_PTOEndText(QStringLiteral("D3000"), 2), QStringLiteral("to D3012"));
    EXPECT_EQ(g_PTOEndText(QStringLiteral("d3000"), 2), QString());

    // The largest start accepted is the last register less the count, 7999 - 13 = 7986, and the
    // table then ends at D7998.
    EXPECT_TRUE(g_StoreElementPage(QStringLiteral(" D7986 "), param, config).Passed());
    EXPECT_EQ(config.nStartD, 7986);
    EXPECT_EQ(config.nLastD, 7998);
    // Starts that do not parse get the same message as those out of range. D2147483647 fits an
    // int, but adding the table's length to it would not, so the check must not wrap around.
    for (const char* refused : {"D7987", "d100", "D 100", "D-5", "D", "D2147483647"}) {
        tagPTOConfig c = config;
        const tagPTOCheck r = g_StoreElementPage(QString::fromLatin1(refused), param, c);
        EXPECT_EQ(r.nStringId, unsigned(IDS_PTO_START_RANGE)) << refused;
        EXPECT_EQ(ferrik::Format(r.nStringId, r.args),
                  QStringLiteral("The address range allocated to the initial element is [D0 ~D7986], please enter "
                                 "again."));
        EXPECT_EQ(c.nStartD, 7986) << "nothing stored";
    }
}

TEST(PTONamePage, ChecksInOrder)
{
    ferrik::SetLanguage(1033);
    const tagGuideParam param = PagesParam();
    struct Case {
        QString param, exec;
        unsigned id;
        int focus;
    };
    // Empty names are reported first, the parameter name before the other. Names are compared
    // without regard to case, both with each other and with the project's list. Twenty characters
    // are the most allowed: the name of 21 is refused, the one of 20 passes, and characters
    // outside ASCII are accepted.
    QList<Case> cases = {
        {"PLS_SET2", "PLS_EXE", 0, 0},
        {"", "", IDS_PTO_NAME_EMPTY, IDC_PTO_PARAM_NAME},
        {"A", "", IDS_PTO_NAME_EMPTY, IDC_PTO_EXEC_NAME},
        {"ABC", "abc", IDS_PTO_NAMES_SAME, IDC_PTO_EXEC_NAME},
        {"Main", "main", IDS_PTO_NAMES_SAME, IDC_PTO_EXEC_NAME},  // before the project's list
        {"pls_set", "X", IDS_PTO_NAME_EXISTS, IDC_PTO_PARAM_NAME},
        {"X", "sbr_1", IDS_PTO_NAME_EXISTS, IDC_PTO_EXEC_NAME},
        {"A23456789012345678901", "B", IDS_PTO_MAX_CHARS, IDC_PTO_PARAM_NAME},
        {"A2345678901234567890", "B", 0, 0},
        {"中文名", "B", 0, 0},
    };
    // Each character is tried at the end of a name, in the middle, and as both names at once. The
    // last shows that a bad character is reported before equal names, and that a single blank
    // counts as invalid and not as empty.
    for (const QChar c : QStringLiteral(" \"*,./:<>?\\|")) {
        cases << Case{QStringLiteral("A") + c, "B", IDS_PTO_PARAM_INVALID, IDC_PTO_PARAM_NAME};
        cases << Case{"A", QStringLiteral("B") + c + QStringLiteral("C"), IDS_PTO_EXEC_INVALID, IDC_PTO_EXEC_NAME};
        cases << Case{QString(c), QString(c), IDS_PTO_PARAM_INVALID, IDC_PTO_PARAM_NAME};
    }
    for (const Case& c : cases) {
        tagPTOConfig config;
        const tagPTOCheck r = g_StoreNamePage(c.param, c.exec, param, config);
        EXPECT_EQ(r.nStringId, c.id) << c.param.toStdString() << " / " << c.exec.toStdString();
        EXPECT_EQ(r.nFocus, c.focus) << c.param.toStdString();
        // The parameter name stays unstored even when only the other name was refused.
        EXPECT_EQ(config.strParamName, c.id ? QString() : c.param);
    }
    tagPTOConfig config;
    // The message quotes the name as typed, not as the project spells it.
    const tagPTOCheck r = g_StoreNamePage(QStringLiteral("pls_set"), QStringLiteral("X"), param, config);
    EXPECT_EQ(ferrik::Format(r.nStringId, r.args),
              QStringLiteral("The subprogram \"pls_set\" has been existing in the current project, please enter again."));
    config.strParamName = QStringLiteral("PLS_SET");
    config.strExecName = QStringLiteral("PLS_EXE");
    EXPECT_EQ(g_PTOSummary(config), QStringList({"Parameter Setting Subprogram \"PLS_SET\"", "Execute Subprogram \"PLS_EXE\""}));
}
