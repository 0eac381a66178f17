// Tessaly Quillet: the programming environment.
#include "app/appservices.h"
#include "app/strovikapp.h"
#include "config/cam/camdocs.h"
#include "config/ethercat/master/motionmasterdlg.h"
#include "config/ethercat/motionslave/motionslavedlg.h"
#include "config/canopen/diag/canopendiagdlgs.h"
#include "config/canopen/network/canopendocs.h"
#include "config/canopen/tree/canopentree.h"
#include "config/comm/commsettings.h"
#include "config/gprs/gprsdlgs.h"
#include "config/ethercat/document/ethercatdocs.h"
#include "config/ethercat/tree/ethercattree.h"
#include "config/sysblock/sysblockdocs.h"
#include "editors/sfc/sfcdocs.h"
#include "mainframe/compilecmds.h"
#include "mainframe/mainfrm.h"
#include "mainframe/splashwnd.h"
#include "extlib/tavrin/communicater.h"
#include "platform/core/termsignal.h"
#include "resources/quillet_strings.h"
#include "tables/tabledocs.h"
#include "platform/widgets/qtprompt.h"
#include "editors/ld/instrguide.h"
#include "editors/ld/ldregister.h"
#include <QApplication>
#include <QTimer>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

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
    // What the application itself gives the modules: the project, the queryers, the main
    // window's hooks.
    g_RegisterAppServices(app);
    // Services the configuration modules provide to the application.
    g_RegisterSysBlock(app);
    g_RegisterCommSettings(app);
    g_RegisterCamEditors(app);
    g_RegisterMotionMasterEditor(app.Services());
    g_RegisterMotionSlaveEditor(app.Services());
    // The configuration modules' sections of the project tree.
    g_RegisterCANopenTreeSection(app.Services());
    g_RegisterCANopenModuleEditor(app.Services());
    g_RegisterCanDiagServices(app.Services());
    g_RegisterEtherCATTreeSection(app.Services());
    g_RegisterLDEditorServices(app);
    g_RegisterTableServices(app.Services());
    RegisterMainFrame(app);
    g_RegisterCompileServices(app);
    g_RegisterInstructionGuides(app);
    // The GPRS terminal's configuration: a dialog of this program, independent of the project
    // and of the link (the communication library is up before its first transfer).
    g_RegisterToolLauncher(app.Services(), ID_GPRS_CONFIG, [](QWidget* parent) {
        CCommunicater::Instance();
        g_RunGprsConfigTool(parent);
    });
}

#ifndef QUILLET_NO_MAIN  // the program tests link the registrations without the program's main()
namespace {
// Opening a large project touches tens of megabytes of fresh memory in small blocks (the
// records, the parser's nodes, the project tree). With small pages each first touch is a fault
// of its own, and on virtual machines those faults cost more than the rest of the start
// together. The heap is grown once ahead of the start and that span is marked for huge pages;
// what the start frees stays in it for what comes next instead of going back to the system and
// faulting in again. Once the start is done the allocator returns freed memory as it did.
constexpr int kStartHeapAhead = 128 << 20;
constexpr int kDefaultTopPad = 128 * 1024;  // the allocator's own

void PrepareStartHeap()
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHuge = 2u << 20;
    if (mallopt(M_TOP_PAD, kStartHeapAhead) != 1)
        return;
    // Blocks below the size the allocator maps on its own come from the heap: the first one that
    // does not fit the heap's free top grows it by the pad.
    const auto before = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    std::vector<void*> blocks;
    blocks.reserve(64);
    while (blocks.size() < 64 && reinterpret_cast<std::uintptr_t>(::sbrk(0)) == before)
        blocks.push_back(std::malloc(64 * 1024));
    const auto after = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    const std::uintptr_t from = (before + kHuge - 1) & ~(kHuge - 1);
    if (after > from + kHuge)
        ::madvise(reinterpret_cast<void*>(from), (after - from) & ~(kHuge - 1), MADV_HUGEPAGE);
    else
        mallopt(M_TOP_PAD, kDefaultTopPad);  // the heap did not grow: nothing to keep
    for (void* b : blocks)
        std::free(b);
#endif
}

void EndStartHeap()
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    mallopt(M_TOP_PAD, kDefaultTopPad);
#endif
}
}  // namespace

int main(int argc, char** argv)
{
    PrepareStartHeap();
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
    QTimer::singleShot(0, &qapp, [] { EndStartHeap(); });
    // An end asked for by the system closes the window as the user would, so nothing is lost.
    const std::unique_ptr<CTermSignalWatcher> termination = g_CloseMainFrameOnTermSignal();
    const int rc = QApplication::exec();
    delete app.GetMainFrame();
    app.SetMainFrame(nullptr);
    const int exitRc = app.ExitInstance();
    return rc != 0 ? rc : exitRc;
}
#endif
