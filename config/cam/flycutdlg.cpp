/*
 * Edits the flying-shear block of a cam record through a model made from it. Preview and OK call
 * Exchange first and show the model's message when it refuses. OK writes the record only after
 * Store succeeds, then sets the data centre's modify flag. The fixed length can be edited only
 * while cut types are allowed and a type other than the first is chosen.
 */
#include "app/strovikapp.h"
#include "config/cam/camcutdlg.h"
#include "extlib/gorlen/camsetting.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include <QComboBox>
#include <QLineEdit>

using dlgtext::T;

CCamFlyCutNewDlg::CCamFlyCutNewDlg(CCamSetting* record, bool cutTypeAllowed, bool editable, QWidget* parent)
    : CCutParamDlg(record, false, editable, parent)
{
    tagFlyCutSet set;
    // A block that cannot be read shows the defaults; OK then writes a readable one.
    set.Read(record->m_FlyCut);
    m_model = std::make_unique<CFlyCutModel>(set, cutTypeAllowed);
    Build({{T("切刀轴设置"),
            {{kFlyKnifeDiameter, T("切刀轴有效直径：")},
             {kFlyKnifeCount, T("切刀个数：")},
             {kFlySyncAngle, T("同步区范围：")},
             {kFlyCompensation, T("飞剪补偿系数：")},
             {kCutDwell, T("停留角度：")},
             {kFlyStartRatio, T("起点速度比：")},
             {kFlyKnifePulses, T("切刀轴每转脉冲数：")},
             {kFlyCutType, T("剪切类型：")},
             {kFlyFixedLength, T("固定长度：")}}},
           {T("送料轴设置"), {{kCutFeedDiameter, T("送料轴直径：")}, {kCutFeedPulses, T("送料轴每转脉冲数：")}}}});
    Fill();
    m_cutType->setEnabled(cutTypeAllowed && editable);
    Edit(kFlyFixedLength)->setEnabled(cutTypeAllowed && m_cutType->currentIndex() != 0);
    // activated fires for a user's choice only, not for an index set by code, so filling the
    // dialog doesn't mark it as modified.
    connect(m_cutType, &QComboBox::activated, this, &CCamFlyCutNewDlg::OnCutTypeChange);
    resize(1280, 720);
}

void CCamFlyCutNewDlg::OnCutTypeChange()
{
    Edit(kFlyFixedLength)->setEnabled(m_model->CutTypeAllowed() && m_cutType->currentIndex() != 0);
    m_modified = true;
}

void CCamFlyCutNewDlg::OnPreview()
{
    Exchange();
    tagCutMessage msg;
    if (!m_model->Preview(&msg)) {
        ShowMessage(msg);
        return;
    }
    m_preview->update();
}

void CCamFlyCutNewDlg::accept()
{
    // A read-only dialog ignores OK and stays open; it can only be left by other ways.
    if (!m_editable)
        return;
    Exchange();
    tagCutMessage msg;
    tagFlyCutSet set;
    if (!m_model->Store(set, &msg)) {
        ShowMessage(msg);
        return;
    }
    m_record->m_FlyCut = set.Write();
    // What was written is shown again, e.g. a count clamped to 32767.
    *m_model = CFlyCutModel(set, m_model->CutTypeAllowed());
    Fill();
    CStrovikApp* app = AfxGetApp();
    // Both the application and its data centre may be absent, and the record is still written
    // then.
    if (CDataManageCenter* dc = app ? app->GetDataManageCenter() : nullptr)
        dc->SetModifyFlag(TRUE);
    QDialog::accept();
}
