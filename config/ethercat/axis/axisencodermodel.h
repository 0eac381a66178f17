#pragma once
// The mode page of an encoder axis without widgets: device mode with limits or period for both
// kinds; for a local encoder axis (a high-speed counter) the counter mode that the counter and
// its neighbour allow, the reset, enable and preset inputs, the probes and the compare output.
// Each pair of the record is one word (selection low, enable or unit high); the page keeps the
// selection when the enable is cleared.
#include "extlib/fieldbus/ethercatcfg.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class CAxisEncoderModel {
public:
    enum ERow { rwReset, rwEnable, rwPreset, rwCompare };
    struct Item {
        QString text;
        int data;
    };
    // master: for the axes on the neighbouring counter (may be null); otherAxesChanged: other axis
    // documents refresh (their device lists depend on this axis's counter mode).
    CAxisEncoderModel(tagEtherCATAxis& axis, const tagEtherCATMaster* master, std::function<void()> modified,
                      std::function<void()> otherAxesChanged = {})
        : m_axis(axis), m_master(master), m_modified(std::move(modified)), m_otherAxes(std::move(otherAxesChanged))
    {
    }
    void Init();

    static QStringList CounterModeTexts();
    int DeviceMode() const { return m_axis.m_byDeviceMode; }
    QString NegOrPeriodText() const;
    QString SoftLimitPosText() const;
    bool LocalRowsShown() const { return m_axis.m_wAxisType == 3; }
    const std::vector<Item>& CounterModes() const { return m_modes; }
    int CounterModeIndex() const { return m_nMode; }
    QString Hint() const { return m_strHint; }
    bool RowChecked(int row) const;
    int RowInput(int row) const;
    bool ProbeEnabled(int n) const;
    int ProbeInput(int n) const;
    int CompareUnit() const { return m_axis.m_wCompareUnit; }
    QString CompareWidthText() const { return QString::number(m_axis.m_wCompareWidth); }

    void SetDeviceMode(int index);
    std::optional<QString> SetNegOrPeriod(const QString& text);
    void SetSoftLimitPos(const QString& text);
    void SelectCounterMode(int index);
    // The enable half; the selection stays.
    void SetRowChecked(int row, bool on);
    void SetRowInput(int row, int index);
    void SetProbe(int n, bool on);
    void SetProbeInput(int n, int index);
    void SetCompareUnit(int index);
    // 1-1000; else 62828 with 1 and 1000, false.
    bool SetCompareWidth(const QString& text);

private:
    bool NextCounterUsed() const;
    void UpdateHint();
    std::uint16_t& Half(int row, bool high);
    void Modified() const { if (m_modified) m_modified(); }

    tagEtherCATAxis& m_axis;
    const tagEtherCATMaster* m_master;
    std::function<void()> m_modified, m_otherAxes;
    std::vector<Item> m_modes;
    int m_nMode = 0;
    QString m_strHint;
};
