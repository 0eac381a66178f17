#pragma once
// Small controls of the port and Modbus dialogs: a number edit with up/down arrows that keeps
// whatever digits are typed (the dialogs check the range on OK and say so) and steps within its
// range; the IPv4 address edit of four fields is the platform's (ipaddressedit.h).
#include <QAbstractSpinBox>
#include "platform/widgets/ipaddressedit.h"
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
