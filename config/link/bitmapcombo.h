#pragma once
// A drop-down list whose items show a small picture and an optional text (the serial port
// lists). The caller owns the pictures; the list keeps a pointer to each. Magenta pixels of a
// picture are transparent.
#include <QComboBox>
#include <QPixmap>
#include <functional>

class CBitmapCombo : public QComboBox {
    Q_OBJECT
public:
    explicit CBitmapCombo(QWidget* parent = nullptr);
    // Inserts the item; -1 when the list refused it (the sizes stay as they were).
    int InsertItem(int index, const QPixmap* bitmap, const QString& text);
    int AddItem(const QPixmap* bitmap, const QString& text) { return InsertItem(count(), bitmap, text); }
    int LargestWidth() const { return m_maxWidth; }
    int LargestHeight() const { return m_maxHeight; }
    // Height of every item and of the selection field: the largest picture height + 6.
    int ItemHeight() const { return m_maxHeight + 6; }
    // The size an item asks for: the largest picture + 2 each way.
    QSize MeasureItem() const { return {m_maxWidth + 2, m_maxHeight + 2}; }
    // Draws item `index` (-1: the selection field) into rect.
    void DrawItem(QPainter& p, const QRect& rect, int index, bool selected, bool focus) const;

    // Called before the list drops down (the port lists fill themselves anew then).
    std::function<void()> onDropDown;
    void showPopup() override;

    // The picture of a serial port (a connector), drawn on magenta.
    static QPixmap SerialPortPicture(int size = 16, qreal ratio = 1.0);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void DrawContent(QPainter& p, const QRect& rect, int index) const;
    int m_maxWidth = 0;
    int m_maxHeight = 0;
};
