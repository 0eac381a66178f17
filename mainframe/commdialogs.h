#pragma once
// The modeless progress of a modem dial, created hidden with the main window. Its buttons call
// back into the frame: "重拨" (redial) dials again, the second button hides the progress.
#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

class CDialProcessDlg : public QDialog {
    Q_OBJECT
public:
    explicit CDialProcessDlg(QWidget* owner);
    void SetTextLine1(const QString& text);
    void SetTextLine2(const QString& text);
    void SetButton1Text(const QString& text);
    // Both buttons shown by `show`; button 2 reads "取消" while enabled, "关闭" otherwise; button 1
    // is enabled by `enable`.
    void SetButtons(bool show, bool enable);
    QString TextLine1() const;
    QString TextLine2() const;

    std::function<void()> onRedial;
    std::function<void()> onHide;

private:
    QLabel* m_line1;
    QLabel* m_line2;
    QPushButton* m_button1;
    QPushButton* m_button2;
};
