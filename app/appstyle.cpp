#include "app/appstyle.h"
#include "resources/quillet_ids.h"
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <memory>

namespace {
const QColor kMacFace(0xDD, 0xDD, 0xDD);

// Flat light-grey bars, popup separators inset 12 px, rounded 6x6 tool buttons with an inner
// highlight line, darker pressed face with an inner shadow.
class CMacStyle : public QProxyStyle {
public:
    CMacStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p, const QWidget* w) const override
    {
        if (pe == PE_PanelButtonTool) {
            const QColor shadow = opt->palette.color(QPalette::Dark);
            const QColor dark = opt->palette.color(QPalette::Shadow);
            const QColor highlight = opt->palette.color(QPalette::Light);
            const QColor pressedFace((kMacFace.red() + shadow.red()) / 2, (kMacFace.green() + shadow.green()) / 2,
                                     (kMacFace.blue() + shadow.blue()) / 2);
            const bool pressed = opt->state & (State_Sunken | State_On);
            const bool hot = opt->state & State_MouseOver;
            if (!pressed && !hot)
                return;
            p->save();
            p->setRenderHint(QPainter::Antialiasing, false);
            const QRect r = opt->rect.adjusted(0, 0, -1, -1);
            p->setPen(dark);
            p->setBrush(pressed ? pressedFace : kMacFace);
            p->drawRoundedRect(r, 3, 3);
            p->setPen(pressed ? shadow : highlight);
            p->drawLine(r.left() + 2, r.bottom() - 3, r.left() + 2, r.top() + 2);
            p->drawLine(r.left() + 2, r.top() + 2, r.right() - 3, r.top() + 2);
            p->restore();
            return;
        }
        if (pe == PE_IndicatorToolBarSeparator)
            return;  // toolbar separators are not drawn
        QProxyStyle::drawPrimitive(pe, opt, p, w);
    }

    void drawControl(ControlElement ce, const QStyleOption* opt, QPainter* p, const QWidget* w) const override
    {
        if (ce == CE_MenuItem) {
            if (auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(opt); mi && mi->menuItemType == QStyleOptionMenuItem::Separator) {
                p->save();
                p->fillRect(opt->rect, opt->palette.window());
                p->setPen(opt->palette.color(QPalette::Dark));
                const int y = opt->rect.center().y();
                p->drawLine(opt->rect.left() + 12, y, opt->rect.right(), y);
                p->restore();
                return;
            }
        }
        if (ce == CE_ToolBar || ce == CE_MenuBarEmptyArea || ce == CE_DockWidgetTitle) {
            p->fillRect(opt->rect, kMacFace);
            if (ce != CE_DockWidgetTitle)
                return;
        }
        QProxyStyle::drawControl(ce, opt, p, w);
    }

    void polish(QPalette& pal) override
    {
        QProxyStyle::polish(pal);
        pal.setColor(QPalette::Window, kMacFace);
        pal.setColor(QPalette::Button, kMacFace);
    }
};

QPalette MakePalette(QColor window, QColor button, QColor highlight)
{
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette pal = fusion->standardPalette();
    pal.setColor(QPalette::Window, window);
    pal.setColor(QPalette::Button, button);
    pal.setColor(QPalette::Highlight, highlight);
    return pal;
}
}

QStyle* g_CreateMacStyle() { return new CMacStyle; }

QPalette g_AppLookPalette(UINT styleId)
{
    switch (styleId) {
    case ID_APP_LOOK: return MakePalette(QColor(0xF0, 0xF0, 0xF0), QColor(0xF0, 0xF0, 0xF0), QColor(0x33, 0x99, 0xFF));
    case ID_APP_LOOK_OFFICE_XP: return MakePalette(QColor(0xF7, 0xF6, 0xF2), QColor(0xEE, 0xED, 0xE5), QColor(0x31, 0x6A, 0xC5));
    case ID_APP_LOOK_OFFICE_2003: return MakePalette(QColor(0xE3, 0xEF, 0xFF), QColor(0xC4, 0xDA, 0xFA), QColor(0xFF, 0xC0, 0x6F));
    case ID_APP_LOOK_WINDOWS_XP: return MakePalette(QColor(0xEC, 0xE9, 0xD8), QColor(0xEC, 0xE9, 0xD8), QColor(0x31, 0x6A, 0xC5));
    case ID_APP_LOOK_FLAT: return MakePalette(kMacFace, kMacFace, QColor(0x99, 0x99, 0x99));
    default: return QApplication::palette();
    }
}

bool g_ApplyAppLook(UINT styleId)
{
    if (styleId < ID_APP_LOOK || styleId > ID_APP_LOOK_FLAT)
        return false;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return true;
    QApplication::setStyle(styleId == ID_APP_LOOK_FLAT ? g_CreateMacStyle() : QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(g_AppLookPalette(styleId));
    return true;
}
