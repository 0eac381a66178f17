// Tessaly Quillet: the programming environment.
#include "app/strovikapp.h"
#include "config/canopen/canopendocs.h"
#include "config/ethercat/ethercatdocs.h"
#include "config/sysblock/sysblockdocs.h"
#include "editors/sfc/sfcdocs.h"
#include "mainframe/mainfrm.h"
#include "mainframe/splashwnd.h"
#include "resources/quillet_strings.h"
#include "tables/tabledocs.h"
#include "platform/widgets/qtprompt.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldregister.h"
#include <QApplication>

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessaly Quillet"));
    QApplication::setOrganizationName(QStringLiteral("Tessaly"));
    quillet_InitStringResources();
    g_InstallQtPromptService();

    // Document and view classes of the modules, created by name by the templates.
    g_RegisterLDEditorClasses();
    g_RegisterSFCEditorClasses();
    g_RegisterTableClasses();
    g_RegisterSysBlockClasses();
    g_RegisterEtherCATClasses();
    g_RegisterCANopenClasses();

    // Any key or click removes the start-up picture first (and is used up by it).
    struct SplashFilter : QObject {
        bool eventFilter(QObject*, QEvent* e) override { return CSplashWnd::FilterAppMessage(e); }
    } splashFilter;
    qapp.installEventFilter(&splashFilter);
    CSplashWnd::EnableSplashScreen(true);

    CStrovikApp app;
    // Ladder documents check their elements with the bound model's IL verifier (null while no
    // model is bound).
    CLDDoc::SetVerifierProvider([&app] { return app.GetILVerifier(); });
    CStrovikApp::SetMainFrameFactory([]() -> CMainFrameServices* { return new CMainFrame; });
    QStringList args = QApplication::arguments();
    args.removeFirst();
    if (!app.InitInstance(args)) {
        app.ExitInstance();
        delete app.GetMainFrame();
        return app.GetStartupFailureCode();
    }
    const int rc = QApplication::exec();
    delete app.GetMainFrame();
    app.SetMainFrame(nullptr);
    const int exitRc = app.ExitInstance();
    return rc != 0 ? rc : exitRc;
}
