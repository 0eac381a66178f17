/*
 * Edits the follow-cut block of a cam record. The constructor reads the block into a model, then
 * builds and fills the fields. Preview and OK both call Exchange before they ask the model, and
 * the record is written only after Store has succeeded.
 */
#include "app/strovikapp.h"
#include "config/cam/camcutdlg.h"
#include "extlib/gorlen/camsetting.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include <QLineEdit>

using dlgtext::T;

CCamFollowCutNewDlg::CCamFollowCutNewDlg(CCamSetting* record, bool editable, QWidget* parent)
    : CCutParamDlg(record, true, editable, parent)
{
    tagFollowCutSet set;
    set.Read(record->m_FollowCut);
    m_model = std::make_unique<CChaseCutModel>(set);
    Build({{T("刀架轴设置"),
            {{kChaseTravel, T("电机旋转一周刀架运行距离：")},
             {kChaseCarriagePulses, T("刀架轴每转脉冲数(P1)：")},
             {kChaseSlaveSyncStart, T("从轴同步开始位置：")},
             {kChaseSyncDistance, T("同步距离(D)：")},
             {kChaseStroke, T("刀架有效行程：")},
             {kChaseCompensation, T("补偿系数(K)：")},
             {kCutDwell, T("停留角度：")}}},
           {T("送料轴设置"),
            {{kCutFeedDiameter, T("送料轴直径(D2)：")},
             {kChaseMasterSyncStart, T("主轴同步开始位置(A)：")},
             {kCutFeedPulses, T("送料轴每转脉冲数(P2)：")}}}});
    Fill();
    resize(1320, 720);
}

void CCamFollowCutNewDlg::OnPreview()
{
    Exchange();
    tagCutMessage msg;
    QString warning;
    if (!m_model->Preview(&msg, &warning)) {
        ShowMessage(msg);
        return;
    }
    // repaint draws at once, so the new curve is on screen before the warning box blocks; update
    // would only queue the drawing.
    m_preview->repaint();
    // A warning only: the preview stays.
    if (!warning.isEmpty())
        AfxMessageBox(warning);
}

void CCamFollowCutNewDlg::accept()
{
    if (!m_editable)
        return;
    Exchange();
    tagCutMessage msg;
    tagFollowCutSet set;
    if (!m_model->Store(set, &msg)) {
        ShowMessage(msg);
        return;
    }
    // Past this point nothing can refuse, so record, model and fields all take the same set.
    m_record->m_FollowCut = set.Write();
    *m_model = CChaseCutModel(set);
    Fill();
    CStrovikApp* app = AfxGetApp();
    if (CDataManageCenter* dc = app ? app->GetDataManageCenter() : nullptr)
        dc->SetModifyFlag(TRUE);
    QDialog::accept();
}
