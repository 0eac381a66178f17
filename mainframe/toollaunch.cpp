#include "mainframe/toollaunch.h"

#include "mainframe/mainfrm.h"
#include "app/appservices.h"
#include "app/project/languagelist.h"
#include "app/strovikapp.h"
#include "config/link/linksetup.h"
#include "extlib/tavrin/communicater.h"
#include "platform/core/paths.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

tagToolLaunch g_ToolLaunch(UINT id, const QString& programFolder, bool chinese, const QString& model)
{
    // The monitors end with this program: they watch its process.
    QStringList monitor{chinese ? QStringLiteral("0") : QStringLiteral("1"), QString::fromLatin1(kEnvironmentLinkArgument),
                        QString::fromLatin1(kEnvironmentProcessArgument) + QString::number(QCoreApplication::applicationPid())};
    if (!model.isEmpty())
        monitor << QString::fromLatin1(kEnvironmentModelArgument) + model;
    switch (id) {
    case ID_TOOLS_TIMING_MONITOR: return {programFolder + QStringLiteral("/corvel"), monitor};
    case ID_TOOLS_TRAJECTORY_MONITOR: return {programFolder + QStringLiteral("/dravin"), monitor};
    case ID_TOOLS_POWER_CALCULATOR: return {programFolder + QStringLiteral("/brevo"), {}};
    default: return {};
    }
}

bool g_StartTool(const tagToolLaunch& launch, const ToolStarter& start)
{
    if (launch.program.isEmpty())
        return false;
    const QString shown = QDir::toNativeSeparators(launch.program);
    if (!QFileInfo(launch.program).isFile()) {
        AfxMessageBox(g_FormatString(62800, {shown}), MB_OK | MB_ICONEXCLAMATION, 62800);
        return false;
    }
    if (!start(launch.program, launch.arguments)) {
        AfxMessageBox(g_DialogText(QStringLiteral("无法启动 %1。")).arg(shown), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

void CMainFrame::OnStartTool(UINT id)
{
    // A tool that runs inside the program comes with its module.
    const CToolLaunchers* inside = AfxGetService<CToolLaunchers>();
    if (inside && inside->Run(id, this))
        return;
    if (id == ID_GPRS_CONFIG) {
        g_ReportNotAvailable(QStringLiteral("GPRS"));
        return;
    }
    const QString folder = m_toolFolder.isEmpty() ? g_GetProgramFolder() : m_toolFolder;
    CLanguageList* languages = g_GetLanguageList();
    const bool chinese = !languages || languages->IsSelectedChinese();
    // The monitors read the link from the store: it holds this window's link when they start.
    if (id == ID_TOOLS_TIMING_MONITOR || id == ID_TOOLS_TRAJECTORY_MONITOR)
        KeepLinkSettings();
    const ToolStarter start = m_toolStarter ? m_toolStarter : ToolStarter([folder](const QString& p, const QStringList& a) {
        // Nothing flows back from the programs: they run on their own.
        return QProcess::startDetached(p, a, folder);
    });
    // The monitors offer the elements of the open project's model; without a project they ask
    // the controller.
    const compilerecord::tagProjectNow project = ProjectNow();
    const QString model = project.folder.isEmpty() ? QString() : project.model;
    g_StartTool(g_ToolLaunch(id, folder, chinese, model), start);
}

void CMainFrame::SetToolStarter(const QString& folder, std::function<bool(const QString&, const QStringList&)> start)
{
    m_toolFolder = folder;
    m_toolStarter = std::move(start);
}
