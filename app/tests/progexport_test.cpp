// Program export and import through the program library folder.
#include "app/dialogs/progexport.h"
#include "app/dialogs/progexportdlg.h"
#include "app/project/fileproblem.h"
#include "app/tests/projtestutil.h"
#include "extlib/gorlen/crypter.h"
#include "extlib/gorlen/datafile.h"
#include "extlib/gorlen/resourcecenter.h"
#include "platform/testing/testpaths.h"
#include "platform/testing/testutil.h"
#include "platform/widgets/docview.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/flexgridmodel.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_ids.h"
#include <algorithm>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <sys/stat.h>

using namespace projtest;

namespace {
// Gives each test its own temporary library folder. The tests share one pattern: put files or a
// project in place, queue answers on the prompt, run an export or import model or its dialog, then
// compare the prompt's ids and texts, the grid and the bytes on disk.
struct ProgLib : Fixture {
    QTemporaryDir lib;
    void SetUp() override
    {
        Fixture::SetUp();
        // Clears the stored folder before setting the test's own, so that a path stored by an
        // earlier test cannot be what this one reads. It follows the base set-up and precedes any
        // model, since a model takes its folder in Init.
        CResourceCenter::Instance()->Remove(QStringLiteral("DefaultExportPath"));
        g_SetExportFolder(lib.path());
    }
    QString LibFile(const QString& name) const { return lib.path() + u'/' + name; }
    // Text of the latest message. With nothing recorded it gives an empty string, because calling
    // back() on an empty list is undefined.
    QString Last() { return prompt->Records().empty() ? QString() : prompt->Records().back().text; }
    // A library file of a program of this kind and type.
    void WriteLib(const QString& file, int kind, int type, const QString& desc = {})
    {
        CBaseData d;
        d.SetProgramBytes(gorlen::EmptyProgram(type, kind));
        d.SetLibOprMod(TRUE);
        d.SetLibPrgProp(quint16(kind), quint16(type), desc);
        ASSERT_TRUE(d.SaveFile(LibFile(file)));
    }
};

// Looks up a program's record in the open project and returns a copy, so a record taken before an
// import still holds the old values afterwards. An unknown name marks the test as failed but still
// returns a default record.
tagFileProp Rec(CStrovikApp& app, const QString& name)
{
    tagFileProp f;
    EXPECT_TRUE(app.GetProjCenter()->FindFileByName(name, f)) << name.toStdString();
    return f;
}
}

// Runs the same names through three checks that differ on purpose. Export and import accept spaces
// around a name, as in " Pump ", which the subroutine check refuses, while a name of 21 letters
// passes as a subroutine and fails both library checks.
TEST(ProgramNames, ValidNames)
{
    struct Case {
        const char* name;
        // Expected results of the subroutine, export and import checks, in this order.
        bool sbr, exp, imp;
    } cases[] = {
        {"SBR_1", true, true, true},
        {"主程序", true, true, true},
        {"_x", true, true, true},
        {" Pump ", false, true, true},
        {"", false, false, false},
        {"   ", false, false, false},
        {"9lead", false, false, false},
        {"a/b", false, false, false},
        {"..", false, false, false},
        {"a.b", false, false, false},
        {"a\\b", false, false, false},
        {"a b", false, false, false},
        {"ABCDEFGHIJKLMNOPQRST", true, true, true},
        {"ABCDEFGHIJKLMNOPQRSTU", true, false, false},  // library names hold at most 20 characters
        {"Pump🙂", false, false, false},
    };
    for (const Case& c : cases) {
        // The table holds Chinese characters and an emoji as UTF-8, so the conversion has to be
        // named; read as Latin-1 they would become several other characters.
        const QString n = QString::fromUtf8(c.name);
        EXPECT_EQ(g_fIsValidSBRName(n) != FALSE, c.sbr) << c.name;
        EXPECT_EQ(CExportPrgModel::IsValidExportName(n), c.exp) << c.name;
        EXPECT_EQ(CImportPrgModel::IsValidImportName(n), c.imp) << c.name;
    }
}

TEST_F(ProgLib, LibraryFolderSetting)
{
    // None chosen: the folder the user works in, or the home folder; nothing is stored for it.
    CResourceCenter::Instance()->Remove(QStringLiteral("DefaultExportPath"));
    // The result ends in a slash though the argument does not: "/work/Press" gives "/work/Press/".
    // Callers can append a file name directly.
    EXPECT_EQ(g_GetExportFolder(QStringLiteral("/work/Press")), QStringLiteral("/work/Press/"));
    EXPECT_EQ(g_GetExportFolder(QString()), QDir::homePath() + u'/');
    EXPECT_TRUE(CResourceCenter::Instance()->GetString(QStringLiteral("DefaultExportPath")).isEmpty());
    CFlexGridModel grid;
    CImportPrgModel m(grid, nullptr);
    m.Init();
    m.OnBrowse(lib.path());
    EXPECT_EQ(m.m_strFolder, lib.path() + u'/');
    // The browse dialog starts from the folder without the trailing slash that m_strFolder
    // carries.
    EXPECT_EQ(m.BrowseStart(), lib.path());
    // Once a folder has been chosen, the stored one wins over the folder passed in.
    EXPECT_EQ(g_GetExportFolder(QStringLiteral("/work/Press")), lib.path() + u'/');
    m.OnBrowse(QString());  // cancelled: the folder stays
    EXPECT_EQ(m.m_strFolder, lib.path() + u'/');
}

// Opened before any folder was chosen, the export dialog offers the project's folder (not the
// program's own); the folder chosen with "…" is where both dialogs open next time.
TEST_F(ProgLib, TheDialogsOpenInTheProjectsFolderUntilOneIsChosen)
{
    // The fixture has stored the library folder, so it is cleared again; otherwise the export
    // dialog would not have to fall back on the project's folder.
    CResourceCenter::Instance()->Remove(QStringLiteral("DefaultExportPath"));
    TestApp app(this);
    app.CreateDocTemplates();
    ASSERT_TRUE(app.NewProject(0, QString(), 0));
    const QString project = app.GetProjCenter()->GetProjectFolder() + u'/';
    // Finds the folder label by its trailing slash, as the shown folder ends in one. With no such
    // label it returns an empty string, which fails the comparison in the caller.
    const auto shownFolder = [](QDialog& d) {
        for (QLabel* l : d.findChildren<QLabel*>())
            if (l->text().endsWith(u'/'))
                return l->text();
        return QString();
    };
    {
        // This dialog lives only to the end of its block. The import dialog below is built
        // afterwards and can learn the new folder only from the stored setting.
        CExportPrgdlg dlg;
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        EXPECT_EQ(shownFolder(dlg), project);
        QPushButton* exportButton = testutil::ButtonNamed(&dlg, g_DialogText(QStringLiteral("导出程序")));
        ASSERT_TRUE(exportButton);
        // Ticks SBR_1 in row 1. With no row ticked the export would write nothing and only show a
        // message.
        QTest::mouseClick(dlg.GetGrid()->viewport(), Qt::LeftButton, {}, dlg.GetGrid()->CellRect(1, CPrgLibModel::emColCheck).center());
        QTest::mouseClick(exportButton, Qt::LeftButton);
        EXPECT_TRUE(QFile::exists(project + QStringLiteral("SBR_1.EXP")));
        // The folder answer must be queued before the click, because the click itself asks for it.
        prompt->AnswerFile(lib.path());
        QTest::mouseClick(testutil::ButtonNamed(&dlg, QStringLiteral("…")), Qt::LeftButton);
        EXPECT_EQ(shownFolder(dlg), lib.path() + u'/');
    }
    {
        CImportPrgDlg imp;
        imp.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&imp));
        EXPECT_EQ(shownFolder(imp), lib.path() + u'/');
    }
    app.CloseProject(FALSE, TRUE);
}

TEST_F(ProgLib, ExportWritesLibraryFiles)
{
    // One model goes through four exports in a row: nothing ticked, two good rows, one bad name,
    // and two rows with one name. Ticks, edited cells and written files carry over from one to the
    // next, so the steps cannot be reordered.
    TestApp app(this);
    app.CreateDocTemplates();
    ASSERT_TRUE(app.NewProject(0, QString(), 0));
    CFlexGridModel grid;
    CExportPrgModel m(grid, &app);
    m.Init();
    // Row 0 is the header and programs start at row 1. Column 1 holds the program's name, 2 its
    // kind, 3 the export name and 4 the description.
    EXPECT_EQ(grid.TextMatrix(0, 3), QStringLiteral("导出程序名"));
    ASSERT_EQ(m.RowCount(), 2);
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("SBR_1"));
    EXPECT_EQ(grid.TextMatrix(1, 2), QStringLiteral("用户子程序"));
    EXPECT_EQ(grid.TextMatrix(2, 1), QStringLiteral("INT_1"));
    EXPECT_EQ(grid.TextMatrix(2, 2), QStringLiteral("中断子程序"));
    // The export name starts out as the program's own name.
    EXPECT_EQ(grid.TextMatrix(2, 3), QStringLiteral("INT_1"));
    EXPECT_FALSE(m.IsChecked(1));

    // Nothing checked.
    m.OnExport();
    // An export without a ticked row ends with this one message; no summary of successes and
    // failures follows.
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62932});

    prompt->Clear();
    m.SetChecked(1, true);
    m.SetChecked(2, true);
    grid.SetTextMatrix(1, 4, QStringLiteral("泵控制"));
    m.OnExport();
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62823});
    EXPECT_EQ(Last(), QStringLiteral("导出完毕，成功2个，失败0个"));
    // A row that was exported loses its tick, so a second click on export takes only the rows that
    // failed or were ticked since.
    EXPECT_FALSE(m.IsChecked(1));
    EXPECT_FALSE(m.IsChecked(2));
    CBaseData read;
    // Library mode is set before OpenFile, just as WriteLib sets it before SaveFile.
    read.SetLibOprMod(TRUE);
    ASSERT_TRUE(read.OpenFile(LibFile("SBR_1.EXP")));
    QString marker, desc;
    // Both start at values other than the expected 1, so a GetLibPrgInfo that left them untouched
    // would be noticed.
    unsigned short kind = 0, type = 9;
    read.GetLibPrgInfo(marker, desc, kind, type);
    EXPECT_EQ(marker, QStringLiteral("PGPROJ"));
    EXPECT_EQ(desc, QStringLiteral("泵控制"));
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(type, 1);
    // The library file carries the program unchanged: the bytes read back equal those of the
    // project's own file.
    EXPECT_EQ(read.GetProgramBytes(), ReadAll(Rec(app, "SBR_1").strPath));

    // An illegal export name, then two rows under one name: the second asks before overwriting.
    prompt->Clear();
    grid.SetTextMatrix(1, 3, QStringLiteral("1bad"));
    m.SetChecked(1, true);
    m.OnExport();
    // A refused name does not end the run: the summary still follows the refusal.
    EXPECT_EQ(prompt->Ids(), (std::vector<UINT>{62930, 62823}));
    EXPECT_TRUE(prompt->Records()[0].text.contains(QStringLiteral("SBR_1")));
    // The model remembers the refused cell, row 1 and column 3, and the grid's cursor moves there
    // so that the user can correct the name at once. The row stays ticked for the next attempt.
    EXPECT_EQ(m.m_nFocusRow, 1);
    EXPECT_EQ(m.m_nFocusCol, 3);
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.Col(), 3);
    EXPECT_TRUE(m.IsChecked(1));

    prompt->Clear();
    // The export trims the name, so " Same " and "Same" both lead to Same.EXP. Row 1 is still
    // ticked from the refused attempt and is written first; row 2 then finds the file in place.
    grid.SetTextMatrix(1, 3, QStringLiteral(" Same "));
    grid.SetTextMatrix(2, 3, QStringLiteral("Same"));
    m.SetChecked(2, true);
    // One answer is enough, because row 1 writes a new file and only row 2 meets an existing one.
    prompt->Answer(IDNO);
    m.OnExport();
    EXPECT_EQ(prompt->Ids(), (std::vector<UINT>{62933, 62931, 62823}));
    EXPECT_EQ(Last(), QStringLiteral("导出完毕，成功1个，失败1个"));
    EXPECT_TRUE(QFile::exists(LibFile("Same.EXP")));
    // Declining counts as a failure in the summary and leaves the row ticked.
    EXPECT_TRUE(m.IsChecked(2));
    read.OpenFile(LibFile("Same.EXP"));
    read.GetLibPrgInfo(marker, desc, kind, type);
    EXPECT_EQ(kind, 1);  // the subroutine's file was kept
}

TEST_F(ProgLib, ProjectWithOnlyAMainProgramHasNothingToExport)
{
    TestApp app(this);
    app.CreateDocTemplates();
    ASSERT_TRUE(app.NewProject(0, QString(), 0));
    // A new project brings one subroutine and one interrupt routine. With both removed the list is
    // empty, and exporting gives the same message as a list in which nothing is ticked.
    app.RemoveProjectFile(Rec(app, "SBR_1").nID);
    app.RemoveProjectFile(Rec(app, "INT_1").nID);
    CFlexGridModel grid;
    CExportPrgModel m(grid, &app);
    m.Init();
    EXPECT_EQ(m.RowCount(), 0);
    m.OnExport();
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62932});
}

TEST_F(ProgLib, ImportListsOnlyLibraryFilesOfThisSystem)
{
    // Nine entries go into the folder and three of them become rows: SBR_A, INT_B with its
    // lower-case extension, and 9lead, whose bad name can still be changed in the grid.
    WriteLib("SBR_A.EXP", 1, 0, QStringLiteral("first"));
    WriteLib("INT_B.exp", 2, 1);
    WriteLib("9lead.EXP", 1, 1);
    WriteLib("MAINPRG.EXP", 0, 1);           // main programs are not passed on
    WriteAll(LibFile("junk.EXP"), "PGLB\x01\x00garbage");
    QByteArray whole = ReadAll(LibFile("SBR_A.EXP"));
    // Without its last three bytes the file ends before its content does.
    WriteAll(LibFile("cut.EXP"), whole.left(whole.size() - 3));
    // A description length far beyond the file: refused, not read.
    QByteArray huge = whole;
    // The byte 05 at the end of this pattern counts the five letters of "first", so the search
    // finds the start of the description.
    const qsizetype at = huge.indexOf(QByteArray("\xFF\xFE\xFF\x05", 4), 20);
    // indexOf gives -1 when nothing matches, and the replacement below would then hit byte 2
    // instead of the length.
    ASSERT_GT(at, 0);
    // Five bytes take the place of the single length byte at offset 3, so the letters after it
    // move back by four.
    huge.replace(at + 3, 1, QByteArray("\xFF\xFF\xFF\xFF\x7F", 5));
    WriteAll(LibFile("huge.EXP"), huge);
    QDir(lib.path()).mkdir(QStringLiteral("dir.EXP"));
    WriteAll(LibFile("notes.txt"), "x");

    CFlexGridModel grid;
    CImportPrgModel m(grid, nullptr);
    m.Init();
    EXPECT_EQ(grid.TextMatrix(0, 3), QStringLiteral("导入程序名"));
    ASSERT_EQ(m.RowCount(), 3);
    // Rows are sorted by name and show it without the extension; the digit comes before the
    // letters.
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("9lead"));
    EXPECT_EQ(grid.TextMatrix(2, 1), QStringLiteral("INT_B"));
    EXPECT_EQ(grid.TextMatrix(3, 1), QStringLiteral("SBR_A"));
    EXPECT_EQ(grid.TextMatrix(3, 4), QStringLiteral("first"));
    EXPECT_EQ(grid.TextMatrix(2, 2), QStringLiteral("中断子程序"));
    // Records count from 0 and grid rows from 1, so m_records[1] belongs to row 2, INT_B, which
    // was written with type 1.
    EXPECT_EQ(m.m_records[1].nType, 1);
    // The name with a leading digit is flagged; editing it to a valid name clears the flag.
    EXPECT_TRUE(m.IsFlagged(1));
    EXPECT_EQ(grid.CellForeColor(1, 3), QColor(125, 0, 0));
    EXPECT_FALSE(m.IsFlagged(3));
    // The test plays the cell editor: it puts the text into the cell and then calls OnAfterEdit,
    // which checks the name again. A valid name clears the flag silently, an invalid one sets it
    // and shows a message.
    grid.SetTextMatrix(1, 3, QStringLiteral("Lead9"));
    m.OnAfterEdit(1, 3);
    EXPECT_FALSE(m.IsFlagged(1));
    EXPECT_TRUE(prompt->Records().empty());
    grid.SetTextMatrix(3, 3, QStringLiteral("a/b"));
    m.OnAfterEdit(3, 3);
    EXPECT_TRUE(m.IsFlagged(3));
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62990});

    // Editing: columns 0 and 3 below the header (the export also edits the description). The
    // editor takes a pasted text whole: what is too long is refused when it is checked.
    struct Cell {
        // The cell to enter, then the Editable value and length limit expected there. Editable 0
        // means the cell is read-only.
        int row, col, editable, maxLen;
    } cells[] = {{1, 0, 2, 0}, {1, 3, 2, 0}, {1, 4, 0, 0}, {1, 1, 0, 0}, {0, 3, 0, 0}};
    for (const Cell& c : cells) {
        // Entering a cell is what sets the grid's Editable value, so the result has to be read
        // after each call and not once for the whole grid.
        m.OnCellChanged(c.row, c.col);
        EXPECT_EQ(grid.Editable(), c.editable) << c.row << "," << c.col;
        if (c.editable) {
            EXPECT_EQ(grid.EditMaxLength(), c.maxLen) << c.row << "," << c.col;
        }
    }
    CFlexGridModel exportGrid;
    CExportPrgModel e(exportGrid, nullptr);
    e.Init();
    // The description in column 4 can be edited here, whereas the import model made the same cell
    // read-only in the table above.
    e.OnCellChanged(1, 4);
    EXPECT_EQ(exportGrid.Editable(), int(CFlexGridModel::EditKbdMouse));
    EXPECT_EQ(exportGrid.EditMaxLength(), 0);
    // A pasted import name is refused with its cause, counted as the user sees it.
    prompt->Clear();
    // Four letters, one emoji and sixteen x make 21 characters for the user, although the emoji
    // takes two UTF-16 units and QString::size() would be 22. The message has to say 21.
    grid.SetTextMatrix(3, 3, QStringLiteral("Pump🙂") + QString(16, u'x'));
    m.OnAfterEdit(3, 3);
    ASSERT_EQ(prompt->Ids(), std::vector<UINT>{62990});
    EXPECT_TRUE(Last().contains(QStringLiteral("名称有21个字符，最多20个。"))) << Last().toStdString();
    // Now five characters long, the name passes the length rule, and the message names the emoji
    // instead. In the case before, the length was reported first although both rules were broken.
    grid.SetTextMatrix(3, 3, QStringLiteral("Pump🙂"));
    m.OnAfterEdit(3, 3);
    EXPECT_TRUE(Last().contains(QStringLiteral("“🙂”不是字母、数字或下划线。"))) << Last().toStdString();
    EXPECT_TRUE(m.IsFlagged(3));
}

// Every "*.EXP" of the folder that the list leaves out is named with why, so that a folder of
// damaged files is not shown as an empty one.
TEST_F(ProgLib, ImportNamesEveryFileItLeavesOutAndWhy)
{
    // The one good file. It gives the single row expected below, and its bytes are the source of
    // the cut and the newer copy.
    WriteLib("SBR_A.EXP", 1, 0);
    const QByteArray whole = ReadAll(LibFile("SBR_A.EXP"));
    QByteArray newer = whole;
    newer[4] = '\x02';  // the library form's version
    // The entries stand in the order in which LeftOut must return them: by name without regard to
    // case. Plain byte order would put MAIN.EXP before binary.EXP.
    struct Case {
        const char* file;
        QString why;
    } cases[] = {
        {"binary.EXP", QStringLiteral("不是本系统的程序库文件")},
        {"cut.EXP", QStringLiteral("程序库文件已损坏或不完整")},
        {"dir.EXP", g_LoadString(IDS_FILE_ERR_IS_FOLDER)},
        {"MAIN.EXP", QStringLiteral("其中是主程序：只导入子程序和中断子程序")},
        {"newer.EXP", g_FileErrorText(kFileErrNewer)},
        {"odd.exp", QStringLiteral("其中的程序种类（7）未知")},
        {"pipe.EXP", QStringLiteral("该路径是管道，不是普通文件")},
    };
    // The length of 19 is given because the data holds zero bytes; without it the array would end
    // after the first eight.
    WriteAll(LibFile("binary.EXP"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\x00\x13", 19));
    WriteAll(LibFile("cut.EXP"), whole.left(whole.size() - 3));
    QDir(lib.path()).mkdir(QStringLiteral("dir.EXP"));
    WriteLib("MAIN.EXP", 0, 1);
    WriteAll(LibFile("newer.EXP"), newer);
    WriteLib("odd.exp", 7, 1);
    // Nothing writes to this pipe, so an ordinary open for reading would wait for ever. The
    // listing has to recognise the pipe without getting stuck on it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(LibFile("pipe.EXP")).constData(), 0600), 0);
    WriteAll(LibFile("notes.txt"), "not asked about");

    CFlexGridModel grid;
    CImportPrgModel m(grid, nullptr);
    m.Init();
    ASSERT_EQ(m.RowCount(), 1);
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("SBR_A"));
    // An assertion rather than an expectation, because the loop indexes both lists by the same
    // number. It also proves that notes.txt is not reported, since only the EXP entries are
    // counted.
    ASSERT_EQ(m.LeftOut().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(m.LeftOut()[qsizetype(i)].file, QString::fromLatin1(cases[i].file));
        EXPECT_EQ(m.LeftOut()[qsizetype(i)].why, cases[i].why) << cases[i].file;
    }
    // The dialog's note names the first files and counts the rest.
    const QStringList note = m.LeftOutText(3).split(u'\n');
    ASSERT_EQ(note.size(), 5);
    EXPECT_EQ(note[1], QStringLiteral("binary.EXP：不是本系统的程序库文件"));
    EXPECT_EQ(note[4], QStringLiteral("另有4个文件没有列出"));
    EXPECT_TRUE(prompt->Records().empty()) << "listing asks nothing";
}

// The import as the user opens it on a folder holding a damaged library file and a pipe: the
// dialog names both under its list, and the note goes when a folder without such files is chosen.
TEST_F(ProgLib, TheImportDialogNamesTheFilesItDoesNotList)
{
    TestApp app(this);
    app.CreateDocTemplates();
    ASSERT_TRUE(app.NewProject(0, QString(), 0));
    WriteAll(LibFile("Pump.EXP"), QByteArray(300, '\xA5'));
    ASSERT_EQ(::mkfifo(QFile::encodeName(LibFile("Feed.EXP")).constData(), 0600), 0);
    QTemporaryDir clean;
    // Filled inside the callback and checked after it, since the dialog is only at hand while the
    // callback runs.
    QString shown;
    bool noteInside = false;
    // The runner hands each modal dialog to this callback instead of leaving it to wait for a
    // user. The import dialog is worked on here and its result returned; any other dialog runs as
    // usual.
    CScopedModalRunner runner([&](QDialog& d) {
        auto* dlg = qobject_cast<CImportPrgDlg*>(&d);
        if (!dlg)
            return d.exec();
        dlg->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg));
        QLabel* note = dlg->LeftOutNote();
        shown = note->isVisible() ? note->text() : QString();
        // mapTo turns the note's origin into dialog coordinates, so the test fails when part of
        // the note lies outside the dialog, where a user could not read it.
        noteInside = note->isVisible() && dlg->rect().contains(QRect(note->mapTo(dlg, QPoint()), note->size()));
        prompt->AnswerFile(clean.path());
        QTest::mouseClick(testutil::ButtonNamed(dlg, QStringLiteral("…")), Qt::LeftButton);
        EXPECT_FALSE(note->isVisible()) << note->text().toStdString();
        // Closing as rejected ends the run without importing anything.
        return int(QDialog::Rejected);
    });
    g_RunProgramImport(nullptr);
    ASSERT_EQ(runner.Dialogs().size(), 1);
    EXPECT_TRUE(shown.contains(QStringLiteral("Pump.EXP：不是本系统的程序库文件"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Feed.EXP：该路径是管道，不是普通文件"))) << shown.toStdString();
    EXPECT_TRUE(noteInside);
    app.CloseProject(FALSE, TRUE);
}

TEST_F(ProgLib, ImportNewAndOverwrittenPrograms)
{
    WriteLib("SBR_1.EXP", 1, 1, QStringLiteral("new body"));
    WriteLib("NEWINT.exp", 2, 1, QStringLiteral("fresh"));  // any case of the extension imports
    WriteLib("9lead.EXP", 1, 1);
    WriteLib("int_1.EXP", 1, 0, QStringLiteral("as IL"));  // a subroutine over the interrupt routine
    TestApp app(this);
    app.CreateDocTemplates();
    ASSERT_TRUE(app.NewProject(0, QString(), 0));
    // Copies of the records from before the import, kept to show which fields survive an
    // overwrite.
    const tagFileProp oldSbr = Rec(app, "SBR_1");
    const tagFileProp oldInt = Rec(app, "INT_1");
    CFlexGridModel grid;
    CImportPrgModel m(grid, &app);
    m.Init();
    ASSERT_EQ(m.RowCount(), 4);
    prompt->Clear();
    m.OnImport();
    // Importing without a ticked row gives this message alone and touches nothing.
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62983});

    for (int r = 1; r <= 4; ++r)
        m.SetChecked(r, true);
    // The subroutine is open: its window closes and the program opens again from the new file.
    CDocument* openSbr = app.OpenProjectFile(oldSbr.nID);
    ASSERT_NE(openSbr, nullptr);
    int reopened = 0;
    // Connected after the program was first opened, so only openings caused by the import count.
    // The comparison adds 1 for SBR_1's id and 0 for any other.
    QObject::connect(&app, &CStrovikApp::documentOpened, [&](CDocument*, int id) { reopened += id == oldSbr.nID; });
    prompt->Clear();
    // Answers are used up in row order, so they must match the sorted list: the message about
    // 9lead takes the first one, int_1 the second and SBR_1 the third. NEWINT asks nothing, as the
    // project has no program of that name.
    prompt->Answer(IDOK);   // 9lead refused
    prompt->Answer(IDYES);  // overwrite INT_1
    prompt->Answer(IDYES);  // overwrite SBR_1
    m.OnImport();
    EXPECT_EQ(reopened, 1);
    // Rows in name order: 9lead, int_1, NEWINT, SBR_1.
    EXPECT_EQ(prompt->Ids(), (std::vector<UINT>{62984, 62986, 62986, 62822}));
    EXPECT_EQ(Last(), QStringLiteral("导入完毕，成功3个，失败1个"));
    // The refused row keeps its tick and an imported one loses it, as in the export.
    EXPECT_TRUE(m.IsChecked(1));
    EXPECT_FALSE(m.IsChecked(2));

    // The interrupt routine keeps its name, kind and number; its file and type are the import's.
    const tagFileProp intNow = Rec(app, "INT_1");
    EXPECT_EQ(intNow.nID, oldInt.nID);
    EXPECT_EQ(intNow.nKind, 2);
    EXPECT_EQ(intNow.nNumber, oldInt.nNumber);
    EXPECT_EQ(intNow.nType, 0);
    EXPECT_EQ(intNow.strDesc, QStringLiteral("as IL"));
    // The name keeps the project's spelling, INT_1 and not int_1, while the extension follows the
    // imported type 0. As the path changes, the old file must go, or two files would stand for one
    // program.
    EXPECT_TRUE(intNow.strPath.endsWith(QStringLiteral("/POUS/INT_1.IL")));
    EXPECT_TRUE(QFile::exists(intNow.strPath));
    EXPECT_FALSE(QFile::exists(oldInt.strPath));
    EXPECT_EQ(intNow.strPath, app.GetProjCenter()->BuildFilePath(intNow));

    const tagFileProp sbrNow = Rec(app, "SBR_1");
    EXPECT_EQ(sbrNow.nID, oldSbr.nID);
    // Type 1 over type 1 leaves the extension as it was, so the new content goes into the same
    // path.
    EXPECT_EQ(sbrNow.strPath, oldSbr.strPath);
    EXPECT_EQ(sbrNow.strDesc, QStringLiteral("new body"));

    // A new interrupt routine has no interrupt number yet.
    const tagFileProp fresh = Rec(app, "NEWINT");
    EXPECT_EQ(fresh.nKind, 2);
    EXPECT_EQ(fresh.nNumber, -1);
    EXPECT_EQ(fresh.nType, 1);
    EXPECT_EQ(fresh.strDesc, QStringLiteral("fresh"));
    EXPECT_EQ(fresh.strPath, app.GetProjCenter()->BuildFilePath(fresh));
    EXPECT_TRUE(gorlen::IsProgramFile(ReadAll(fresh.strPath)));
    EXPECT_FALSE(fresh.strTime1.isEmpty());

    // The project was saved once at the end.
    EXPECT_FALSE(app.GetProjCenter()->IsModified());
    // A second project object reads the saved file from disk, which shows that NEWINT was stored
    // and not just held in memory. The application closes its project first.
    CProjCenter reread;
    int version = 0;
    app.CloseProject(FALSE, TRUE);
    ASSERT_TRUE(reread.LoadProject(ProjectPath(), version));
    tagFileProp again;
    EXPECT_TRUE(reread.FindFileByName(QStringLiteral("NEWINT"), again));
    reread.Close();
}

TEST_F(ProgLib, DeclinedOverwriteAndFullSubroutineTable)
{
    WriteLib("sbr_1.EXP", 1, 1);
    WriteLib("EXTRA.EXP", 1, 1);
    TestApp app(this);
    app.CreateDocTemplates();
    ASSERT_TRUE(app.NewProject(0, QString(), 0));
    const QByteArray before = ReadAll(Rec(app, "SBR_1").strPath);
    // Every subroutine number is taken.
    const int most = app.GetBoundModel()->maxSubroutines;
    // Starts at 1 because SBR_1 already takes one place: with a limit of N, N - 1 further records
    // fill the table.
    for (int i = 1; i < most; ++i)
        app.GetProjCenter()->CreateFileRecord(emFileLD, emPOUSubroutine);
    CFlexGridModel grid;
    CImportPrgModel m(grid, &app);
    m.Init();
    ASSERT_EQ(m.RowCount(), 2);
    m.SetChecked(1, true);
    m.SetChecked(2, true);
    // EXTRA sorts before sbr_1, so IDOK goes to the message about the full table and IDNO to the
    // overwrite question.
    prompt->Answer(IDOK);
    prompt->Answer(IDNO);
    // Counted after the table was filled, so the comparison below shows that a failed import
    // leaves no extra record behind.
    const qsizetype records = app.GetProjCenter()->GetFileList().size();
    m.OnImport();
    EXPECT_EQ(prompt->Ids(), (std::vector<UINT>{62989, 62986, 62822}));
    EXPECT_EQ(Last(), QStringLiteral("导入完毕，成功0个，失败2个"));
    EXPECT_EQ(ReadAll(Rec(app, "SBR_1").strPath), before);
    EXPECT_EQ(app.GetProjCenter()->GetFileList().size(), records);
    // A new program that gets no number must not leave its file in the project folder either.
    EXPECT_FALSE(QFile::exists(app.GetProjCenter()->GetProjectFolder() + QStringLiteral("/POUS/EXTRA.LD")));
}

// A colleague's ladder lies in POUS as EXTRA.LD without being part of the project: importing the
// library's EXTRA under that name is refused naming the file, which keeps its bytes.
TEST_F(ProgLib, ImportNeverWritesOverAFileThatIsNotTheProjects)
{
    WriteLib("EXTRA.EXP", 1, 1);
    TestApp app(this);
    app.CreateDocTemplates();
    ASSERT_TRUE(app.NewProject(0, QString(), 0));
    // Exactly the path a new ladder named EXTRA would be written to.
    const QString stray = app.GetProjCenter()->GetProjectFolder() + QStringLiteral("/POUS/EXTRA.LD");
    WriteAll(stray, "a colleague's ladder");
    CFlexGridModel grid;
    CImportPrgModel m(grid, &app);
    m.Init();
    ASSERT_EQ(m.RowCount(), 1);
    m.SetChecked(1, true);
    const qsizetype records = app.GetProjCenter()->GetFileList().size();
    prompt->Clear();
    m.OnImport();
    // The refusal and the summary are the only messages: for a file that is not the project's the
    // user is not even offered an overwrite.
    EXPECT_EQ(prompt->Ids(), (std::vector<UINT>{IDS_IMPORT_TARGET_NOT_OURS, 62822}));
    const auto told = std::find_if(prompt->Records().begin(), prompt->Records().end(),
                                   [](const auto& r) { return r.id == UINT(IDS_IMPORT_TARGET_NOT_OURS); });
    // Stops here if the message was not shown, since the next line reads through the iterator.
    ASSERT_NE(told, prompt->Records().end());
    EXPECT_TRUE(told->text.contains(QDir::toNativeSeparators(stray))) << told->text.toStdString();
    EXPECT_EQ(ReadAll(stray), QByteArray("a colleague's ladder"));
    EXPECT_EQ(app.GetProjCenter()->GetFileList().size(), records);
}

TEST_F(ProgLib, ALadderThatDoesNotReadAsOneDoesNotReplaceAProgram)
{
    TestApp app(this);
    app.CreateDocTemplates();
    ASSERT_TRUE(app.NewProject(0, QString(), 0));
    // The path can be kept for the whole loop, because every case is declared as type 1 and so
    // never changes the file's extension.
    const QString target = Rec(app, "SBR_1").strPath;
    const QByteArray before = ReadAll(target);
    const QByteArray ladder = gorlen::EmptyProgram(1, 1);
    QByteArray protectedLadder;
    ASSERT_TRUE(CCrypter::ProtectBytes(ladder, QStringLiteral("pw"), protectedLadder));
    // The order matters: the failing cases come first and compare the target with the bytes from
    // before the loop. After the first successful case the target holds other content.
    struct Case {
        const char* what;
        QByteArray program;
        bool ok;
    } cases[] = {
        {"instruction list declared a ladder", gorlen::EmptyProgram(0, 1), false},
        {"ladder body cut short", ladder.left(ladder.size() - 1), false},
        {"ladder of a foreign form", ladder.left(27) + QByteArray(12, 'x'), false},
        {"protected ladder with a damaged body length", protectedLadder.left(protectedLadder.size() - 1), false},
        {"protected ladder", protectedLadder, true},
        {"ladder", ladder, true},
    };
    for (const Case& c : cases) {
        CBaseData d;
        d.SetProgramBytes(c.program);
        d.SetLibOprMod(TRUE);
        // Declares a ladder subroutine whatever the bytes are. The first case, an instruction
        // list, therefore contradicts its own declaration.
        d.SetLibPrgProp(1, 1, {});
        ASSERT_TRUE(d.SaveFile(LibFile("SBR_1.EXP"))) << c.what;
        // A new model for each case, so that Init lists the file that was just written.
        CFlexGridModel grid;
        CImportPrgModel m(grid, &app);
        m.Init();
        ASSERT_EQ(m.RowCount(), 1) << c.what;
        m.SetChecked(1, true);
        prompt->Clear();
        prompt->Answer(IDYES);  // overwrite SBR_1
        m.OnImport();
        if (c.ok) {
            EXPECT_EQ(prompt->Ids(), (std::vector<UINT>{62986, 62822})) << c.what;
            EXPECT_EQ(ReadAll(target), c.program) << c.what;
        } else {
            // The overwrite question comes before the refusal, so the user's yes alone must not
            // cost the old program: its bytes have to be unchanged.
            EXPECT_EQ(prompt->Ids(), (std::vector<UINT>{62986, 62987, 62822})) << c.what;
            EXPECT_EQ(ReadAll(target), before) << c.what;
        }
    }
}

TEST_F(ProgLib, DialogsShowTheirModelsGrid)
{
    WriteLib("SBR_A.EXP", 1, 0);
    TestApp app(this);
    app.CreateDocTemplates();
    ASSERT_TRUE(app.NewProject(0, QString(), 0));
    CExportPrgdlg exp;
    // The list is filled by the constructor; the dialog has not been shown at this point.
    EXPECT_EQ(exp.Model().RowCount(), 2);
    // Compares addresses: the widget must show the model's own grid, as a copy would not follow
    // later changes to the model.
    EXPECT_EQ(&exp.GetGrid()->Grid(), &exp.Model().Grid());
    EXPECT_EQ(exp.GetGrid()->Grid().ColWidth(0), 550);
    CImportPrgDlg imp;
    EXPECT_EQ(imp.Model().RowCount(), 1);
    EXPECT_EQ(imp.GetGrid()->Grid().TextMatrix(1, 1), QStringLiteral("SBR_A"));
    EXPECT_EQ(imp.GetGrid()->Grid().ColWidth(0), 500);
}

// The export dialog as a user takes it: the "select" column in view, the name columns wide
// enough to read, rows ticked with the mouse (a click, a double click) and Space, the export
// button clicked, and the library files written.
TEST_F(ProgLib, ExportDialogTicksRowsByMouseAndSpaceAndExports)
{
    TestApp app(this);
    app.CreateDocTemplates();
    ASSERT_TRUE(app.NewProject(0, QString(), 0));
    CExportPrgdlg dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    CFlexGrid* g = dlg.GetGrid();
    // Brings the layout up to date before cell rectangles are read, since the clicks below are
    // aimed at their centres.
    g->SyncLayout();
    ASSERT_EQ(dlg.Model().RowCount(), 2);
    // The check column opens at the left edge; the name columns share the grid's width.
    ASSERT_TRUE(g->CellRect(1, CPrgLibModel::emColCheck).isValid());
    EXPECT_EQ(g->CellRect(1, CPrgLibModel::emColCheck).left(), 0);
    EXPECT_GE(g->CellRect(1, CPrgLibModel::emColName).width(), g->viewport()->width() / 6);

    QPushButton* exportButton = testutil::ButtonNamed(&dlg, g_DialogText(QStringLiteral("导出程序")));
    ASSERT_TRUE(exportButton);
    QTest::mouseClick(exportButton, Qt::LeftButton);
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62932});

    // A click ticks SBR_1, a double click ticks INT_1 and clears it again with a click;
    // Space ticks it again.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(1, CPrgLibModel::emColCheck).center());
    EXPECT_TRUE(dlg.Model().IsChecked(1));
    // A double click must count as one tick. If its two presses each toggled the box, the row
    // would end up clear again.
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(2, CPrgLibModel::emColCheck).center());
    EXPECT_TRUE(dlg.Model().IsChecked(2));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(2, CPrgLibModel::emColCheck).center());
    EXPECT_FALSE(dlg.Model().IsChecked(2));
    // Space acts on the current cell, which the last click left in INT_1's row, so no position is
    // given.
    QTest::keyClick(g, Qt::Key_Space);
    EXPECT_TRUE(dlg.Model().IsChecked(2));

    prompt->Clear();
    QTest::mouseClick(exportButton, Qt::LeftButton);
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62823});
    EXPECT_EQ(Last(), QStringLiteral("导出完毕，成功2个，失败0个"));
    EXPECT_TRUE(QFile::exists(LibFile("SBR_1.EXP")));
    EXPECT_TRUE(QFile::exists(LibFile("INT_1.EXP")));
    EXPECT_FALSE(dlg.Model().IsChecked(1));
    dlg.close();
    app.CloseProject(FALSE, TRUE);
}
