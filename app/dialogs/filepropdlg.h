#pragma once
// The program property dialog (261) and the interrupt list (262) as windows over their models
// (fileprop.h).
#include <QDialog>
#include <QTreeWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class CFilePropModel;
class CIntListModel;
struct tagFileProp;

// A list that sorts by item data, with the order of its last sort.
class CSortList : public QTreeWidget {
    Q_OBJECT
public:
    explicit CSortList(QWidget* parent = nullptr);
    bool m_bAscending = true;
};

class CIntListDlg : public QDialog {
    Q_OBJECT
public:
    // The caller sets m_nChosen before showing it and reads it after OK.
    CIntListDlg(const QString& caption, QWidget* parent = nullptr);
    ~CIntListDlg() override;
    CIntListModel& Model() { return *m_model; }
    void accept() override;
    int m_nChosen = -1;

private:
    void Fill();
    void showEvent(QShowEvent* e) override;
    bool m_bFilled = false;
    std::unique_ptr<CIntListModel> m_model;
    CSortList* m_free;
    CSortList* m_assigned;
    QLineEdit* m_current;
};

class CFilePropDlg : public QDialog {
    Q_OBJECT
public:
    CFilePropDlg(const tagFileProp& record, bool editable, QWidget* parent = nullptr);
    ~CFilePropDlg() override;
    CFilePropModel& Model() { return *m_model; }
    void accept() override;
    // After OK: name, author, description and interrupt number.
    QString GetName() const;
    QString GetAuthor() const;
    QString GetDescription() const;
    int GetInterruptNumber() const;

private:
    void ChooseInterrupt();
    void ShowEvent();
    void FitEventBox();
    std::unique_ptr<CFilePropModel> m_model;
    QLineEdit* m_name;
    QLineEdit* m_author;
    QLineEdit* m_event;
    QPlainTextEdit* m_desc;
    QPushButton* m_ok;
};
