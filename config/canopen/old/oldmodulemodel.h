#pragma once
// The CAN port settings of a CANopen extension module ("CANopen配置") without widgets: the protocol
// (slave or master), the station and the baud rate each set by software or by the module's DIP
// switch, and the master's heartbeat producer time. The fields live in the module's own older
// CANopen record; its master configuration is the older sheet on that record.
#include "extlib/fieldbus/canopenold.h"

#include <QString>
#include <QStringList>

class COldModulePageModel {
public:
    enum Protocol { slave = 0, master = 1 };
    enum Source { software = 0, dipSwitch = 1 };
    enum Field { noField = 0, station = 1588, heartbeat = 1593 };

    // dipSwitchCapability: the model's "CanopenDIPSwitch" value (0: the module has no DIP switch).
    COldModulePageModel(CCommCanOpen& record, int dipSwitchCapability);

    static QStringList ProtocolTexts();
    // A field's label as the page shows it; a refusal names the field with it.
    static QString FieldLabel(Field field);
    static QStringList BaudTexts();
    // The caption of both "拨码设置" buttons: "不使用" on a model without the switch.
    QString DipSwitchText() const;

    // The controls as the user sees them; -1 is no choice.
    int& Protocol() { return m_nProtocol; }
    int& StationSource() { return m_nStationSource; }
    int& BaudSource() { return m_nBaudSource; }
    int& BaudPos() { return m_nBaudPos; }
    QString& StationText() { return m_strStation; }
    QString& HeartbeatText() { return m_strHeartbeat; }

    bool MasterEnabled() const { return m_nProtocol == master; }
    bool StationEnabled() const { return m_nStationSource == software; }
    bool BaudEnabled() const { return m_nBaudSource == software; }

    // Checks the fields (messages through the prompt service) and writes them into the record;
    // false keeps the page with the focus on FocusField().
    bool OnOK();
    Field FocusField() const { return m_focus; }
    CCommCanOpen& Record() { return m_record; }

private:
    CCommCanOpen& m_record;
    int m_nDipSwitch;
    int m_nProtocol = -1;
    int m_nStationSource = -1;
    int m_nBaudSource = -1;
    int m_nBaudPos = -1;
    QString m_strStation, m_strHeartbeat;
    Field m_focus = noField;
};
