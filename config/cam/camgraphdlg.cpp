/*
 * Runs the modal editor for an older cam record, keeping a point grid, three text fields and three
 * charts in step with one model. Every edit, whether typed, clicked or dragged, goes into the
 * model first; Refresh then rewrites the texts and the grid and redraws the chart segments that
 * differ. Dragging moves only a marker until the button is released. The caller's record receives
 * the point table on OK, while the switch table is written by its own dialog. The charts must be
 * set up before segments are drawn, because the sample count comes from the plot width.
 */
#include "config/cam/camgraphdlg.h"
#include "app/strovikapp.h"
#include "config/cam/camdlgs.h"
#include "config/cam/cammandrilldlg.h"
#include "extlib/gorlen/camsetting.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "platform/chart/chartserie.h"
#include "platform/chart/stgrid.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/modalrunner.h"
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

using dlgtext::T;

namespace {
enum : UINT {
    kGraphColumns = 63429,
    kGraphTypeList = 63430,
    // Must equal the code CheckMasterLength returns for a shorter length: OnLengthEdited compares
    // against it to ask a question instead of refusing.
    kGraphAskShorterLength = 63434,
    kGraphFileExists = 62933,
    kGraphSaved = 63325,
    kGraphImported = 63440,
    kGraphExportFailed = 64384,
    kGraphImportFailedMsg = 64385,
    kGraphAddPoint = 33135,
    kGraphDeletePoint = 33136,
};
// Indexed like m_charts: position, speed ratio, acceleration ratio.
const UINT kGraphTitles[3] = {63466, 63467, 63468};
const QColor kGraphLineColour(0, 128, 255);
const QColor kGraphEndColour(255, 186, 15);
const QColor kGraphMarkerColour(255, 0, 0);
// A table file is a few kilobytes; anything far larger is not one.
constexpr qint64 kGraphMaxFileSize = 4 * 1024 * 1024;
}  // namespace

// The model is built from the record's content, while m_record stays a pointer to the caller's
// object; that object must outlive the dialog, since accept and the switch editor write to it.
CCamGraphDlg::CCamGraphDlg(tagOldCamSetting* record, bool editable, QWidget* parent)
    : QDialog(parent), m_record(record), m_editable(editable), m_model(std::make_unique<CCamGraphModel>(*record))
{
    setWindowTitle(T("电子凸轮"));
    auto* top = new QVBoxLayout(this);
    top->addLayout(g_CamKindRow(this, 0));

    // The older records have no unit: no unit row, the master length takes its place.
    auto* form = new QGridLayout;
    form->addWidget(new QLabel(T("主轴长度："), this), 0, 0);
    m_length = new QLineEdit(this);
    m_lengthHint = new QLabel(this);
    form->addWidget(m_length, 0, 1);
    form->addWidget(m_lengthHint, 0, 2, 1, 3);
    form->addWidget(new QLabel(T("从轴范围："), this), 1, 0);
    m_min = new QLineEdit(this);
    m_max = new QLineEdit(this);
    form->addWidget(m_min, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("—"), this), 1, 2);
    form->addWidget(m_max, 1, 3);
    m_rangeHint = new QLabel(this);
    form->addWidget(m_rangeHint, 1, 4);
    form->setColumnStretch(5, 1);
    top->addLayout(form);

    auto* body = new QHBoxLayout;
    m_grid = new CFlexGrid(this);
    m_grid->setMinimumWidth(560);
    body->addWidget(m_grid, 0);
    auto* charts = new QVBoxLayout;
    for (size_t i = 0; i < m_charts.size(); ++i) {
        m_charts[i] = new chart::CSTGrid(this);
        m_charts[i]->setMinimumSize(420, 170);
        charts->addWidget(m_charts[i], 1);
    }
    body->addLayout(charts, 1);
    top->addLayout(body, 1);

    const tagCamButtons buttons = g_CamButtonRow(this, top, editable);

    g_SetUpCamPointGrid(m_grid, g_LoadString(kGraphColumns), g_LoadString(kGraphTypeList), editable);
    CFlexGridModel& g = m_grid->Grid();
    // Grid row 0 is the heading, so point indexes are one lower: row 1 is point 0. The same shift
    // applies in the handlers below.
    g.Events.BeforeEdit = [this](int row, int col, bool& cancel) { cancel = !m_model->CanEdit(row - 1, col); };
    // A master position is the one cell value the model can refuse, so it is stored here, where
    // cancel can still keep the cell in edit. The other columns are stored in AfterEdit.
    g.Events.ValidateEdit = [this](int row, int col, bool& cancel) {
        if (col != CCamGraphModel::emColMaster)
            return;
        // While the editor is open the new text is not in the cell yet, so it is taken from the
        // editor; without one the cell's text is used.
        const QString text = m_grid->EditorWidget() ? m_grid->Grid().EditText() : m_grid->Grid().TextMatrix(row, col);
        if (const unsigned msg = m_model->EditCell(row - 1, col, text)) {
            AfxMessageBox(msg);
            cancel = true;
        }
    };
    g.Events.AfterEdit = [this](int row, int col) {
        if (col != CCamGraphModel::emColMaster)
            m_model->EditCell(row - 1, col, m_grid->Grid().TextMatrix(row, col));
        // All columns are refreshed, the master included, because its value is already in the
        // model but the texts and charts still show the old state.
        Refresh();
    };
    // The insert and delete icons are reached by clicks, which BeforeEdit does not filter, so a
    // read-only editor has to be stopped here.
    g.Events.Click = [this] {
        if (!m_editable)
            return;
        const int point = m_grid->Grid().MouseRow() - 1, col = m_grid->Grid().MouseCol();
        if (col == CCamGraphModel::emColInsert && m_model->HasInsertIcon(point)) {
            if (const unsigned msg = m_model->InsertBefore(point))
                AfxMessageBox(msg);
            Refresh();
        } else if (col == CCamGraphModel::emColDelete && m_model->HasDeleteIcon(point)) {
            m_model->Delete(point);
            Refresh();
        }
    };

    connect(m_length, &QLineEdit::editingFinished, this, &CCamGraphDlg::OnLengthEdited);
    connect(m_min, &QLineEdit::editingFinished, this, [this] { OnSlaveEdited(false); });
    connect(m_max, &QLineEdit::editingFinished, this, [this] { OnSlaveEdited(true); });
    for (QLineEdit* e : {m_length, m_min, m_max}) {
        e->setMaximumWidth(180);
        e->setReadOnly(!editable);
    }
    connect(buttons.exportFile, &QPushButton::clicked, this, &CCamGraphDlg::OnExportFile);
    connect(buttons.importFile, &QPushButton::clicked, this, &CCamGraphDlg::OnImportFile);
    connect(buttons.camSwitch, &QPushButton::clicked, this, &CCamGraphDlg::OnCamSwitch);
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);

    resize(1240, 720);
    // Creates the axes and sets m_samples, both of which RebuildSegments needs; it therefore comes
    // before the first drawing.
    SetUpCharts();
    ShowTexts();
    FillGrid();
    RebuildSegments();
}

CCamGraphDlg::~CCamGraphDlg() = default;

void CCamGraphDlg::SetUpCharts()
{
    const int decimals = m_model->IsMillimetres() ? 2 : 0;
    for (size_t i = 0; i < m_charts.size(); ++i) {
        chart::CSTGrid* c = m_charts[i];
        c->SetRedrawEnabled(false);
        c->m_bAutoTick = true;
        c->CreateStandardAxis(chart::BottomAxis)->SetDecimals(decimals);
        chart::CSTGridAxis* left = c->CreateStandardAxis(chart::LeftAxis);
        // Position uses the decimals of the unit, the speed ratio 2 and the acceleration ratio 6.
        left->SetDecimals(i == 0 ? decimals : i == 1 ? 2 : 6);
        c->SetTitle(g_LoadString(kGraphTitles[i]));
        c->SetRedrawEnabled(true);
    }
    SetBottomRanges();
    // The samples of one master length: a pixel each across the position chart's plot.
    layout()->activate();
    for (chart::CSTGrid* c : m_charts)
        c->SetClientSize(c->size());
    m_charts[0]->RebuildImage();
    m_samples = std::max(50, m_charts[0]->PlotRect().Width());
    ApplySlaveRange();
    chart::CSTGrid* position = m_charts[0];
    // A read-only editor installs no listeners and no menu, which leaves the charts as pure
    // display. The acceleration chart never gets a listener, since Pick finds no point there.
    if (m_editable) {
        for (int i : {CCamGraphModel::emPositionChart, CCamGraphModel::emSpeedChart}) {
            m_charts[size_t(i)]->InstallMouseListener();
            connect(m_charts[size_t(i)], &chart::CSTGrid::ChartMessage, this,
                    [this, i](unsigned message, quint32 point) { OnChartMessage(i, message, point); });
        }
        position->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(position, &QWidget::customContextMenuRequested, this, &CCamGraphDlg::OnContextMenu);
    }
}

// Has to follow each change of the master length or unit. Ticks stand at a tenth of the length:
// 1000 gives one every 100.
void CCamGraphDlg::SetBottomRanges()
{
    const double length = m_model->MasterLength();
    for (chart::CSTGrid* c : m_charts) {
        chart::CSTGridAxis* bottom = c->GetBottomAxis();
        c->SetRedrawEnabled(false);
        bottom->SetMinMax(0, length);
        bottom->SetTickIncrement(false, length / 10);
        bottom->SetDecimals(m_model->IsMillimetres() ? 2 : 0);
        c->SetRedrawEnabled(true);
    }
}

void CCamGraphDlg::ApplySlaveRange()
{
    // The position chart's left axis starts from the slave range, ticks at a tenth of it.
    chart::CSTGrid* position = m_charts[0];
    chart::CSTGridAxis* left = position->GetLeftAxis();
    // This replaces the range grown so far with the slave limits; DrawSegment widens it again for
    // the samples it adds.
    position->m_dRangeMin = m_model->SlaveMin();
    position->m_dRangeMax = m_model->SlaveMax();
    position->SetRedrawEnabled(false);
    left->SetMinMax(position->m_dRangeMin, position->m_dRangeMax);
    left->SetTickIncrement(false, (position->m_dRangeMax - position->m_dRangeMin) / 10);
    left->SetDecimals(m_model->IsMillimetres() ? 2 : 0);
    position->SetRedrawEnabled(true);
}

// Built anew on each call, because a redraw can widen the axis ranges and a kept map would then
// place the mouse at wrong values. The initialiser order has to match the fields of
// tagCamChartMap.
tagCamChartMap CCamGraphDlg::ChartMap(int which) const
{
    const chart::CSTGrid* c = m_charts[size_t(which)];
    const chart::CSTGridAxis* b = c->GetBottomAxis();
    const chart::CSTGridAxis* l = c->GetLeftAxis();
    return {double(b->GetStartPixel()), double(b->GetEndPixel()), b->GetMin(), b->GetMax(),
            double(l->GetStartPixel()), double(l->GetEndPixel()), l->GetMin(), l->GetMax()};
}

void CCamGraphDlg::ShowTexts()
{
    m_length->setText(m_model->MasterLengthText());
    m_min->setText(m_model->SlaveMinText());
    m_max->setText(m_model->SlaveMaxText());
    m_lengthHint->setText(m_model->LengthHint());
    m_rangeHint->setText(m_model->RangeHint());
}

void CCamGraphDlg::FillGrid()
{
    // The raw pointer stays good for the dialog's life: an import replaces the points inside the
    // model, not the model itself.
    const CCamGraphModel* m = m_model.get();
    g_FillCamPointGrid(m_grid, {m->PointCount(), [m](int i, int c) { return m->CellText(i, c); },
                                [m](int i, int c) { return m->IsFixedCell(i, c); }, [m](int i) { return m->HasInsertIcon(i); },
                                [m](int i) { return m->HasDeleteIcon(i); }});
}

// Rewrites the fields from the model as well, so that rounded or refused input gives way to the
// value really held.
void CCamGraphDlg::Refresh()
{
    ShowTexts();
    FillGrid();
    RedrawSegments(false);
}

// Compares the model's segments with m_drawn, which mirrors the charts in master order. If only
// segments 1 and 2 of five differ, head becomes 1 and tail 2: two entries are removed, two are
// drawn and inserted at index 1. With all set, m_drawn is emptied first, so head and tail stay 0
// and every segment is drawn.
void CCamGraphDlg::RedrawSegments(bool all)
{
    const std::vector<STLineParam> segments = m_model->Segments();
    for (chart::CSTGrid* c : m_charts)
        c->SetRedrawEnabled(false);
    if (all) {
        for (const DrawnSegment& d : m_drawn)
            RemoveSegment(d);
        m_drawn.clear();
    }
    // An edit changes the segments around a few rows: those before and after stay drawn.
    const size_t common = std::min(m_drawn.size(), segments.size());
    size_t head = 0, tail = 0;
    while (head < common && m_drawn[head].segment == segments[head])
        ++head;
    // Limiting tail to common - head keeps a segment from counting at both ends; otherwise the
    // unsigned subtractions below could wrap around when the lists differ in length.
    while (tail < common - head && m_drawn[m_drawn.size() - 1 - tail].segment == segments[segments.size() - 1 - tail])
        ++tail;
    for (size_t i = head; i < m_drawn.size() - tail; ++i)
        RemoveSegment(m_drawn[i]);
    m_drawn.erase(m_drawn.begin() + std::ptrdiff_t(head), m_drawn.end() - std::ptrdiff_t(tail));
    std::vector<DrawnSegment> fresh(segments.size() - tail - head);
    for (size_t i = 0; i < fresh.size(); ++i) {
        fresh[i].segment = segments[head + i];
        DrawSegment(fresh[i]);
    }
    m_drawn.insert(m_drawn.begin() + std::ptrdiff_t(head), fresh.begin(), fresh.end());
    // The ranges are applied after the drawing, since DrawSegment may have widened them, and
    // redrawing is switched on last so that the charts show one finished state.
    for (chart::CSTGrid* c : m_charts) {
        c->ApplyRange();
        c->RebuildImage();
        c->SetRedrawEnabled(true);
    }
}

// Adds five series for one segment: a line on each chart and an end-point pair on the position and
// speed charts. The pointers are kept in d so that RemoveSegment can find them by id.
void CCamGraphDlg::DrawSegment(DrawnSegment& d)
{
    const CamLines samples = CCamGraphModel::SampleSegment(d.segment, m_model->MasterLength(), m_samples);
    for (size_t i = 0; i < 3; ++i) {
        d.lines[i] = m_charts[i]->AddLineSeries();
        d.lines[i]->SetWidth(2);
        d.lines[i]->SetColour(kGraphLineColour);
        // Points must stay in the order they are added: a straight segment has two samples at its
        // start position, which draw the vertical step in speed.
        d.lines[i]->SetOrdering(chart::CChartSerieBase::NoOrdering);
    }
    for (size_t i = 0; i < 2; ++i) {
        d.ends[i] = m_charts[i]->AddPointsSeries();
        d.ends[i]->SetPointSize(6);
        d.ends[i]->SetColour(kGraphEndColour);
        d.ends[i]->SetOrdering(chart::CChartSerieBase::NoOrdering);
    }
    // The ranges only grow while the editor is open, so that the charts do not jump during a drag.
    auto widen = [](chart::CSTGrid* c, double v) {
        c->m_dRangeMin = std::min(c->m_dRangeMin, v);
        c->m_dRangeMax = std::max(c->m_dRangeMax, v);
    };
    for (const tagCamLine& s : samples) {
        d.lines[0]->AddPoint(s.dMasterPos, s.dSlavePos);
        d.lines[1]->AddPoint(s.dMasterPos, s.dSpeedRatio);
        d.lines[2]->AddPoint(s.dMasterPos, s.dAccRatio);
        widen(m_charts[0], s.dSlavePos);
        widen(m_charts[1], s.dSpeedRatio);
        widen(m_charts[2], s.dAccRatio);
    }
    // front and back are valid because SampleSegment returns at least two samples, the first at
    // the start point and the last at the end point.
    d.ends[0]->AddPoint(samples.front().dMasterPos, samples.front().dSlavePos);
    d.ends[0]->AddPoint(samples.back().dMasterPos, samples.back().dSlavePos);
    d.ends[1]->AddPoint(samples.front().dMasterPos, samples.front().dSpeedRatio);
    d.ends[1]->AddPoint(samples.back().dMasterPos, samples.back().dSpeedRatio);
}

// d keeps its pointers after the series are removed, so a caller has to drop the entry from
// m_drawn afterwards, as RedrawSegments does.
void CCamGraphDlg::RemoveSegment(const DrawnSegment& d)
{
    for (size_t i = 0; i < 3; ++i)
        if (d.lines[i])
            m_charts[i]->RemoveSerie(d.lines[i]->GetSerieId());
    for (size_t i = 0; i < 2; ++i)
        if (d.ends[i])
            m_charts[i]->RemoveSerie(d.ends[i]->GetSerieId());
}

// One drag runs as press, moves and release: the press picks a point, the moves shift a marker,
// and the release hands the marker's position to the model. The model stays unchanged in between,
// so a drag costs no segment redraws.
void CCamGraphDlg::OnChartMessage(int which, unsigned message, quint32 point)
{
    const QPointF p(chart::g_PlotPointX(point), chart::g_PlotPointY(point));
    chart::CSTGrid* c = m_charts[size_t(which)];
    const auto chartKind = CCamGraphModel::Chart(which);
    if (message == chart::CCustomMouseListener::emButtonDown) {
        // A drag whose release fell outside its chart leaves its marker: a new press drops it.
        if (m_marker)
            m_charts[size_t(m_selectedChart)]->RemoveSerie(m_marker->GetSerieId());
        m_marker = nullptr;
        m_selected = m_model->Pick(chartKind, ChartMap(which), p.x(), p.y());
        m_selectedChart = which;
    } else if (message == chart::CCustomMouseListener::emDrag) {
        // Moves count only after a press that hit a point in this same chart; Pick gives -1 for a
        // miss.
        if (m_selected < 0 || m_selectedChart != which)
            return;
        const QPointF at = m_model->DragPoint(chartKind, m_selected, ChartMap(which), p.x(), p.y());
        c->SetRedrawEnabled(false);
        if (!m_marker) {
            m_marker = c->AddPointsSeries();
            m_marker->SetPointSize(8);
            m_marker->SetColour(kGraphMarkerColour);
            m_marker->SetOrdering(chart::CChartSerieBase::NoOrdering);
        }
        // The marker holds exactly one point, which is why the release can read the drop position
        // at index 0.
        m_marker->ClearPoints();
        m_marker->AddPoint(at.x(), at.y());
        c->RebuildImage();
        c->SetRedrawEnabled(true);
    } else if (message == chart::CCustomMouseListener::emButtonUp) {
        // The selection is cleared before any way out, so no release leaves a point selected for
        // later moves.
        const int selected = m_selected;
        m_selected = -1;
        // A press and release without a move creates no marker and so changes nothing. A marker
        // left by a drag in another chart is removed from that chart and its move is discarded.
        if (!m_marker || selected < 0 || m_selectedChart != which) {
            if (m_marker)
                m_charts[size_t(m_selectedChart)]->RemoveSerie(m_marker->GetSerieId());
            m_marker = nullptr;
            return;
        }
        // The position is copied out before its series is removed.
        const QPointF at(m_marker->GetX(0), m_marker->GetY(0));
        c->RemoveSerie(m_marker->GetSerieId());
        m_marker = nullptr;
        if (const unsigned msg = m_model->Drop(chartKind, selected, at))
            AfxMessageBox(msg);
        Refresh();
    }
}

void CCamGraphDlg::AddPointAt(const QPoint& p)
{
    const tagCamChartMap map = ChartMap(CCamGraphModel::emPositionChart);
    // Checked again although the menu disables its entry, because this method is public and can be
    // called without the menu.
    if (!m_model->CanAddPoint())
        return;
    if (const unsigned msg = m_model->AddAt(map.XAt(p.x()), map.YAt(p.y())))
        AfxMessageBox(msg);
    Refresh();
}

void CCamGraphDlg::DeletePointAt(const QPoint& p)
{
    // The result is -1 when no point lies under the pixel, and also for the first and last points,
    // which cannot be deleted here.
    const int point = m_model->DeletableAt(ChartMap(CCamGraphModel::emPositionChart), p.x(), p.y());
    if (point < 0)
        return;
    m_model->Delete(point);
    Refresh();
}

// p is in the pixels of the position chart, the same ones its map uses; only the menu's own place
// needs global coordinates. A dismissed menu returns null and matches neither action.
void CCamGraphDlg::OnContextMenu(const QPoint& p)
{
    QMenu menu(this);
    QAction* add = menu.addAction(g_LoadString(kGraphAddPoint));
    QAction* del = menu.addAction(g_LoadString(kGraphDeletePoint));
    add->setEnabled(m_model->CanAddPoint());
    del->setEnabled(m_model->DeletableAt(ChartMap(CCamGraphModel::emPositionChart), p.x(), p.y()) >= 0);
    QAction* chosen = menu.exec(m_charts[0]->mapToGlobal(p));
    if (chosen == add)
        AddPointAt(p);
    else if (chosen == del)
        DeletePointAt(p);
}

void CCamGraphDlg::OnLengthEdited()
{
    const QString text = m_length->text();
    // editingFinished can arrive on a mere loss of focus; without this test an untouched field
    // would be checked and redrawn.
    if (text == m_model->MasterLengthText())
        return;
    unsigned msg = m_model->CheckMasterLength(text);
    // A shorter length is a question, not an error. Yes clears the code so that SetMasterLength
    // runs; No puts the model's text back.
    if (msg == kGraphAskShorterLength) {
        if (AfxMessageBox(msg, MB_YESNO) != IDYES) {
            ShowTexts();
            return;
        }
        msg = 0;
    }
    if (!msg)
        msg = m_model->SetMasterLength(text);
    if (msg) {
        AfxMessageBox(msg);
        ShowTexts();
        return;
    }
    // The axes take the new length first, so that the redraw in Refresh already uses the new
    // scale.
    SetBottomRanges();
    Refresh();
}

void CCamGraphDlg::OnSlaveEdited(bool upper)
{
    QLineEdit* edit = upper ? m_max : m_min;
    if (edit->text() == (upper ? m_model->SlaveMaxText() : m_model->SlaveMinText()))
        return;
    if (const unsigned msg = m_model->SetSlaveLimit(upper, edit->text())) {
        AfxMessageBox(msg);
        ShowTexts();
        return;
    }
    ApplySlaveRange();
    Refresh();
}

void CCamGraphDlg::OnExportFile()
{
    const QString path = g_PromptSaveFileCallerAsks(T("导出文件"), QStringLiteral("*.txt"), QStringLiteral("txt"));
    if (path.isEmpty())
        return;
    // An existing file is replaced only after a Yes, since the open below truncates it.
    if (QFileInfo::exists(path) && AfxMessageBox(g_FormatString(kGraphFileExists, {path}), MB_YESNO, kGraphFileExists) != IDYES)
        return;
    QFile file(path);
    const QByteArray bytes = m_model->ExportText().toUtf8();
    const bool ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    file.close();
    // The error is read after close because buffered bytes may reach the disk only then; a full
    // count from write alone does not prove the export succeeded.
    AfxMessageBox(ok && file.error() == QFileDevice::NoError ? kGraphSaved : kGraphExportFailed);
}

void CCamGraphDlg::OnImportFile()
{
    const QString path = g_PromptOpenFile(T("导入文件"), QStringLiteral("*.txt"));
    if (path.isEmpty())
        return;
    QFile file(path);
    // Preset to failure, so a file that cannot be opened or exceeds the limit reports the same
    // message as one that Import rejects.
    unsigned msg = kGraphImportFailedMsg;
    if (file.open(QIODevice::ReadOnly)) {
        // Read at most one byte past the limit: a device that never ends is no table file either.
        const QByteArray bytes = file.read(kGraphMaxFileSize + 1);
        if (bytes.size() <= kGraphMaxFileSize)
            msg = m_model->Import(QString::fromUtf8(bytes));
    }
    if (msg) {
        AfxMessageBox(msg);
        return;
    }
    // The imported table may bring another unit and master length: the axes follow it.
    SetBottomRanges();
    chart::CSTGridAxis* left = m_charts[0]->GetLeftAxis();
    left->SetDecimals(m_model->IsMillimetres() ? 2 : 0);
    ShowTexts();
    FillGrid();
    // Every segment is drawn anew here, as the imported table replaces all the points.
    RebuildSegments();
    AfxMessageBox(kGraphImported);
}

void CCamGraphDlg::OnCamSwitch()
{
    // The switch editor writes the live record on its own OK, kept even if this editor is cancelled.
    g_RunCamMandrillDlg(&m_record->m_CamSwitch, m_model->IsMillimetres() ? 1 : 0, m_model->MasterLengthText(), m_editable, this);
}

void CCamGraphDlg::accept()
{
    // OK does nothing in a read-only editor; it is left through reject, so its caller does not get
    // Accepted.
    if (!m_editable)
        return;
    const CamTableFault fault = m_model->Check();
    // Store runs only after Check finds no fault. Any failure shows a message and leaves the
    // dialog open: 63433 for a wrong last point or length, 63437 for the rest, including a refused
    // Store.
    if (fault != CamTableFault::None || !m_model->Store(*m_record)) {
        AfxMessageBox(fault == CamTableFault::LastPoint || fault == CamTableFault::BadLength ? 63433u : 63437u);
        return;
    }
    QDialog::accept();
}

// False does not mean the record is unchanged, as the switch editor may have written to it before
// a Cancel; EditCam compares the record for that reason.
bool g_RunCamGraphDlg(tagOldCamSetting* record, bool editable, QWidget* parent)
{
    if (!record)
        return false;
    CCamGraphDlg dlg(record, editable, parent);
    return g_RunModal(dlg) == QDialog::Accepted;
}
