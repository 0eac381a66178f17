/*
 * Shows the switches of a cam as a grid and as a graphic ruler, and lets both edit one shared
 * CCamSwitchModel. The dialog owns the model and the ruler frame works on a reference to it. Each
 * edit goes to the model first; Refresh() then rebuilds the grid, scroll bar and ruler from it, so
 * the widgets hold no switch data of their own. The ruler reports its changes through
 * SwitchesChanged, which is connected to Refresh(). The caller's switch set is written back in
 * accept().
 */
#include "app/strovikapp.h"
#include "config/cam/camdlgs.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/flexgrid.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

using dlgtext::T;

namespace {
const QColor kRulerBack(240, 240, 240);
const QColor kRulerOnLine(68, 138, 202);
const QColor kRulerMarker(128, 128, 128);
// Serves both as the outline of each triangle and as the fill of one whose action bit is set in
// neither direction.
const QColor kRulerTriangle(102, 102, 102);
// The order must match the title strings and the width table in the constructor. kSwColBack comes
// last because the grid has that column only when the dialog is dynamic.
enum { kSwColAdd = 0, kSwColDel, kSwColType, kSwColAddr, kSwColPos, kSwColElem, kSwColAction, kSwColBack };
// The position in this list is the stored action value: AfterEdit saves indexOf() of the cell text
// and FillGrid reads the text back with value(). Reordering the list would change the meaning of
// existing records.
const QStringList kSwitchActions = {QStringLiteral("NA"), QStringLiteral("ON"), QStringLiteral("OFF"), QStringLiteral("INV")};

// Chooses the fill for one action bit of a switch: blue when it is set in both nAction and
// nBackAction, green in nAction alone, yellow in nBackAction alone, grey in neither.
QColor TriangleFill(const tagMandrill& e, int bit)
{
    const bool forward = e.nAction & bit, backward = e.nBackAction & bit;
    if (forward && backward)
        return QColor(0, 0, 255);
    if (forward)
        return QColor(0, 255, 0);
    if (backward)
        return QColor(255, 255, 0);
    return kRulerTriangle;
}

// Draws a triangle 12 wide, centred on x. It points up when apex is smaller than base and down
// when it is larger, as y grows downwards.
void Triangle(QPainter& p, double x, double apex, double base, const QColor& fill)
{
    const QPointF pts[3] = {{x, apex}, {x - 6, base}, {x + 6, base}};
    p.setPen(kRulerTriangle);
    p.setBrush(fill);
    p.drawPolygon(pts, 3);
}

}  // namespace

// Draws the master position scale at the top, then one lane per visible group. The geometry comes
// from the image size alone, so an image of the widget's size matches the geometry the mouse
// handlers compute.
void g_PaintCamRuler(QImage& image, const CCamSwitchModel& model)
{
    image.fill(kRulerBack);
    const tagCamRulerGeometry g = tagCamRulerGeometry::Make(image.width(), image.height());
    QPainter p(&image);
    QFont names(g_LoadString(63108));
    names.setPointSizeF(9);
    QFont small = names;
    small.setPointSizeF(7);
    p.setFont(names);
    const QFontMetricsF fm(names);
    const double scaleY = g.dLaneHeight / 2;
    p.setPen(Qt::black);
    p.drawLine(QPointF(g.dLeft, scaleY), QPointF(g.dLeft + g.dPlotWidth, scaleY));
    const QString title = QStringLiteral("M-Pos");
    p.drawText(QPointF(g.dLeft - 30 - fm.horizontalAdvance(title) / 2, scaleY + fm.ascent() / 2 - 1), title);
    const double step = g.dPlotWidth / 10;
    // The label of the full master length stands for the widest one. If it exceeds one tenth of
    // the plot, the odd ticks lose their labels: with a plot of 500 the step is 50, so a label 60
    // wide leaves labels at ticks 0, 2, 4, 6, 8 and 10.
    const bool even = fm.horizontalAdvance(model.PositionText(model.MasterLength())) > step;
    for (int i = 0; i <= 10; ++i) {
        const double x = g.dLeft + i * step;
        p.drawLine(QPointF(x, scaleY - 5), QPointF(x, scaleY + 5));
        if (even && i % 2)
            continue;
        const QString t = model.PositionText(i * model.MasterLength() / 10);
        p.drawText(QPointF(x - fm.horizontalAdvance(t) / 2, scaleY + 5 + fm.ascent()), t);
    }
    const auto groups = model.Groups();
    for (int lane = 1; lane <= CCamSwitchModel::nShownLanes; ++lane) {
        // Lanes count from 1 and groups from 0: with a scroll offset of 2, lane 1 shows group 2.
        // The loop ends at the first lane that has no group.
        const int group = lane - 1 + model.ScrollOffset();
        if (group >= int(groups.size()))
            break;
        const double top = g.LaneTop(lane), on = g.OnLine(lane), off = g.OffLine(lane);
        p.setBrush(Qt::NoBrush);
        p.setPen(Qt::black);
        p.drawRect(QRectF(1, top, image.width() - 2, g.dLaneHeight));
        p.drawLine(QPointF(g.dLeft, off), QPointF(g.dLeft + g.dPlotWidth, off));
        p.setPen(kRulerOnLine);
        p.drawLine(QPointF(g.dLeft, on), QPointF(g.dLeft + g.dPlotWidth, on));
        p.setPen(Qt::black);
        p.setFont(small);
        const QFontMetricsF sm(small);
        p.drawText(QPointF(g.dLeft + 2, off + 2 + sm.ascent()), QStringLiteral("OFF"));
        p.drawText(QPointF(g.dLeft + 2, on - 2 - sm.descent()), QStringLiteral("ON"));
        p.setFont(names);
        // The group's name is read from its first entry, so a group must hold at least one.
        const QString name = CCamSwitchModel::ElemName(model.Entries()[size_t(groups[size_t(group)].first)]);
        p.drawText(QPointF(g.dLeft - 30 - fm.horizontalAdvance(name) / 2, top + g.dLaneHeight / 2 + fm.ascent() / 2 - 1), name);
        for (int i = groups[size_t(group)].first; i < groups[size_t(group)].first + groups[size_t(group)].count; ++i) {
            // With no positive master length the lane keeps its frame, lines and name but gets no
            // markers.
            if (model.MasterLength() <= 0)
                break;
            // Rounded so that the vertical line and both triangles share one whole pixel column.
            const double x = std::round(model.MarkerX(g, i));
            p.setPen(kRulerMarker);
            // The line runs between the two triangles and reaches one pixel past their bases at on
            // + 13 and off - 13. The triangles are drawn afterwards and cover its ends.
            p.drawLine(QPointF(x, on + 12), QPointF(x, off - 12));
            const tagMandrill& e = model.Entries()[size_t(i)];
            Triangle(p, x, on + 1, on + 13, TriangleFill(e, emSwitchOn));
            Triangle(p, x, off - 1, off - 13, TriangleFill(e, emSwitchOff));
        }
    }
}

// ---- ruler frame

CCamRulerFrame::CCamRulerFrame(CCamSwitchModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setMinimumSize(560, tagCamRulerGeometry::MinimumHeight());
    // Without tracking, move events arrive only while a button is held, and the hover cursor and
    // tool tip in mouseMoveEvent would not work.
    setMouseTracking(true);
}

void CCamRulerFrame::paintEvent(QPaintEvent*)
{
    QImage image(size(), QImage::Format_RGB32);
    g_PaintCamRuler(image, m_model);
    QPainter(this).drawImage(0, 0, image);
}

// A left press on a triangle toggles its action at once; on a marker it only records the entry,
// and mouseMoveEvent then does the dragging. Any press first drops an earlier drag.
void CCamRulerFrame::mousePressEvent(QMouseEvent* e)
{
    m_dragEntry = -1;
    if (e->button() != Qt::LeftButton || !isEnabled())
        return;
    const auto g = tagCamRulerGeometry::Make(width(), height());
    int entry = -1;
    const auto hit = m_model.HitRuler(g, e->position().x(), e->position().y(), entry);
    if (hit == CCamSwitchModel::RulerHit::Triangle) {
        m_model.ToggleAt(g, entry, e->position().y());
        emit SwitchesChanged();
    } else if (hit == CCamSwitchModel::RulerHit::Marker) {
        m_dragEntry = entry;
    }
}

void CCamRulerFrame::mouseMoveEvent(QMouseEvent* e)
{
    const auto g = tagCamRulerGeometry::Make(width(), height());
    // While a marker is dragged, the hit test is skipped, so cursor and tool tip stay as they were
    // even if the pointer leaves the marker. The signal is sent only when DragTo reports true.
    if (m_dragEntry >= 0) {
        if (m_model.DragTo(g, m_dragEntry, e->position().x()))
            emit SwitchesChanged();
        return;
    }
    int entry = -1;
    const auto hit = m_model.HitRuler(g, e->position().x(), e->position().y(), entry);
    setCursor(hit == CCamSwitchModel::RulerHit::Triangle ? Qt::PointingHandCursor
              : hit == CCamSwitchModel::RulerHit::Marker ? Qt::SizeHorCursor
                                                         : Qt::ArrowCursor);
    // An empty text removes the tool tip once the pointer is over no entry.
    setToolTip(entry >= 0 ? m_model.PositionText(m_model.Entries()[size_t(entry)].dMasterPos) : QString());
}

void CCamRulerFrame::mouseReleaseEvent(QMouseEvent*)
{
    m_dragEntry = -1;
}

void CCamRulerFrame::wheelEvent(QWheelEvent* e)
{
    if (!m_model.IsScrollEnabled())
        return;
    // One lane per wheel event, whatever the size of the delta; turning up shows earlier groups.
    // The signal makes the dialog's Refresh() move the scroll bar to the new offset.
    m_model.SetScrollOffset(m_model.ScrollOffset() + (e->angleDelta().y() > 0 ? -1 : 1));
    emit SwitchesChanged();
}

// ---- cam-switch editor

CCamEjectorDlg::CCamEjectorDlg(tagCamSwitchSet* set, CCamSwitchModel::UnitMode unit, const QString& masterLength, bool dynamic,
                               const tagCamElemRanges& ranges, bool editable, QWidget* parent)
    : QDialog(parent), m_set(set), m_dynamic(dynamic),
      m_model(std::make_unique<CCamSwitchModel>(*set, unit, masterLength, dynamic, ranges))
{
    // The initialiser list has already dereferenced `set` to build the model, so it must not be
    // null. It must also outlive the dialog, because accept() writes to it.
    setWindowTitle(T("电子凸轮顶杆"));
    auto* top = new QVBoxLayout(this);
    auto* form = new QGridLayout;
    auto* units = new QHBoxLayout;
    const char* unitNames[3] = {"脉冲数", "毫米(mm)", "飞剪追剪使用"};
    for (int i = 0; i < 3; ++i) {
        // The row displays the unit the model was built with: the other two buttons are disabled
        // and no handler is connected.
        auto* r = new QRadioButton(T(unitNames[i]), this);
        r->setChecked(int(unit) == i);
        r->setEnabled(int(unit) == i);
        r->setAutoExclusive(false);
        units->addWidget(r);
    }
    units->addStretch();
    form->addLayout(units, 0, 0, 1, 6);
    form->setColumnStretch(5, 1);
    form->addWidget(new QLabel(T("（如果设置为“毫米”，需设置好单位转换对应的SD元件）"), this), 1, 0, 1, 6);
    form->addWidget(new QLabel(T("主轴长度："), this), 2, 0);
    auto* length = new QLineEdit(masterLength, this);
    length->setEnabled(false);
    length->setMaximumWidth(160);
    form->addWidget(length, 2, 1);
    form->addWidget(new QLabel(T("从轴属性："), this), 2, 2);
    m_output = new QComboBox(this);
    // The list index itself is the model's slave output, so item order matters: in the fixed list
    // index 2 means Y4, in the dynamic list Axis_2.
    if (dynamic) {
        for (int i = 0; i < 64; ++i)
            m_output->addItem(QStringLiteral("Axis_%1").arg(i));
    } else {
        m_output->addItems({QStringLiteral("Y0"), QStringLiteral("Y2"), QStringLiteral("Y4"), QStringLiteral("Y6")});
    }
    m_output->setCurrentIndex(m_model->SlaveOutput());
    form->addWidget(m_output, 2, 3);
    m_sync = new QCheckBox(T("同步到软元件"), this);
    m_sync->setChecked(m_model->IsSync());
    m_sync->setEnabled(!dynamic && editable);
    auto* dKind = new QComboBox(this);
    dKind->addItem(QStringLiteral("D"));
    m_firstD = new QLineEdit(this);
    m_lastD = new QLineEdit(this);
    m_lastD->setEnabled(false);
    m_firstD->setMaximumWidth(100);
    m_lastD->setMaximumWidth(100);
    auto* syncRow = new QHBoxLayout;
    syncRow->addWidget(m_sync);
    syncRow->addWidget(dKind);
    syncRow->addWidget(m_firstD);
    syncRow->addWidget(new QLabel(QStringLiteral("—"), this));
    syncRow->addWidget(m_lastD);
    syncRow->addStretch();
    form->addLayout(syncRow, 3, 0, 1, 6);
    top->addLayout(form);

    m_grid = new CFlexGrid(this);
    m_grid->setMinimumHeight(160);
    top->addWidget(m_grid, 2);
    auto* rulerRow = new QHBoxLayout;
    m_ruler = new CCamRulerFrame(*m_model, this);
    m_scroll = new QScrollBar(Qt::Vertical, this);
    rulerRow->addWidget(m_ruler, 1);
    rulerRow->addWidget(m_scroll);
    top->addLayout(rulerRow, 3);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(T("确定"), this);
    auto* cancel = new QPushButton(T("取消"), this);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    ok->setEnabled(editable);
    // A disabled widget gets no mouse events from Qt, which blocks toggling and dragging on a
    // read-only sheet. The scroll bar is separate and can still move the lanes.
    m_ruler->setEnabled(editable);

    CFlexGridModel& g = m_grid->Grid();
    g.SetFontName(g_LoadString(63108));
    g.SetCols(dynamic ? 8 : 7);
    g.SetFixedRows(1);
    g.SetFixedCols(0);
    g.SetLeftCol(0);
    g.SetColumnTitles(dynamic ? QStringLiteral("Add|Del|Type|Addr|M-Pos|Elem|P-Action|N-Action")
                              : QStringLiteral("Add|Del|Type|Addr|M-Pos|Elem|Action"));
    const int widths[8] = {500, 500, 600, 1000, 1000, 1100, 850, 850};
    for (int c = 0; c < g.Cols(); ++c)
        g.SetColWidth(c, widths[c]);
    // Hidden rather than left out, so the action columns keep the same indexes in both kinds of
    // dialog.
    if (dynamic)
        g.SetColHidden(kSwColElem, true);
    g.SetColComboList(kSwColType, QStringLiteral("M|Y"));
    g.SetColComboList(kSwColAction, kSwitchActions.join(u'|'));
    if (dynamic)
        g.SetColComboList(kSwColBack, kSwitchActions.join(u'|'));
    g.SetEditable(editable ? CFlexGridModel::EditKbdMouse : CFlexGridModel::EditNone);
    // Decides by row kind, as FillGrid recorded it: an element row allows type and address, an
    // entry row allows position and actions, the last row nothing. For the title row, row - 1
    // wraps to a huge size_t and fails the bounds check.
    g.Events.BeforeEdit = [this](int row, int col, bool& cancel) {
        const size_t r = size_t(row - 1);
        if (r >= m_rowEntry.size() || m_rowEntry[r] == -2 || col == kSwColElem || col < kSwColType) {
            cancel = true;
            return;
        }
        const bool element = m_rowEntry[r] == -1;
        cancel = element ? (col >= kSwColPos) : (col == kSwColType || col == kSwColAddr);
    };
    // Passes the typed text to the model before the grid accepts it; a nonzero result is a message
    // id and cancels the edit. SetElement needs both halves of the name, so the half not being
    // edited comes from its cell: choosing Y beside address 10 sends "Y" and "10".
    g.Events.ValidateEdit = [this](int row, int col, bool& cancel) {
        const size_t r = size_t(row - 1);
        const QString text = m_grid->Grid().EditText();
        unsigned msg = 0;
        if (col == kSwColPos)
            msg = m_model->SetPosition(m_rowEntry[r], text);
        else if (col == kSwColType)
            msg = m_model->SetElement(m_rowGroup[r], text, m_grid->Grid().TextMatrix(row, kSwColAddr));
        else if (col == kSwColAddr)
            msg = m_model->SetElement(m_rowGroup[r], m_grid->Grid().TextMatrix(row, kSwColType), text);
        if (msg) {
            AfxMessageBox(msg);
            cancel = true;
        }
    };
    // Actions are stored here because their combo list needs no validation; the other columns were
    // stored in ValidateEdit. Refresh() rebuilds m_rowEntry, so r must not be used after it.
    g.Events.AfterEdit = [this](int row, int col) {
        const size_t r = size_t(row - 1);
        if (col == kSwColAction || col == kSwColBack)
            m_model->SetAction(m_rowEntry[r], int(kSwitchActions.indexOf(m_grid->Grid().TextMatrix(row, col))),
                               col == kSwColBack);
        Refresh();
    };
    g.Events.Click = [this, editable] {
        const int row = m_grid->Grid().MouseRow(), col = m_grid->Grid().MouseCol();
        const size_t r = size_t(row - 1);
        // The picture marks a cell as a button, so clicks elsewhere do nothing. This relies on
        // FillGrid clearing old pictures.
        if (!editable || row < 1 || r >= m_rowEntry.size() || m_grid->Grid().CellPicture(row, col).isNull())
            return;
        const auto ask = [this] { return AskFix(); };
        unsigned msg = 0;
        if (col == kSwColAdd)
            msg = m_rowEntry[r] == -2 ? m_model->AddGroup(ask) : m_model->AddToGroup(m_rowGroup[r], ask);
        else if (col == kSwColDel && m_rowEntry[r] == -1)
            m_model->DeleteGroup(m_rowGroup[r], ask);
        else if (col == kSwColDel)
            m_model->DeleteEntry(m_rowEntry[r], ask);
        if (msg)
            AfxMessageBox(msg);
        Refresh();
    };
    // Uses clicked, which setChecked() does not emit, so Refresh() can set the box without coming
    // back here. Refresh() also restores the tick if the model did not take the change.
    connect(m_sync, &QCheckBox::clicked, this, [this](bool on) {
        m_model->SetSync(on, [this] { return AskFix(); });
        Refresh();
    });
    connect(m_firstD, &QLineEdit::editingFinished, this, [this] {
        // editingFinished also fires when the field merely loses focus, so an unchanged number
        // must not reach the model.
        if (!m_model->IsSync() || m_firstD->text().toInt() == m_model->FirstD())
            return;
        bool ok = false;
        const int v = m_firstD->text().toInt(&ok);
        // A text that does not convert gives message 62683 without calling the model. Refresh()
        // then puts the model's number back in the field.
        if (const unsigned msg = ok ? m_model->SetFirstD(v, [this] { return AskFix(); }) : 62683u)
            AfxMessageBox(msg);
        Refresh();
    });
    // Connected after the items and current index are set, so filling the list does not write to
    // the model.
    connect(m_output, &QComboBox::currentIndexChanged, this, [this](int i) { m_model->SetSlaveOutput(i); });
    // Refresh() itself triggers this when it changes the bar's range or value. Updating just the
    // ruler avoids a recursive refresh, and the grid does not depend on the offset.
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int v) {
        m_model->SetScrollOffset(v);
        m_ruler->update();
    });
    connect(m_ruler, &CCamRulerFrame::SwitchesChanged, this, &CCamEjectorDlg::Refresh);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(800, 760);
    Refresh();
}

// Passed to the model as a callback, so the question appears only if the model calls it; true
// means Yes.
bool CCamEjectorDlg::AskFix()
{
    return AfxMessageBox(62686, MB_YESNO) == IDYES;
}

// Rebuilds the row maps, then the cells. m_rowEntry holds an entry index, -1 for an element row or
// -2 for the add row; m_rowGroup holds the group, or -1. Groups of 2 and 1 entries give entries
// -1, 0, 1, -1, 2, -2 and groups 0, 0, 0, 1, 1, -1, so 7 grid rows with the title.
void CCamEjectorDlg::FillGrid()
{
    CFlexGridModel& g = m_grid->Grid();
    const auto groups = m_model->Groups();
    const auto& entries = m_model->Entries();
    m_rowEntry.clear();
    m_rowGroup.clear();
    for (size_t k = 0; k < groups.size(); ++k) {
        m_rowEntry.push_back(-1);
        m_rowGroup.push_back(int(k));
        for (int i = groups[k].first; i < groups[k].first + groups[k].count; ++i) {
            m_rowEntry.push_back(i);
            m_rowGroup.push_back(int(k));
        }
    }
    m_rowEntry.push_back(-2);
    m_rowGroup.push_back(-1);
    g.SetRows(int(m_rowEntry.size()) + 1);
    static const QImage addPic = g_CamGridPicture(true);
    static const QImage delPic = g_CamGridPicture(false);
    for (size_t r = 0; r < m_rowEntry.size(); ++r) {
        const int row = int(r) + 1;
        // Rows are reused and may now be of another kind, so old text and pictures go first; a
        // leftover picture would make the cell clickable.
        for (int c = 0; c < g.Cols(); ++c) {
            g.SetTextMatrix(row, c, QString());
            g.SetCellPicture(row, c, QVariant());
        }
        const int e = m_rowEntry[r];
        if (e == -2) {
            g.SetCellPicture(row, kSwColAdd, QVariant(addPic));
            continue;
        }
        g.SetCellPicture(row, kSwColDel, QVariant(delPic));
        if (e == -1) {
            const tagMandrill& first = entries[size_t(groups[size_t(m_rowGroup[r])].first)];
            g.SetCellPicture(row, kSwColAdd, QVariant(addPic));
            g.SetTextMatrix(row, kSwColType, first.nElemType == emSwitchElemY ? QStringLiteral("Y") : QStringLiteral("M"));
            // Drops the type letter, which has its own column: M10 leaves 10.
            g.SetTextMatrix(row, kSwColAddr, CCamSwitchModel::ElemName(first).mid(1));
            continue;
        }
        const tagMandrill& s = entries[size_t(e)];
        g.SetTextMatrix(row, kSwColPos, m_model->PositionText(s.dMasterPos));
        const int d = m_model->MirrorD(e);
        // A negative result means there is no number to show, and the cell stays blank.
        g.SetTextMatrix(row, kSwColElem, d >= 0 ? QString::number(d) : QString());
        g.SetCellForeColor(row, kSwColElem, QColor(192, 192, 192));
        g.SetTextMatrix(row, kSwColAction, kSwitchActions.value(s.nAction));
        if (m_dynamic)
            g.SetTextMatrix(row, kSwColBack, kSwitchActions.value(s.nBackAction));
    }
    m_grid->SyncLayout();
}

void CCamEjectorDlg::Refresh()
{
    m_sync->setChecked(m_model->IsSync());
    m_firstD->setEnabled(m_model->IsSync());
    m_firstD->setText(QString::number(m_model->FirstD()));
    m_lastD->setText(QString::number(m_model->LastD()));
    const int groups = int(m_model->Groups().size());
    m_scroll->setEnabled(m_model->IsScrollEnabled());
    // The highest offset puts the last group in the last lane: 10 groups with, say, 4 shown lanes
    // give 0 to 6. The range must be set before the value, which the bar would otherwise clamp to
    // the old range.
    m_scroll->setRange(0, m_model->IsScrollEnabled() ? groups - CCamSwitchModel::nShownLanes : 0);
    m_scroll->setPageStep(CCamSwitchModel::nShownLanes);
    m_scroll->setValue(m_model->ScrollOffset());
    FillGrid();
    m_ruler->update();
}

// Stores the model into the caller's set before the dialog closes, so the result is there when the
// caller resumes. The project is marked as modified on every OK, even if nothing was edited.
void CCamEjectorDlg::accept()
{
    m_model->Store(*m_set);
    if (CStrovikApp* app = AfxGetApp())
        if (CDataManageCenter* dc = app->GetDataManageCenter())
            dc->SetModifyFlag(TRUE);
    QDialog::accept();
}

// Cancel, Escape and the window's close button all arrive here; a false answer from the check
// keeps the dialog open with its edits.
void CCamEjectorDlg::reject()
{
    if (g_CamCancelKeepsNothing(*this, m_model->IsModified()))
        QDialog::reject();
}
