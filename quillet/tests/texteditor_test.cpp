// The program text editors in the whole environment: an IL program and the data block opened
// from the project, the find sheet driving them through the main window, and the pictures of
// both editors (written when QUILLET_SCREENSHOT_DIR names a folder).
#include "app/project/projcenter.h"
#include "app/dialogs/projproperty.h"
#include "app/strovikapp.h"
#include "app/tests/projtestutil.h"
#include "editors/text/dbview.h"
#include "editors/text/ilview.h"
#include "editors/text/textctrl.h"
#include "editors/text/textdoc.h"
#include "extlib/gorlen/dbdata.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/ildata.h"
#include "extlib/gorlen/resourcecenter.h"
#include "mainframe/findinproject.h"
#include "mainframe/findsheet.h"
#include "mainframe/mainfrm.h"
#include "platform/core/paths.h"
#include "platform/core/prompt.h"
#include "platform/core/registry.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_ids.h"
#include "resources/quillet_strings.h"
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include "platform/testing/testpaths.h"

// Runs the whole application inside the test process, with scripted prompts standing in for its
// dialogs and a new project in a temporary folder. Program text is first saved to the file of a
// project record and then opened through the application, so the editors load it as stored text.
// The tests route commands to the main frame, set the controls of the find sheet or dialog and
// click, then check editor lines, prompt ids and the find page of the error centre. The fixture
// has no SetUp: a test calls Start itself before using app or frame, and TearDown undoes it.
void g_RegisterModules(CStrovikApp& app);

namespace {

// Thirty lines of a subroutine: a start/stop circuit, a counter, moves and a call; line 12
// names an output that the model does not have.
const char* const kProgram =
    "// 传送带控制：启动、停止和计数\n"
    "LD\t\t X0                         //启动按钮\n"
    "OR\t\t Y0\n"
    "ANI\t\t X1                         //停止按钮\n"
    "OUT\t\t Y0                         //电机\n"
    "LD\t\t Y0\n"
    "AND\t\t X2                         //光电开关\n"
    "CNT\t\t C0 K100                    //计数100件\n"
    "LD\t\t C0\n"
    "MOV\t\t K0 D10\n"
    "RST\t\t C0\n"
    "OUT\t\t Y777                       //报警灯\n"
    "LD=\t\t D10 K50\n"
    "SET\t\t M10\n"
    "LD\t\t M10\n"
    "MPS\n"
    "AND\t\t X3\n"
    "OUT\t\t Y1\n"
    "MPP\n"
    "ANI\t\t X3\n"
    "OUT\t\t Y2\n"
    "LD\t\t X4\n"
    "CALL\t\t \"SBR_1\" D20 M20\n"
    "LD\t\t X5\n"
    "ADD\t\t D10 K1 D10\n"
    "LD>=\t\t D10 K200\n"
    "RST\t\t M10\n"
    "ZRST\t\t D0 D9\n"
    "\n"
    "SRET";

const char* const kDataBlock =
    "// 配方参数\n"
    "D0      100, 200, 300           //速度\n"
    "D10     16#FF, 2#1010\n"
    "D20     -5, 32767               //位置\n"
    "D99999  1                       //超出范围\n"
    "D100    1.5, 2.25";

// The application gets a plain pointer to prompts, so that member has to live longer than app. The
// frame is a raw pointer which TearDown deletes itself, before the application shuts down.
struct TextEditors : ::testing::Test {
    projtest::CScriptedProjectPrompts prompts;  // declared first: the application outlives it not
    std::unique_ptr<CScopedScriptedPrompt> prompt;
    std::unique_ptr<CStrovikApp> app;
    CMainFrame* frame = nullptr;
    QTemporaryDir dir;

    // The order matters: the registry branch is wiped and the language written before the
    // application is created, so nothing left by an earlier run can decide how it starts. The
    // fatal assertions only leave Start itself; a caller goes on after a failure, and TearDown
    // copes with a frame or app that was never set.
    void Start(int language = 2052)
    {
        quillet_InitStringResources();
        CRegistry::DeleteKeyTree(CRegistry::AppKey());
        CRegistry::SetDword(CRegistry::SettingsKey(), "Language", DWORD(language));
        // The resource and error centres are single instances shared by the whole process, so
        // settings and messages of the previous test would otherwise still be there.
        CResourceCenter::Instance()->Clear();
        CErrorCenter::Instance()->ClearAllMessage();
        g_SetProgramFolder(g_TestBinDir());
        prompt = std::make_unique<CScopedScriptedPrompt>();
        app = std::make_unique<CStrovikApp>();
        g_RegisterModules(*app);
        // Provided before InitInstance, so the scripted answers are already in place for whatever
        // start-up asks.
        app->Services().Provide<IProjectPrompts>(&prompts);
        ASSERT_TRUE(app->InitInstance({}));
        frame = dynamic_cast<CMainFrame*>(app->GetMainFrame());
        ASSERT_TRUE(frame);
        // Has to be set before NewProject below, which takes its model, folder and name from this
        // answer. The handler captures the fixture, whose temporary folder becomes the project's
        // place.
        prompts.property = [this](CProjPropertyModel& m) {
            m.Init();
            m.m_strModel = QStringLiteral("NX20");
            m.m_nEditor = 0;
            m.OnBrowse(dir.path());
            m.OnNameChanged(QStringLiteral("Conveyor"));
            CProjPropertyModel::Focus focus;
            return m.OnOK(focus);
        };
        ASSERT_TRUE(app->NewProject(0, QString(), 0));
        frame->resize(1100, 720);
        frame->show();
        Settle();
    }
    void TearDown() override
    {
        // The frame is null when Start was not called or failed early, and also after the
        // screenshot test has cleaned up by itself; the project and window steps are then skipped.
        if (frame) {
            if (app->IsProjectOpen()) {
                // The modified marks of the project and of each open document are cleared first,
                // so closing finds no unsaved work left by a test.
                app->GetProjCenter()->SetModified(FALSE);
                for (CDocument* d : app->GetOpenDocuments())
                    d->SetModifiedFlag(FALSE);
                app->CloseProject(FALSE, TRUE);
            }
            frame->close();
            // Objects released with deleteLater are destroyed here, while the frame still exists;
            // processEvents alone does not deliver these deletions outside a running event loop.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            delete frame;
        }
        if (app) {
            // The frame is already deleted, so the application must drop its pointer before
            // ExitInstance runs.
            app->SetMainFrame(nullptr);
            app->ExitInstance();
        }
        // The application goes before the scripted prompt, so a message raised during its
        // destruction still finds the script in place.
        app.reset();
        prompt.reset();
        g_SetProgramFolder({});
        CRegistry::DeleteKeyTree(CRegistry::AppKey());
    }
    // Ten rounds of event handling with 10 ms pauses give about 100 ms in which short timers and
    // the events they post can run; a single processEvents call would miss work posted later.
    static void Settle()
    {
        for (int i = 0; i < 10; ++i) {
            QApplication::processEvents();
            QThread::msleep(10);
        }
        // A cancelled call tip goes away with the event loop's deferred deletions.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A subroutine record holding the program (not opened); its record.
    tagFileProp WriteIL(const QString& text)
    {
        CProjCenter* proj = app->GetProjCenter();
        // The project assigns the record's path, so the record is read back before the text can be
        // saved. The kind set on the data below is the same 1 that the record is created with.
        const int id = proj->CreateFileRecord(0, 1);
        tagFileProp f;
        proj->GetFile(id, f);
        CILData data;
        data.m_nKind = 1;
        data.SetText(text);
        data.SaveFile(f.strPath);
        return f;
    }
    // A subroutine record holding the program, opened in its window.
    CILView* OpenIL(const QString& text) { return qobject_cast<CILView*>(OpenRecord(WriteIL(text).nID)); }
    // Reads the file on disk and not the editor, so a test can tell saved text from text that was
    // only changed in a window. A file that cannot be opened gives an empty string.
    QString FileText(const QString& path) const
    {
        CILData data;
        return data.OpenFile(path) ? data.GetText() : QString();
    }
    CDBView* OpenDataBlock(const QString& text)
    {
        int id = -1;
        tagFileProp f;
        // The data block is the record of type 4. The loop does not stop at a match, so the last
        // such record would win; with none, id stays -1 and the result is null.
        for (const tagFileProp& p : app->GetProjCenter()->GetFileList())
            if (p.nType == 4)
                f = p, id = p.nID;
        if (id < 0)
            return nullptr;
        CDBData data;
        data.SetText(text);
        // Saved before the record is opened, because the view takes its text from this file.
        data.SaveFile(f.strPath);
        return qobject_cast<CDBView*>(OpenRecord(id));
    }
    // The record's document in its active window; its view.
    CView* OpenRecord(int id)
    {
        CDocument* doc = app->OpenProjectFile(id);
        if (!doc)
            return nullptr;
        // GetActiveView answers for the window in front, so the document is activated and the
        // events are settled before asking; otherwise the view of another program could come back.
        frame->ActivateDocumentWindow(doc);
        Settle();
        return frame->GetActiveView();
    }
    // The window with the call tip (a window of its own) drawn in its place.
    QImage Picture() const
    {
        // Grabbing the frame paints only the frame and its children. A call tip is a top-level
        // window, so it is painted in afterwards at its screen position less that of the frame.
        QImage image = frame->grab().toImage();
        QPainter painter(&image);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != frame && w->isVisible() && w->inherits("QWidget") && QByteArray(w->metaObject()->className()).contains("CallTip"))
                painter.drawPixmap(w->mapToGlobal(QPoint()) - frame->mapToGlobal(QPoint()), w->grab());
        return image;
    }
};

}  // namespace

TEST_F(TextEditors, FindSheetDrivesTheProgramTextThroughTheMainWindow)
{
    Start();
    CILView* view = OpenIL(QString::fromUtf8(kProgram));
    ASSERT_TRUE(view);
    CGCMTextCtrl* ctrl = view->GetCtrl();
    ctrl->SetCaret(0);

    // Replace all through the sheet's own button: one step, one message with the count.
    frame->Router().Route(57641);
    auto* sheet = qobject_cast<CFindReplaceDlg*>(frame->GetFindReplaceSheet());
    ASSERT_TRUE(sheet);
    // The sheet's pages are numbered 0 for find, 1 for replace and 2 for go to line; Control takes
    // the page first because the same control id occurs on several pages.
    EXPECT_EQ(sheet->GetActivePage(), 1);
    qobject_cast<QLineEdit*>(sheet->Control(1, CFindReplaceDlg::IDC_FIND_TEXT))->setText(QStringLiteral("D10"));
    qobject_cast<QLineEdit*>(sheet->Control(1, CFindReplaceDlg::IDC_REPLACE_TEXT))->setText(QStringLiteral("d30"));
    qobject_cast<QPushButton*>(sheet->Control(1, CFindReplaceDlg::IDC_REPLACE_ALL))->click();
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{62272});
    // The replacement was typed as d30 but stands in the program as D30: operands end up in
    // capitals. Line numbers in the control count from 0, so 9 is the tenth line.
    EXPECT_EQ(ctrl->LineText(9), QStringLiteral("MOV\t\t K0 D30"));
    EXPECT_EQ(ctrl->LineText(24), QStringLiteral("ADD\t\t D30 K1 D30"));
    view->Undo();
    EXPECT_EQ(ctrl->LineText(9), QStringLiteral("MOV\t\t K0 D10"));

    // Go to a line: the sheet's find text becomes the line number.
    (*prompt)->Clear();
    sheet->SetActivePage(2);
    qobject_cast<QLineEdit*>(sheet->Control(2, CFindReplaceDlg::IDC_FIND_TEXT))->setText(QStringLiteral("12"));
    qobject_cast<QPushButton*>(sheet->Control(2, CFindReplaceDlg::IDC_FIND_NEXT))->click();
    EXPECT_EQ(ctrl->CaretLine(), 11);
    EXPECT_EQ(sheet->Model().GetFindWhat(), QStringLiteral("12"));
    qobject_cast<QLineEdit*>(sheet->Control(2, CFindReplaceDlg::IDC_FIND_TEXT))->setText(QStringLiteral("99"));
    qobject_cast<QPushButton*>(sheet->Control(2, CFindReplaceDlg::IDC_FIND_NEXT))->click();
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{62270});

    // A match that the sheet covers: the sheet moves off it.
    sheet->SetActivePage(0);
    // Turns the start of the selection into screen coordinates, the ones frameGeometry uses. It is
    // a function because the position has to be read after the search, which may scroll the text.
    const auto selectionStart = [ctrl] {
        const long start = ctrl->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
        return ctrl->viewport()->mapToGlobal(QPoint(int(ctrl->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, start)),
                                                    int(ctrl->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, start))));
    };
    ctrl->SetCaret(ctrl->LineStart(8));
    Settle();
    const QPoint lineTen = ctrl->viewport()->mapToGlobal(
        QPoint(int(ctrl->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, long(ctrl->LineStart(9)))),
               int(ctrl->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, long(ctrl->LineStart(9))))));
    // With the sheet's corner 20 pixels above and to the left of the line's start, the point lies
    // under the sheet. The assertion below makes sure of it, since otherwise the final check would
    // pass without the sheet having moved.
    sheet->move(lineTen - QPoint(20, 20));
    Settle();
    ASSERT_TRUE(sheet->frameGeometry().contains(lineTen));
    qobject_cast<QLineEdit*>(sheet->Control(0, CFindReplaceDlg::IDC_FIND_TEXT))->setText(QStringLiteral("MOV"));
    qobject_cast<QPushButton*>(sheet->Control(0, CFindReplaceDlg::IDC_FIND_NEXT))->click();
    Settle();
    EXPECT_EQ(ctrl->CaretLine(), 9);
    EXPECT_FALSE(sheet->frameGeometry().contains(selectionStart()));

    // Find all lists the matches of this program in the output pane's find page.
    CErrorCenter::Instance()->ClearMessage(emPageFind);
    sheet->SetActivePage(0);
    qobject_cast<QLineEdit*>(sheet->Control(0, CFindReplaceDlg::IDC_FIND_TEXT))->setText(QStringLiteral("M10"));
    qobject_cast<QPushButton*>(sheet->Control(0, CFindReplaceDlg::IDC_FIND_ALL))->click();
    EXPECT_EQ(CErrorCenter::Instance()->GetPageCount(emPageFind), 5) << "start line, three matches, summary";
}

TEST_F(TextEditors, SheetAndDialogSearchEveryProgramOfTheProject)
{
    Start();
    const tagFileProp closed = WriteIL(QStringLiteral("LD X0\nMOV K1 D10"));
    CILView* view = OpenIL(QString::fromUtf8(kProgram));
    ASSERT_TRUE(view);
    CGCMTextCtrl* ctrl = view->GetCtrl();
    ctrl->SetCaret(0);

    // Replace all over all programs: the closed program is opened and replaced in its editor,
    // each program is one undoable step, nothing is saved, the active program is in front again.
    frame->Router().Route(ID_EDIT_REPLACE);
    auto* sheet = qobject_cast<CFindReplaceDlg*>(frame->GetFindReplaceSheet());
    ASSERT_TRUE(sheet);
    qobject_cast<QLineEdit*>(sheet->Control(1, CFindReplaceDlg::IDC_FIND_TEXT))->setText(QStringLiteral("D10"));
    qobject_cast<QLineEdit*>(sheet->Control(1, CFindReplaceDlg::IDC_REPLACE_TEXT))->setText(QStringLiteral("D30"));
    qobject_cast<QComboBox*>(sheet->Control(1, CFindReplaceDlg::IDC_SCOPE))->setCurrentIndex(1);
    qobject_cast<QPushButton*>(sheet->Control(1, CFindReplaceDlg::IDC_REPLACE_ALL))->click();
    Settle();
    ASSERT_EQ((*prompt)->Ids(), std::vector<UINT>{62272});
    EXPECT_EQ((*prompt)->Records().back().text, g_FormatString(62272, {QStringLiteral("6")}));
    EXPECT_EQ(frame->GetActiveView(), view);
    EXPECT_EQ(ctrl->LineText(9), QStringLiteral("MOV\t\t K0 D30"));
    QStringList open;
    frame->GetOpenProgramNames(open, FALSE);
    ASSERT_TRUE(open.contains(closed.strPath));
    EXPECT_EQ(FileText(closed.strPath), QStringLiteral("LD X0\nMOV K1 D10")) << "nothing is saved";
    // Undo acts on the active program only. The other window keeps its unsaved D30, and the
    // searches below depend on that single match.
    view->Undo();
    EXPECT_EQ(ctrl->LineText(9), QStringLiteral("MOV\t\t K0 D10"));

    // Find all over all programs: the other program's window holds the replaced text.
    (*prompt)->Clear();
    CErrorCenter::Instance()->ClearMessage(emPageFind);
    sheet->SetActivePage(0);
    qobject_cast<QLineEdit*>(sheet->Control(0, CFindReplaceDlg::IDC_FIND_TEXT))->setText(QStringLiteral("D30"));
    qobject_cast<QComboBox*>(sheet->Control(0, CFindReplaceDlg::IDC_SCOPE))->setCurrentIndex(1);
    qobject_cast<QPushButton*>(sheet->Control(0, CFindReplaceDlg::IDC_FIND_ALL))->click();
    ASSERT_EQ(CErrorCenter::Instance()->GetPageCount(emPageFind), 3) << "start line, one match, summary";

    // Find next behind the last X0 of the active program goes on in the next program that has one.
    ctrl->SetCaret(ctrl->LineStart(ctrl->LineCount() - 1));
    qobject_cast<QLineEdit*>(sheet->Control(0, CFindReplaceDlg::IDC_FIND_TEXT))->setText(QStringLiteral("X0"));
    qobject_cast<QPushButton*>(sheet->Control(0, CFindReplaceDlg::IDC_FIND_NEXT))->click();
    Settle();
    auto* other = qobject_cast<CILView*>(frame->GetActiveView());
    ASSERT_TRUE(other && other != view);
    EXPECT_EQ(other->GetCtrl()->CaretLine(), 0);
    EXPECT_TRUE((*prompt)->Ids().empty());

    // The find-in-project dialog saves the modified programs first and reads their files.
    CErrorCenter::Instance()->ClearMessage(emPageFind);
    // Installed before the command is routed, because a modal dialog holds up Route until it is
    // answered.
    CScopedModalRunner runner([](QDialog& d) {
        auto* dlg = qobject_cast<CFindInProgDlg*>(&d);
        if (!dlg)
            return 0;
        qobject_cast<QLineEdit*>(dlg->Control(CFindInProgDlg::IDC_FIND_TEXT))->setText(QStringLiteral("d30"));
        qobject_cast<QRadioButton*>(dlg->Control(CFindInProgDlg::IDC_SCOPE_ALL))->setChecked(true);
        dlg->OnFind();
        return dlg->result();
    });
    frame->Router().Route(ID_EDIT_FIND_IN_PROJECT);
    EXPECT_EQ(runner.Dialogs(), QStringList{QStringLiteral("CFindInProgDlg")});
    // Only the end of the text is compared, so the check does not depend on the spacing after MOV.
    EXPECT_TRUE(FileText(closed.strPath).endsWith(QStringLiteral(" K1 D30"))) << "saved before the search";
    const int lines = CErrorCenter::Instance()->GetPageCount(emPageFind);
    tagErrorMessage summary;
    ASSERT_TRUE(CErrorCenter::Instance()->GetMessageW(lines - 1, emPageFind, summary));
    int programs = 0;
    for (const tagFileProp& f : app->GetProjCenter()->GetFileList())
        programs += f.nType <= 2 ? 1 : 0;
    EXPECT_EQ(summary.strText, g_FormatString(62851, {QStringLiteral("d30"), QStringLiteral("1"), QString::number(programs)}));
}

TEST_F(TextEditors, Screenshots)
{
    const QString folder = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set";
    QDir().mkpath(folder);
    for (int language : {2052, 1033}) {
        // The English round needs the language resource beside the test binary and is passed over
        // without it; the Chinese round needs no such file.
        if (language == 1033 && !QFile::exists(g_TestBinDir() + "/languages.rcc"))
            continue;
        Start(language);
        // Start clears the resource centre, so the setting is made again in each round.
        CResourceCenter::Instance()->SetInt(QStringLiteral("bLineNumber"), 1);
        const QString suffix = language == 2052 ? QString() : QStringLiteral("-en");
        CILView* il = OpenIL(QString::fromUtf8(kProgram));
        ASSERT_TRUE(il);
        il->UpdateLineNumberMargin();
        CGCMTextCtrl* ctrl = il->GetCtrl();
        ctrl->SetCaret(ctrl->LineStart(14));
        Settle();
        // Hovering over the wrong line shows its messages.
        emit ctrl->SCN_DWELLSTART(ctrl->LineStart(11) + 4, 0, 0);
        Settle();
        EXPECT_TRUE(Picture().save(folder + QStringLiteral("/il-editor%1.png").arg(suffix)));
        // Picture paints whichever call tips are visible, so the hover is ended before the next
        // picture is taken.
        emit ctrl->SCN_DWELLEND(0, 0, 0);

        CDBView* db = OpenDataBlock(QString::fromUtf8(kDataBlock));
        ASSERT_TRUE(db);
        db->GetCtrl()->SetCaret(db->GetCtrl()->LineStart(5));
        Settle();
        emit db->GetCtrl()->SCN_DWELLSTART(db->GetCtrl()->LineStart(4) + 2, 0, 0);
        Settle();
        EXPECT_TRUE(Picture().save(folder + QStringLiteral("/datablock-editor%1.png").arg(suffix)));
        emit db->GetCtrl()->SCN_DWELLEND(0, 0, 0);

        // The find sheet over the program: each of its pages.
        frame->ActivateDocumentWindow(il->GetDocument());
        Settle();
        frame->Router().Route(57641);
        auto* sheet = qobject_cast<CFindReplaceDlg*>(frame->GetFindReplaceSheet());
        ASSERT_TRUE(sheet);
        qobject_cast<QLineEdit*>(sheet->Control(1, CFindReplaceDlg::IDC_FIND_TEXT))->setText(QStringLiteral("D10"));
        qobject_cast<QLineEdit*>(sheet->Control(1, CFindReplaceDlg::IDC_REPLACE_TEXT))->setText(QStringLiteral("D30"));
        const char* const pages[3] = {"find", "replace", "goto"};
        // The page numbers also index the names above, so the files are written in the order
        // replace, find, goto.
        for (int page : {1, 0, 2}) {
            sheet->SetActivePage(page);
            Settle();
            EXPECT_TRUE(sheet->grab().save(folder + QStringLiteral("/find-sheet-%1%2.png").arg(QLatin1String(pages[page]), suffix)));
        }
        sheet->close();

        // The find-in-project dialog and what it lists in the output pane's find page.
        WriteIL(QString::fromUtf8(language == 2052 ? "LD\t\t X0\nMOV\t\t K1 D10 //第二条传送带" : "LD\t\t X0\nMOV\t\t K1 D10 //second belt"));
        // Pictures taken at double scale get their own names, so they do not overwrite those of a
        // normal run in the same folder.
        const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR") == QStringLiteral("2") ? QStringLiteral("-200") : QString();
        const QString lang = language == 2052 ? QStringLiteral("-zh") : QStringLiteral("-en");
        CScopedModalRunner runner([&](QDialog& d) {
            auto* dlg = qobject_cast<CFindInProgDlg*>(&d);
            if (!dlg)
                return 0;
            qobject_cast<QLineEdit*>(dlg->Control(CFindInProgDlg::IDC_FIND_TEXT))->setText(QStringLiteral("D10"));
            // Shown and settled before the grab so that the layout is finished; the search starts
            // only after the picture.
            d.show();
            Settle();
            EXPECT_TRUE(d.grab().save(folder + QStringLiteral("/find-in-project%1%2.png").arg(lang, scale)));
            dlg->OnFind();
            return dlg->result();
        });
        frame->Router().Route(ID_EDIT_FIND_IN_PROJECT);
        Settle();
        EXPECT_TRUE(Picture().save(folder + QStringLiteral("/find-in-project-results%1%2.png").arg(lang, scale)));
        // Each language needs a fresh application, so the round cleans up by itself. The test
        // framework calls TearDown once more at the end, and the null frame keeps it from deleting
        // the same window twice.
        TearDown();
        frame = nullptr;
    }
}
