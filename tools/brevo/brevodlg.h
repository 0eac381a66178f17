#pragma once
// The power calculator's window: series and main module, the expansion-module grid and the
// result area with a mark per budget (5 V, 24 V, power) and the 24 V current left. A thin layer
// over CBrevoDlgModel.
#include "tools/brevo/brevodlgmodel.h"

#include <QDialog>

class CFlexGrid;
class QComboBox;
class QLabel;

class CBrevoDlg : public QDialog {
    Q_OBJECT
public:
    explicit CBrevoDlg(QWidget* parent = nullptr);
    ~CBrevoDlg() override;

    // Reads the module table and lists the series (message 1 when the table cannot be read).
    void Init(const QString& tableXml);

    CBrevoDlgModel& Model() { return *m_model; }
    CFlexGrid& Grid() { return *m_grid; }
    QComboBox& PlcTypeBox() { return *m_typeBox; }
    QComboBox& MainModuleBox() { return *m_mainBox; }
    // What a budget line shows: its mark's state text, empty while hidden.
    QString LineState(int line) const;
    QString CurrentLeft() const;

private:
    void FitColumns();
    void OnTypesChanged();
    void OnModulesChanged();
    void OnResultChanged();

    struct tagLine {
        class CMarkView* mark = nullptr;
        QLabel* state = nullptr;
    };
    CFlexGrid* m_grid;
    CBrevoDlgModel* m_model;
    QComboBox* m_typeBox;
    QComboBox* m_mainBox;
    tagLine m_lines[3];  // 5 V, 24 V, power
    QLabel* m_left;
};

// The module table the program carries; null when it is missing.
QString g_BrevoTableText();
