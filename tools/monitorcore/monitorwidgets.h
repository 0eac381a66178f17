#pragma once
// The thin dialogs both monitor programs show (the channel dialog and the language dialog), the
// pictures of their grids and the application loop around a main window.
#include "tools/monitorcore/elemselectmodel.h"
#include "tools/monitorcore/monitorlang.h"
#include <QDialog>
#include <QGroupBox>
#include <QPixmap>

class CMonitorModelBase;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Grid pictures drawn for the screen's pixel ratio.
enum class EGridPicture { Ticked, Empty, Gear, Cross };
QPixmap g_GridPicture(EGridPicture picture, qreal devicePixelRatio);
// A square showing a colour, for colour buttons.
QPixmap g_ColourSwatch(const QColor& colour, qreal devicePixelRatio);

class CElemSelectDlg : public QDialog {
    Q_OBJECT
public:
    // kinds: the element kinds offered (the controller model's); empty: the program's kinds.
    CElemSelectDlg(CElemSelectModel::Variant variant, bool addMode, QWidget* parent = nullptr, std::vector<tagElemKind> kinds = {});
    CElemSelectModel& Model() { return m_model; }
    // Fills the controls from the model's channel (after the caller set it).
    void Open();
    QComboBox* KindList() const { return m_kind; }
    QLineEdit* AddressEdit() const { return m_address; }
    QComboBox* TypeList() const { return m_type; }
    void accept() override;

private:
    void Show();
    void ShowColour();

    CElemSelectModel m_model;
    QComboBox* m_kind;
    QLineEdit* m_address;
    QLabel* m_addressLabel;
    QComboBox* m_axis;
    QLabel* m_axisLabel;
    QComboBox* m_item;
    QLabel* m_itemLabel;
    QComboBox* m_type;
    QPushButton* m_colour;
    QLabel* m_colourLabel;
};

class CLanguageDlg : public QDialog {
    Q_OBJECT
public:
    CLanguageDlg(CMonitorApp& app, UINT failId, QWidget* parent = nullptr);
    CLanguageModel& Model() { return m_model; }
    QComboBox* List() const { return m_list; }
    void accept() override;

private:
    CLanguageModel m_model;
    QComboBox* m_list;
};

// The "Element Write" group of both windows: address, value, data type and the Write button,
// which hands the fields to the model and writes, and below it what became of the last write.
class CElemWriteBox : public QGroupBox {
    Q_OBJECT
public:
    CElemWriteBox(CMonitorModelBase& model, QWidget* parent);
    void Show();
    // The model's word on the last write (red for one not made).
    void ShowStatus();
    QLabel* StatusLabel() const { return m_status; }
    // Fields to the model, then its write.
    void Write();
    QLineEdit* AddressEdit() const { return m_address; }
    QLineEdit* ValueEdit() const { return m_value; }
    QPushButton* WriteButton() const { return m_write; }

private:
    CMonitorModelBase& m_model;
    QLineEdit* m_address;
    QLineEdit* m_value;
    QComboBox* m_type;
    QPushButton* m_write;
    QLabel* m_status;
};

// "Communicate": the link settings dialog on a copy of the model's link; OK keeps it; the
// library takes the link after the dialog either way.
void g_EditMonitorLink(CMonitorModelBase& model, QWidget* parent);
// The language dialog, then the restart question (restartId) when the language changed; true
// when the window should close for a restart.
bool g_SwitchMonitorLanguage(CMonitorApp& app, UINT failId, UINT restartId, QWidget* parent);
// Shows a hover text ("\r\n" lines) beside the mouse over a widget, or hides it when empty.
void g_ShowHoverTip(QWidget* over, const QPoint& at, const QString& text);

// The start of a program: the string tables, the prompt service, the link library and the
// passes of the main window. makeAndRun runs one pass (the window modal, then its save).
int g_RunMonitorProgram(const QString& deliverable, const std::function<void(CMonitorApp&)>& pass);
