#pragma once
// The rules of the power calculator's window without the window: the series and main-module
// choices, the expansion-module grid (a flex grid model the window shows) and the budget result.
// The window binds its combo boxes and result area to it; tests drive it directly.
#include "tools/brevo/brevobudget.h"

#include <QObject>
#include <QStringList>

class CFlexGridModel;
class IBrevoQueryer;

class CBrevoDlgModel : public QObject {
    Q_OBJECT
public:
    enum EColumn { colAddress = 0, colModule = 1, col5V = 2, col24V = 3, colKind = 4, colSupply = 5 };
    static constexpr int kAddresses = 32;
    // The series of separate power modules: the fifth of the series list.
    static constexpr int kPowerSeriesIndex = 4;

    explicit CBrevoDlgModel(CFlexGridModel& grid, QObject* parent = nullptr);
    ~CBrevoDlgModel() override;

    // Reads the module table (message 1 and no lists when it cannot), lays out the grid and
    // selects the first series.
    void Init(const QString& tableXml);
    bool HasQueryer() const { return m_queryer != nullptr; }

    const QStringList& PlcTypes() const { return m_types; }
    int PlcTypeIndex() const { return m_typeIndex; }
    // A new series empties every row and hides the result until the next computation.
    void SelectPlcType(int index);

    const QStringList& MainModules() const { return m_mainModules; }
    int MainModuleIndex() const { return m_mainIndex; }
    void SelectMainModule(int index);

    // Empties the row of an address (grid row 1-32) and computes the budget again.
    void RemoveModule(int row);

    // The result shows only after a computation since the last series change.
    bool ResultVisible() const { return m_bResultVisible; }
    const tagBrevoResult& Result() const { return m_result; }
    // The 24 V current left as the result area shows it ("%d"; empty while hidden).
    QString CurrentLeftText() const;

    // The choices of the supply column for the selected series.
    QString SupplyList() const;

signals:
    void PlcTypesChanged();
    void MainModulesChanged();
    void ResultChanged();

private:
    void SetupGrid();
    void OnCellChanged(int row, int col);
    void ComputeBudget();
    bool IsPowerSeries() const { return m_typeIndex == kPowerSeriesIndex; }
    QString PlcType() const;
    EBrevoSupply SupplyOf(int row) const;

    CFlexGridModel& m_grid;
    IBrevoQueryer* m_queryer = nullptr;
    QStringList m_types;
    int m_typeIndex = -1;
    QString m_lastType;  // the series last handled
    QStringList m_mainModules;
    int m_mainIndex = -1;
    bool m_bProcessEdits = true;  // off while the grid is being emptied
    bool m_bResultVisible = false;
    tagBrevoResult m_result;
};
