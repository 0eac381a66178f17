#pragma once
// The upload dialog: which parts of the controller's project come back into the new project.
// The rules live in CUpLoadModel; the window only mirrors them.
#include <QDialog>
#include <functional>

class QCheckBox;
class QPushButton;

class CUpLoadModel {
public:
    // Check boxes (program 1073, system block 1074, data block 1075); all start checked.
    bool m_bProgram = true, m_bSysBlock = true, m_bDataBlock = true;
    bool CanUpload() const { return m_bProgram || m_bSysBlock || m_bDataBlock; }
};

class CUpLoadDlg : public QDialog {
    Q_OBJECT
public:
    // passwordCheck: the controller's upload-password check; the dialog ends with IDOK only
    // when it passes.
    CUpLoadDlg(CUpLoadModel& model, std::function<bool()> passwordCheck, QWidget* parent = nullptr);
    // The upload button (1053).
    void OnUpload();

private:
    void Refresh();
    CUpLoadModel& m_model;
    std::function<bool()> m_passwordCheck;
    QCheckBox* m_program;
    QCheckBox* m_sysBlock;
    QCheckBox* m_dataBlock;
    QPushButton* m_upload;
};
