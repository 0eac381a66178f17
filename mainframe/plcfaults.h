#pragma once
// Rules of the current-faults and fault-history dialogs over their grid model: filling a row from
// a fault record, merging a fresh list of current faults, the history list, the cause-and-remedy
// text of the selected fault and the program step a fault names. The texts come from the
// installation's fault-code table through the application.
#include "extlib/tavrin/communicater.h"
#include <QString>
#include <QVector>

class CFlexGridModel;

class CPlcFaultGrid {
public:
    explicit CPlcFaultGrid(CFlexGridModel& grid) : m_grid(grid) {}
    // Six columns titled from 64358, one fixed row, no editing.
    void Setup();
    void FillRow(int row, const tagErrorInfo& e);
    // The current faults: rows of codes still reported are updated, new codes appended, rows of
    // codes no longer reported removed, and the rest numbered from 1. Code 0 is never shown.
    void MergeCurrent(const QVector<tagErrorInfo>& list);
    // The history: every record with a nonzero code in list order.
    void FillHistory(const QVector<tagErrorInfo>& list);
    void ClearRows();
    int DataRows() const;
    // The code of a data row (column 2); empty for any other row.
    QString CodeOfRow(int row) const;
    // The program step of a row's record when it is above 0; -1 otherwise.
    int StepOfRow(int row) const;

    // The cause and remedy of a code, with line breaks as the box shows them; empty for no code.
    static QString DetailText(const QString& code);

private:
    CFlexGridModel& m_grid;
};

// Reads the current faults (149) or the history (150) and clears the history (151), blocking;
// a failure is reported under the command's text.
long g_ReadPlcFaults(int command, QVector<tagErrorInfo>& list, bool report = true);
long g_ClearPlcFaultHistory();
