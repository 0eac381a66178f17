#pragma once
// The pages of an axis document and of an axis-group document: thin widgets over the headless
// models of this folder, registered with the EtherCAT view's page factory.
#include "config/ethercat/axis/axisbasemodel.h"
#include "config/ethercat/axis/axisencodermodel.h"
#include "config/ethercat/axis/axisgroupmodel.h"
#include "config/ethercat/axis/axishomingmodel.h"
#include "config/ethercat/axis/axisramp.h"
#include "config/ethercat/axis/axisunitmodel.h"
#include "config/ethercat/document/ethercatdocs.h"
#include "platform/widgets/editcommit.h"
#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class CEsiLibrary;
class CDrawnPicture;

// The rows both mode pages have: the negative soft limit (the period of a rotary axis) and the
// positive one with their units, and the two probes with their inputs.
struct tagAxisLimitRows {
    QGroupBox* box = nullptr;
    QLabel *negLabel = nullptr, *posLabel = nullptr, *posUnit = nullptr;
    QLineEdit *neg = nullptr, *pos = nullptr;
};
struct tagAxisProbeRows {
    QGroupBox* box = nullptr;
    std::array<QCheckBox*, 2> enable{};
    std::array<QComboBox*, 2> input{};
};

// A page whose edits store each key as it is typed. Entering its focused edit (a save, a close)
// shows the stored value again in an edit left empty or half typed ("-", "."); the edit then
// holds no typed text, so that once the record is written the tab drops its "*".
class CKeyedEditPage : public CEtherCATPage, public IEditCommitter {
public:
    using CEtherCATPage::CEtherCATPage;
    void CommitFocusedEdit() override;
};

class CAxisBaseDlg : public CEtherCATPage {
    Q_OBJECT
public:
    CAxisBaseDlg(CEtherCATDoc& doc, QWidget* parent);
    ~CAxisBaseDlg() override;
    void OnInitialUpdate() override;
    CAxisBaseModel* Model() const { return m_model.get(); }
    QComboBox* TypeBox() const { return m_type; }
    QComboBox* DeviceBox() const { return m_device; }
    QPushButton* AutoMapButton() const { return m_autoMap; }
    QComboBox* OutputBox(int row) const { return m_out[size_t(row)]; }
    QComboBox* InputBox(int row) const { return m_in[size_t(row)]; }

private:
    void Show();
    std::unique_ptr<CEsiLibrary> m_library;
    std::unique_ptr<CAxisBaseModel> m_model;
    QLineEdit* m_no;
    QComboBox *m_type, *m_device;
    QPushButton* m_autoMap;
    QGroupBox *m_outBox, *m_inBox;
    std::array<QComboBox*, ecat::kAxisOutputRefs> m_out{};
    std::array<QComboBox*, ecat::kAxisInputRefs> m_in{};
    bool m_bShowing = false;
};

class CAxisUnitDlg : public CKeyedEditPage {
    Q_OBJECT
public:
    CAxisUnitDlg(CEtherCATDoc& doc, QWidget* parent);
    void OnInitialUpdate() override;
    QLineEdit* Edit(int i) const { return m_edits[size_t(i)]; }   // pulses, travel, numerator, denominator
    QCheckBox* ReverseBox() const { return m_reverse; }
    CDrawnPicture* Picture(int i) const { return m_pictures[size_t(i)]; }   // lead screw, disc

private:
    std::unique_ptr<CAxisUnitModel> m_model;
    std::array<QLineEdit*, 4> m_edits{};
    QCheckBox* m_reverse;
    std::array<CDrawnPicture*, 2> m_pictures{};
    bool m_bShowing = false;
};

class CAxisModeDlg : public CKeyedEditPage {
    Q_OBJECT
public:
    CAxisModeDlg(CEtherCATDoc& doc, QWidget* parent);
    void OnInitialUpdate() override;
    QLineEdit* TorqueEdit() const { return m_torque; }
    QLineEdit* MaxSpeedEdit() const { return m_maxSpeed; }
    QLabel* NegLabel() const { return m_limit.negLabel; }

private:
    void Show();
    std::unique_ptr<CAxisModeModel> m_model;
    QComboBox *m_encoder, *m_deviceMode, *m_pulseOut;
    QCheckBox* m_softLimit;
    tagAxisLimitRows m_limit;
    tagAxisProbeRows m_probes;
    QGroupBox* m_pulseBox;
    QLineEdit *m_abnormal, *m_follow, *m_maxSpeed, *m_maxAcc, *m_maxJerk, *m_torque;
    QList<QWidget*> m_servoOnly;
    bool m_bShowing = false;
};

class CAxisReturnDlg : public CKeyedEditPage {
    Q_OBJECT
public:
    CAxisReturnDlg(CEtherCATDoc& doc, QWidget* parent);
    void OnInitialUpdate() override;
    // Commits the speed edit that has the focus (its commit waits for the focus to leave).
    void CommitFocusedSpeed();
    void CommitFocusedEdit() override
    {
        CommitFocusedSpeed();
        CKeyedEditPage::CommitFocusedEdit();
    }
    QComboBox* SignalBox(int s) const { return m_signal[size_t(s)]; }
    QComboBox* MethodBox() const { return m_method; }
    QLineEdit* SpeedEdit(bool approach) const { return approach ? m_approach : m_speed; }
    QLineEdit* TimeoutEdit() const { return m_timeout; }
    QLineEdit* InputNoEdit(int row) const { return m_inNo[size_t(row)]; }
    QLabel* Picture() const { return m_picture; }
    QString PictureFile() const { return m_strPicture; }

private:
    void Show();
    void ShowPicture();
    std::unique_ptr<CAxisReturnModel> m_model;
    std::array<QComboBox*, axishome::kSignals> m_signal{};
    QComboBox *m_method, *m_originLogic, *m_posLogic, *m_negLogic, *m_zInput;
    QLineEdit *m_speed, *m_acc, *m_approach, *m_timeout;
    std::array<QComboBox*, 3> m_inKind{};
    std::array<QLineEdit*, 3> m_inNo{};
    QList<QWidget*> m_inputRow;
    QLabel* m_picture;
    QString m_strPicture;
    bool m_bShowing = false;
};

class CAxisEncoderModeDlg : public CKeyedEditPage {
    Q_OBJECT
public:
    CAxisEncoderModeDlg(CEtherCATDoc& doc, QWidget* parent);
    void OnInitialUpdate() override;
    QComboBox* CounterBox() const { return m_counter; }
    QLabel* HintLabel() const { return m_hint; }
    QLineEdit* CompareWidthEdit() const { return m_width; }

private:
    void Show();
    std::unique_ptr<CAxisEncoderModel> m_model;
    QComboBox *m_deviceMode, *m_counter, *m_compareUnit;
    QLabel* m_hint;
    QLineEdit* m_width;
    tagAxisLimitRows m_limit;
    tagAxisProbeRows m_probes;
    QGroupBox *m_counterBox, *m_presetBox, *m_compareBox;
    std::array<QCheckBox*, 4> m_rowCheck{};      // reset, enable, preset, compare
    std::array<QComboBox*, 4> m_rowInput{};
    bool m_bShowing = false;
};

// The area the ramps are drawn in.
class CAxisCurveWidget : public QWidget {
public:
    explicit CAxisCurveWidget(QWidget* parent) : QWidget(parent) {}
    axisramp::Ramp ramp;

protected:
    void paintEvent(QPaintEvent*) override;
};

class CAxisConvertDlg : public CEtherCATPage, public IEditCommitter {
    Q_OBJECT
public:
    CAxisConvertDlg(CEtherCATDoc& doc, QWidget* parent);
    void OnInitialUpdate() override;
    // The edits commit when they lose the focus; this commits the one that has it.
    void CommitFocusedEdit() override;
    QLineEdit* Edit(int e) const { return m_edits[size_t(e)]; }
    QSlider* SmoothBar(bool dec) const { return dec ? m_decSmooth : m_accSmooth; }
    QLabel* SmoothText(bool dec) const { return dec ? m_decSmoothText : m_accSmoothText; }
    CAxisConvertModel* Model() const { return m_model.get(); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void Show();
    void CommitEdit(int k);
    std::unique_ptr<CAxisConvertModel> m_model;
    std::array<QLineEdit*, CAxisConvertModel::kEdits> m_edits{};
    QCheckBox* m_same;
    QRadioButton *m_byTimes, *m_direct;
    QSlider *m_accSmooth, *m_decSmooth;
    QLabel *m_accSmoothText, *m_decSmoothText;
    CAxisCurveWidget* m_curves;
    bool m_bShowing = false;
};

class CAxisGroupBaseDlg : public CEtherCATPage {
    Q_OBJECT
public:
    CAxisGroupBaseDlg(CEtherCATDoc& doc, QWidget* parent);
    void OnInitialUpdate() override;
    QComboBox* MemberBox(int j) const { return m_members[size_t(j)]; }

private:
    void Show();
    std::unique_ptr<CAxisGroupBaseModel> m_model;
    QLineEdit* m_no;
    std::array<QComboBox*, tagEtherCATAxisGroup::kPositions> m_members{};
    bool m_bShowing = false;
};

class CAxisGroupParamDlg : public CKeyedEditPage {
    Q_OBJECT
public:
    CAxisGroupParamDlg(CEtherCATDoc& doc, QWidget* parent);
    void OnInitialUpdate() override;
    QComboBox* StopModeBox() const { return m_stop; }
    QLineEdit* Edit(int field) const { return m_edits[size_t(field)]; }

private:
    std::unique_ptr<CAxisGroupParamModel> m_model;
    std::array<QLineEdit*, 3> m_edits{};
    QComboBox* m_stop;
    bool m_bShowing = false;
};

void g_RegisterEtherCATAxisPages();
