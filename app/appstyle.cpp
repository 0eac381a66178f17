/*
 * Turns a look id into a style and a palette for the whole application. g_ApplyAppLook checks the
 * id, installs either the plain Fusion style or the flat style derived from it, and then sets the
 * palette that g_AppLookPalette builds for the same id. The flat style paints tool buttons, bars,
 * pane titles and menu separators itself and passes the rest to Fusion. Its bars, gripper tile and
 * palette share one face colour, so that separately painted areas join without a visible edge.
 */
#include "app/appstyle.h"
#include "resources/quillet_ids.h"
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QIcon>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <memory>

namespace {
const QColor kMacFace(0xDD, 0xDD, 0xDD);

// The 9 x 9 gripper tile: raised dots on the face, two to a row, rows offset.
const QPixmap& GripperTile()
{
    // Built on the first call and kept for later ones; a QPixmap needs the GUI application to
    // exist, so this can't be a namespace-level constant.
    static const QPixmap tile = [] {
        QImage img(9, 9, QImage::Format_RGB32);
        img.fill(kMacFace);
        // Rows 0 and 6 start at x = 2 and row 3 at x = 0, giving dots at 2 and 6 or at 0 and 4.
        // The grey pixel lies one right and one down, at most at 7, so it stays inside the tile.
        for (int y = 0; y < 9; y += 3)
            for (int x = (y / 3) % 2 ? 0 : 2; x < 8; x += 4) {
                img.setPixel(x, y, QColor(Qt::white).rgb());
                img.setPixel(x + 1, y + 1, QColor(0x80, 0x80, 0x80).rgb());
            }
        return QPixmap::fromImage(img);
    }();
    return tile;
}

// The 13 x 13 caption buttons of the panes: the plain one and the close button's lit one.
QPixmap CaptionButton(bool close, bool lit)
{
    QImage img(13, 13, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setPen(lit ? QColor(0xC0, 0x00, 0x00) : QColor(0x40, 0x40, 0x40));
    // The second line of each diagonal, shifted by one pixel, thickens the cross; the other button
    // doubles its top edge to look like a small window.
    if (close) {
        p.drawLine(3, 3, 9, 9);
        p.drawLine(4, 3, 9, 8);
        p.drawLine(9, 3, 3, 9);
        p.drawLine(8, 3, 3, 8);
    } else {
        p.drawRect(3, 4, 6, 5);
        p.drawLine(3, 5, 9, 5);
    }
    return QPixmap::fromImage(img);
}

// Flat light-grey bars, popup separators inset 12 px, rounded 6x6 tool buttons with an inner
// highlight line, darker pressed face with an inner shadow.
class CMacStyle : public QProxyStyle {
public:
    // The proxy style takes ownership of the Fusion style passed to it.
    CMacStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p, const QWidget* w) const override
    {
        if (pe == PE_PanelButtonTool) {
            const QColor shadow = opt->palette.color(QPalette::Dark);
            const QColor dark = opt->palette.color(QPalette::Shadow);
            const QColor highlight = opt->palette.color(QPalette::Light);
            // Halfway between the face and the palette's dark colour: with a dark value of 0x99
            // (153), each channel becomes (221 + 153) / 2 = 187.
            const QColor pressedFace((kMacFace.red() + shadow.red()) / 2, (kMacFace.green() + shadow.green()) / 2,
                                     (kMacFace.blue() + shadow.blue()) / 2);
            // A checked button counts as pressed, so it keeps the darker face while it is on.
            const bool pressed = opt->state & (State_Sunken | State_On);
            const bool hot = opt->state & State_MouseOver;
            // An idle button paints nothing, so the bar's face shows through; returning here also
            // keeps Fusion from drawing its own panel.
            if (!pressed && !hot)
                return;
            p->save();
            p->setRenderHint(QPainter::Antialiasing, false);
            // Without antialiasing a one-pixel outline reaches one pixel beyond the rectangle's
            // width and height, so it is shrunk to stay inside the option's area.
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
        if (pe == PE_IndicatorToolBarHandle) {
            p->fillRect(opt->rect, kMacFace);
            p->drawTiledPixmap(g_GripperRect(opt->rect, (opt->state & State_Horizontal) != 0, false), GripperTile());
            return;
        }
        QProxyStyle::drawPrimitive(pe, opt, p, w);
    }

    void drawControl(ControlElement ce, const QStyleOption* opt, QPainter* p, const QWidget* w) const override
    {
        if (ce == CE_MenuItem) {
            // Other menu items fall through to Fusion at the end of the method.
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
        if (ce == CE_ToolBar || ce == CE_MenuBarEmptyArea) {
            p->fillRect(opt->rect, kMacFace);
            return;
        }
        if (ce == CE_DockWidgetTitle) {
            // The gripper tiles with the pane's title over them, in the shadow colour on the face.
            p->save();
            p->fillRect(opt->rect, kMacFace);
            auto* title = qstyleoption_cast<const QStyleOptionDockWidget*>(opt);
            const QRect area = opt->rect;  // the title's part of the bar, without the buttons
            // The tiles go down first; the title's box is then cleared to the face colour, so the
            // text doesn't run over the dots. The added spaces leave a gap on both sides.
            p->drawTiledPixmap(g_GripperRect(area, true, true), GripperTile());
            if (title && !title->title.isEmpty()) {
                const QString text = u' ' + title->title + u' ';
                p->setFont(QApplication::font());
                const QRect box = p->fontMetrics().boundingRect(area, Qt::AlignCenter | Qt::TextSingleLine, text);
                p->fillRect(box, kMacFace);
                p->setPen(opt->palette.color(QPalette::Dark));
                p->drawText(area, Qt::AlignCenter | Qt::TextSingleLine, text);
            }
            p->restore();
            return;
        }
        QProxyStyle::drawControl(ce, opt, p, w);
    }

    QIcon standardIcon(StandardPixmap sp, const QStyleOption* opt, const QWidget* w) const override
    {
        if (sp == SP_DockWidgetCloseButton || sp == SP_TitleBarCloseButton || sp == SP_TitleBarNormalButton) {
            const bool close = sp != SP_TitleBarNormalButton;
            QIcon icon;
            icon.addPixmap(CaptionButton(close, false), QIcon::Normal);
            // Only a close button changes under the mouse: for the other one, close is false and
            // both pixmaps are the same.
            icon.addPixmap(CaptionButton(close, close), QIcon::Active);
            return icon;
        }
        return QProxyStyle::standardIcon(sp, opt, w);
    }

    void polish(QPalette& pal) override
    {
        // The base style goes first, so that its changes can't replace the two colours set below.
        QProxyStyle::polish(pal);
        pal.setColor(QPalette::Window, kMacFace);
        pal.setColor(QPalette::Button, kMacFace);
    }
};

QPalette MakePalette(QColor window, QColor button, QColor highlight)
{
    // Starts from a fresh Fusion style, not the current one, so a look's palette doesn't depend on
    // the look before it. The factory's style belongs to the caller and is freed on return.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette pal = fusion->standardPalette();
    pal.setColor(QPalette::Window, window);
    pal.setColor(QPalette::Button, button);
    pal.setColor(QPalette::Highlight, highlight);
    return pal;
}
}

QStyle* g_CreateMacStyle() { return new CMacStyle; }

QRect g_GripperRect(const QRect& rect, bool horizontal, bool pane)
{
    // For a pane the horizontal flag has no effect.
    if (pane)
        return rect.adjusted(2, 2, -2, -2);
    return horizontal ? rect.adjusted(2, 4, -2, -4) : rect.adjusted(4, 2, -4, -2);
}

QPalette g_AppLookPalette(UINT styleId)
{
    switch (styleId) {
    case ID_APP_LOOK: return MakePalette(QColor(0xF0, 0xF0, 0xF0), QColor(0xF0, 0xF0, 0xF0), QColor(0x33, 0x99, 0xFF));
    case ID_APP_LOOK_OFFICE_XP: return MakePalette(QColor(0xF7, 0xF6, 0xF2), QColor(0xEE, 0xED, 0xE5), QColor(0x31, 0x6A, 0xC5));
    case ID_APP_LOOK_OFFICE_2003: return MakePalette(QColor(0xE3, 0xEF, 0xFF), QColor(0xC4, 0xDA, 0xFA), QColor(0xFF, 0xC0, 0x6F));
    case ID_APP_LOOK_WINDOWS_XP: return MakePalette(QColor(0xEC, 0xE9, 0xD8), QColor(0xEC, 0xE9, 0xD8), QColor(0x31, 0x6A, 0xC5));
    case ID_APP_LOOK_FLAT: return MakePalette(kMacFace, kMacFace, QColor(0x99, 0x99, 0x99));
    // An unknown id yields the application's current palette.
    default: return QApplication::palette();
    }
}

bool g_ApplyAppLook(UINT styleId)
{
    // The range test relies on the look ids being consecutive, with ID_APP_LOOK first and
    // ID_APP_LOOK_FLAT last.
    if (styleId < ID_APP_LOOK || styleId > ID_APP_LOOK_FLAT)
        return false;
    // Without a widget application there is nothing to style, but the id is valid and still
    // reported as accepted.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return true;
    // The style comes before the palette, because changing the style can reset the application's
    // palette. QApplication takes ownership of the new style.
    QApplication::setStyle(styleId == ID_APP_LOOK_FLAT ? g_CreateMacStyle() : QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(g_AppLookPalette(styleId));
    return true;
}
