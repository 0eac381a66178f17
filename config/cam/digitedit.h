#pragma once
// The numeric edit of the cut parameter dialogs (their decimal fields): any text may be typed; on losing the focus the
// text is rewritten as a number with a fixed number of decimals (only when that changes it), and
// every change of the text is posted to the owner, so a dialog keeps one modified flag for all its
// numeric fields.
#include <QEvent>
#include <QLineEdit>

class CDigitEdit : public QLineEdit {
    Q_OBJECT
public:
    // The event type posted to the parent widget on every change of the text.
    static constexpr int nChangedEvent = QEvent::User + 419;

    explicit CDigitEdit(QWidget* parent = nullptr);
    int Decimals() const { return m_nDecimals; }
    void SetDecimals(int decimals) { m_nDecimals = decimals; }
    // The rewrite done when the focus leaves (also callable when a dialog confirms).
    void Normalize();

signals:
    // Emitted after the change that caused it was handled (queued, as the posted event).
    void DigitEditChanged();

protected:
    void focusOutEvent(QFocusEvent* e) override;

private:
    void PostChanged();
    int m_nDecimals = 0;
};
