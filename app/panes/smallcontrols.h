#pragma once
// Small controls many dialogs and views share: column titles of a grid, the yes / no /
// yes-to-all question, a spin box that steps its number in decimal or octal, and the zoom
// combo box of the zoom toolbar.
#include "resources/quillet_ids.h"
#include <QComboBox>
#include <QDialog>
#include <QSpinBox>
#include <QString>

class CFlexGridModel;
class QLabel;

// Column count and title row from "title|title|...": a leading "|" leaves the first column
// untitled; an empty list changes nothing.
void SetColumnTitles(CFlexGridModel& grid, const QString& titles);

class CQueryDlg : public QDialog {
    Q_OBJECT
public:
    enum Answer { emYes = 0, emNo = 1, emYesToAll = 2 };
    CQueryDlg(const QString& caption, const QString& question, QWidget* parent = nullptr);
    // -1 until the dialog ended.
    int GetAnswer() const { return m_nAnswer; }

    void OnYes();
    void OnYesToAll();
    void reject() override;   // No, Esc and the close box

private:
    int m_nAnswer = -1;
    QLabel* m_question;
};

// One step of a spin box whose buddy shows numbers in `base`. In base 8 the position holds the
// octal digits read as a decimal number; the step is made in octal. Returns false when the
// control's own step applies (other bases, or a step leaving the range); else the new position
// and its text.
bool g_MultiBaseStep(int base, int pos, int step, int minimum, int maximum, int& newPos, QString& text);

class CMultiBaseSpin : public QSpinBox {
    Q_OBJECT
public:
    explicit CMultiBaseSpin(QWidget* parent = nullptr);
    void SetBase(int base) { m_nBase = base; }
    int GetBase() const { return m_nBase; }
    void stepBy(int steps) override;

private:
    int m_nBase = 10;
};

class CZoomComboButton : public QComboBox {
    Q_OBJECT
public:
    static constexpr unsigned kCommandId = ID_VIEW_ZOOM_COMBO;
    explicit CZoomComboButton(QWidget* parent = nullptr);
    void FillZoomList();
    // Selects 50, 75, ... 200; any other value changes nothing.
    void SelectZoom(int percent);
    // The zoom combo holds the keyboard focus (the frame then sends copy, cut and paste to it).
    static bool HasZoomFocus();
    static void SetZoomFocus(bool on);

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
};
