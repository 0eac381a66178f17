#pragma once
// Small controls of the port and Modbus dialogs: a number edit with up/down arrows that keeps
// whatever digits are typed (the dialogs check the range on OK and say so) and steps within its
// range, and an IPv4 address edit of four fields.
#include <QAbstractSpinBox>
#include <QWidget>
#include <array>
#include <cstdint>

class QDialog;
class QDialogButtonBox;
class QLineEdit;

// The OK and Cancel buttons of a configuration dialog, wired to accept and reject.
QDialogButtonBox* g_OkCancelButtons(QDialog* dlg);

class CSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    CSpinEdit(int lo, int hi, int maxLength, QWidget* parent = nullptr);
    QString Text() const;
    void SetText(const QString& text);
    QLineEdit* Edit() const { return lineEdit(); }
    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;

signals:
    // Typed or stepped by the user (not by SetText).
    void Edited(const QString& text);

protected:
    StepEnabled stepEnabled() const override;

private:
    int m_lo, m_hi, m_maxLength;
};

// A number field that never shows leading zeros while it is typed into ("0" then "1" is "1").
void g_DropLeadingZeros(QLineEdit* field);
// The four parts of an address typed in one go: "." and a third digit move to the next part.
void g_ChainAddressParts(const std::array<QLineEdit*, 4>& parts);

class CIpAddressEdit : public QWidget {
    Q_OBJECT
public:
    explicit CIpAddressEdit(QWidget* parent = nullptr);
    // Blank fields read as 0.
    std::array<std::uint8_t, 4> Address() const;
    void SetAddress(const std::array<std::uint8_t, 4>& a);
    QLineEdit* Field(int i) const { return m_fields[size_t(i)]; }

signals:
    void Edited();

private:
    std::array<QLineEdit*, 4> m_fields{};
};
