#pragma once
// The download dialog: which parts of the compiled project go to the controller, whether the
// controller allows uploading it afterwards and whether it clears its retained values. The
// rules live in CDownLoadModel; the window only mirrors them.
#include <QDialog>
#include <QString>
#include <functional>

class QCheckBox;
class QLabel;
class QRadioButton;
class QPushButton;

class CDownLoadModel {
public:
    // release: the project's "\Release" folder; uploadForbid: the model can forbid uploads.
    void Init(const QString& release, bool uploadForbid);

    // Check boxes (program 1073, system block 1074, data block 1075, GVT 1076).
    void SetProgram(bool on);
    void SetSysBlock(bool on) { m_bSysBlock = on && m_bSysBlockEnabled; }
    void SetDataBlock(bool on) { m_bDataBlock = on && m_bDataBlockEnabled; }
    void SetGvt(bool on) { m_bGvt = on && m_bGvtEnabled; }
    bool CanDownload() const { return m_bProgram || m_bSysBlock || m_bDataBlock; }
    // The download button: false with the refusal's string id when the choice is not allowed.
    // On success the choices are stored as the next defaults.
    bool OnDownload(unsigned& refusal) const;

    bool m_bProgram = false, m_bSysBlock = false, m_bDataBlock = false, m_bGvt = false;
    bool m_bProgramEnabled = false, m_bSysBlockEnabled = false, m_bDataBlockEnabled = false, m_bGvtEnabled = false;
    bool m_bUploadEnabled = true;
    // The data block holds values the controller will not take: the system block compiled with
    // it leaves "data block valid" off.
    bool m_bDataBlockIdle = false;
    bool m_bGvtFile = false;
    int m_nUploadPermission = 0;  // 0 allow, 1 forbid; the project's own choice (Init reads it)
    int m_nClearAfterDown = 1;    // 0 yes, 1 no

private:
    QString m_strUploadKey;       // where the project's upload permission is kept
};

class CDownLoadDlg : public QDialog {
    Q_OBJECT
public:
    // passwordCheck: the controller's download-password check; the dialog ends with IDOK only
    // when it passes.
    CDownLoadDlg(CDownLoadModel& model, std::function<bool()> passwordCheck, QWidget* parent = nullptr);
    // The download button (1053).
    void OnDownload();

private:
    void Refresh();
    CDownLoadModel& m_model;
    std::function<bool()> m_passwordCheck;
    QCheckBox* m_program;
    QCheckBox* m_sysBlock;
    QCheckBox* m_dataBlock;
    QCheckBox* m_gvt;
    QLabel* m_dataBlockNote;
    QRadioButton* m_allow;
    QRadioButton* m_forbid;
    QRadioButton* m_clearYes;
    QRadioButton* m_clearNo;
    QPushButton* m_download;
};
