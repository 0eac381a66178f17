// CSV export and import of the global variable table and the element monitor table as the
// files a text editor and a spreadsheet write: CRLF or LF, UTF-8 with or without a byte-order
// mark, GBK, quoted fields. Whatever the table would take otherwise than the file says is named
// line by line before the table is replaced; a file that does not read changes nothing and says
// why; cells a spreadsheet would run as formulas are written as text and read back exactly.
#include "app/project/fileproblem.h"
#include "extlib/gorlen/csvdatamanager.h"
#include "platform/widgets/commandactions.h"
#include "platform/widgets/flexgrid.h"
#include "tables/elemmongrid.h"
#include "tables/gvtgrid.h"
#include "tables/tableids.h"
#include "tablefixture.h"
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {
QByteArray Gbk(const QString& text)
{
    QStringEncoder enc("GB18030");
    return enc.encode(text);
}

struct CsvFixture : ::testing::Test {
    CTestTableEnv env;
    CBoundTestApp app;
    CScopedScriptedPrompt prompt;
    QTemporaryDir dir;
    QString Write(const QByteArray& bytes, const QString& name = QStringLiteral("in.csv"))
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
    QString LastText() { return prompt->Records().empty() ? QString() : prompt->Records().back().text; }
};

struct GvtCsv : CsvFixture {
    CFlexGridModel grid;
    CGVTGrid gvt{grid, env};
    void SetUp() override
    {
        gvt.InitialUpdate();
        TypeInto(grid, 1, CGVTGrid::colName, "Old");
        TypeInto(grid, 1, CGVTGrid::colAddress, "M7");
    }
    QStringList Row(int r) const
    {
        return {grid.TextMatrix(r, CGVTGrid::colName), grid.TextMatrix(r, CGVTGrid::colAddress), grid.TextMatrix(r, CGVTGrid::colComment)};
    }
};
}  // namespace

// Files as editors and spreadsheets save them; those the table takes as they stand import
// without a question, the others list their lines, and No keeps the table.
TEST_F(GvtCsv, ImportsWhatEditorsWriteAndNamesWhatItCannotTake)
{
    const QString head = QStringLiteral("  变量名, 变量地址, 注释\r\n");
    struct Case {
        const char* what;
        QByteArray bytes;
        QList<QStringList> rows;   // the table after a Yes
        QList<int> lines;          // lines named in the question (none: no question)
    } cases[] = {
        {"UTF-8 with BOM, CRLF", "\xEF\xBB\xBF" + head.toUtf8() + "Start,x0,启动按钮\r\nLevel,D10,\r\n",
         {{"Start", "X0", QStringLiteral("启动按钮")}, {"Level", "D10", ""}}, {}},
        {"UTF-8 without BOM, LF, a blank last line", QStringLiteral("Name,Addr,Comment\nStart,X0,启动\n\n").toUtf8(),
         {{"Start", "X0", QStringLiteral("启动")}}, {}},
        {"GBK from a Chinese spreadsheet", Gbk(head + QStringLiteral("电机,Y0,主电机运行\r\n")),
         {{QStringLiteral("电机"), "Y0", QStringLiteral("主电机运行")}}, {}},
        {"quoted fields", head.toUtf8() + "\"Pump, left\",D0,\"say \"\"hi\"\"\r\nnext line\"\r\n",
         {{"Pump, left", "D0", "say \"hi\"\r\nnext line"}}, {}},
        {"a spreadsheet's empty cells right of the data, every field quoted",
         QStringLiteral("\"Name\",\"Addr\",\"Comment\",\"\"\n\"Start\",\"X0\",\"启动\",\"\"\nStop,X1,, ,\r\n").toUtf8(),
         {{"Start", "X0", QStringLiteral("启动")}, {"Stop", "X1", ""}}, {}},
        {"an unquoted comma in a comment", head.toUtf8() + "A,X1,ok\r\nB,X2,first, second\r\nC,X3,\r\n",
         {{"A", "X1", "ok"}, {"B", "X2", "first"}, {"C", "X3", ""}}, {3}},
        {"a header narrower than the records", "Name\r\nStart,X0,first\r\n", {{"Start", "", ""}}, {2}},
        {"no header: the first variable is the header", "Start,X0,first\r\nStop,X1,\r\n", {{"Stop", "X1", ""}}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = Write(c.bytes);
        if (!c.lines.isEmpty()) {
            // No: the table stays as it was.
            prompt->Clear();
            prompt->Answer(IDNO);
            EXPECT_FALSE(gvt.ImportCsv(path));
            ASSERT_EQ(prompt->Records().size(), 1u);
            EXPECT_EQ(prompt->Records()[0].flags & MB_YESNO, UINT(MB_YESNO));
            for (int line : c.lines)
                EXPECT_TRUE(LastText().contains(g_DialogText(QStringLiteral("第%1行：%2")).arg(line).arg(QString()))) << LastText().toStdString();
            EXPECT_EQ(Row(1), (QStringList{"Old", "M7", ""}));
        }
        prompt->Clear();
        prompt->Answer(IDYES);
        ASSERT_TRUE(gvt.ImportCsv(path));
        EXPECT_EQ(prompt->Ids().back(), 64257u);
        EXPECT_EQ(prompt->Ids().size(), c.lines.isEmpty() ? 1u : 2u);
        ASSERT_EQ(grid.Rows(), c.rows.size() + 1);
        for (int r = 0; r < c.rows.size(); ++r)
            EXPECT_EQ(Row(r + 1), c.rows[r]);
        EXPECT_EQ(env.gvt.GetCount(), c.rows.size());
        // The next case starts from the same table.
        env.gvt.ReleaseAll();
        gvt.FillGrid();
        TypeInto(grid, 1, CGVTGrid::colName, "Old");
        TypeInto(grid, 1, CGVTGrid::colAddress, "M7");
    }
}

// A file that does not read changes nothing and says why, with the line where it can.
TEST_F(GvtCsv, AFileThatDoesNotReadIsRefusedWithItsReason)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        QString reason;
    } cases[] = {
        {"a quote never closed", "Name,Addr,Comment\r\nA,X0,\"open\r\nB,X1,\r\n",
         g_DialogText(QStringLiteral("第%1行开始的引号没有结束")).arg(2)},
        {"neither UTF-8 nor GBK", QByteArray("Name,Addr\r\nCaf\xE9,X0\r\n\xFF\xFF,X1\r\n"),
         g_DialogText(QStringLiteral("文件既不是UTF-8也不是GBK编码的文本"))},
        // The header and blank lines are no records: the count is the variables'.
        {"more records than the table holds", QByteArray("h\n") + QByteArray("a,X0\n").repeated(CGVTList::kMaxItems + 1) + "\n\n",
         g_DialogText(QStringLiteral("文件有%1条记录，表格最多%2条")).arg(CGVTList::kMaxItems + 1).arg(CGVTList::kMaxItems)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompt->Clear();
        const QString path = Write(c.bytes);
        EXPECT_FALSE(gvt.ImportCsv(path));
        ASSERT_EQ(prompt->Ids(), std::vector<UINT>{IDS_TABLE_IMPORT_REFUSED});
        EXPECT_EQ(LastText(), g_FormatString(IDS_TABLE_IMPORT_REFUSED, {path, c.reason}));
        EXPECT_EQ(Row(1), (QStringList{"Old", "M7", ""}));
    }
    prompt->Clear();
    EXPECT_FALSE(gvt.ImportCsv(dir.filePath("missing.csv")));
    EXPECT_EQ(LastText(), g_FormatString(IDS_TABLE_IMPORT_REFUSED, {dir.filePath("missing.csv"), g_LoadString(IDS_FILE_ERR_MISSING)}));
}

// Cells that a spreadsheet would run as formulas are exported behind an apostrophe (numbers
// stay numbers), and import gives back exactly what was exported.
TEST_F(GvtCsv, FormulaCellsAreExportedAsTextAndReadBackExactly)
{
    const QList<QStringList> rows = {
        {"=HYPERLINK", "X0", "=cmd|' /C calc'!A0"},
        {"@SUM", "X1", "+1+2"},
        {"Minus", "D0", "-5"},
        {"Quoted", "D1", "'=kept apostrophe"},
        {"Plain", "D2", "'plain"},
        {"Tab", "D3", "\tindented, with comma"},
    };
    for (int i = 0; i < rows.size(); ++i) {
        if (grid.Rows() <= i + 1)
            gvt.OnRowAppend();
        for (int c = 0; c < 3; ++c)
            TypeInto(grid, i + 1, c + 1, rows[i][c]);
    }
    // The editor trims what is typed: the tab is set as a file would bring it.
    grid.SetTextMatrix(6, CGVTGrid::colComment, rows[5][2]);
    gvt.UpdateItemFromCell(6, CGVTGrid::colComment);
    const QString path = dir.filePath("GVT.csv");
    ASSERT_TRUE(gvt.ExportCsv(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("'=HYPERLINK,X0,'=cmd|' /C calc'!A0\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("'@SUM,X1,'+1+2\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Minus,D0,-5\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Quoted,D1,''=kept apostrophe\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Plain,D2,'plain\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Tab,D3,\"'\tindented, with comma\"\r\n")));

    CTestTableEnv env2;
    CFlexGridModel grid2;
    CGVTGrid other(grid2, env2);
    other.InitialUpdate();
    ASSERT_TRUE(other.ImportCsv(path));
    ASSERT_EQ(grid2.Rows(), rows.size() + 1);
    for (int i = 0; i < rows.size(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(grid2.TextMatrix(i + 1, c + 1), rows[i][c]) << i << "," << c;
}

// The shared reader and writer: a table of cells that must come back as they went.
TEST(CsvData, CellsRoundTripThroughTheFormulaGuard)
{
    const QStringList cells = {"=1+2", "+", "-", "@", "-5", "+3.25", "-1e5", "1e5", "-e5", "'", "''=x", "'-5", "'abc", "a=b",
                               "\r=x", "@@", "-.5", "--5", "16#FF", "-16#FF", QStringLiteral("＝全角")};
    CCsvDataManager out;
    for (const QString& c : cells)
        out.AddRow({c, c});
    CCsvDataManager in;
    ASSERT_TRUE(in.ParseText(out.ToBytes()));
    ASSERT_EQ(in.GetRowCount(), cells.size());
    for (int i = 0; i < cells.size(); ++i)
        EXPECT_EQ(in.Rows()[i], (QStringList{cells[i], cells[i]})) << cells[i].toStdString();
    // Numbers are left to be numbers; everything else that starts a formula is guarded.
    for (const char* number : {"-5", "+3.25", "-1e5", "-.5"})
        EXPECT_EQ(CCsvDataManager::GuardCell(number), number);
    for (const char* formula : {"=1+2", "+", "-", "@", "-e5", "--5", "-16#FF"})
        EXPECT_EQ(CCsvDataManager::GuardCell(formula), u'\'' + QString::fromLatin1(formula));
    // Lines are counted from 1, a quoted line break counting too.
    ASSERT_TRUE(in.ParseText("a\r\n\"b\nc\",d\ne\n"));
    EXPECT_EQ(in.LineOfRow(0), 1);
    EXPECT_EQ(in.LineOfRow(1), 2);
    EXPECT_EQ(in.LineOfRow(2), 4);
    EXPECT_EQ(in.Encoding(), CCsvDataManager::emUtf8);
    ASSERT_TRUE(in.ParseText(Gbk(QStringLiteral("元件,注释\r\n"))));
    EXPECT_EQ(in.Encoding(), CCsvDataManager::emGbk);
    EXPECT_EQ(in.Rows()[0], (QStringList{QStringLiteral("元件"), QStringLiteral("注释")}));
}

namespace {
struct MonCsv : CsvFixture {
    CFlexGridModel grid;
    CElemMonData data;
    CElemMonGrid mon{grid, env, data};
    void SetUp() override
    {
        mon.InitialUpdate();
        TypeInto(grid, 1, CElemMonGrid::colName, "D500");
    }
    QStringList Row(int r) const
    {
        QStringList out;
        for (int c : {CElemMonGrid::colName, CElemMonGrid::colType, CElemMonGrid::colFormat, CElemMonGrid::colNewValue})
            out << grid.TextMatrix(r, c);
        return out;
    }
};
}  // namespace

// A record's type and format stay as the file says where the element allows them (a format
// named in either language or by its short name); where the table would change them, or drop a
// field or a new value, the line is named first.
TEST_F(MonCsv, TypesAndFormatsAreKeptOrTheChangeIsNamed)
{
    const QString bin = g_LoadString(62680), dec = g_LoadString(62681), hex = g_LoadString(62682);
    struct Case {
        const char* what;
        QByteArray bytes;
        QStringList row;   // after a Yes
        int line;          // named in the question, 0: none
    } cases[] = {
        {"a format by its short name", "D40,DINT,Hex,,100\r\n", {"D40", "DINT", hex, "16#64"}, 0},
        {"a format in English", "D41,INT,Decimal,,-3\r\n", {"D41", "INT", dec, "-3"}, 0},
        {"a format in Chinese, GBK", Gbk(QStringLiteral("D42,INT,十六进制,,16#ff\r\n")), {"D42", "INT", hex, "16#ff"}, 0},
        {"a type the element does not have", "D30,BOOL\r\n", {"D30", "INT", dec, ""}, 1},
        {"a format a bit does not have", "M0,BOOL,Hex,,ON\r\n", {"M0", "BOOL", bin, "ON"}, 1},
        {"a sixth field", "D43,INT,Dec,7,8,spare\r\n", {"D43", "INT", dec, "8"}, 1},
        {"empty cells right of the data", "D44,INT,Dec,7,9,,\r\n", {"D44", "INT", dec, "9"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = Write(c.bytes);
        if (c.line) {
            const QStringList before = Row(1);
            prompt->Clear();
            prompt->Answer(IDNO);
            EXPECT_FALSE(mon.ImportCsv(path));
            EXPECT_TRUE(LastText().contains(g_DialogText(QStringLiteral("第%1行：%2")).arg(c.line).arg(QString()))) << LastText().toStdString();
            EXPECT_EQ(Row(1), before);
        }
        prompt->Clear();
        prompt->Answer(IDYES);
        ASSERT_TRUE(mon.ImportCsv(path));
        EXPECT_EQ(prompt->Ids().back(), 64257u);
        EXPECT_EQ(prompt->Ids().size(), c.line ? 2u : 1u);
        ASSERT_EQ(grid.Rows(), 2);
        EXPECT_EQ(Row(1), c.row);
    }
    // A table exported in one language imports in the other with its formats.
    CElemMonData data2;
    CFlexGridModel grid2;
    CElemMonGrid other(grid2, env, data2);
    other.InitialUpdate();
    ASSERT_TRUE(mon.ImportCsv(Write("D40,DINT,Hexadecimal,,16#64\r\nD41,INT,Binary,,2#101\r\n")));
    ASSERT_TRUE(mon.ExportCsv(dir.filePath("out.csv")));
    ASSERT_TRUE(other.ImportCsv(dir.filePath("out.csv")));
    EXPECT_EQ(grid2.TextMatrix(1, CElemMonGrid::colFormat), hex);
    EXPECT_EQ(grid2.TextMatrix(2, CElemMonGrid::colFormat), bin);
    EXPECT_EQ(grid2.TextMatrix(2, CElemMonGrid::colNewValue), "2#101");
}

// The user's path: the tables' own context menus export and import; the file is what a text
// editor reads (a byte-order mark, CRLF) and an edited copy comes back into the shown grid.
TEST_F(CsvFixture, ExportAndImportThroughTheContextMenus)
{
    app.Services().Provide<CTableEnv>(&env);
    CGVTDoc doc;
    CGVTView view;
    ASSERT_TRUE(ShowTableView(view, doc, 640, 300));
    CFlexGrid* g = view.GetGrid();
    UserFillsCell(g, 1, CGVTGrid::colName, "Start");
    UserFillsCell(g, 1, CGVTGrid::colAddress, "x0");
    UserFillsCell(g, 1, CGVTGrid::colComment, QStringLiteral("启动"));
    ASSERT_EQ(g->Grid().TextMatrix(1, CGVTGrid::colAddress), "X0");
    auto run = [&](UINT id) {
        std::unique_ptr<QMenu> menu(view.BuildContextMenu(g->CellRect(1, 1).center()));
        ASSERT_TRUE(menu);
        for (QAction* a : menu->actions())
            if (CCommandActions::CommandId(a) == id) {
                a->trigger();
                return;
            }
        FAIL() << "no command " << id;
    };
    const QString path = dir.filePath("GVT.csv");
    prompt->AnswerFile(path);
    run(ID_GVT_EXPORT);
    EXPECT_EQ(prompt->Ids().back(), 64256u);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // Enter in the comment of the last row gave a new empty row: it is exported as such.
    EXPECT_TRUE(bytes.endsWith(QStringLiteral("Start,X0,启动\r\n,,\r\n").toUtf8())) << bytes.constData();

    // Edited in a Chinese editor: saved as GBK with LF and a row added.
    const QString edited = QString::fromUtf8(bytes.mid(3)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) + QStringLiteral("Stop,X1,停止\n");
    Write(Gbk(edited), QStringLiteral("GVT.csv"));
    prompt->Clear();
    prompt->AnswerFile(path);
    run(ID_GVT_IMPORT);
    EXPECT_EQ(prompt->Ids().back(), 64257u);
    ASSERT_EQ(g->Grid().Rows(), 4);
    EXPECT_EQ(g->Grid().TextMatrix(1, CGVTGrid::colComment), QStringLiteral("启动"));
    EXPECT_EQ(g->Grid().TextMatrix(3, CGVTGrid::colComment), QStringLiteral("停止"));
    EXPECT_TRUE(doc.IsModified());
}

// A file the monitor table's import cannot read, chosen in the shown table's file dialog, is
// refused in one box that names the file and what is wrong with it, in the words the project
// open uses for the same causes; the table stays as it was.
TEST_F(CsvFixture, TheMonitorTableRefusesAFileNamingItAndTheCause)
{
    app.Services().Provide<CTableEnv>(&env);
    CElemMonDoc doc;
    CElemMonView view;
    ASSERT_TRUE(ShowTableView(view, doc, 760, 300));
    CFlexGrid* g = view.GetGrid();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(1, CElemMonGrid::colName).center());
    UserTypes(g, "D500");
    UserKey(g, Qt::Key_Return);
    ASSERT_EQ(g->Grid().TextMatrix(1, CElemMonGrid::colName), "D500");
    const auto import = [&] {
        std::unique_ptr<QMenu> menu(view.BuildContextMenu(g->CellRect(1, 1).center()));
        ASSERT_TRUE(menu);
        for (QAction* a : menu->actions())
            if (CCommandActions::CommandId(a) == ID_ELEMMON_IMPORT) {
                a->trigger();
                return;
            }
        FAIL() << "no import command";
    };

    const QString fifo = dir.filePath("pipe.csv");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString loop = dir.filePath("loop.csv");
    ASSERT_TRUE(QFile::link(loop, loop));
    const QString folder = dir.filePath("folder.csv");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.csv"));
    const QString large = dir.filePath("large.csv");
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(CCsvDataManager::nMaxFileBytes + 1));  // sparse: nothing written
    }
    const struct {
        const char* what;
        QString path;
        QString reason;
    } cases[] = {
        // Named as the file dialog names it beside the file.
        {"a FIFO", fifo, g_DialogText(QStringLiteral("该路径是%1，不是普通文件")).arg(g_DialogText(QStringLiteral("管道")))},
        {"a symbolic link to itself", loop, g_LoadString(IDS_FILE_ERR_LINK_LOOP)},
        {"a folder", folder, g_LoadString(IDS_FILE_ERR_IS_FOLDER)},
        {"too large", large, g_DialogText(QStringLiteral("文件超过%1 MB")).arg(CCsvDataManager::nMaxFileBytes >> 20)},
        {"not text", Write(QByteArray("D1,INT\r\n\xFF\xFE\xFF,INT\r\n"), "binary.csv"),
         g_DialogText(QStringLiteral("文件既不是UTF-8也不是GBK编码的文本"))},
        {"too many rows", Write(QByteArray("D1\n").repeated(CElemMonArray::kMaxItems + 1), "rows.csv"),
         g_DialogText(QStringLiteral("文件有%1条记录，表格最多%2条"))
             .arg(CElemMonArray::kMaxItems + 1)
             .arg(CElemMonArray::kMaxItems)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompt->Clear();
        prompt->AnswerFile(c.path);
        import();
        ASSERT_EQ(prompt->Ids(), std::vector<UINT>{IDS_TABLE_IMPORT_REFUSED});
        EXPECT_EQ(LastText(), g_FormatString(IDS_TABLE_IMPORT_REFUSED, {QDir::toNativeSeparators(c.path), c.reason})) << LastText().toStdString();
        EXPECT_EQ(g->Grid().Rows(), 3);
        EXPECT_EQ(g->Grid().TextMatrix(1, CElemMonGrid::colName), "D500");
    }
}
