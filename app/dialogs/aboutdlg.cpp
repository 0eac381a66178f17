/*
 * Builds the product information box from the texts of Lines(), one label per entry, beside the
 * application icon. The labels depend on the order of that list, because the constructor picks the
 * third entry by its index.
 */
#include "app/dialogs/aboutdlg.h"
#include "platform/core/strings.h"
#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
constexpr int kReleaseYear = 2026;
constexpr int kReleaseMonth = 12;
const char* kVersion = "V1.0";
}

QStringList CAboutDlg::Lines()
{
    // The two-string arg call fills %1 and %2 together, then each number takes the lowest marker
    // left: 2026 goes to %3 and 12 to %4.
    return {g_DialogText(QStringLiteral("PLC编程/调试软件")),
            g_DialogText(QStringLiteral("%1 %2 版本 %3年%4月"))
                .arg(g_LoadString(AFX_IDS_APP_TITLE), QString::fromLatin1(kVersion))
                .arg(kReleaseYear)
                .arg(kReleaseMonth),
            QStringLiteral("Tessaly © %1").arg(kReleaseYear)};
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(g_DialogText(QStringLiteral("产品信息")));
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("1917"));
    // An application without a window icon gets the style's computer icon, and the same choice
    // serves the title bar below.
    const QIcon appIcon = QApplication::windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon) : QApplication::windowIcon();
    icon->setPixmap(appIcon.pixmap(32, 32));
    icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    top->addWidget(icon);
    auto* text = new QVBoxLayout;
    const QStringList lines = Lines();
    for (int i = 0; i < lines.size(); ++i) {
        auto* l = new QLabel(lines[i], this);
        // Plain text keeps Qt from reading markup into a title or a translated text.
        l->setTextFormat(Qt::PlainText);
        // Index 2 is the brand line of Lines(); inserting a line before it would move this object
        // name to another text.
        if (i == 2)
            l->setObjectName(QStringLiteral("1916"));
        text->addWidget(l);
    }
    top->addLayout(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(g_DialogText(QStringLiteral("确定")));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    setWindowIcon(appIcon);
}
