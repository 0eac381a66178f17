// What the global variable table marks wrong, F7 refuses: a table brought in from a CSV file in
// the shown window, F7 pressed on the main window, the compile page read as the user reads it,
// and the Release folder looked into.
#include "extlib/gorlen/errorcenter.h"
#include "platform/widgets/commandactions.h"
#include "quillet/tests/windowfixture.h"
#include "tables/gvtgrid.h"
#include "tables/tableids.h"
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

struct TableCompile : quillettest::WindowFixture {
    // The compile page's errors of a code, their texts.
    QStringList Errors(const char* code) const
    {
        QStringList texts;
        for (const tagErrorMessage& m : Page())
            if (m.strCode == QLatin1String(code) && m.nType == 2)
                texts << m.strText;
        return texts;
    }
};

}  // namespace

// A table of eleven rows comes in from a CSV file: a name twice, an address the model lacks, an
// address twice, an instruction word and an element-like name as names, a variable without an
// address, beside good rows and an element's comment. The window marks the bad rows; F7 reports
// an error for each of them, naming its row, and writes no Release. A program that uses the name
// the table gives twice is refused at its line with both addresses.
TEST_F(TableCompile, F7RefusesTheRowsTheTableMarksAndNamesThem)
{
    ASSERT_TRUE(NewProjectIn(1));
    const tagFileProp main = Record(emFileIL, emPOUMain);
    Write(main, {"LD X0", "OUT Y3", "END"});
    const QString csv = dir.filePath(QStringLiteral("GVT.csv"));
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("name,address,comment\n"
                "start,X0,\n"         // 1 good
                "motor,Y0,\n"         // 2 the name twice
                "motor,Y1,\n"         // 3
                "far,D99999,\n"       // 4 beyond the model's registers
                "same,D10,\n"         // 5 the address twice
                "same2,D10,\n"        // 6
                "mov,M0,\n"           // 7 an instruction word
                "X5,M1,\n"            // 8 reads as an element
                ",M2,lamp test\n"     // 9 an element's comment: good
                "nowhere,,\n"         // 10 a variable without an address
                "speed,D20,set\n");   // 11 good
    }
    const tagFileProp table = Record(emFileGVT, emPOUNone);
    auto* view = qobject_cast<CTableView*>(Open(table.nID));
    ASSERT_TRUE(view);
    (*prompt)->AnswerFile(csv);
    QAction* import = Action(ID_GVT_IMPORT);
    ASSERT_TRUE(import && import->isEnabled());
    import->trigger();
    Settle();
    const CFlexGridModel& grid = view->GetGrid()->Grid();
    ASSERT_EQ(grid.Rows(), 12);
    const std::set<int> marked{2, 3, 4, 5, 6, 7, 8};
    for (int row = 1; row <= 11; ++row) {
        const bool shown = grid.CellFontUnderline(row, CGVTGrid::colName) || grid.CellFontUnderline(row, CGVTGrid::colAddress);
        EXPECT_EQ(shown, marked.count(row) == 1) << "row " << row;
    }

    ASSERT_TRUE(PressF7());
    const QStringList rows = Errors("E1161");
    std::set<int> refused;
    for (const QString& text : rows)
        for (int row = 1; row <= 11; ++row)
            if (text.contains(QStringLiteral("(%1):").arg(row)))
                refused.insert(row);
    EXPECT_EQ(refused, (std::set<int>{2, 3, 4, 5, 6, 7, 8, 10})) << PageTexts();
    for (const QString& text : rows) {
        if (text.contains(QStringLiteral("(4):"))) {
            EXPECT_TRUE(text.contains(QStringLiteral("far D99999"))) << text.toStdString();
        }
    }
    EXPECT_FALSE(QFileInfo::exists(Release("PLCAPP.UCD")));
    EXPECT_FALSE(QFileInfo::exists(Release("PLCAPP.GVT")));

    // The program that uses the name twice defined: refused at its line, both addresses named.
    Write(main, {"LD X0", "OUT motor", "END"});
    ASSERT_TRUE(PressF7());
    const QStringList used = Errors("E2141");
    ASSERT_EQ(used.size(), 1) << PageTexts();
    EXPECT_TRUE(used[0].contains(QStringLiteral("motor (Y0, Y1)"))) << used[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(Release("PLCAPP.UCD")));
}
