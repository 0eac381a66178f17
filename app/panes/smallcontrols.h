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
class QLineEdit;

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

// A spin box that shows and steps its number in decimal or octal (7 is followed by 10). Given a
// buddy edit, the number is the buddy's text: the spin shows only its arrows, a step starts from
// what is typed in the buddy, and the buddy's Up and Down keys step it too.
class CMultiBaseSpin : public QSpinBox {
    Q_OBJECT
public:
    explicit CMultiBaseSpin(QWidget* parent = nullptr);
    // 8 or 10; any other base counts as 10.
    void SetBase(int base);
    int GetBase() const { return displayIntegerBase(); }
    void SetBuddy(QLineEdit* buddy);
    QLineEdit* GetBuddy() const { return m_buddy; }
    void stepBy(int steps) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TakeBuddyNumber();

    QLineEdit* m_buddy = nullptr;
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
