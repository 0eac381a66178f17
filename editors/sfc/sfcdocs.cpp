#include "editors/sfc/sfcdocs.h"
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

class CSFCCanvas : public QWidget {
public:
    explicit CSFCCanvas(CSFCView& view) : m_view(view) { setBackgroundRole(QPalette::Base), setAutoFillBackground(true); }

    void Resize()
    {
        CSFCDoc* doc = m_view.GetSFCDoc();
        const long rows = doc ? doc->GetLastRow() + 2 : 1, cols = doc ? doc->GetLastCol() + 2 : 1;
        setFixedSize(int(std::max(cols, 8L)) * CSFCView::nCellWidth, int(std::max(rows, 20L)) * CSFCView::nCellHeight);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        CSFCDoc* doc = m_view.GetSFCDoc();
        if (!doc)
            return;
        QPainter p(this);
        const int w = CSFCView::nCellWidth, h = CSFCView::nCellHeight;
        p.setPen(palette().color(QPalette::Text));
        for (const auto& [key, e] : *doc->GetSFCMap()) {
            const QRect cell(int(e->GetCol()) * w, int(e->GetRow()) * h, w, h);
            const QPoint c = cell.center();
            switch (e->GetType()) {
            case CSFCElemBase::emLine: {
                const int gap = e->IsParallel() ? 2 : 0;
                for (int d = -gap; d <= gap; d += std::max(1, 2 * gap)) {
                    if (e->IsUpConnect())
                        p.drawLine(c.x() + d, cell.top(), c.x() + d, c.y());
                    if (e->IsDownConnect())
                        p.drawLine(c.x() + d, c.y(), c.x() + d, cell.bottom());
                    if (e->IsLeftConnect())
                        p.drawLine(cell.left(), c.y() + d, c.x(), c.y() + d);
                    if (e->IsRightConnect())
                        p.drawLine(c.x(), c.y() + d, cell.right(), c.y() + d);
                }
                break;
            }
            case CSFCElemBase::emTransition:
                p.drawLine(c.x(), cell.top(), c.x(), cell.bottom());
                p.drawLine(c.x() - 8, c.y(), c.x() + 8, c.y());
                p.drawText(cell.adjusted(c.x() - cell.left() + 10, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, e->GetComment());
                break;
            case CSFCElemBase::emJump:
            case CSFCElemBase::emReset: {
                p.drawLine(c.x(), cell.top(), c.x(), c.y());
                const QString mark = e->GetType() == CSFCElemBase::emJump ? QStringLiteral("\u2192 ") : QStringLiteral("R ");
                p.drawText(cell.adjusted(0, h / 2 - 2, 0, 0), Qt::AlignHCenter | Qt::AlignTop, mark + e->GetSoftAddr());
                break;
            }
            default: {
                const QRect box = cell.adjusted(6, 2, -6, -2);
                p.drawRect(box);
                if (e->GetType() == CSFCElemBase::emInitialStep)
                    p.drawRect(box.adjusted(2, 2, -2, -2));
                p.drawText(box, Qt::AlignCenter, e->GetSoftAddr());
                break;
            }
            }
        }
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        tagCoordinate cell;
        CSFCDoc* doc = m_view.GetSFCDoc();
        if (doc && CSFCView::CellAt(event->position().toPoint(), cell))
            if (const SFCElemPtr e = doc->GetSFCMap()->At(cell))
                doc->OpenInnerLadder(e);
    }

private:
    CSFCView& m_view;
};

}  // namespace

CSFCView::CSFCView() : m_pScroll(new QScrollArea(this)), m_pCanvas(new CSFCCanvas(*this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pScroll);
    m_pScroll->setWidget(m_pCanvas);
}

bool CSFCView::CellAt(const QPoint& point, tagCoordinate& cell)
{
    if (point.x() < 0 || point.y() < 0)
        return false;
    cell = tagCoordinate(std::uint32_t(point.y() / nCellHeight), std::uint32_t(point.x() / nCellWidth));
    return CSFCElemMap::CanBeUsed(cell);
}

void CSFCView::OnInitialUpdate()
{
    static_cast<CSFCCanvas*>(m_pCanvas)->Resize();
}

void CSFCView::OnUpdate(CView*, LPARAM)
{
    static_cast<CSFCCanvas*>(m_pCanvas)->Resize();
}

void g_RegisterSFCEditorClasses()
{
    g_RegisterClass<CSFCDoc>("CSFCDoc");
    g_RegisterClass<CSFCView>("CSFCView");
}
