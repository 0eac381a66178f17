/*
 * Declares two modal dialogs that take the current settings in the constructor and hand back the
 * edited ones in public fields, written again only when accept() goes through.
 */
#pragma once
// The sampling monitor's own settings dialogs: the trigger and the point cache.
#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;

class CTriggerSettingDlg : public QDialog {
    Q_OBJECT
public:
    CTriggerSettingDlg(const QStringList& channels, int enabled, int channel, int condition, const QString& value,
                       QWidget* parent = nullptr);
    // After acceptance m_enabled is 0 or 1, and the other two are list positions from 0.
    int m_enabled, m_channel, m_condition;
    QString m_value;
    QCheckBox* EnableBox() const { return m_enable; }
    QComboBox* ChannelList() const { return m_channels; }
    void accept() override;

private:
    // Greys the channel, condition and value widgets while the box is unticked.
    void ShowEnables();
    QCheckBox* m_enable;
    QComboBox* m_channels;
    QComboBox* m_conditions;
    QLineEdit* m_edit;
};

class CBufferSettingDlg : public QDialog {
    Q_OBJECT
public:
    CBufferSettingDlg(int autoSave, int maxCache, const QString& folder, QWidget* parent = nullptr);
    int m_autoSave, m_maxCache;
    void accept() override;

private:
    QComboBox* m_list;
    QCheckBox* m_auto;
};
