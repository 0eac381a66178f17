#pragma once
// The CAN port dialog without widgets ("CAN配置"): the controller's own CAN port, which protocol runs
// on it, its station, baud rate, SYNC period and master heartbeat time. It edits one of two records:
// the CANopen master settings of the newer network (CanOnMain 2) or the older CAN port settings with
// the older network's SYNC period. OK checks every field first and writes only then; Cancel writes
// nothing. The SYNC COB-ID is shown, never written.
#include "extlib/fieldbus/canopencfg.h"
#include "extlib/fieldbus/canopenstore.h"

#include <QString>
#include <QStringList>

class CCanPortModel {
public:
    enum Protocol { none = 0, slave = 1, master = 2, freePort = 3 };
    // Controls a refused value sends the focus to.
    enum Field { noField = 0, station = 1588, syncPeriod = 1057, heartbeatTime = 1593 };

    // The older port settings (with the older network's SYNC fields).
    explicit CCanPortModel(tagCanopenPart& older);
    // The newer network's master settings.
    explicit CCanPortModel(CanopenData& newer);

    bool IsNewer() const { return m_pNewer != nullptr; }
    static QStringList ProtocolTexts();
    // A field's label as the dialog shows it; a refusal names the field with it.
    static QString FieldLabel(Field field);
    QStringList BaudTexts() const;

    // The controls as the user sees them.
    int Protocol() const { return m_nProtocol; }
    // Choosing master after the dialog opened puts the station to 63.
    void SetProtocol(int protocol);
    QString& StationText() { return m_strStation; }
    QString& SyncPeriodText() { return m_strSyncPeriod; }
    QString& HeartbeatText() { return m_strHeartbeat; }
    int& BaudPos() { return m_nBaudPos; }
    const QString& SyncCobIdText() const { return m_strSyncCobId; }

    bool StationEnabled() const { return m_nProtocol != none; }
    bool BaudEnabled() const { return m_nProtocol != none; }
    bool SyncPeriodEnabled() const { return m_nProtocol == master; }
    bool HeartbeatEnabled() const { return m_nProtocol == master; }

    // Checks every field (messages through the prompt service) and writes the record; false keeps the
    // dialog open with the focus on FocusField().
    bool OnOK();
    Field FocusField() const { return m_focus; }

private:
    void Load();
    bool Number(const QString& text, long long high, Field field, UINT id, int low, long long& out);

    tagCanopenPart* m_pOlder = nullptr;
    CanopenData* m_pNewer = nullptr;
    int m_nProtocol = 0;
    int m_nBaudPos = 0;
    QString m_strStation, m_strSyncPeriod, m_strHeartbeat, m_strSyncCobId;
    Field m_focus = noField;
};
