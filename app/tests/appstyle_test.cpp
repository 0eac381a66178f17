// The flat look: where its gripper tiles lie and how a pane's caption is drawn.
#include "app/appstyle.h"
#include <QApplication>
#include <QDockWidget>
#include <QImage>
#include <QPainter>
#include <QStyleOption>
#include <gtest/gtest.h>
#include <memory>

namespace {
const QColor kFace(0xDD, 0xDD, 0xDD);

// The bounding box of the pixels that differ from the face colour.
QRect Marked(const QImage& img)
{
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) != kFace)
                box |= QRect(x, y, 1, 1);
    return box;
}
}  // namespace

TEST(FlatLook, GrippersAreInsetByBarDirection)
{
    EXPECT_EQ(g_GripperRect(QRect(0, 0, 10, 30), true, false), QRect(2, 4, 6, 22));
    EXPECT_EQ(g_GripperRect(QRect(0, 0, 30, 10), false, false), QRect(4, 2, 22, 6));
    EXPECT_EQ(g_GripperRect(QRect(0, 0, 100, 20), true, true), QRect(2, 2, 96, 16));

    std::unique_ptr<QStyle> style(g_CreateMacStyle());
    // A vertical toolbar's handle: the tiles stay 4 pixels off the sides and 2 off the ends.
    QImage img(40, 12, QImage::Format_RGB32);
    img.fill(Qt::black);
    QStyleOption opt;
    opt.rect = img.rect();
    opt.state = QStyle::State_None;
    {
        QPainter p(&img);
        style->drawPrimitive(QStyle::PE_IndicatorToolBarHandle, &opt, &p, nullptr);
    }
    const QRect marked = Marked(img);
    ASSERT_FALSE(marked.isEmpty()) << "the tiles show";
    EXPECT_TRUE(QRect(4, 2, 32, 8).contains(marked)) << marked.x() << "," << marked.y() << " " << marked.width() << "x" << marked.height();
}

TEST(FlatLook, PaneCaptionCarriesItsTitleOverTheGripper)
{
    std::unique_ptr<QStyle> style(g_CreateMacStyle());
    QImage img(240, 20, QImage::Format_RGB32);
    img.fill(Qt::black);
    QStyleOptionDockWidget opt;
    opt.rect = img.rect();
    opt.palette = style->standardPalette();
    opt.palette.setColor(QPalette::Dark, QColor(0x80, 0x00, 0x00));
    opt.title = QStringLiteral("Project Manager");
    {
        QPainter p(&img);
        style->drawControl(QStyle::CE_DockWidgetTitle, &opt, &p, nullptr);
    }
    // Tiles at both ends, the title in the shadow colour in the middle, the edges left as face.
    int titlePixels = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 60; x < 180; ++x)
            titlePixels += img.pixelColor(x, y).red() - img.pixelColor(x, y).green() > 30;  // smoothed edges too
    EXPECT_GT(titlePixels, 0);
    EXPECT_NE(img.pixelColor(3, 3), QColor(Qt::black));
    EXPECT_TRUE(QRect(2, 2, 236, 16).contains(Marked(img)));
    // Close buttons: the lit picture differs from the plain one.
    const QIcon close = style->standardIcon(QStyle::SP_DockWidgetCloseButton);
    EXPECT_NE(close.pixmap(13, 13, QIcon::Normal).toImage(), close.pixmap(13, 13, QIcon::Active).toImage());
}
