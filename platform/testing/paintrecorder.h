#pragma once
// A paint device for tests of printed pages: it records the texts a painter draws, where they
// are drawn, and leaves out texts outside the clip. 850 x 1100 units at 100 dpi.
#include <QColor>
#include <QPaintDevice>
#include <QPen>
#include <QPaintEngine>
#include <QPainterPath>
#include <QStringList>
#include <QTextItem>
#include <QVector>

namespace testutil {

class CTextRecorder : public QPaintDevice {
public:
    class Engine : public QPaintEngine {
    public:
        struct Text {
            QPointF pos;  // the baseline's start (paint without a transform)
            QString text;
            QColor colour;  // the pen's
        };
        QColor pen;
        QStringList texts;
        QVector<Text> items;
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        QRectF clip;
        void updateState(const QPaintEngineState& state) override
        {
            if (state.state() & QPaintEngine::DirtyPen)
                pen = state.pen().color();
            if (state.state() & QPaintEngine::DirtyClipRegion)
                clip = state.clipRegion().boundingRect();
            if (state.state() & QPaintEngine::DirtyClipPath)
                clip = state.clipPath().boundingRect();
            if ((state.state() & QPaintEngine::DirtyClipEnabled) && !state.isClipEnabled())
                clip = QRectF();
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            // Text cut away by the clip is not on the page. A text drawn into a rectangle is
            // clipped to it, and its start may fall a fraction of a unit outside by rounding.
            if (!clip.isNull() && !clip.adjusted(-0.5, -0.5, 0.5, 0.5).contains(p))
                return;
            texts << item.text();
            items.push_back({p, item.text(), pen});
        }
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        Type type() const override { return QPaintEngine::User; }
    };
    mutable Engine engine;
    QPaintEngine* paintEngine() const override { return &engine; }
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return 850;
        case PdmHeight: return 1100;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 100;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 1;
        }
    }
};

// The number of pages of a PDF file.
inline int PdfPageCount(const QByteArray& pdf)
{
    int n = 0;
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0; at = pdf.indexOf("/Type /Page", at + 1))
        n += pdf.mid(at + 11, 1) != "s";
    return n;
}

}  // namespace testutil
