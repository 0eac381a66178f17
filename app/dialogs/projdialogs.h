#pragma once
// The project dialogs as windows: thin layers over the rule models (projproperty.h,
// passwordmodels.h). Password edits echo as dots and take at most 16 characters.
#include "app/appservices.h"
#include <QDialog>
#include <QString>

class QLineEdit;
class QComboBox;
class QCheckBox;
class QPushButton;
class CProjPropertyModel;

// Password prompt (213): "请输入%s密码" with the word.
class CPassWordDlg : public QDialog {
    Q_OBJECT
public:
    explicit CPassWordDlg(const QString& word, QWidget* parent = nullptr);
    QString GetPassword() const;

private:
    QLineEdit* m_edit;
};

// Set project password (429).
class CProjCryptDlg : public QDialog {
    Q_OBJECT
public:
    explicit CProjCryptDlg(QWidget* parent = nullptr);
    QString GetPassword() const;
    void accept() override;

private:
    QLineEdit* m_password;
    QLineEdit* m_confirm;
};

// Protect (encrypt) or unprotect one program file over its model.
class CCryptModel;
class CCryptDlg : public QDialog {
    Q_OBJECT
public:
    CCryptDlg(CCryptModel& model, QWidget* parent = nullptr);
    void accept() override;

private:
    CCryptModel& m_model;
    QLineEdit* m_password;
    QLineEdit* m_confirm = nullptr;
};

// Project properties (192) over its model.
class CProjPropertyDlg : public QDialog {
    Q_OBJECT
public:
    CProjPropertyDlg(CProjPropertyModel& model, QWidget* parent = nullptr);
    void accept() override;

private:
    void Refresh();
    CProjPropertyModel& m_model;
    QCheckBox* m_temp;
    QLineEdit* m_name;
    QLineEdit* m_folder;
    QPushButton* m_browse;
    QComboBox* m_plc;
    QComboBox* m_editor;
    QLineEdit* m_desc;
};

// The windows of the project property dialog and the password prompt; the application
// registers them at start-up unless answers were registered before.
class CProjectDialogs : public IProjectPrompts {
public:
    bool RunProjProperty(CProjPropertyModel& model) override;
    bool AskPassword(const QString& word, QString& typed) override;
};
