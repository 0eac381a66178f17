#pragma once
// The control's dialogs: the zoom scale (entered as "n : 1", 0.01 to 100), the start point of
// continuous paths and the about box. The rules are in the two models, the dialogs only bind
// their widgets to them; refusals go through the prompt service.
#include "platform/core/wintypes.h"
#include <QDialog>
#include <QString>
#include <cstdint>

class QLineEdit;
class QPushButton;

// The zoom scale dialog's rules.
class CCoordinateSetModel {
public:
    QString m_strScale;

    // The edit's text changed: it is kept trimmed; the answer is whether OK may be pressed (a
    // text of only the digits 0-9 and points).
    bool OnScaleChanged(const QString& text);
    bool CanOK() const;
    // OK: the scale must lie in 0.01..100 (both included), else the range message and false.
    bool OnOK() const;
    // The leading decimal number of the text (0 when it starts with none).
    static double LeadingNumber(const QString& text);
    // The stored form, the scale times 100 cut to an integer, taken from the typed digits (so
    // that "0.29" stores 29, which binary floating point would make 28).
    static std::int32_t Hundredths(const QString& text);
};

// The start point dialog's rules: two signed integers.
class CSetStartModel {
public:
    static constexpr int kMaxChars = 8;
    std::int32_t m_nX = 0, m_nY = 0;

    // Takes both texts; a text that is not an integer gets the message and false (field 0 for
    // x, 1 for y, says which edit to return to).
    bool OnOK(const QString& xText, const QString& yText, int* field = nullptr);
    // An optionally signed decimal integer with blanks around it, within the 32-bit range.
    static bool ParseInt(const QString& text, std::int32_t& out);
};

class CCoordinateSet : public QDialog {
    Q_OBJECT
public:
    explicit CCoordinateSet(const QString& scale, QWidget* parent = nullptr);
    CCoordinateSetModel& Model() { return m_model; }
    QLineEdit* ScaleEdit() const { return m_pEdit; }
    QPushButton* OkButton() const { return m_pOk; }
    void accept() override;

private:
    CCoordinateSetModel m_model;
    QLineEdit* m_pEdit;
    QPushButton* m_pOk;
};

class CSetStartDlg : public QDialog {
    Q_OBJECT
public:
    CSetStartDlg(std::int32_t x, std::int32_t y, QWidget* parent = nullptr);
    CSetStartModel& Model() { return m_model; }
    QLineEdit* XEdit() const { return m_pX; }
    QLineEdit* YEdit() const { return m_pY; }
    void accept() override;

private:
    CSetStartModel m_model;
    QLineEdit* m_pX;
    QLineEdit* m_pY;
};

class CLuskAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CLuskAboutDlg(QWidget* parent = nullptr);
};
