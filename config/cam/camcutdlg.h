#pragma once
// The cutting-cam dialogs: the flying-shear and chasing-cut parameter dialogs of a cam channel,
// their schematic pictures, and the two cut instruction wizards. The dialogs move texts between
// their edits and the headless models (camcutmodel.h, camcutwizard.h) and show what they answer.
#include "config/cam/camcutmodel.h"
#include "config/cam/camcutwizard.h"
#include "config/cam/campreview.h"
#include <QDialog>
#include <QMap>
#include <QWidget>
#include <functional>
#include <memory>

class CCamSetting;
class QComboBox;
class QLabel;
class QLineEdit;
class QPainter;
class QRadioButton;

// The tool tip over a cut preview at pixel (px, py) whose colour is pixel: the key point or the
// curve value under the mouse, the master position times xScale (degrees of the cycle, or 1).
// Returns current when the search finds nothing; an empty text off the curve and the handles.
QString g_CutPreviewTip(const CamLines& points, const CCamPlotGeometry& g, const QColor& pixel, double px, double py,
                        double xScale, bool masterDecimals, const QString& current);

// The schematic pictures the project draws itself; small draws the copy shown in the dialogs.
void g_PaintFlyCutSchematic(QPainter& p, const QRectF& area, bool small);
void g_PaintChaseCutSchematic(QPainter& p, const QRectF& area, bool small);
QImage g_CutSchematicImage(bool chasing, QSize size, bool small, qreal dpr = 1);

// A preview frame that paints what its source gives and shows the tool tip over it.
class CCutPreviewFrame : public QWidget {
    Q_OBJECT
public:
    using Source = std::function<tagCamPreviewInput()>;
    CCutPreviewFrame(Source source, double xScaleOverLength, bool masterDecimals, QWidget* parent);
    const CCamPlotGeometry& Geometry() const { return m_geometry; }
    QImage Render();
    QString TipText() const { return m_tip; }
    // The tool tip for a mouse position (what mouseMoveEvent shows).
    QString TipAt(QPointF pos);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    Source m_source;
    double m_xScaleOverLength;  // 360: degrees of the cycle; 0: the master position as it is
    bool m_masterDecimals;
    CCamPlotGeometry m_geometry;
    QImage m_last;
    const CamLines* m_points = nullptr;
    QString m_tip = QStringLiteral(" ");
};

// The schematic window ("飞剪示意图" / "追剪示意图").
class CCutDemoDlg : public QDialog {
    Q_OBJECT
public:
    CCutDemoDlg(bool chasing, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool m_chasing;
};

// What both parameter dialogs share: the edits by field id, the preview, the picture, the
// cam-switch button, the modified flag and the cancel question.
class CCutParamDlg : public QDialog {
    Q_OBJECT
public:
    QLineEdit* Edit(int field) const { return m_edits.value(field); }
    CCutPreviewFrame* Preview() const { return m_preview; }
    bool IsModified() const { return m_modified; }
    void reject() override;

protected:
    CCutParamDlg(CCamSetting* record, bool chasing, bool editable, QWidget* parent);
    // The model the dialog edits.
    virtual CCutParamModel& ParamModel() = 0;
    // Builds the left column from the subclass's groups.
    void Build(const std::vector<std::pair<QString, std::vector<std::pair<int, QString>>>>& groups);
    QLineEdit* AddEdit(int field, bool decimal);
    // Control texts into the model.
    void Exchange();
    // Model texts into the controls.
    void Fill();
    void ShowMessage(const tagCutMessage& m);
    void OnSwitches();
    tagCamPreviewInput PreviewInput();

    CCamSetting* m_record;
    bool m_chasing;
    bool m_editable;
    bool m_modified = false;
    QMap<int, QLineEdit*> m_edits;
    QComboBox* m_orderMode = nullptr;
    QComboBox* m_cutType = nullptr;
    std::array<QRadioButton*, 4> m_orders{};
    CCutPreviewFrame* m_preview = nullptr;
    QWidget* m_left = nullptr;
    CamLines m_reset;
};

class CCamFlyCutNewDlg : public CCutParamDlg {
    Q_OBJECT
public:
    // cutTypeAllowed: the model lets the cut type be edited (dynamic cam models).
    CCamFlyCutNewDlg(CCamSetting* record, bool cutTypeAllowed, bool editable, QWidget* parent = nullptr);
    CFlyCutModel& Model() { return *m_model; }
    void accept() override;
    void OnPreview();

protected:
    CCutParamModel& ParamModel() override { return *m_model; }

private:
    void OnCutTypeChange();
    std::unique_ptr<CFlyCutModel> m_model;
};

class CCamFollowCutNewDlg : public CCutParamDlg {
    Q_OBJECT
public:
    CCamFollowCutNewDlg(CCamSetting* record, bool editable, QWidget* parent = nullptr);
    CChaseCutModel& Model() { return *m_model; }
    void accept() override;
    void OnPreview();

protected:
    CCutParamModel& ParamModel() override { return *m_model; }

private:
    std::unique_ptr<CChaseCutModel> m_model;
};

// The wizard of MC_RotaryCut or MC_ChasingCut; after Accepted InstructionText() is the new text.
class CCamInsCutDlg : public QDialog {
    Q_OBJECT
public:
    CCamInsCutDlg(CCutWizardModel::Kind kind, const QString& instructionText, bool readOnly,
                  const QList<unsigned>& dataTypes = {}, QWidget* parent = nullptr);
    CCutWizardModel& Model() { return *m_model; }
    QLineEdit* Edit(int field) const { return m_edits.value(field); }
    QString InstructionText() const { return m_model->InstructionText(); }
    CCutPreviewFrame* Preview() const { return m_preview; }
    void accept() override;
    void OnPreview();

private:
    void Exchange();
    std::unique_ptr<CCutWizardModel> m_model;
    QMap<int, QLineEdit*> m_edits;
    QComboBox* m_mode = nullptr;
    CCutPreviewFrame* m_preview = nullptr;
};
