#pragma once
// The product information box (Help / About).
#include <QDialog>

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    // The texts the box shows, in order: product line, name/version/release line, brand line.
    static QStringList Lines();
};
