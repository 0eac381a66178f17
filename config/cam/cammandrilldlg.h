#pragma once
// The cam-switch table of an older cam record: element groups and their switch points, with
// the forward and backward actions and the D-register mirror. The grid shows the headless
// CCamMandrillModel; the record is rewritten only on OK.
#include <QDialog>
#include <QString>
#include <memory>

class CCamMandrillModel;
class CFlexGrid;
class QCheckBox;
class QComboBox;
class QLineEdit;
struct tagCamElemRanges;
struct tagCamSwitchSet;

class CCamMandrillDlg : public QDialog {
    Q_OBJECT
public:
    // unit: 0 pulses, 1 millimetres; masterLength: the cam editor's master length text, the
    // upper limit of positions. Read only unless editable.
    CCamMandrillDlg(tagCamSwitchSet* set, int unit, const QString& masterLength, const tagCamElemRanges& ranges, bool editable,
                    QWidget* parent = nullptr);
    ~CCamMandrillDlg() override;
    CCamMandrillModel& Model() { return *m_model; }
    CFlexGrid* Grid() const { return m_grid; }
    void accept() override;

private:
    void FillGrid();
    void Refresh();
    bool AskFix();
    bool ApplyFirstD();

    tagCamSwitchSet* m_set;
    bool m_editable;
    std::unique_ptr<CCamMandrillModel> m_model;
    CFlexGrid* m_grid = nullptr;
    QCheckBox* m_sync = nullptr;
    QComboBox* m_dKind = nullptr;
    QLineEdit* m_firstD = nullptr;
    QLineEdit* m_lastD = nullptr;
};

// Runs the dialog on the live switch set and rewrites it on OK (true). unit: 0 pulses, 1
// millimetres; masterLength: the cam editor's master length text, the upper limit of positions.
bool g_RunCamMandrillDlg(tagCamSwitchSet* set, int unit, const QString& masterLength, bool editable, QWidget* parent);
