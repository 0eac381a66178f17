#pragma once
// The motion master settings without widgets: whether the master runs, its bus cycle (one of the
// cycle table's times; a stored time not in the table opens as the first) and the sync offset in
// percent of the cycle. OK checks the offset (0 to 65535) before anything is written.
#include <QString>

struct tagEtherCATMaster;

class CMotionMasterModel {
public:
    explicit CMotionMasterModel(tagEtherCATMaster* master);
    static QString Caption();          // "基本设置"
    static QStringList CycleTexts();   // "125" ... "8000"

    QString Name() const { return m_strName; }
    static QString ControllerName() { return QStringLiteral("NX60"); }
    int SlaveCount() const { return m_nSlaveCount; }
    bool IsEnabled() const { return m_bEnable; }
    void SetEnabled(bool on) { m_bEnable = on; }
    int CycleIndex() const { return m_nCycleIndex; }
    void SetCycleIndex(int index) { m_nCycleIndex = index; }
    QString SyncOffsetText() const { return m_strSyncOffset; }
    void SetSyncOffsetText(const QString& text) { m_strSyncOffset = text; }

    // Checks the offset (62828 with 0 and 65535 when it is no number of that range) and writes
    // the master's enable, cycle and offset; the name and the slave count are never written.
    bool OnOK();

private:
    tagEtherCATMaster* m_pMaster;
    QString m_strName;
    bool m_bEnable = false;
    int m_nCycleIndex = 0;
    QString m_strSyncOffset;
    int m_nSlaveCount = 0;
};
