/*
 * Renders icons through the lookup functions and inspects the resulting pixels, and compares the
 * drawing names that commands and trees give with the list from g_IconNames(). Pixel checks go
 * through Draw, which yields a plain ARGB image. The palette test swaps the application palette
 * inside PaletteScope blocks, because ink and paper depend on that global state and on what
 * QPixmapCache still holds. A QApplication must exist before the tests run, since pixmaps and the
 * palette need one.
 */
#include "resources/icons/iconset.h"
#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QPixmapCache>
#include <QSet>
#include <QSvgRenderer>
#include <gtest/gtest.h>

namespace {
// The ratio is fixed at 1.0 so that pixel coordinates match the requested size on any screen.
// ARGB32 is not premultiplied, so colours read back as drawn.
QImage Draw(const QIcon& icon, int size, QIcon::Mode mode = QIcon::Normal)
{
    return icon.pixmap(QSize(size, size), 1.0, mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Counts pixels with any alpha above 0, so half-covered edge pixels count as well.
int OpaquePixels(const QImage& img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qAlpha(img.pixel(x, y)) > 0;
    return n;
}

// Applies a palette for the life of a test and drops the icons drawn under the old one.
struct PaletteScope {
    explicit PaletteScope(const QPalette& p) : old(QApplication::palette())
    {
        // The old palette is already saved by the initializer list. The cache is cleared after the
        // switch, so that the next draw cannot pick up a pixmap in the former ink.
        QApplication::setPalette(p);
        QPixmapCache::clear();
    }
    ~PaletteScope()
    {
        QApplication::setPalette(old);
        QPixmapCache::clear();
    }
    QPalette old;
};
}  // namespace

TEST(IconSet, EveryDrawingIsValidOnTheSixteenPixelGridAndDrawsAtBothScales)
{
    const QStringList names = g_IconNames();
    // Keeps the loop from passing on an empty or badly shortened list.
    ASSERT_GT(names.size(), 90);
    for (const QString& name : names) {
        QSvgRenderer r(g_IconSvg(name, false));
        ASSERT_TRUE(r.isValid()) << name.toStdString();
        EXPECT_EQ(r.viewBoxF(), QRectF(0, 0, 16, 16)) << name.toStdString();
        EXPECT_TRUE(QSvgRenderer(g_IconSvg(name, true)).isValid()) << name.toStdString();
        const QIcon icon = g_IconByName(name);
        EXPECT_GT(OpaquePixels(Draw(icon, 16)), 20) << name.toStdString();
        // Twice the side gives four times the area, so the threshold grows from 20 to 80.
        EXPECT_GT(OpaquePixels(Draw(icon, 32)), 80) << name.toStdString();
    }
    EXPECT_TRUE(g_IconByName(QStringLiteral("no-such-icon")).isNull());
    EXPECT_TRUE(g_CommandIcon(1).isNull());
}

TEST(IconSet, CommandsTreesAndGroupsAllHaveDrawingsAndButtonsDiffer)
{
    const QStringList all = g_IconNames();
    // Both iterators must come from one list, hence the named copy instead of two calls.
    const QSet<QString> names(all.begin(), all.end());
    for (unsigned id : g_IconCommandIds())
        EXPECT_TRUE(names.contains(g_CommandIconName(id))) << id;
    for (int i = 0; i < kProjectTreeImageCount; ++i)
        EXPECT_TRUE(names.contains(g_ProjectTreeIconName(i))) << "project tree image " << i;
    EXPECT_TRUE(g_ProjectTreeIcon(kProjectTreeImageCount).isNull());
    EXPECT_TRUE(g_ProjectTreeIcon(-1).isNull());
    // images counts image 0 too: 15 for ladder means 0 to 14 need a drawing, and image 15 must
    // give a null icon.
    const struct {
        int kind, images;
    } trees[] = {{emIconTreeLD, 15}, {emIconTreeIL, 2}, {emIconTreeSFC, 7}, {emIconTreeModules, 11}};
    for (const auto& t : trees) {
        for (int i = 0; i < t.images; ++i)
            EXPECT_TRUE(names.contains(g_InstructionTreeIconName(t.kind, i))) << t.kind << " image " << i;
        EXPECT_TRUE(g_InstructionTreeIcon(t.kind, t.images).isNull()) << t.kind;
    }
    // The ladder tree shows the symbols its entries insert: the same drawings as the buttons.
    EXPECT_EQ(g_InstructionTreeIconName(emIconTreeLD, 1), g_CommandIconName(32931));  // contact
    EXPECT_EQ(g_InstructionTreeIconName(emIconTreeLD, 7), g_CommandIconName(32840));  // coil
    EXPECT_EQ(g_InstructionTreeIconName(emIconTreeLD, 6), g_CommandIconName(32841));  // box
    EXPECT_EQ(g_InstructionTreeIconName(emIconTreeLD, 13), g_CommandIconName(32933)); // rising edge
    EXPECT_EQ(g_InstructionTreeIconName(emIconTreeSFC, 4), g_CommandIconName(32847)); // transition

    // No two buttons look alike (the old letter chips did: two "选", two "并").
    QHash<QByteArray, unsigned> seen;
    for (unsigned id : g_IconCommandIds()) {
        const QImage img = Draw(g_CommandIcon(id), 16);
        // Copies the pixels, so the key outlives img. A command id listed twice would also fail,
        // as it meets its own image.
        const QByteArray bytes(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes());
        EXPECT_FALSE(seen.contains(bytes)) << id << " looks like " << seen.value(bytes);
        seen.insert(bytes, id);
    }
}

TEST(IconSet, LinesFallOnWholePixelsAtOneAndTwoTimesScale)
{
    // The rung wire of a contact: one pixel row at 100 %, two at 200 %, nothing half-covered.
    const QIcon contact = g_CommandIcon(32931);
    for (int scale : {1, 2}) {
        const QImage img = Draw(contact, 16 * scale);
        for (int x = 0; x < 3 * scale; ++x) {
            for (int y = 0; y < 16 * scale; ++y) {
                // Grid row 8 is pixel row 8 at scale 1 and rows 16 and 17 at scale 2. Elsewhere in
                // these leftmost columns alpha must be exactly 0, which rules out antialiased
                // edges.
                const bool wire = y >= 8 * scale && y < 9 * scale;
                EXPECT_EQ(qAlpha(img.pixel(x, y)), wire ? 255 : 0) << "scale " << scale << " at " << x << "," << y;
            }
        }
    }
    // A device pixel ratio of 2 draws the icon with twice the pixels, not a scaled-up copy.
    const QPixmap hi = contact.pixmap(QSize(16, 16), 2.0);
    EXPECT_EQ(hi.deviceIndependentSize(), QSizeF(16, 16));
    EXPECT_EQ(hi.size(), QSize(32, 32));
}

TEST(IconSet, InkFollowsLightAndDarkPalettesAndDisabledIconsAreGrey)
{
    // Draws anew on each call, so it reports the palette in force at that moment. Pixel (1, 8)
    // lies on the contact's rung wire, which is fully opaque.
    auto inkLightness = [] {
        const QImage img = Draw(g_CommandIcon(32931), 16);
        return QColor(img.pixel(1, 8)).lightness();
    };
    {
        QPalette light;
        light.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
        // The enclosing block ends this scope, restoring the former palette before the dark one is
        // set.
        PaletteScope scope(light);
        EXPECT_FALSE(g_IconsUseDarkInk());
        EXPECT_LT(inkLightness(), 100);
    }
    {
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(0x2D, 0x2D, 0x30));
        dark.setColor(QPalette::WindowText, QColor(0xE0, 0xE0, 0xE0));
        PaletteScope scope(dark);
        EXPECT_TRUE(g_IconsUseDarkInk());
        EXPECT_GT(inkLightness(), 180);
        // Accents stay coloured and pages turn dark.
        EXPECT_TRUE(g_IconSvg(QStringLiteral("file-print"), true).contains("#2b2f34"));
        EXPECT_FALSE(g_IconSvg(QStringLiteral("file-print"), true).contains("#ffffff"));
    }
    const QImage normal = Draw(g_CommandIcon(32843), 16);
    const QImage disabled = Draw(g_CommandIcon(32843), 16, QIcon::Disabled);
    // fromRgba keeps the alpha that the last check compares; QColor's constructor from a QRgb
    // would drop it.
    const QColor run = QColor::fromRgba(normal.pixel(8, 8)), grey = QColor::fromRgba(disabled.pixel(8, 8));
    EXPECT_GT(run.hsvSaturation(), 100) << "the run button is green";
    EXPECT_EQ(grey.hsvSaturation(), 0);
    EXPECT_LT(grey.alpha(), run.alpha());
}
