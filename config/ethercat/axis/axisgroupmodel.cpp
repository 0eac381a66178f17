/*
 * Edits the members and limits of an axis group directly in its record. Init fills the lists of
 * the positions from the master's motion axes and looks up the current members; Select writes the
 * selections back and runs Init again, since one choice changes what the other lists may offer.
 * Select needs the lists of an earlier Init.
 */
#include "config/ethercat/axis/axisgroupmodel.h"
#include "config/ethercat/axis/axisnumbers.h"
#include "platform/core/strings.h"

QStringList CAxisGroupBaseModel::PositionTexts()
{
    using dlgtext::T;
    return {T("X轴"), T("Y轴"), T("Z轴"), T("A辅助轴"), T("B辅助轴"), T("C辅助轴"), T("H辅助轴"), T("W辅助轴")};
}

void CAxisGroupBaseModel::Init()
{
    for (List& l : m_lists)
        l.assign(1, Item{g_LoadString(64290), 0});
    if (m_master)
        for (const tagEtherCATAxis& a : m_master->m_arrAxis) {
            if (!a.IsMotionAxis())
                continue;
            // The data is 0x10000 plus the axis number, so even axis 0 differs from the empty
            // value 0.
            const Item item{g_AxisTitle(a), tagEtherCATAxisGroup::MemberOf(a.m_wAxisNo)};
            int placed = -1;
            for (int j = 0; j < tagEtherCATAxisGroup::kPositions && placed < 0; ++j)
                if (m_group.m_arrMember[size_t(j)] == item.data)
                    placed = j;
            for (int j = 0; j < tagEtherCATAxisGroup::kPositions; ++j)
                if (placed < 0 || placed == j)
                    m_lists[size_t(j)].push_back(item);
        }
    for (int j = 0; j < tagEtherCATAxisGroup::kPositions; ++j) {
        // A member that is not listed shows as row 0, and the next valid Select writes 0 over it.
        m_sel[size_t(j)] = 0;
        const List& l = m_lists[size_t(j)];
        for (int i = 0; i < int(l.size()); ++i)
            if (l[size_t(i)].data == m_group.m_arrMember[size_t(j)])
                m_sel[size_t(j)] = i;
    }
}

void CAxisGroupBaseModel::Select(int position, int index)
{
    if (position < 0 || position >= tagEtherCATAxisGroup::kPositions || index < 0 ||
        index >= int(m_lists[size_t(position)].size()))
        return;
    m_sel[size_t(position)] = index;
    bool changed = false;
    for (int j = 0; j < tagEtherCATAxisGroup::kPositions; ++j) {
        const std::int32_t v = m_lists[size_t(j)][size_t(m_sel[size_t(j)])].data;
        if (m_group.m_arrMember[size_t(j)] != v) {
            m_group.m_arrMember[size_t(j)] = v;
            changed = true;
        }
    }
    if (changed) {
        // Rows shift when an axis leaves or returns to the other lists, so the selections must be
        // looked up again.
        Init();
        if (m_modified)
            m_modified();
    }
}

float& CAxisGroupParamModel::Field(int field)
{
    // Any field other than acceleration and jerk means the velocity.
    return field == fdMaxAcc ? m_group.m_fMaxAcc : field == fdMaxJerk ? m_group.m_fMaxJerk : m_group.m_fMaxVel;
}

QString CAxisGroupParamModel::Text(int field) const { return axisnum::Fixed2(const_cast<CAxisGroupParamModel*>(this)->Field(field)); }

void CAxisGroupParamModel::SetField(int field, const QString& text)
{
    if (axisnum::StoreFloat(text, Field(field)) && m_modified)
        m_modified();
}

QStringList CAxisGroupParamModel::StopModeTexts()
{
    using dlgtext::T;
    return {T("立即停止"), T("减速停止")};
}
