// The path chart's layout, checked on the pixels of its image against the sampling chart's:
// horizontal titles on the vertical axis, left labels right-aligned 4 pixels before the axis,
// margins from the label sizes and no gap between the title and the plot.
#include "platform/chart/chart.h"
#include "platform/chart/pathaxis.h"
#include <QFontMetrics>
#include <gtest/gtest.h>

using namespace chart;

namespace {

const QColor kTitleColour(255, 0, 0);

struct PathChart {
    CChart chart;
    path::CChartCustomAxisX* h;
    path::CChartCustomAxisX* v;

    explicit PathChart(ChartLayout layout)
    {
        chart.SetLayout(layout);
        h = chart.AttachAxis(std::make_unique<path::CChartCustomAxisX>(), BottomAxis);
        v = chart.AttachAxis(std::make_unique<path::CChartCustomAxisX>(), LeftAxis);
        h->GetTitle()->SetText(QStringLiteral("Axis X"));
        v->GetTitle()->SetText(QStringLiteral("Axis Y"));
        v->GetTitle()->SetColour(kTitleColour);
        chart.SetDivisionGrid(true);
        chart.SetClientSize(QSize(500, 400));
    }
    const QImage& Image() const { return chart.GetImage(); }
    const tagChartRect& Plot() const { return chart.PlotRect(); }
};

bool IsTitleInk(const QColor& c)
{
    return c.red() - c.green() > 60 && c.red() - c.blue() > 60;
}

bool IsDarkInk(const QColor& c)
{
    return c.red() < 128 && c.green() < 128 && c.blue() < 128;
}

// The box of the pixels of the image inside the area that pass the test.
template <class Test> QRect InkBox(const QImage& image, const QRect& area, Test test)
{
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (test(image.pixelColor(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

}  // namespace

TEST(PathLayout, VerticalAxisTitleIsWrittenHorizontallyAtTheMiddle)
{
    for (ChartLayout layout : {ChartLayout::Path, ChartLayout::Sampling}) {
        PathChart c(layout);
        const QRect left(0, 0, c.Plot().left, 400);
        const QRect title = InkBox(c.Image(), left, IsTitleInk);
        ASSERT_FALSE(title.isEmpty());
        if (layout == ChartLayout::Path) {
            EXPECT_GT(title.width(), 2 * title.height());
            EXPECT_NEAR(title.center().y(), (c.Plot().top + c.Plot().bottom) / 2, 4);
        } else {
            EXPECT_GT(title.height(), 2 * title.width());
        }
    }
}

TEST(PathLayout, LeftLabelsEndFourPixelsLeftOfTheAxis)
{
    PathChart c(ChartLayout::Path);
    const int axisLine = c.Plot().left - 1;
    EXPECT_TRUE(IsDarkInk(c.Image().pixelColor(axisLine, (c.Plot().top + c.Plot().bottom) / 2)));
    const tagAxisDrawing drawing = c.v->Layout(ChartLayout::Path);
    ASSERT_EQ(drawing.labels.size(), 11u);
    int widest = 0, narrowest = 1 << 20;
    for (const tagAxisText& label : drawing.labels) {
        EXPECT_EQ(label.rect.left() + label.rect.width(), c.Plot().left - 4) << label.text.toStdString();
        // The rows of the label above the bottom axis's labels.
        const int bottom = std::min(label.rect.bottom(), c.Plot().bottom + 4);
        const QRect rows(0, label.rect.top(), axisLine - 1, bottom - label.rect.top() + 1);
        const QRect ink = InkBox(c.Image(), rows, IsDarkInk);
        ASSERT_FALSE(ink.isEmpty()) << label.text.toStdString();
        // The glyphs end at the label's right edge, give or take their side bearing.
        EXPECT_LE(ink.right(), c.Plot().left - 5) << label.text.toStdString();
        EXPECT_GE(ink.right(), c.Plot().left - 7) << label.text.toStdString();
        widest = std::max(widest, ink.width());
        narrowest = std::min(narrowest, ink.width());
    }
    EXPECT_GT(widest, narrowest + 10);  // "-10000" and "0" share their right edge

    // The sampling chart starts its labels after the title instead.
    PathChart sampling(ChartLayout::Sampling);
    for (const tagAxisText& label : sampling.v->Layout(ChartLayout::Sampling).labels)
        EXPECT_EQ(label.rect.left(), sampling.v->Layout(ChartLayout::Sampling).title.rect.width() + 3 + 4);
}

TEST(PathLayout, MarginsComeFromTheLabelSizesAndThePlotStartsUnderTheTitle)
{
    PathChart path(ChartLayout::Path);
    PathChart sampling(ChartLayout::Sampling);
    const QFontMetrics fm(path.v->GetTickFont());
    const int labelHeight = fm.height();
    const int widest = fm.horizontalAdvance(QStringLiteral("-10000"));
    const int titleWidth = QFontMetrics(path.v->GetTitle()->GetFont()).horizontalAdvance(QStringLiteral("Axis Y"));

    EXPECT_EQ(path.Plot().top, 3 + labelHeight / 2 + 3);
    EXPECT_EQ(sampling.Plot().top, path.Plot().top + 12);
    EXPECT_EQ(path.Plot().left, 3 + titleWidth + widest + 10);
    EXPECT_EQ(path.Plot().right, 497 - widest / 2 - 3);
    EXPECT_EQ(sampling.Plot().right, 497 - 20);

    // The border lies on the first row of the plot, with the background right above it.
    for (const PathChart* c : {&path, &sampling}) {
        const int x = c->Plot().left + 3;
        EXPECT_EQ(c->Image().pixelColor(x, c->Plot().top), QColor(Qt::black));
        EXPECT_EQ(c->Image().pixelColor(x, c->Plot().top - 1), c->chart.GetBackgroundColour());
    }
}
