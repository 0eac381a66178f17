/*
 * Runs a wizard out of a plug-in library once the state of the application and the project allows
 * it. OnQelWizard goes through its conditions from the cheapest on: no monitoring, project saved,
 * no element in conflict with the port's set-up; the first that fails ends the command.
 * g_RunQelWizard then opens one library file through two handles, the plug-in object for Attach
 * and Detach and a plain one for the exported entry, and lets both go before it returns.
 */
#include "mainframe/qellaunch.h"

#include "app/pluginservices.h"
#include "app/strovikapp.h"
#include "extlib/gorlen/crossrefdata.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/sysblockports.h"
#include "mainframe/mainfrm.h"
#include "platform/core/library.h"
#include "platform/core/paths.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "plugins/api/qelapi.h"
#include "plugins/api/quilletplugin.h"
#include "resources/quillet_ids.h"
#include <QDir>
#include <QRegularExpression>

QString g_QelExchangeAreaConflict(const tagSysBlockInfo& info, const CCrossRefData& xref)
{
    if (sysblockports::GetProtocol(info, 1) != emPortNN)
        return {};
    const tagPortParam nn = sysblockports::GetBlock(info, 1, emPortNN);
    if (nn.GetWord(tagPortParam::nStation) != 0 || nn.GetWord(tagPortParam::nRefreshMode) != 16)
        return {};
    // Splits a name into letters and digits, "D7500" into "D" and 7500; a name with anything after
    // the digits does not match and is skipped.
    static const QRegularExpression element(QStringLiteral("^([A-Za-z]+)(\\d+)$"));
    for (const CCrossRefInfo& entry : CCrossRefEntries(xref)) {
        const QRegularExpressionMatch m = element.match(entry.GetElemName());
        if (!m.hasMatch())
            continue;
        const QString kind = m.captured(1);
        const qint64 number = m.captured(2).toLongLong();
        // Both ends count: D7755 is a conflict, D7756 is not. That makes 256 D and 512 M elements.
        // The letter is compared with its case, and a number too large for toLongLong becomes 0,
        // outside both ranges.
        if ((kind == QLatin1String("D") && number >= 7500 && number <= 7755) ||
            (kind == QLatin1String("M") && number >= 1400 && number <= 1911))
            return entry.GetElemName();
    }
    return {};
}

bool g_RunQelWizard(const QString& pluginFolder, int supportVarn, IPluginServices& services)
{
    const QString path = QDir(pluginFolder).absoluteFilePath(QStringLiteral("libqel.so"));
    const QString cannotLoad = g_DialogText(QStringLiteral("无法加载库 %1。")).arg(QDir::toNativeSeparators(path));
    CPluginLibrary plugin;
    // Only the wizard of this interface version is loaded, and only from the plug-in folder.
    if (!plugin.SetFile(path, {pluginFolder}) || plugin.InterfaceId() != QLatin1String(IQelWizard_iid) ||
        plugin.MetaData().value(QStringLiteral("ApiVersion")).toInt() != QUILLET_PLUGIN_API_VERSION) {
        AfxMessageBox(cannotLoad, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // The cast gives null both when nothing was loaded and when the object lacks the interface, so
    // one test covers both; the second handle is then not tried.
    auto* object = qobject_cast<IQuilletPlugin*>(plugin.Load());
    CLibrary entries;
    if (!object || !entries.Load(path, {pluginFolder})) {
        AfxMessageBox(cannotLoad, MB_OK | MB_ICONEXCLAMATION);
        plugin.Unload();
        return false;
    }
    // Stays false through each refusal below; none returns early, so all of them reach the
    // unloading at the end.
    bool ran = false;
    if (supportVarn == 0) {
        AfxMessageBox(g_LoadString(63307), MB_OK | MB_ICONEXCLAMATION, 63307);
    } else if (auto instruction = entries.ResolveAs<PFN_QelInstruction>("Instruction"); !instruction) {
        AfxMessageBox(cannotLoad, MB_OK | MB_ICONEXCLAMATION);
    } else if (object->Attach(services)) {
        // The entry was resolved before Attach, so a library without it is never attached. Detach
        // follows only an Attach that succeeded.
        instruction();
        object->Detach();
        ran = true;
    } else {
        AfxMessageBox(cannotLoad, MB_OK | MB_ICONEXCLAMATION);
    }
    // The plug-in's own check first, while the library is still mapped: a wizard that left a
    // type of its image registered stays loaded.
    plugin.Unload();
    entries.Unload();
    return ran;
}

void CMainFrame::OnQelWizard()
{
    CStrovikApp* app = AfxGetApp();
    if (!app)
        return;
    if (GetFrameState().monitoring) {
        AfxMessageBox(g_LoadString(63306), MB_OK | MB_ICONEXCLAMATION, 63306);
        return;
    }
    if (!app->SaveCurrentProject())
        return;
    // Without a data centre this stays 0, which g_RunQelWizard answers with message 63307.
    int supportVarn = 0;
    if (CDataManageCenter* dc = app->GetDataManageCenter()) {
        supportVarn = dc->GetCapability(QStringLiteral("SupportVarn"));
        if (const tagSysBlockInfo* info = dc->GetSysBlockInfoPtr()) {
            const QString used = g_QelExchangeAreaConflict(*info, *dc->GetCrossRefData());
            if (!used.isEmpty()) {
                AfxMessageBox(
                    g_DialogText(QStringLiteral("使用N:N协议模式16时，需要下列范围元件做交互空间。\nD7500-D7755，M1400-M1911\n"
                                                "检测到当前程序中使用了%1元件，请先使用其他元件代替。"))
                        .arg(used),
                    MB_OK | MB_ICONEXCLAMATION);
                return;
            }
        }
    }
    // Lives on the stack until the wizard has returned and the library is unloaded.
    CAppPluginServices services(*app);
    g_RunQelWizard(m_toolFolder.isEmpty() ? g_GetPluginPath() : m_toolFolder + QStringLiteral("/plugins"), supportVarn, services);
}
