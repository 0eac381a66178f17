// The global variable table through its headless rules: the check marks as a table of cases,
// editing with undo and redo, row insert and delete as single steps, paste of a range, series
// fill, CSV, find, and a symbol that the ladder entry then accepts and shows.
#include "app/project/gvtsymbols.h"
#include "extlib/compiler/compiler.h"
#include "tables/gvtgrid.h"
#include "tablefixture.h"
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

namespace {
struct GVTFixture : ::testing::Test {
    CTestTableEnv env;
    CBoundTestApp app;
    CFlexGridModel grid;
    CGVTGrid gvt{grid, env};
    CScopedScriptedPrompt prompt;
    void SetUp() override { gvt.InitialUpdate(); }
    quint32 Check(int row) const { return grid.TextMatrix(row, CGVTGrid::colCheck).toUInt(); }
    bool Marked(int row, int col) const { return grid.CellFontUnderline(row, col) && grid.CellForeColor(row, col) == QColor(125, 0, 0); }
};
}

TEST_F(GVTFixture, NameAddressAndCommentRules)
{
    struct Case {
        const char* name;
        const char* address;
        quint32 check;     // bits of the row
        const char* shown; // the address as the cell shows it after the check
    } cases[] = {
        {"Start", "x0", 0x00, "X0"},
        {"Motor_1", "d100", 0x00, "D100"},
        {"1Motor", "M0", 0x02, "M0"},          // starts with a digit
        {"Motor-1", "M1", 0x02, "M1"},         // "-" is not allowed
        {"Motor 1", "M2", 0x02, "M2"},
        {"电机启动", "M3", 0x00, "M3"},         // Chinese names are accepted
        {"ABCDEFGHIJKLMNOP", "M4", 0x00, "M4"},  // 16 characters
        {"QRSTUVWXYZABCDEFG", "M5", 0x04, "M5"}, // 17 characters (pasted: the editor takes 16)
        {"D100", "M6", 0x08, "M6"},            // reads as an element
        {"K4M0", "M7", 0x08, "M7"},
        {"LD", "M8", 0x08, "M8"},              // an instruction word
        {"Valve", "X200", 0x20, "X200"},       // beyond the model's inputs
        {"Valve2", "X18", 0x20, "X18"},        // not octal
        {"Local", "LM0", 0x20, "LM0"},         // local elements belong to local variables
        {"Local2", "V0", 0x20, "V0"},
        {"Empty", "", 0x00, ""},
    };
    const int n = int(std::size(cases));
    for (int i = 0; i < n; ++i) {
        if (grid.Rows() <= i + 1)
            gvt.OnRowAppend();
        const QString name = QString::fromUtf8(cases[i].name);
        if (name.size() > 16) {
            grid.SetTextMatrix(i + 1, CGVTGrid::colName, name);
            gvt.UpdateItemFromCell(i + 1, CGVTGrid::colName);
        } else {
            TypeInto(grid, i + 1, CGVTGrid::colName, name);
        }
        TypeInto(grid, i + 1, CGVTGrid::colAddress, QString::fromLatin1(cases[i].address));
    }
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(Check(i + 1), cases[i].check) << cases[i].name;
        EXPECT_EQ(grid.TextMatrix(i + 1, CGVTGrid::colAddress), cases[i].shown) << cases[i].name;
        EXPECT_EQ(Marked(i + 1, CGVTGrid::colName), (cases[i].check & 0x0F) != 0) << cases[i].name;
        EXPECT_EQ(Marked(i + 1, CGVTGrid::colAddress), (cases[i].check & 0x30) != 0) << cases[i].name;
    }
    // The data centre's table holds what the grid shows, canonical addresses included.
    EXPECT_EQ(env.gvt.GetAt(1).GetAddress(), "D100");
    EXPECT_EQ(env.gvt.GetAt(0).GetDataType(), 1u);
    EXPECT_EQ(env.gvt.GetAt(1).GetDataType(), 4u);

    // Duplicates mark both rows, names without regard to case.
    TypeInto(grid, 2, CGVTGrid::colName, "START");
    EXPECT_EQ(Check(1) & 0x01, 0x01u);
    EXPECT_EQ(Check(2) & 0x01, 0x01u);
    TypeInto(grid, 3, CGVTGrid::colAddress, "x0");
    EXPECT_EQ(Check(1) & 0x10, 0x10u);
    EXPECT_EQ(Check(3) & 0x10, 0x10u);
    TypeInto(grid, 2, CGVTGrid::colName, "Motor_1");
    EXPECT_EQ(Check(1) & 0x01, 0u);

    // A comment of 41 characters is marked; 40 are not.
    TypeInto(grid, 1, CGVTGrid::colComment, QString(40, u'c'));
    EXPECT_FALSE(Marked(1, CGVTGrid::colComment));
    grid.SetTextMatrix(1, CGVTGrid::colComment, QString(41, u'c'));
    gvt.UpdateItemFromCell(1, CGVTGrid::colComment);
    EXPECT_TRUE(Marked(1, CGVTGrid::colComment));
}

TEST_F(GVTFixture, EditsRowsAndPastesUndoAsSingleSteps)
{
    TypeInto(grid, 1, 1, "A");
    TypeInto(grid, 1, 2, "D0");
    for (int i = 2; i <= 5; ++i) {
        gvt.OnRowAppend();
        TypeInto(grid, i, 1, QStringLiteral("V%1").arg(i));
    }
    ASSERT_EQ(grid.Rows(), 6);
    ASSERT_EQ(env.gvt.GetCount(), 5);

    // Undo and redo of a cell edit.
    TypeInto(grid, 3, 1, "Changed");
    gvt.OnEditUndo();
    EXPECT_EQ(grid.TextMatrix(3, 1), "V3");
    EXPECT_EQ(env.gvt.GetAt(2).GetName(), "V3");
    gvt.OnEditRedo();
    EXPECT_EQ(grid.TextMatrix(3, 1), "Changed");

    // Deleting rows 2..4 is one step; undo brings back every cell.
    grid.Select(2, 1, 4, 1);
    gvt.OnRowDelete();
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.TextMatrix(2, 1), "V5");
    EXPECT_EQ(grid.TextMatrix(2, 0), " 2 ");
    gvt.OnEditUndo();
    ASSERT_EQ(grid.Rows(), 6);
    EXPECT_EQ(grid.TextMatrix(2, 1), "V2");
    EXPECT_EQ(grid.TextMatrix(3, 1), "Changed");
    EXPECT_EQ(grid.TextMatrix(4, 1), "V4");
    EXPECT_EQ(env.gvt.GetAt(3).GetName(), "V4");
    gvt.OnEditRedo();
    EXPECT_EQ(grid.Rows(), 3);

    // Insert is one step, and a new edit empties the redo list.
    gvt.OnEditUndo();
    grid.Select(2, 1);
    gvt.OnRowInsert();
    EXPECT_EQ(grid.TextMatrix(2, 1), "");
    EXPECT_EQ(grid.TextMatrix(3, 1), "V2");
    EXPECT_FALSE(gvt.CanRedo());
    gvt.OnEditUndo();
    EXPECT_EQ(grid.TextMatrix(2, 1), "V2");

    // Copy rows 2..4 of the name column, paste at row 5: rows 5..7, the table grows.
    grid.Select(2, 1, 4, 1);
    gvt.OnEditCopy();
    grid.Select(5, 1);
    ASSERT_TRUE(gvt.CanPaste());
    gvt.OnEditPaste();
    ASSERT_EQ(grid.Rows(), 8);
    EXPECT_EQ(grid.TextMatrix(5, 1), "V2");
    EXPECT_EQ(grid.TextMatrix(6, 1), "Changed");
    EXPECT_EQ(grid.TextMatrix(7, 1), "V4");
    gvt.OnEditUndo();
    EXPECT_EQ(grid.Rows(), 6);
    EXPECT_EQ(grid.TextMatrix(5, 1), "V5");
    // A paste into another column is refused and changes nothing.
    grid.Select(2, 2);
    gvt.OnEditPaste();
    EXPECT_EQ(prompt->Ids().back(), 62450u);
    EXPECT_EQ(grid.TextMatrix(2, 2), "");

    // Deleting every row leaves one emptied row.
    grid.Select(1, 1, grid.Rows() - 1, 1);
    gvt.OnRowDelete();
    EXPECT_EQ(grid.Rows(), 2);
    EXPECT_EQ(grid.TextMatrix(1, 1), "");
    EXPECT_EQ(env.gvt.GetCount(), 1);

    // The history keeps at most 1000 steps.
    for (int i = 0; i < 1005; ++i)
        TypeInto(grid, 1, 3, QString::number(i));
    EXPECT_EQ(gvt.UndoManager().UndoCount(), 1000);
}

TEST_F(GVTFixture, SeriesFillFindAndCsv)
{
    for (int i = 1; i < 4; ++i)
        gvt.OnRowAppend();
    TypeInto(grid, 1, 2, "X7");
    grid.Select(1, 2, 4, 2);
    ASSERT_TRUE(gvt.CanSeriesFill());
    gvt.OnSeriesFill();
    EXPECT_EQ(grid.TextMatrix(2, 2), "X10");
    EXPECT_EQ(grid.TextMatrix(4, 2), "X12");
    gvt.OnEditUndo();
    EXPECT_EQ(grid.TextMatrix(2, 2), "");

    TypeInto(grid, 2, 1, "pump");
    TypeInto(grid, 4, 1, "Pump2");
    tagFindParams p;
    p.findWhat = "PUMP";
    grid.Select(1, 1);
    gvt.OnFindReplace(0, p);
    EXPECT_EQ(grid.Row(), 2);
    gvt.OnFindReplace(0, p);
    EXPECT_EQ(grid.Row(), 4);
    gvt.OnFindReplace(0, p);   // wraps to the start
    EXPECT_EQ(grid.Row(), 2);
    p.replaceWith = "fan";
    gvt.OnFindReplace(3, p);
    EXPECT_EQ(grid.TextMatrix(2, 1), "fan");
    EXPECT_EQ(grid.TextMatrix(4, 1), "fan2");
    p.findWhat = "4";
    gvt.OnFindReplace(2, p);
    EXPECT_EQ(grid.Row(), 4);
    p.findWhat = "5";
    gvt.OnFindReplace(2, p);
    EXPECT_EQ(prompt->Ids().back(), 62270u);

    QTemporaryDir dir;
    const QString path = dir.filePath("GVT.csv");
    ASSERT_TRUE(gvt.ExportCsv(path));
    CTestTableEnv env2;
    CFlexGridModel grid2;
    CGVTGrid other(grid2, env2);
    other.InitialUpdate();
    ASSERT_TRUE(other.ImportCsv(path));
    EXPECT_EQ(grid2.Rows(), grid.Rows());
    EXPECT_EQ(grid2.TextMatrix(4, 1), "fan2");
    EXPECT_EQ(env2.gvt.GetAt(0).GetAddress(), "X7");
    // A record wider than the table: the user is asked first, and No imports nothing.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("a,b,c\r\nx,X0,c,extra\r\n");
    f.close();
    prompt->Answer(IDNO);
    EXPECT_FALSE(other.ImportCsv(path));
    EXPECT_EQ(prompt->Ids().back(), 64385u);
    EXPECT_EQ(grid2.TextMatrix(4, 1), "fan2");
}

TEST_F(GVTFixture, ASymbolOfTheTableIsAcceptedByTheLadderEntryAndShown)
{
    TypeInto(grid, 1, 1, "StartButton");
    TypeInto(grid, 1, 2, "x3");
    CGVTSymbolSource symbols([this] { return &env.gvt; });
    ICompileExecuter* verifier = ICompilerCreater().CreateILVerifier(env.ins, env.hw, &symbols);
    ASSERT_NE(verifier, nullptr);
    tagCheckResult r;
    EXPECT_TRUE(verifier->Verify("LD StartButton", r));
    EXPECT_FALSE(verifier->Verify("LD StopButton", r));
    verifier->Release();
    // The symbol display asks for the symbol of an element's address.
    EXPECT_EQ(symbols.SymbolOf("X3"), "StartButton");
    QString address;
    unsigned type = 0;
    ASSERT_TRUE(symbols.FindGlobal("startbutton", address, type));
    EXPECT_EQ(address, "X3");
}
