// Tessaly Quillet: the programming environment.
#include "app/strovikapp.h"
#include "config/cam/camdocs.h"
#include "config/ethercat/master/motionmasterdlg.h"
#include "config/ethercat/motionslave/motionslavedlg.h"
#include "config/canopen/network/canopendocs.h"
#include "config/canopen/tree/canopentree.h"
#include "config/comm/commsettings.h"
#include "config/ethercat/document/ethercatdocs.h"
#include "config/ethercat/tree/ethercattree.h"
#include "config/sysblock/sysblockdocs.h"
#include "editors/sfc/sfcdocs.h"
#include "mainframe/compilecmds.h"
#include "mainframe/mainfrm.h"
#include "mainframe/splashwnd.h"
#include "resources/quillet_strings.h"
#include "tables/tabledocs.h"
#include "platform/widgets/qtprompt.h"
#include "editors/ld/instrguide.h"
#include "editors/ld/ldregister.h"
#include <QApplication>
#include <QTimer>
#include <cstdio>

// What the modules give the application before it starts: their document and view classes
// (created by name by the templates) and, through their Register…(CStrovikApp&) functions, the
// interfaces the lower modules ask the application's service registry for. The program tests
// make their application with the same registrations.
void g_RegisterModules(CStrovikApp& app)
{
    g_RegisterLDEditorClasses();
    g_RegisterSFCEditorClasses();
    g_RegisterTableClasses();
    g_RegisterSysBlockClasses();
    g_RegisterEtherCATClasses();
    g_RegisterCANopenClasses();
    // Services the configuration modules provide to the application.
    g_RegisterSysBlock(app);
    g_RegisterCommSettings(app);
    g_RegisterCamEditors(app);
    g_RegisterMotionMasterEditor(app.Services());
    g_RegisterMotionSlaveEditor(app.Services());
    // The configuration modules' sections of the project tree.
    g_RegisterCANopenTreeSection(app.Services());
    g_RegisterCANopenModuleEditor(app.Services());
    g_RegisterEtherCATTreeSection(app.Services());
    g_RegisterLDEditorServices(app);
    RegisterMainFrame(app);
    g_RegisterCompileServices(app);
    g_RegisterInstructionGuides(app);
}

#ifndef QUILLET_NO_MAIN  // the program tests link the registrations without the program's main()
int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessaly Quillet"));
    QApplication::setOrganizationName(QStringLiteral("Tessaly"));
    quillet_InitStringResources();
    g_InstallQtPromptService();

    // Any key or click removes the start-up picture first (and is used up by it).
    struct SplashFilter : QObject {
        bool eventFilter(QObject*, QEvent* e) override { return CSplashWnd::FilterAppMessage(e); }
    } splashFilter;
    qapp.installEventFilter(&splashFilter);
    CSplashWnd::EnableSplashScreen(true);

    CStrovikApp app;
    g_RegisterModules(app);
    QStringList args = QApplication::arguments();
    args.removeFirst();
    if (!app.InitInstance(args)) {
        app.ExitInstance();
        delete app.GetMainFrame();
        return app.GetStartupFailureCode();
    }
    // For start-up measurements: with QUILLET_QUIT_WHEN_IDLE set, the program writes "idle" to
    // standard error once its start has left nothing to do, and ends.
    if (qEnvironmentVariableIsSet("QUILLET_QUIT_WHEN_IDLE"))
        QTimer::singleShot(0, &qapp, [] {
            for (int i = 0; i < 8; ++i) {
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            }
            std::fputs("idle\n", stderr);
            std::fflush(stderr);
            QCoreApplication::exit(0);
        });
    const int rc = QApplication::exec();
    delete app.GetMainFrame();
    app.SetMainFrame(nullptr);
    const int exitRc = app.ExitInstance();
    return rc != 0 ? rc : exitRc;
}
#endif
