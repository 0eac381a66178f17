// The application's openers of the configuration dialogs on the system block and the cam
// records: whether the record may be changed, and the editor its module registers.
#include "app/appservices.h"
#include "app/framesvc.h"
#include "app/strovikapp.h"
#include "app/sysblockeditor.h"
#include "extlib/fieldbus/esilookup.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"

// Decides whether the system block may be changed and passes dialog requests to editors looked up
// in m_services. The openers share one path: take the tagSysBlockInfo from the data centre, leave
// early without it, ask IsSystemBlockEditable, then call the editor or report it missing.
// Afterwards they differ: the system block and motion slave openers set the data centre's modify
// flag, the motion master opener emits a signal, and the cam openers do neither. The ESI map,
// built on first use, supplies the descriptions for motion slaves.
bool CStrovikApp::IsSystemBlockEditable() const
{
    const CMainFrameServices* frame = GetMainFrame();
    // Without a main frame the answer is true; with one, either online modify or monitoring is
    // enough to make the records read-only.
    return !(frame && (frame->IsOnlineModify() || frame->IsMonitoring()));
}

namespace {
// The configuration editors come with their modules; until one is there the user is told so.
int ReportEditorMissing(UINT captionId, bool editable)
{
    // The caption gets the read-only suffix here, because no dialog opens that could show it. The
    // fixed 0 returned below is what OpenMotionMasterDlg and EditMotionSlave treat as "not
    // confirmed".
    g_ReportNotAvailable(g_LoadString(captionId) + (editable ? QString() : g_DialogText(QStringLiteral("（只读）"))));
    return 0;
}
}  // namespace

BOOL CStrovikApp::OpenSystemBlockDlg(int page)
{
    if (!m_pDataCenter || !m_pDataCenter->GetSysBlockInfoPtr())
        return TRUE;
    const bool editable = IsSystemBlockEditable();
    if (ISystemBlockEditor* editor = m_services.Get<ISystemBlockEditor>()) {
        // Only IDOK marks the data centre as modified, and that flag is what lets Save File write
        // the configuration. The method returns TRUE on every path, so its result does not tell
        // whether anything was edited.
        if (editor->EditSystemBlock(*m_pDataCenter, page, editable) == IDOK)
            m_pDataCenter->SetModifyFlag(TRUE);
        return TRUE;
    }
    ReportEditorMissing(IDS_SYSTEM_BLOCK, editable);
    return TRUE;
}

int CStrovikApp::OpenCamSettingsSheet()
{
    tagSysBlockInfo* info = m_pDataCenter ? m_pDataCenter->GetSysBlockInfoPtr() : nullptr;
    if (!info)
        return 1;
    const bool editable = IsSystemBlockEditable();
    if (ICamEditors* editors = m_services.Get<ICamEditors>())
        editors->EditCamSheet(info, editable);
    else
        ReportEditorMissing(IDS_ELECTRONIC_CAM, editable);
    return 1;
}

BOOL CStrovikApp::OpenMotionMasterDlg()
{
    tagSysBlockInfo* info = m_pDataCenter ? m_pDataCenter->GetSysBlockInfoPtr() : nullptr;
    if (!info)
        return FALSE;
    const bool editable = IsSystemBlockEditable();
    IMotionMasterEditor* editor = m_services.Get<IMotionMasterEditor>();
    // A missing editor yields 0 from the report, so it leaves through the same FALSE exit as a
    // dialog that was not confirmed, and axisDocumentsChanged is emitted only after a 1.
    const int rc = editor ? editor->EditMotionMaster(info, editable) : ReportEditorMissing(IDS_SYSTEM_BLOCK, editable);
    if (rc != 1)
        return FALSE;
    emit axisDocumentsChanged();
    return TRUE;
}

CStrovikApp::EsiDescriptionMap CStrovikApp::LoadESIMap(const QStringList& folders)
{
    EsiDescriptionMap map;
    const CEsiLibrary library(folders);
    for (const CEsiLibrary::File& f : library.Files()) {
        if (!f.file || f.file->devices.empty())
            continue;
        // Only the first device of a file counts, and its vendor id is the key. Files with vendors
        // 5, 5 and 7, in that order, give two entries, taken from the first and the third file.
        const tagEsiDevice& device = f.file->devices.front();
        // A vendor's first file in search order describes it (the user's imports come first).
        if (map.count(device.info.m_dwVendorId))
            continue;
        auto desc = std::make_shared<tagEtherCATCfg>();
        // This assigns only the tagEtherCATSlaveInfo base part of the new object; the file name
        // and g_FillDescription add to it before it goes into the map.
        static_cast<tagEtherCATSlaveInfo&>(*desc) = device.info;
        desc->m_strEsiFile = f.strName;
        g_FillDescription(*desc, device);
        map.emplace(device.info.m_dwVendorId, std::move(desc));
    }
    return map;
}

const CStrovikApp::EsiDescriptionMap& CStrovikApp::GetESIMap()
{
    // The folders are read once; later calls return the same map, so a file added afterwards stays
    // unseen while m_pEsiMap is set.
    if (!m_pEsiMap)
        m_pEsiMap = std::make_unique<EsiDescriptionMap>(LoadESIMap(g_EsiFolders()));
    return *m_pEsiMap;
}

int CStrovikApp::EditMotionSlave(UINT slave, const QString& caption)
{
    tagSysBlockInfo* info = m_pDataCenter ? m_pDataCenter->GetSysBlockInfoPtr() : nullptr;
    // The index is unsigned, so a negative number passed by a caller arrives as a huge one and is
    // refused by the same upper bound.
    if (slave >= UINT(ecat::kMotionSlaves) || !info)
        return 0;
    tagMotionSlave& record = info->m_motionSlaves[slave];
    const EsiDescriptionMap& descriptions = GetESIMap();
    const auto it = descriptions.find(record.m_dwDescKey);
    // A key without a description is no error: the editor is still opened and receives a null
    // pointer.
    const tagEtherCATCfg* description = it == descriptions.end() ? nullptr : it->second.get();
    const bool editable = IsSystemBlockEditable();
    IMotionSlaveEditor* editor = m_services.Get<IMotionSlaveEditor>();
    if (!editor)
        return ReportEditorMissing(IDS_SYSTEM_BLOCK, editable);
    if (editor->EditMotionSlave(record, description, caption, editable) != 1)
        return 0;
    m_pDataCenter->SetModifyFlag(TRUE);
    return 1;
}

// The order of the tests decides: variable records win over the number of cams. So (2, 8) gives
// emCamVariable, (0, 8) gives emCamGraph and (0, 6) gives emCamNone.
CStrovikApp::CamRecord CStrovikApp::GetCamRecordKind(int camModelSupport, int camNumSupport)
{
    if (camModelSupport == 2)
        return emCamVariable;
    if (camNumSupport == 4)
        return emCamFixed;
    if (camNumSupport == 8)
        return emCamGraph;
    return emCamNone;
}

CStrovikApp::CamEditor CStrovikApp::GetCamEditorFor(CamRecord record, WORD type)
{
    switch (record) {
    case emCamVariable:
    // Any type other than 0 and 1 counts as a follow cut, so type 3 does too; graph records ignore
    // the type.
    case emCamFixed: return type == 0 ? emCamElectronic : type == 1 ? emCamFlyCut : emCamFollowCut;
    case emCamGraph: return emCamGraphEditor;
    default: return emCamEditorNone;
    }
}

WORD CStrovikApp::GetCamType(int channel) const
{
    if (!m_pDataCenter)
        return 0;
    // The type comes from the variable array when the model has it, else from the fixed records.
    const CamRecord record = m_pDataCenter->GetCapability(QStringLiteral("CamModelSuppert")) == 2 ? emCamVariable : emCamFixed;
    WORD type = 0;
    // A result of 0 is ambiguous: it is a real type 0, but also the answer without a data centre,
    // without cam editors or after a failed read.
    ICamEditors* editors = m_services.Get<ICamEditors>();
    if (editors && !editors->ReadCamType(m_pDataCenter->GetSysBlockInfoPtr(), record, channel, type))
        return 0;
    return type;
}

int CStrovikApp::OpenCamEditor(int channel)
{
    tagSysBlockInfo* info = m_pDataCenter ? m_pDataCenter->GetSysBlockInfoPtr() : nullptr;
    if (!info || channel < 0)
        return 1;
    const CamRecord record = GetCamRecordKind(m_pDataCenter->GetCapability(QStringLiteral("CamModelSuppert")),
                                              m_pDataCenter->GetCapability(QStringLiteral("CamNumSupport")));
    WORD type = 0;
    bool exists = false;
    ICamEditors* editors = m_services.Get<ICamEditors>();
    if (editors)
        exists = editors->ReadCamType(info, record, channel, type);
    else
        // Without the cam configuration the fixed records are there with type 0; the variable
        // array is empty.
        exists = (record == emCamFixed && channel < 4) || (record == emCamGraph && channel < 8);
    // The editor kind only decides whether to go on; EditCam gets just the channel. Without cam
    // editors, fixed channel 3 passes and 4 ends here, as do graph channels 7 and 8.
    const CamEditor editor = GetCamEditorFor(record, type);
    if (!exists || editor == emCamEditorNone)
        return 1;
    const bool editable = IsSystemBlockEditable();
    if (editors)
        editors->EditCam(info, channel, editable);
    else
        ReportEditorMissing(IDS_ELECTRONIC_CAM, editable);
    return 1;
}
