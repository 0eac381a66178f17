#pragma once
// "读取数据寄存器值": the range edits, the grid of values with its number-form column, and the
// two buttons that write the values into the data block (dataregread.h).
#include "mainframe/dataregread.h"
#include <QDialog>

class QLineEdit;
class QPushButton;
class CFlexGrid;

class CReadDataRegDlg : public QDialog {
    Q_OBJECT
public:
    explicit CReadDataRegDlg(QWidget* parent = nullptr);
    CReadDataRegModel& Model() { return m_model; }
    QLineEdit* FirstEdit() const { return m_first; }
    QLineEdit* LastEdit() const { return m_last; }
    CFlexGrid* Grid() const { return m_grid; }
    QPushButton* ReadButton() const { return m_read; }
    QPushButton* MergeButton() const { return m_merge; }
    QPushButton* OverwriteButton() const { return m_overwrite; }
    void OnRead();
    void OnWrite(bool overwrite);
    // Shows a row's value in the form chosen in its last column.
    void OnFormChanged(int row);

private:
    CReadDataRegModel m_model;
    QLineEdit* m_first;
    QLineEdit* m_last;
    CFlexGrid* m_grid;
    QPushButton* m_read;
    QPushButton* m_merge;
    QPushButton* m_overwrite;
};

// Command 33024: the Modbus guard, the dialog, then the open data block follows the file.
void g_OnReadDataRegisters();
