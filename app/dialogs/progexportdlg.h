#pragma once
// The program export (319) and import (321) dialogs over their models (progexport.h).
#include <QDialog>
#include <memory>

class QLabel;
class CFlexGrid;
class CPrgLibModel;
class CExportPrgModel;
class CImportPrgModel;

class CPrgLibDlgBase : public QDialog {
    Q_OBJECT
public:
    CFlexGrid* GetGrid() const { return m_grid; }

protected:
    CPrgLibDlgBase(const QString& caption, const QString& group, const QString& action, QWidget* parent);
    void Bind(CPrgLibModel* model);
    void ShowFolder();
    void FocusAfterRun();
    bool eventFilter(QObject* watched, QEvent* event) override;
    virtual void OnBrowse();
    virtual void OnRun() = 0;

    CFlexGrid* m_grid;
    QLabel* m_folder;
    CPrgLibModel* m_base = nullptr;
};

class CExportPrgdlg : public CPrgLibDlgBase {
    Q_OBJECT
public:
    explicit CExportPrgdlg(QWidget* parent = nullptr);
    ~CExportPrgdlg() override;
    CExportPrgModel& Model() { return *m_model; }

private:
    void OnRun() override;
    std::unique_ptr<CExportPrgModel> m_model;
};

class CImportPrgDlg : public CPrgLibDlgBase {
    Q_OBJECT
public:
    explicit CImportPrgDlg(QWidget* parent = nullptr);
    ~CImportPrgDlg() override;
    CImportPrgModel& Model() { return *m_model; }
    // The line under the list that names the files of the folder it leaves out, and why.
    QLabel* LeftOutNote() const { return m_leftOut; }

private:
    void OnRun() override;
    void OnBrowse() override;
    void ShowLeftOut();
    std::unique_ptr<CImportPrgModel> m_model;
    QLabel* m_leftOut;
};

// The commands 33032 (export) and 33031 (import): the open project is saved first and the
// dialog opens only when that succeeded.
void g_RunProgramExport(QWidget* parent);
void g_RunProgramImport(QWidget* parent);
