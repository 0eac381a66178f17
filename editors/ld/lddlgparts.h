#pragma once
// Parts the ladder editor's dialogs share: their OK and Cancel buttons, and the parameter grid
// of the instruction and call dialogs (one typed value column, every other column read-only).
#include <QList>
#include <QStringList>
#include <QTableWidget>
#include <vector>

class QDialog;
class QDialogButtonBox;

// OK and Cancel in the interface language, wired to accept and reject.
QDialogButtonBox* g_LDDialogButtons(QDialog* dialog);

class CLDValueGrid : public QTableWidget {
    Q_OBJECT
public:
    // titles: the column titles; valueColumn: the only column typed into, at most maxLength
    // characters; widths: each column's part of the grid's width (0: as its contents need).
    CLDValueGrid(const QStringList& titles, int valueColumn, int maxLength, std::vector<double> widths, QWidget* parent = nullptr);
    // One row per entry, the columns in order; the value column keeps what it is given.
    void SetRows(const QList<QStringList>& rows);
    int ValueColumn() const { return m_nValueColumn; }
    QString Value(int row) const;
    void SetValue(int row, const QString& value);

signals:
    void valueEdited(int row, const QString& value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SetColumnWidths();
    // The width of all the column titles side by side.
    int TitlesWidth() const;

    int m_nValueColumn;
    std::vector<double> m_widths;
    bool m_bFilling = false;
};
