#pragma once
// The first two pages of a slave document: the slave's identity and its synchronisation
// (CSlaveDcModel), thin widgets over the document's working copy.
#include "config/ethercat/document/ethercatdocs.h"
#include "config/ethercat/slave/slavedcmodel.h"
#include <array>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class CEtherCATSlaveInfoDlg : public CEtherCATPage {
    Q_OBJECT
public:
    CEtherCATSlaveInfoDlg(CEtherCATDoc& doc, QWidget* parent);
    void OnInitialUpdate() override;
    QString Value(int i) const;

private:
    std::array<QLabel*, 7> m_values{};
};

class CEtherCATSlaveDcDlg : public CEtherCATPage {
    Q_OBJECT
public:
    CEtherCATSlaveDcDlg(CEtherCATDoc& doc, QWidget* parent);
    void OnInitialUpdate() override;
    CSlaveDcModel* Model() const { return m_model.get(); }
    QComboBox* ModeBox() const { return m_mode; }
    QCheckBox* EventCheck() const { return m_event; }

private:
    struct SyncWidgets {
        QCheckBox* check = nullptr;
        QButtonGroup* radios = nullptr;
        QComboBox* factor = nullptr;
        QLineEdit* cycle = nullptr;
        QLineEdit* shift = nullptr;
    };
    // Shows the model's state in the controls without re-entering the handlers.
    void Show();

    std::unique_ptr<CSlaveDcModel> m_model;
    QComboBox* m_mode;
    QCheckBox* m_event;
    QLineEdit* m_cycleText;
    std::array<SyncWidgets, 2> m_sync;
    bool m_bShowing = false;
};

void g_RegisterEtherCATPages();
