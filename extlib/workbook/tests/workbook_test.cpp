/*
 * Checks reading and writing of .xlsx and .xls tables, and the export and import commands on top
 * of them, against real files. The fixture gives each test a temporary folder of its own, where
 * workbooks are written, read back and compared as text. Other tests feed cut, oversized or
 * damaged files and expect a result code and no rows, and one counts the process's descriptors
 * around the reading of an .xls file.
 */
#include "extlib/workbook/workbook.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/testing/childsanitizer.h"
#include "platform/testing/testpaths.h"
#include "resources/quillet_strings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <xlsxwriter.h>

namespace {

class WorkbookTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QByteArray Bytes(const QString& name) const
    {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A workbook written cell by cell, numbers and blanks included, the way another program
    // writes one.
    QString WriteMixed(const QString& name)
    {
        // The library counts rows and columns from 0, so (1, 1) below is B2 and (4, 1) is B5. Row
        // 1 and column A stay empty, and the reading tests expect no trace of them.
        const QByteArray p = Path(name).toLocal8Bit();
        lxw_workbook* book = workbook_new(p.constData());
        lxw_worksheet* s = workbook_add_worksheet(book, nullptr);
        // Used range B2:D5.
        worksheet_write_number(s, 1, 1, 12, nullptr);
        worksheet_write_string(s, 1, 2, "  padded  ", nullptr);
        worksheet_write_number(s, 1, 3, 1.5, nullptr);
        worksheet_write_string(s, 2, 2, "second cell only", nullptr);   // first cell empty
        worksheet_write_boolean(s, 3, 1, 1, nullptr);
        worksheet_write_string(s, 4, 1, "\xE4\xB8\xAD\xE6\x96\x87", nullptr);
        workbook_add_worksheet(book, "Two");
        EXPECT_EQ(workbook_close(book), LXW_NO_ERROR);
        return Path(name);
    }
    QTemporaryDir m_dir;
};

TEST_F(WorkbookTest, WrittenTablesReadBackAsText)
{
    const CStringArrayList rows = {{"Index", "Name", QString::fromUtf8("名称")}, {"0x6041", "  12  ", ""}, {"", "x"}};
    ASSERT_EQ(g_WriteWorkbook(Path("t.xlsx"), rows), workbook::ok);
    CStringArrayList back;
    ASSERT_EQ(g_ReadWorkbook(Path("t.xlsx"), back, 1, -1, true), workbook::ok);
    // The blanks around 12 are gone, and the last row, written with two cells, is filled up to
    // three. It survives with its first cell empty because the call passes true as its last
    // argument.
    EXPECT_EQ(back, (CStringArrayList{{"Index", "Name", QString::fromUtf8("名称")}, {"0x6041", "12", ""}, {"", "x", ""}}));

    // An empty table still gives a workbook, with no rows.
    ASSERT_EQ(g_WriteWorkbook(Path("empty.xlsx"), {}), workbook::ok);
    back.clear();
    EXPECT_EQ(g_ReadWorkbook(Path("empty.xlsx"), back), workbook::ok);
    EXPECT_TRUE(back.empty());
}

TEST_F(WorkbookTest, ReadingRulesAsATable)
{
    const QString file = WriteMixed("mixed.xlsx");
    // Only the second used row of the mixed sheet has an empty first cell, so keep decides whether
    // three or four rows come back. columns cuts each row: 2 drops the 1.5, 0 leaves four empty
    // rows and -1 takes the full width.
    const struct {
        int sheet, columns;
        bool keep;
        int result;
        CStringArrayList rows;
    } cases[] = {
        {1, -1, false, workbook::ok, {{"12", "padded", "1.5"}, {"TRUE", "", ""}, {QString::fromUtf8("中文"), "", ""}}},
        {1, -1, true, workbook::ok,
         {{"12", "padded", "1.5"}, {"", "second cell only", ""}, {"TRUE", "", ""}, {QString::fromUtf8("中文"), "", ""}}},
        {1, 2, false, workbook::ok, {{"12", "padded"}, {"TRUE", ""}, {QString::fromUtf8("中文"), ""}}},
        {1, 0, true, workbook::ok, {{}, {}, {}, {}}},
        {2, -1, false, workbook::ok, {}},   // an empty sheet
        {3, -1, false, workbook::noSheet, {}},
    };
    for (const auto& c : cases) {
        CStringArrayList rows = {{"kept"}};
        EXPECT_EQ(g_ReadWorkbook(file, rows, c.sheet, c.columns, c.keep), c.result) << c.sheet << c.columns;
        CStringArrayList expected = {{"kept"}};   // rows are appended to the table
        expected.insert(expected.end(), c.rows.begin(), c.rows.end());
        // After a failure only the result code is checked, not what rows holds.
        if (c.result == workbook::ok) {
            EXPECT_EQ(rows, expected) << c.sheet << " " << c.columns << " " << c.keep;
        }
    }
}

TEST_F(WorkbookTest, AFailedExportKeepsTheOldFile)
{
    ASSERT_EQ(g_WriteWorkbook(Path("old.xlsx"), {{"old"}}), workbook::ok);
    const QByteArray before = Bytes("old.xlsx");
    QStringList tooWide;
    // Counting up to and including kMaxColumns makes the row one cell too wide.
    for (int i = 0; i <= workbook::kMaxColumns; ++i)
        tooWide << "x";
    EXPECT_EQ(g_WriteWorkbook(Path("old.xlsx"), {tooWide}), workbook::writeFailed);
    EXPECT_EQ(Bytes("old.xlsx"), before);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList({"old.xlsx"}));   // nothing half written
}

TEST_F(WorkbookTest, DamagedAndOversizedWorkbooksAreRefused)
{
    ASSERT_EQ(g_WriteWorkbook(Path("t.xlsx"), {{"a", "b"}}), workbook::ok);
    const QByteArray good = Bytes("t.xlsx");
    CStringArrayList rows;
    // A zip keeps its directory at the end, so losing just the last 10 bytes already damages it.
    for (int cut : {0, 4, 30, int(good.size() / 2), int(good.size() - 10)})
        EXPECT_NE(g_ReadWorkbookBytes(good.left(cut), rows), workbook::ok) << cut;
    EXPECT_EQ(g_ReadWorkbookBytes("plain text", rows), workbook::notWorkbook);
    EXPECT_EQ(g_ReadWorkbook(Path("missing.xlsx"), rows), workbook::missing);
    EXPECT_EQ(g_ReadWorkbook(m_dir.path(), rows), workbook::unreadable);
    // Covers all the refused reads above at once, since they share rows and nothing clears it in
    // between.
    EXPECT_TRUE(rows.empty());

    // A sheet that inflates beyond the cap: refused without inflating it whole.
    const QByteArray bomb = Path("bomb.xlsx").toLocal8Bit();
    zipFile z = zipOpen(bomb.constData(), APPEND_STATUS_CREATE);
    ASSERT_NE(z, nullptr);
    // ASSERT_EQ returns from the function it stands in, here only the lambda, so a failed write
    // marks the test as failed without ending it.
    auto add = [&](const char* name, const QByteArray& data) {
        ASSERT_EQ(zipOpenNewFileInZip(z, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9), ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(z, data.constData(), unsigned(data.size())), ZIP_OK);
        zipCloseFileInZip(z);
    };
    add("xl/workbook.xml", R"(<workbook xmlns:r="r"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)");
    add("xl/_rels/workbook.xml.rels", R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)");
    ASSERT_EQ(zipOpenNewFileInZip(z, "xl/worksheets/sheet1.xml", nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9), ZIP_OK);
    const QByteArray spaces(1024 * 1024, ' ');
    // With <= the loop writes one block more than the cap holds: a cap of 8 blocks would give 9.
    // The sheet so passes kMaxPartBytes even when the cap is no multiple of the block.
    for (int i = 0; i <= workbook::kMaxPartBytes / spaces.size(); ++i)
        ASSERT_EQ(zipWriteInFileInZip(z, spaces.constData(), unsigned(spaces.size())), ZIP_OK);
    // The entry has to be closed before zipClose, which writes the directory that readers look up.
    zipCloseFileInZip(z);
    zipClose(z, nullptr);
    // A run of spaces packs so well that the file stays below 1 MiB, although its sheet inflates
    // beyond the cap.
    EXPECT_LT(QFileInfo(Path("bomb.xlsx")).size(), 1024 * 1024);
    EXPECT_EQ(g_ReadWorkbook(Path("bomb.xlsx"), rows), workbook::tooLarge);

    // Cells far apart would make a huge table: refused.
    const QByteArray sparse = Path("sparse.xlsx").toLocal8Bit();
    lxw_workbook* book = workbook_new(sparse.constData());
    lxw_worksheet* s = workbook_add_worksheet(book, nullptr);
    worksheet_write_string(s, 0, 0, "a", nullptr);
    // Two cells in opposite corners span 1048576 x 16384 = 17179869184 cells, though the file
    // stores only these two.
    worksheet_write_string(s, 1048575, 16383, "z", nullptr);
    workbook_close(book);
    EXPECT_EQ(g_ReadWorkbook(Path("sparse.xlsx"), rows), workbook::tooLarge);
    EXPECT_TRUE(rows.empty());
}

TEST_F(WorkbookTest, OlderBinaryWorkbooks)
{
    CStringArrayList rows;
    ASSERT_EQ(g_ReadWorkbook(g_TestDataPath("table.xls"), rows, 1, -1, false), workbook::ok);
    EXPECT_EQ(rows, (CStringArrayList{{"Index", "Name", "Bits"}, {"0x6041", "Statusword", "16"}, {"0x607A", "Target", "32"}}));
    QFile f(g_TestDataPath("table.xls"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray xls = f.readAll();
    rows.clear();
    // Sheet 1 of this file was read above, so the code speaks of the sheet and not of the file.
    EXPECT_EQ(g_ReadWorkbookBytes(xls, rows, 2), workbook::noSheet);
    for (int cut : {512, int(xls.size() / 2)})
        EXPECT_NE(g_ReadWorkbookBytes(xls.left(cut), rows), workbook::ok) << cut;
}

// The child that reads an .xls file gets the bytes this process read and checked, in memory: no
// temporary file, no second open of the path, no descriptor left behind; and a file on which the
// system's reader faults (README, known faults) is refused while this process goes on.
TEST_F(WorkbookTest, TheChildReadsTheCheckedBytesAndIsContained)
{
    QFile f(g_TestDataPath("table.xls"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray xls = f.readAll();
    const auto descriptors = [] { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(); };
    // Taken while f is open; f stays open to the end of the test, so it counts in the later
    // numbers too.
    const qsizetype before = descriptors();
    const QByteArray tmp = qgetenv("TMPDIR");
    // No temporary file can be made in a folder that does not exist, so a read that succeeds now
    // did without one.
    qputenv("TMPDIR", Path("no such folder").toLocal8Bit());
    CStringArrayList rows;
    EXPECT_EQ(g_ReadWorkbookBytes(xls, rows), workbook::ok);
    EXPECT_EQ(rows.size(), 3u);
    qputenv("TMPDIR", tmp);
    ASSERT_TRUE(QFile::copy(g_TestDataPath("table.xls"), Path("copy.xls")));
    rows.clear();
    EXPECT_EQ(g_ReadWorkbook(Path("copy.xls"), rows), workbook::ok);
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_EQ(descriptors(), before);

    // The child's sanitizer report goes to a folder of this run, where it is named at exit.
    childsan::Start();
    QFile bad(g_TestDataPath("overread.xls"));
    ASSERT_TRUE(bad.open(QIODevice::ReadOnly));
    const QByteArray damaged = bad.readAll();
    // This file was opened after the first count; left open, it would add one to the last check.
    bad.close();
    rows.clear();
    EXPECT_EQ(g_ReadWorkbookBytes(damaged, rows), workbook::notWorkbook);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(descriptors(), before);
}

TEST_F(WorkbookTest, CommandsAskAndReport)
{
    quillet_InitStringResources();
    g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    CScopedScriptedPrompt prompt;
    const QString target = Path("out.xlsx");
    ASSERT_EQ(g_WriteWorkbook(target, {{"old"}}), workbook::ok);
    const QByteArray before = Bytes("out.xlsx");

    // Answers are queued before the call that uses them: first the file to choose, then the reply
    // to the question that follows.
    prompt->AnswerFile(target);
    prompt->Answer(IDNO);
    EXPECT_FALSE(g_ExportRowsToExcel({{"new"}}, "out"));
    EXPECT_EQ(prompt->Ids(), (std::vector<UINT>{62199}));
    EXPECT_EQ(Bytes("out.xlsx"), before);

    prompt->Clear();
    prompt->AnswerFile(target);
    prompt->Answer(IDYES);
    EXPECT_TRUE(g_ExportRowsToExcel({{"new"}}, "out"));
    // The question comes again, and after IDYES a second message follows that the declined export
    // did not show.
    EXPECT_EQ(prompt->Ids(), (std::vector<UINT>{62199, 64256}));
    CStringArrayList rows;
    ASSERT_TRUE(g_ImportRowsFromExcel(target, rows, 1, true, -1, false));
    // Only the new row is there: the export replaced the old table and did not add to it.
    EXPECT_EQ(rows, (CStringArrayList{{"new"}}));

    prompt->Clear();
    // Nothing was queued after Clear, and the prompt treats that as a cancelled choice.
    EXPECT_FALSE(g_ChooseAndImportExcel(rows, 1, -1, false));   // cancelled
    prompt->AnswerFile(Path("none.xlsx"));
    EXPECT_FALSE(g_ChooseAndImportExcel(rows, 1, -1, false));
    ASSERT_FALSE(prompt->Records().empty());
    EXPECT_EQ(prompt->Records().back().id, 62800u);
    EXPECT_TRUE(prompt->Records().back().text.contains(Path("none.xlsx")));
}

}  // namespace
