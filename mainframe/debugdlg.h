#pragma once
// The element write and force dialogs as windows, thin layers over their models
// (debugdlgmodel.h): the batch dialog, run modally through the modal runner, and the modeless
// set-element dialog the main window keeps.
#include "mainframe/debugdlgmodel.h"
#include <QDialog>
#include <memory>

class CFlexGrid;
class QComboBox;
class QLineEdit;
class QPushButton;

// Dialog 225: mode 1 force, 2 write, 3 unforce, 4 read all forced.
class CDebugDlg : public QDialog {
    Q_OBJECT
public:
    CDebugDlg(int mode, const CSoftAddrMap* elems, QWidget* parent = nullptr, const tagDebugEnv& env = tagDebugEnv::OfApp());
    ~CDebugDlg() override;
    CDebugModel& Model() { return *m_model; }
    CFlexGrid* Grid() const { return m_grid; }
    void accept() override;

private:
    CFlexGrid* m_grid;
    std::unique_ptr<CDebugModel> m_model;
};

// Runs the batch dialog for the elements (mode 1-3) or every forced element (mode 4).
int g_RunDebugDlg(int mode, const CSoftAddrMap* elems, QWidget* parent = nullptr);
// The command "读取所有强制": the batch dialog in mode 4.
void g_ShowReadAllForcedDlg();

// Dialog 278, modeless; Enter and closing the window destroy it through the main window, "关闭"
// only hides it.
class CDebugNewDlg : public QDialog {
    Q_OBJECT
public:
    explicit CDebugNewDlg(const tagDebugEnv& env, QWidget* parent = nullptr);
    ~CDebugNewDlg() override;
    CDebugNewModel& Model() { return m_model; }
    // New elements (null: the lists stay) and the operand to preselect.
    void SetElements(const CSoftAddrMap* elems, int index);
    QComboBox* BitCombo() const { return m_bit; }
    QComboBox* WordCombo() const { return m_word; }
    QComboBox* RadixCombo() const { return m_radix; }
    QComboBox* TypeCombo() const { return m_type; }
    QLineEdit* ValueEdit() const { return m_value; }
    // The buttons by their numbers: 3 ON, 4 OFF, 5 toggle, 6 set, 2 close.
    QPushButton* Button(int id) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FillFromModel();
    void TakeIntoModel();
    void DestroyThroughFrame();

    CDebugNewModel m_model;
    QComboBox* m_bit;
    QComboBox* m_word;
    QComboBox* m_radix;
    QComboBox* m_type;
    QLineEdit* m_value;
    QPushButton* m_buttons[5] = {};
};
