#pragma once
// The motion master settings dialog, a thin layer over CMotionMasterModel, and the editor the
// application opens on the master node of the project tree.
#include "config/ethercat/master/motionmastermodel.h"
#include <QDialog>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class CServiceRegistry;

class CMotionMasterDlg : public QDialog {
    Q_OBJECT
public:
    CMotionMasterDlg(tagEtherCATMaster* master, bool editable, QWidget* parent = nullptr);
    CMotionMasterModel& Model() { return m_model; }
    QComboBox* CycleBox() const { return m_cycle; }
    QLineEdit* OffsetEdit() const { return m_offset; }
    QButtonGroup* EnableGroup() const { return m_enable; }
    void accept() override;

private:
    CMotionMasterModel m_model;
    QButtonGroup* m_enable;
    QComboBox* m_cycle;
    QLineEdit* m_offset;
};

// Registers IMotionMasterEditor: OK marks the project modified when it changed a value.
void g_RegisterMotionMasterEditor(CServiceRegistry& services);
