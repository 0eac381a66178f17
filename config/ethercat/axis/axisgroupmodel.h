#pragma once
// The two pages of an axis group without widgets: the motion axes at the eight positions (each
// axis offered once across the positions: an axis placed here only at its own position) and the
// group's limits with the stop mode, which the page shows but does not change.
#include "extlib/fieldbus/ethercatcfg.h"
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

class CAxisGroupBaseModel {
public:
    struct Item {
        QString text;
        std::int32_t data;   // 0 none, 0x10000 + axis number
    };
    using List = std::vector<Item>;
    CAxisGroupBaseModel(tagEtherCATAxisGroup& group, const tagEtherCATMaster* master, std::function<void()> modified)
        : m_group(group), m_master(master), m_modified(std::move(modified))
    {
    }
    void Init();
    static QStringList PositionTexts();
    QString GroupNoText() const { return QString::number(m_group.m_wGroupNo); }
    const List& Items(int position) const { return m_lists[size_t(position)]; }
    int Selected(int position) const { return m_sel[size_t(position)]; }
    // A list's choice: every position is written from the selections of the eight lists.
    void Select(int position, int index);

private:
    tagEtherCATAxisGroup& m_group;
    const tagEtherCATMaster* m_master;
    std::function<void()> m_modified;
    std::array<List, tagEtherCATAxisGroup::kPositions> m_lists;
    std::array<int, tagEtherCATAxisGroup::kPositions> m_sel{};
};

class CAxisGroupParamModel {
public:
    enum EField { fdMaxVel, fdMaxAcc, fdMaxJerk };
    CAxisGroupParamModel(tagEtherCATAxisGroup& group, std::function<void()> modified)
        : m_group(group), m_modified(std::move(modified))
    {
    }
    QString Text(int field) const;
    void SetField(int field, const QString& text);
    static QStringList StopModeTexts();
    int StopMode() const { return m_group.m_wStopMode ? 1 : 0; }
    static constexpr bool StopModeEditable() { return false; }

private:
    float& Field(int field);
    tagEtherCATAxisGroup& m_group;
    std::function<void()> m_modified;
};
