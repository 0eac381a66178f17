// A programmer's first day through the real main window: Ctrl+N makes an NX20 ladder project, two
// rungs with a timer are typed into its ladder, F7 compiles it without an error, F8 downloads it
// into nxsim started as a process, F9 monitors it and forcing X0 runs the timer in the ladder; the
// environment started again on the project shows the states in the ladder it opened at start-up,
// and the print preview puts whole rungs on its pages. With QUILLET_SCREENSHOT_DIR set, pictures
// of the compiled project, the monitored ladder and the print preview are written.
#include "app/dialogs/projdialogs.h"
#include "app/panes/outputlist.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldgrid.h"
#include "editors/ld/ldinputbox.h"
#include "editors/ld/ldprint.h"
#include "editors/ld/ldview.h"
#include "extlib/gorlen/commtypes.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/ldelement.h"
#include "extlib/gorlen/resourcecenter.h"
#include "extlib/tavrin/communicater.h"
#include "mainframe/debugdlg.h"
#include "mainframe/debugdlgmodel.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/flexgridmodel.h"
#include "platform/widgets/printjob.h"
#include "quillet/tests/keyinput.h"
#include "quillet/tests/projectfixture.h"
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {

struct FirstDay : quillettest::SimProjectFixture {

    // Ctrl+N with the new-project dialog answered as a user does: a name, the model NX20, ladder.
    void NewProject()
    {
        prompts.property = [this](CProjPropertyModel& m) {
            m.Init();
            m.m_strModel = QStringLiteral("NX20");
            m.m_nEditor = 0;
            m.OnFolderTyped(dir.path());
            m.OnNameChanged(QStringLiteral("FirstDay"));
            if (!pictures.isEmpty()) {
                CProjPropertyDlg dlg(m);
                dlg.show();
                Picture(dlg, QStringLiteral("newproject"));
            }
            CProjPropertyModel::Focus focus;
            return m.OnOK(focus);
        };
        frame->Router().Route(ID_PROJECT_NEW);
        prompts.property = nullptr;
    }
    CLDView* Ladder() const { return qobject_cast<CLDView*>(frame->GetActiveView()); }
    static void Type(CLDView* view, const QString& line) { quillettest::TypeLadderLine(view, line); }
    // The rows of the ladder as text: one line per row, the elements' instructions in column order.
    static QStringList Rows(CLDView* view)
    {
        QMap<std::uint32_t, QStringList> rows;
        for (const auto& [key, e] : view->GetLDDoc()->GetLDData()->m_mapElems)
            if (e->m_nType != CLDElement::emHLine && e->m_nType != CLDElement::emVLine)
                rows[e->m_nRow] << e->GetWholeInstruction();
        QStringList out;
        for (const QStringList& row : rows)
            out << row.join(u' ');
        return out;
    }
    static LDElemPtr Elem(CLDView* view, const QString& instruction)
    {
        for (const auto& [key, e] : view->GetLDDoc()->GetLDData()->m_mapElems)
            if (e->GetWholeInstruction() == instruction)
                return e;
        ADD_FAILURE() << "no element " << instruction.toStdString();
        return nullptr;
    }
    static QString Shown(const LDElemPtr& e)
    {
        return e && !e->GetAddrList().empty() && e->GetAddrList().front().bValueRead ? e->GetAddrList().front().strValue
                                                                                     : QString();
    }
    void Picture(QWidget& w, const QString& what)
    {
        quillettest::SaveLanguagePicture(w, pictures, QStringLiteral("first-day-%1-%2").arg(what, lang));
    }
    // The application ends as the user closes it and starts again on the project's file, as
    // "quillet <project>" does.
    void Restart(const QString& project)
    {
        if (frame->IsMonitoring())
            frame->StopMonitoring();
        CloseApp();
        StartProgram({project});
    }

    void RunTheFirstDay();
};

void FirstDay::RunTheFirstDay()
{
    // The link settings name the simulator's port, as a user types it there.
    ASSERT_NO_FATAL_FAILURE(LinkToSim("NX20"));
    frame->resize(1280, 800);
    frame->show();
    QCoreApplication::processEvents();

    // Ctrl+N: the new project opens its main program, which ends with END already.
    NewProject();
    ASSERT_TRUE(app->IsProjectOpen());
    CLDView* view = Ladder();
    ASSERT_TRUE(view);
    view->setFocus();
    EXPECT_EQ(Rows(view), QStringList{"END"});

    // Two rungs with a timer, typed as a new user types them; the END rung stays last.
    view->SetCursorCell(tagCoordinate(0, 0), TRUE);
    for (const char* line : {"LD X0", "TMR T0 K10", "LD T0", "OUT Y0"})
        ASSERT_NO_FATAL_FAILURE(Type(view, QString::fromLatin1(line)));
    EXPECT_EQ(Rows(view), (QStringList{"LD X0 TMR T0 K10", "LD T0 OUT Y0", "END"}));

    // F7: no error; every message names its program and leads to it. (The panes have taken the
    // width of their texts first, as they have long before a user presses F7.)
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    CErrorCenter::Instance()->ClearAllMessage();
    ASSERT_TRUE(Run(ID_PLC_COMPILE_ALL));
    const QList<tagErrorMessage> page = Page();
    QStringList texts;
    for (const tagErrorMessage& m : page)
        texts << m.strText;
    for (const tagErrorMessage& m : page) {
        if (m.strCode.isEmpty())
            continue;
        EXPECT_TRUE(m.strCode.startsWith(u'W')) << m.strText.toStdString();
        EXPECT_EQ(COutputList::LocationOf(m).kind, tagOutputLocation::Program) << m.strText.toStdString();
    }
    EXPECT_TRUE(texts.filter(QStringLiteral("INT_1")).size() == 1)
        << "the interrupt routine without a number is named: " << texts.join(u'\n').toStdString();
    EXPECT_TRUE(QFile::exists(Release("PLCAPP.UCD"))) << texts.join(u'\n').toStdString();
    // The compile aligned the outputs to the view's right edge, inside what it shows.
    const tagLDRect visible = view->GetVisibleRect();
    for (const char* output : {"TMR T0 K10", "OUT Y0", "END"}) {
        const LDElemPtr e = Elem(view, QString::fromLatin1(output));
        ASSERT_TRUE(e);
        const std::int64_t right =
            view->GetLDDoc()->GetEngine().GetLeftMargin() + std::int64_t(e->EndCol()) * CLDGrid::CellWidth();
        EXPECT_LE(right, visible.right) << output;
        EXPECT_GT(right, visible.right - 2 * CLDGrid::CellWidth()) << output << " stands at the right edge";
    }
    Picture(*frame, QStringLiteral("compiled"));

    // F8 into the simulator, F9, and X0 forced on from the ladder: the timer's contact drives Y0.
    ASSERT_TRUE(Download());
    const LDElemPtr x0 = Elem(view, QStringLiteral("LD X0")), t0 = Elem(view, QStringLiteral("LD T0")),
                    y0 = Elem(view, QStringLiteral("OUT Y0"));
    ASSERT_TRUE(x0 && t0 && y0);
    view->SetCursorCell(tagCoordinate(x0->m_nRow, x0->m_nCol), TRUE);
    ASSERT_TRUE(Run(ID_PLC_MONITOR));
    ASSERT_TRUE(frame->IsMonitoring());
    // The first watch list verified the ladder's elements: Force is offered on X0 at once, before
    // anything else asks for a new list (nothing has run since F9 here).
    CCmdUI force;
    force.m_nID = ID_DEBUG_FORCE;
    frame->Router().Update(force);
    EXPECT_TRUE(force.m_bEnabled) << "Force on X0 as monitoring starts";
    ASSERT_TRUE(testutil::WaitFor([&] { return Shown(x0) == u"OFF"; }, 30000));
    {
        CScopedModalRunner runner([](QDialog& d) {
            auto* dlg = qobject_cast<CDebugDlg*>(&d);
            if (!dlg)
                return d.exec();
            dlg->Grid()->Grid().SetTextMatrix(1, CDebugModel::colValue, QStringLiteral("ON"));
            dlg->accept();
            return dlg->result();
        });
        view->RunCommand(ID_DEBUG_FORCE);
        ASSERT_TRUE(runner.Dialogs().contains(QStringLiteral("CDebugDlg"))) << "the force dialog opened on X0";
    }
    // What the link reported (a refused force, a monitoring that ended) tells a failure's cause.
    ASSERT_TRUE(testutil::WaitFor([&] { return Shown(x0) == u"ON"; }, 30000))
        << "X0 forced on; monitoring " << frame->IsMonitoring() << "; " << frametest::CommPageTexts().join(u'\n').toStdString();
    EXPECT_TRUE(testutil::WaitFor([&] { return Shown(t0) == u"ON" && Shown(y0) == u"ON"; }, 30000))
        << "after the timer's second; " << frametest::CommPageTexts().join(u'\n').toStdString();
    Picture(*frame, QStringLiteral("monitor"));

    // The project saved and the environment closed; started on the project, it opens the ladder
    // before its window is shown, and F9 shows the controller's states there at once, with no
    // compile: nothing changed since the last one.
    const QString project = app->GetProjectPath();
    frame->Router().Route(ID_PROJECT_SAVE);
    ASSERT_NO_FATAL_FAILURE(Restart(project));
    frame->resize(1280, 800);
    frame->show();
    CLDView* reopened = Ladder();
    ASSERT_TRUE(reopened);
    // The ladder in front is the program Ctrl+F7 compiles.
    CCmdUI compileProgram;
    compileProgram.m_nID = ID_PLC_COMPILE;
    frame->Router().Update(compileProgram);
    EXPECT_TRUE(compileProgram.m_bEnabled) << "Ctrl+F7 with the ladder in front";
    CErrorCenter::Instance()->ClearAllMessage();
    ASSERT_TRUE(Run(ID_PLC_MONITOR));
    ASSERT_TRUE(frame->IsMonitoring());
    EXPECT_TRUE(Page().isEmpty()) << "no compile before monitoring";
    const LDElemPtr y0Again = Elem(reopened, QStringLiteral("OUT Y0")), x0Again = Elem(reopened, QStringLiteral("LD X0"));
    EXPECT_TRUE(testutil::WaitFor([&] { return Shown(x0Again) == u"ON" && Shown(y0Again) == u"ON"; }, 30000))
        << "the ladder open at start-up shows the states";

    // The print preview: every page holds whole rungs, none is cut across.
    frame->StopMonitoring();
    QPrinter& printer = g_SharedPrinter();
    printer.setPageSize(QPageSize(QPageSize::A4));
    CLDPrintLayout layout(reopened->GetLDDoc()->GetEngine(), reopened->GetDrawStyle(), g_PrintPageArea(printer),
                          {"a", "b", "c", " "}, {});
    layout.Paginate();
    const CDWordArray rungs = *reopened->GetLDDoc()->GetEngine().GetNetworks();
    for (const tagPageInfo& p : layout.GetLadderPages()) {
        EXPECT_EQ(p.nHorzIndex, 0) << "no rung cut into pages side by side";
        EXPECT_TRUE(rungs.contains(DWORD(p.nStartRow))) << "page starts at row " << p.nStartRow << ", not at a rung";
    }
    QString title;
    {
        CScopedModalRunner runner([&](QDialog& d) {
            title = d.windowTitle();
            d.resize(760, 980);
            d.show();
            Picture(d, QStringLiteral("printpreview"));
            d.hide();
            return int(QDialog::Rejected);
        });
        reopened->RunCommand(ID_FILE_PRINT_PREVIEW);
    }
    EXPECT_EQ(title, g_DialogText(QStringLiteral("打印预览")));
}

}  // namespace

TEST_F(FirstDay, ANewProjectIsTypedCompiledDownloadedMonitoredAndPrinted)
{
    RunTheFirstDay();
}

// ---- Pictures ----------------------------------------------------------------------------------

using FirstDayPictures = quillettest::PicturesIn<FirstDay>;

TEST_P(FirstDayPictures, TheCompiledProjectTheMonitoredLadderAndThePrintPreview)
{
    RunTheFirstDay();
}

INSTANTIATE_TEST_SUITE_P(Languages, FirstDayPictures, ::testing::Values(2052, 1033));
