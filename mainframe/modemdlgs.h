#pragma once
// The windows of modem dialling: the number dialog and the modeless progress window, which
// shows the dialer's state (mainframe/modemdial.h) and hands its two buttons back to it.
#include "mainframe/modemdial.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Makes the window wide enough for its whole title.
void KeepTitleWhole(QWidget& window);

class CDialDlg : public QDialog {
    Q_OBJECT
public:
    CDialDlg(const QString& number, QWidget* parent = nullptr);
    QString GetPhoneNumber() const { return m_number; }
    QLineEdit* NumberEdit() const { return m_edit; }
    void accept() override;

private:
    QLineEdit* m_edit;
    QString m_number;
};

class CDialProcessDlg : public QDialog {
    Q_OBJECT
public:
    CDialProcessDlg(CModemDialer& dialer, QWidget* parent = nullptr);
    // Shows the dialer's state (text, buttons, visibility).
    void Refresh();
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }
    QString Line1() const;
    QString Line2() const;

    void reject() override;
    // While dialling, the other windows take no input.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    CModemDialer& m_dialer;
    bool m_holdOthers = false;
    QLabel* m_line1;
    QLabel* m_line2;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};
