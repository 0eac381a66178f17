/*
 * Puts modal cam dialogs behind two application services and registers both at the end. The
 * channel editors parse the stored form of a system block into a local settings object, let a
 * dialog work on that copy, then write the whole form back to the block and mark the project
 * modified. The type query parses the same form but changes nothing. The cut wizards take text in
 * and hand text back, with no access to the project.
 */
#include "config/cam/camdocs.h"
#include "app/appservices.h"
#include "app/strovikapp.h"
#include "config/cam/camcutdlg.h"
#include "config/cam/camdlgs.h"
#include "config/cam/camgraphdlg.h"
#include "config/cam/camsheetdlg.h"
#include "extlib/gorlen/camsetting.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_ids.h"

using dlgtext::T;

namespace {
class CCamEditorsService : public ICamEditors {
public:
    int EditCamSheet(tagSysBlockInfo* info, bool editable) override
    {
        CStrovikApp* app = AfxGetApp();
        CDataManageCenter* dc = app ? app->GetDataManageCenter() : nullptr;
        if (!info)
            return 0;
        tagCamSettings cams;
        // A stored form that cannot be read is not edited: writing would replace it.
        if (!cams.Read(info->m_cams))
            return 0;
        CCamSettingDlg dlg(g_LoadString(IDS_ELECTRONIC_CAM), &cams, editable);
        if (g_RunModal(dlg) != QDialog::Accepted)
            return 0;
        info->m_cams = cams.Write();
        // A complete confirmation marks the project modified, changed values or not.
        if (dc)
            dc->SetModifyFlag(TRUE);
        return 1;
    }

    int EditCam(tagSysBlockInfo* info, int channel, bool editable) override
    {
        CStrovikApp* app = AfxGetApp();
        CDataManageCenter* dc = app ? app->GetDataManageCenter() : nullptr;
        // Unlike the sheet editor, this one cannot run without the data centre: its capabilities
        // decide which record and which dialog belong to the channel.
        if (!info || !dc)
            return 0;
        const int modelSupport = dc->GetCapability(QStringLiteral("CamModelSuppert"));
        const bool dynamic = modelSupport == 2;
        tagCamSettings cams;
        // A stored form that cannot be read is not edited: writing would replace it.
        if (!cams.Read(info->m_cams))
            return 0;
        // The graph kind keeps its channels in m_OldCamSettings and indexes them directly, hence
        // the range check; the other kinds go through Record, which answers null for a channel it
        // does not have.
        if (CStrovikApp::GetCamRecordKind(modelSupport, dc->GetCapability(QStringLiteral("CamNumSupport"))) ==
            CStrovikApp::emCamGraph) {
            if (channel < 0 || channel >= int(cams.m_OldCamSettings.size()))
                return 0;
            tagOldCamSetting& old = cams.m_OldCamSettings[size_t(channel)];
            const tagOldCamSetting before = old;
            // OK marks the project modified; the switch table may have changed under a Cancel.
            if (!g_RunCamGraphDlg(&old, editable, nullptr) && old == before)
                return 0;
            info->m_cams = cams.Write();
            dc->SetModifyFlag(TRUE);
            return 1;
        }
        CCamSetting* record = cams.Record(dynamic, channel);
        if (!record)
            return 0;
        // The record lies inside cams and the dialogs edit it in place, so only a copy taken now
        // can show later whether anything changed.
        const CCamSetting before = *record;
        // A type without a case below opens no dialog; rc then stays 0, which is
        // QDialog::Rejected, and the call returns 0.
        int rc = 0;
        switch (g_CamEditorType(record->m_nCamType)) {
        case emGeneralCam: {
            CCamElectronicDlg dlg(record, dynamic, editable);
            rc = g_RunModal(dlg);
            break;
        }
        case emFlyingShear: {
            CCamFlyCutNewDlg dlg(record, dynamic, editable);
            rc = g_RunModal(dlg);
            break;
        }
        case emChasingCut: {
            CCamFollowCutNewDlg dlg(record, editable);
            rc = g_RunModal(dlg);
            break;
        }
        }
        // The switch editor writes on its own OK, so the record may have changed under a Cancel.
        if (!(*record == before)) {
            info->m_cams = cams.Write();
            dc->SetModifyFlag(TRUE);
            return 1;
        }
        // OK without a changed value still returns 1, but neither rewrites the form nor marks the
        // project modified, unlike EditCamSheet.
        return rc == QDialog::Accepted ? 1 : 0;
    }

    bool ReadCamType(const tagSysBlockInfo* info, int record, int channel, WORD& type) override
    {
        type = 0;
        if (!info || channel < 0)
            return false;
        // Graph records are answered from the channel number alone: channels 0 to 7 give true with
        // type 0, and the stored form is not parsed.
        if (record == CStrovikApp::emCamGraph)
            return channel < 8;
        tagCamSettings cams;
        cams.Read(info->m_cams);
        const CCamSetting* c = cams.Record(record == CStrovikApp::emCamVariable, channel);
        if (!c || (record != CStrovikApp::emCamVariable && record != CStrovikApp::emCamFixed))
            return false;
        type = WORD(g_CamEditorType(c->m_nCamType));
        return true;
    }
};

class CCutWizardsService : public ICutWizards {
public:
    bool RunCutWizard(int code, const QString& text, bool readOnly, const QList<unsigned>& dataTypes, QString& result) override
    {
        // Just these two codes open a wizard: 61911 the RotaryCut kind, 61912 the ChasingCut kind.
        // Others return false before a dialog is built.
        if (code != 61911 && code != 61912)
            return false;
        CCamInsCutDlg dlg(code == 61911 ? CCutWizardModel::Kind::RotaryCut : CCutWizardModel::Kind::ChasingCut, text, readOnly,
                          dataTypes);
        if (g_RunModal(dlg) != QDialog::Accepted)
            return false;
        // Assigned only after OK, so the caller's result keeps its old text under a Cancel.
        result = dlg.InstructionText();
        return true;
    }
};
}  // namespace

void g_RegisterCamEditors(CStrovikApp& app)
{
    app.Services().Provide<ICamEditors>(std::make_unique<CCamEditorsService>());
    app.Services().Provide<ICutWizards>(std::make_unique<CCutWizardsService>());
}
