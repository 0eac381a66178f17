#pragma once
// "Communication Setup and Check": the mode of the temperature modules and a check of the
// controller, its serial port and the stations before any transfer.
#include "plugins/qel/core/qelcommcheck.h"
#include <QDialog>

class QButtonGroup;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace qel {

class CQelCommCheckDlg : public QDialog {
    Q_OBJECT
public:
    CQelCommCheckDlg(IQelCheckLink& link, std::function<QString(std::uint16_t)> modelName, QelMode mode,
                     QWidget* parent = nullptr);
    QelMode Mode() const { return m_mode; }
    // The Check button's work (public for tests that press it without a window system). The
    // check runs beside the window, which keeps painting and shows that it is busy.
    void RunCheck();
    bool IsChecking() const { return m_checking; }
    QPushButton* CheckButton() const { return m_check; }
    QString PlcText() const;
    void reject() override;

private:
    void Layout();
    void Show(const QelCheckResult& r);

    IQelCheckLink& m_link;
    std::function<QString(std::uint16_t)> m_modelName;
    QelMode m_mode;
    QButtonGroup* m_modes = nullptr;
    QLabel* m_plc = nullptr;
    QLabel* m_setupCaption = nullptr;
    QLabel* m_setup = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QTreeWidget* m_stations = nullptr;
    QPushButton* m_check = nullptr;
    bool m_checking = false;
};

}  // namespace qel
