#pragma once
// The cam dialogs: the general cam editor (table grid beside the live preview) and the cam-switch
// editor (switch grid over the timing ruler). Both work on their headless models and write into
// the live record only on their own OK.
#include "config/cam/campointmodel.h"
#include "config/cam/campreview.h"
#include "config/cam/camswitchmodel.h"
#include <QDialog>
#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

class CFlexGrid;
class QBoxLayout;
class QHBoxLayout;
class QPushButton;
class QLineEdit;
class QLabel;
class QRadioButton;
class QCheckBox;
class QComboBox;
class QScrollBar;

// The preview frame: paints the model's points and turns the mouse into the model's drag rules.
class CCamPreviewFrame : public QWidget {
    Q_OBJECT
public:
    CCamPreviewFrame(CCamPointModel& model, QWidget* parent);
    const CCamPlotGeometry& Geometry() const { return m_geometry; }
    QImage Render();
signals:
    void PointsChanged();

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    CCamPointModel& m_model;
    CCamPlotGeometry m_geometry;
    tagCamPreviewDrag m_drag;
};

class CCamElectronicDlg : public QDialog {
    Q_OBJECT
public:
    CCamElectronicDlg(CCamSetting* record, bool freeRange, bool editable, QWidget* parent = nullptr);
    ~CCamElectronicDlg() override;
    CCamPointModel& Model() { return *m_model; }
    void accept() override;
    void reject() override;

private:
    void FillGrid();
    void Refresh();
    void OnExport();
    void OnImport();
    void OnSwitches();
    void OnUnit(bool millimetres);
    void OnEdit(QLineEdit* edit);
    // The master length or a slave limit as typed: applied, or refused in a box naming the field
    // with the typed text kept in it. False when refused.
    bool TakeField(QLineEdit* edit);

    CCamSetting* m_record;
    bool m_refusing = false;  // a refusal of a field was just said; a click it interrupted says nothing more
    bool m_editable;
    std::unique_ptr<CCamPointModel> m_model;
    CFlexGrid* m_grid = nullptr;
    CCamPreviewFrame* m_preview = nullptr;
    QRadioButton* m_pulses = nullptr;
    QRadioButton* m_mm = nullptr;
    QLineEdit* m_length = nullptr;
    QLineEdit* m_min = nullptr;
    QLineEdit* m_max = nullptr;
    QLabel* m_lengthHint = nullptr;
    QLabel* m_rangeHint = nullptr;
};

// The timing ruler of the cam-switch editor.
class CCamRulerFrame : public QWidget {
    Q_OBJECT
public:
    CCamRulerFrame(CCamSwitchModel& model, QWidget* parent);
signals:
    void SwitchesChanged();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    CCamSwitchModel& m_model;
    int m_dragEntry = -1;
};

// The D, M and Y ranges of the open project's model that switch elements may name.
tagCamElemRanges g_CamElemRanges();
// The row of the three cam kinds (general, flying shear, chasing cut) at the top of a cam
// dialog: only the dialog's own kind is checked and enabled.
QHBoxLayout* g_CamKindRow(QWidget* parent, int kind);

// Cancel on a cam editor: with changes it asks 64354 first; Yes confirms the dialog instead,
// Cancel keeps it open. True when the dialog is to close without its changes.
bool g_CamCancelKeepsNothing(QDialog& dlg, bool changed, unsigned style = 0);

// The pictures of the grids' insert (add) and delete cells.
QImage g_CamGridPicture(bool insert);

// The point grid of the cam table editors: the number, master, slave, speed ratio and line type
// columns and the insert and delete icons, with the titles and line types given ("|"-separated).
void g_SetUpCamPointGrid(CFlexGrid* grid, const QString& titles, const QString& lineTypes, bool editable);
// Fills the grid with n points: the texts of the first five columns (grey where fixed) and the
// insert and delete icons where a point has them.
struct tagCamPointRows {
    int n = 0;
    std::function<QString(int point, int col)> text;
    std::function<bool(int point, int col)> fixed;
    std::function<bool(int point)> insert, remove;
};
void g_FillCamPointGrid(CFlexGrid* grid, const tagCamPointRows& rows);

// The buttons under a cam table editor: export, import, cam switches, then OK and Cancel;
// OK and import only when the table may be changed.
struct tagCamButtons {
    QPushButton* exportFile;
    QPushButton* importFile;
    QPushButton* camSwitch;
    QPushButton* ok;
    QPushButton* cancel;
};
tagCamButtons g_CamButtonRow(QWidget* parent, QBoxLayout* top, bool editable);

// Paints the ruler into image.
void g_PaintCamRuler(QImage& image, const CCamSwitchModel& model);

class CCamEjectorDlg : public QDialog {
    Q_OBJECT
public:
    CCamEjectorDlg(tagCamSwitchSet* set, CCamSwitchModel::UnitMode unit, const QString& masterLength, bool dynamic,
                   const tagCamElemRanges& ranges, bool editable, QWidget* parent = nullptr);
    CCamSwitchModel& Model() { return *m_model; }
    void accept() override;
    void reject() override;

private:
    void FillGrid();
    void Refresh();
    bool AskFix();

    tagCamSwitchSet* m_set;
    bool m_dynamic;
    std::unique_ptr<CCamSwitchModel> m_model;
    CFlexGrid* m_grid = nullptr;
    CCamRulerFrame* m_ruler = nullptr;
    QScrollBar* m_scroll = nullptr;
    QCheckBox* m_sync = nullptr;
    QLineEdit* m_firstD = nullptr;
    QLineEdit* m_lastD = nullptr;
    QComboBox* m_output = nullptr;
    std::vector<int> m_rowEntry;  // grid row -> entry (-1 element row, -2 append row)
    std::vector<int> m_rowGroup;
};
