#pragma once
// A spin box whose owner stores each value as it is typed. A plain spin box drops the key that
// takes the number beyond its maximum, so "70" typed into 1 to 63 leaves 7 shown and stored
// without a word. Here that key is refused naming the field, and the box shows and hands on again
// the value it held before the typing began.
#include <QSpinBox>
#include <QString>

class CTypedSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit CTypedSpinBox(const QString& fieldLabel, QWidget* parent = nullptr);
    // The range text of the refusal ("%1" the minimum, "%2" the maximum) and its string id, for a
    // part with its own string table; the environment's range text otherwise.
    void SetRangeText(const QString& text, unsigned id)
    {
        m_rangeText = text;
        m_rangeId = id;
    }

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void focusInEvent(QFocusEvent* e) override;

private:
    void Typed(const QString& text);

    QString m_label;
    QString m_rangeText;
    unsigned m_rangeId = 0;
    int m_before = 0;
};
