/*
 * Lets the user edit a cam's table of points as numbers in a grid or as handles on a plot, and
 * holds the grid, button row and cancel helpers this needs. Grid, plot and fields all change one
 * CCamPointModel, and Refresh() then writes the model's state back to the widgets. The plot finds
 * handles through the geometry saved by its last paint. The record passed in gets the points only
 * in accept(), after pending field text is taken and the table passes OKRefusal(). The cam
 * switches are edited in a separate dialog on the same record.
 */
#include "config/cam/camdlgs.h"
#include "app/project/fileproblem.h"
#include "app/strovikapp.h"
#include "extlib/gorlen/camcsv.h"
#include "extlib/gorlen/csvdatamanager.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/dialogkeys.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/modalrunner.h"
#include "resources/icons/iconset.h"
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <utility>

using dlgtext::T;

namespace {
enum : UINT {
    kCamAskSave = 64354,
    kCamImported = 64257,
    kCamImportFailed = 64385,
    kCamFileExists = 62199,
    kCamColumns = 63429,
    kCamLineTypes = 63430,
};
// Column 0 is the fixed number column, so counting starts at 1 and kColDelete is 6, the last of
// the seven columns set up below. g_FillCamPointGrid relies on the order: it writes text up to
// kColType and pictures after it.
enum { kColMaster = 1, kColSlave, kColSpeed, kColType, kColInsert, kColDelete };

// True only for a capability value of 2; with no application or no data centre the answer is
// false. The key is looked up exactly as spelled here.
bool CamFreeRange()
{
    CStrovikApp* app = AfxGetApp();
    CDataManageCenter* dc = app ? app->GetDataManageCenter() : nullptr;
    return dc && dc->GetCapability(QStringLiteral("CamModelSuppert")) == 2;
}

void MarkProjectModified()
{
    CStrovikApp* app = AfxGetApp();
    if (CDataManageCenter* dc = app ? app->GetDataManageCenter() : nullptr)
        dc->SetModifyFlag(TRUE);
}

}  // namespace

// Without a hardware queryer the ranges stay as tagCamElemRanges initialises them. Each
// GetElemRange call is given one min and max pair; what comes back in base is not used.
tagCamElemRanges g_CamElemRanges()
{
    tagCamElemRanges r;
    CStrovikApp* app = AfxGetApp();
    CDataManageCenter* dc = app ? app->GetDataManageCenter() : nullptr;
    if (IHardwareQueryer* q = dc ? dc->GetHardwareQueryer() : nullptr) {
        int base = 10;
        q->GetElemRange(QStringLiteral("D"), 10, r.dMin, r.dMax, base);
        q->GetElemRange(QStringLiteral("M"), 10, r.mMin, r.mMax, base);
        q->GetElemRange(QStringLiteral("Y"), 8, r.yMin, r.yMax, base);
    }
    return r;
}

QImage g_CamGridPicture(bool insert)
{
    if (!insert)
        return g_IconByName(QStringLiteral("edit-delete")).pixmap(16, 16).toImage();
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setPen(QPen(QColor(40, 140, 60), 2));
    p.drawLine(8, 3, 8, 13);
    p.drawLine(3, 8, 13, 8);
    return img;
}

// ---- preview frame

CCamPreviewFrame::CCamPreviewFrame(CCamPointModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setMinimumSize(640, 400);
    setMouseTracking(true);
}

// Paints the whole frame into an image of the widget's size and keeps the geometry that
// g_PaintCamPreview returns. Tooltips, handle hits, drags and the context menu convert positions
// through that geometry, so it must come from the same size and points the user sees.
QImage CCamPreviewFrame::Render()
{
    QImage plot(size(), QImage::Format_RGB32);
    tagCamPreviewInput in;
    in.points = &m_model.Points();
    in.dMasterLength = m_model.MasterLength();
    in.position = {m_model.SlaveMin(), m_model.SlaveMax()};
    in.dLabelSpan = m_model.MasterLength();
    in.bDecimals = m_model.IsMillimetres();
    in.drag = m_drag;
    m_geometry = g_PaintCamPreview(plot, in);
    return plot;
}

bool CCamPreviewFrame::event(QEvent* e)
{
    if (e->type() != QEvent::ToolTip)
        return QWidget::event(e);
    // The values under the cursor, found on the geometry of the last paint; none while dragging.
    auto* help = static_cast<QHelpEvent*>(e);
    const QString tip = m_drag.nPoint >= 0 ? QString()
                                           : g_CamPreviewTip(m_geometry, m_model.Points(), m_model.IsMillimetres(),
                                                             help->pos().x(), help->pos().y());
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, this);
    return true;
}

void CCamPreviewFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, Render());
}

// Starts a drag on the first handle within 4 pixels of the press in both x and y: a handle at x
// 200 is caught at 204 but not at 205. The model does not change until the button is released.
void CCamPreviewFrame::mousePressEvent(QMouseEvent* e)
{
    m_drag = tagCamPreviewDrag();
    if (e->button() != Qt::LeftButton || !isEnabled())
        return;
    const QPointF pos = e->position();
    const CamLines& pts = m_model.Points();
    for (int i = 0; i < int(pts.size()); ++i) {
        const double x = m_geometry.XOf(pts[size_t(i)].dMasterPos);
        if (std::abs(x - pos.x()) > 4)
            continue;
        // YOf(0, ...) belongs to the position plot and YOf(1, ...) to the speed plot. The first
        // point's position cannot be dragged, while its speed can be, as for the other points.
        if (i > 0 && std::abs(m_geometry.YOf(0, pts[size_t(i)].dSlavePos) - pos.y()) <= 4) {
            m_drag = {i, false, pos.x(), pos.y()};
            break;
        }
        if (std::abs(m_geometry.YOf(1, pts[size_t(i)].dSpeedRatio) - pos.y()) <= 4) {
            m_drag = {i, true, pos.x(), pos.y()};
            break;
        }
    }
}

void CCamPreviewFrame::mouseMoveEvent(QMouseEvent* e)
{
    if (m_drag.nPoint < 0)
        return;
    if (!rect().contains(e->position().toPoint())) {
        // Leaving the frame gives the drag up for good: coming back with the button still down
        // does not resume it, and the model is untouched.
        m_drag = tagCamPreviewDrag();
    } else {
        m_drag.dX = e->position().x();
        m_drag.dY = e->position().y();
    }
    update();
}

void CCamPreviewFrame::mouseReleaseEvent(QMouseEvent* e)
{
    // The drag is copied and cleared first, so the repaint after PointsChanged no longer draws it.
    // Releasing another button also ends the drag, but without changing the model.
    const tagCamPreviewDrag drag = m_drag;
    m_drag = tagCamPreviewDrag();
    if (e->button() != Qt::LeftButton || drag.nPoint < 0)
        return;
    if (drag.bSpeed)
        m_model.EndSpeedDrag(drag.nPoint, m_geometry, e->position().y());
    else
        m_model.EndPositionDrag(drag.nPoint, m_geometry, e->position().x(), e->position().y());
    emit PointsChanged();
    update();
}

void CCamPreviewFrame::contextMenuEvent(QContextMenuEvent* e)
{
    m_drag = tagCamPreviewDrag();
    update();
    const QPointF pos = e->pos();
    if (!isEnabled() || pos.x() < m_geometry.dLeft || pos.x() > m_geometry.dLeft + m_geometry.dPlotWidth ||
        pos.y() < m_geometry.top[0] || pos.y() > m_geometry.bottom[0])
        return;
    // The menu opens only inside plot 0, the position plot. hit is the index of the handle under
    // the cursor, or negative for none, so exactly one of the two entries is enabled.
    const int hit = g_HitCamPositionHandle(m_model.Points(), m_geometry, pos.x(), pos.y(), true);
    QMenu menu(this);
    QAction* add = menu.addAction(g_LoadString(33135));
    QAction* del = menu.addAction(g_LoadString(33136));
    add->setEnabled(hit < 0);
    del->setEnabled(hit >= 0);
    QAction* chosen = menu.exec(e->globalPos());
    // exec() returns null when the menu is dismissed, which matches neither action and emits
    // nothing. An AddAt that returns false also leaves without the signal.
    if (chosen == del)
        m_model.Delete(hit);
    else if (chosen == add && !m_model.AddAt(m_geometry, pos.x(), pos.y()))
        return;
    if (chosen)
        emit PointsChanged();
}

void g_SetUpCamPointGrid(CFlexGrid* grid, const QString& titles, const QString& lineTypes, bool editable)
{
    CFlexGridModel& g = grid->Grid();
    g.SetFontName(g_LoadString(63108));
    g.SetCols(7);
    g.SetFixedRows(1);
    g.SetFixedCols(1);
    g.SetColumnTitles(titles);
    // Wide enough for the English titles and "Quintic Curve".
    const int widths[7] = {450, 1400, 1400, 1150, 1300, 700, 700};
    for (int c = 0; c < 7; ++c)
        g.SetColWidth(c, widths[c]);
    g.SetColComboList(kColType, lineTypes);
    g.SetEditable(editable ? CFlexGridModel::EditKbdMouse : CFlexGridModel::EditNone);
}

void g_FillCamPointGrid(CFlexGrid* grid, const tagCamPointRows& rows)
{
    CFlexGridModel& g = grid->Grid();
    // One row more than there are points, for the titles: point i sits in grid row i + 1, so three
    // points make four rows. The dialog's event handlers subtract that 1 again.
    g.SetRows(rows.n + 1);
    static const QImage insertPic = g_CamGridPicture(true);
    static const QImage deletePic = g_CamGridPicture(false);
    const QColor grey = grid->palette().color(QPalette::Disabled, QPalette::Text);
    for (int i = 0; i < rows.n; ++i) {
        const int row = i + 1;
        for (int c = 0; c <= kColType; ++c) {
            g.SetTextMatrix(row, c, rows.text(i, c));
            g.SetCellForeColor(row, c, rows.fixed(i, c) ? grey : QColor());
        }
        g.SetCellPicture(row, kColInsert, rows.insert(i) ? QVariant(insertPic) : QVariant());
        g.SetCellPicture(row, kColDelete, rows.remove(i) ? QVariant(deletePic) : QVariant());
    }
    grid->SyncLayout();
}

tagCamButtons g_CamButtonRow(QWidget* parent, QBoxLayout* top, bool editable)
{
    // The buttons are listed in the order of the tagCamButtons members; a different order would
    // put the handlers on the wrong buttons. Connecting them is left to the caller.
    const tagCamButtons b{new QPushButton(T("导出文件"), parent), new QPushButton(T("导入文件"), parent),
                          new QPushButton(T("配置顶杆"), parent), new QPushButton(T("确定"), parent),
                          new QPushButton(T("取消"), parent)};
    auto* row = new QHBoxLayout;
    for (QPushButton* button : {b.exportFile, b.importFile, b.camSwitch})
        row->addWidget(button);
    row->addStretch();
    row->addWidget(b.ok);
    row->addWidget(b.cancel);
    top->addLayout(row);
    b.ok->setDefault(true);
    b.ok->setEnabled(editable);
    b.importFile->setEnabled(editable);
    b.exportFile->setObjectName(QStringLiteral("exportFile"));
    b.importFile->setObjectName(QStringLiteral("importFile"));
    b.camSwitch->setObjectName(QStringLiteral("camSwitch"));
    return b;
}

bool g_CamCancelKeepsNothing(QDialog& dlg, bool changed, unsigned style)
{
    if (!changed)
        return true;
    const int answer = AfxMessageBox(kCamAskSave, MB_YESNOCANCEL | style);
    // Yes runs the dialog's own accept(), which may refuse and keep the dialog open, so false is
    // returned for it too and the caller does not close the dialog itself. On Cancel nothing
    // happens and the dialog stays.
    if (answer == IDYES)
        dlg.accept();
    return answer == IDNO;
}

QHBoxLayout* g_CamKindRow(QWidget* parent, int kind)
{
    auto* types = new QHBoxLayout;
    const char* typeNames[3] = {"通用凸轮", "飞剪", "追剪"};
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(T(typeNames[i]), parent);
        r->setChecked(i == kind);
        r->setEnabled(i == kind);
        // Radio buttons under one parent are exclusive by default. Without this the kind button
        // would share a group with the unit buttons of the same dialog, and checking a unit would
        // uncheck it.
        r->setAutoExclusive(false);
        types->addWidget(r);
    }
    types->addStretch();
    return types;
}

// ---- general cam editor

CCamElectronicDlg::CCamElectronicDlg(CCamSetting* record, bool freeRange, bool editable, QWidget* parent)
    : QDialog(parent), m_record(record), m_editable(editable), m_model(std::make_unique<CCamPointModel>(*record, freeRange))
{
    setWindowTitle(T("电子凸轮"));
    auto* top = new QVBoxLayout(this);
    top->addLayout(g_CamKindRow(this, 0));

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(T("单位："), this), 0, 0);
    m_pulses = new QRadioButton(T("脉冲数"), this);
    m_mm = new QRadioButton(T("毫米(mm)"), this);
    m_pulses->setEnabled(!freeRange);
    auto* units = new QHBoxLayout;
    units->addWidget(m_pulses);
    units->addWidget(m_mm);
    units->addStretch();
    form->addLayout(units, 0, 1, 1, 4);
    form->setColumnStretch(4, 1);
    form->addWidget(new QLabel(T("主轴长度："), this), 1, 0);
    m_length = new QLineEdit(this);
    m_length->setObjectName(QStringLiteral("masterLength"));
    m_lengthHint = new QLabel(this);
    form->addWidget(m_length, 1, 1);
    form->addWidget(m_lengthHint, 1, 2, 1, 3);
    form->addWidget(new QLabel(T("从轴范围："), this), 2, 0);
    m_min = new QLineEdit(this);
    m_max = new QLineEdit(this);
    m_min->setObjectName(QStringLiteral("slaveMin"));
    m_max->setObjectName(QStringLiteral("slaveMax"));
    form->addWidget(m_min, 2, 1);
    form->addWidget(new QLabel(QStringLiteral("—"), this), 2, 2);
    form->addWidget(m_max, 2, 3);
    m_rangeHint = new QLabel(this);
    form->addWidget(m_rangeHint, 3, 1, 1, 4);
    top->addLayout(form);

    auto* body = new QHBoxLayout;
    m_grid = new CFlexGrid(this);
    m_grid->setMinimumWidth(520);
    body->addWidget(m_grid, 0);
    m_preview = new CCamPreviewFrame(*m_model, this);
    body->addWidget(m_preview, 1);
    top->addLayout(body, 1);

    const tagCamButtons buttons = g_CamButtonRow(this, top, editable);
    m_grid->setEnabled(true);
    m_preview->setEnabled(editable);

    g_SetUpCamPointGrid(m_grid, g_LoadString(kCamColumns), g_LoadString(kCamLineTypes), editable);
    CFlexGridModel& g = m_grid->Grid();
    g.Events.BeforeEdit = [this](int row, int col, bool& cancel) { cancel = !m_model->CanEdit(row - 1, col); };
    // The master position is applied here rather than in AfterEdit because setting cancel keeps
    // the editor open after a refusal. AfterEdit therefore has no branch for that column and just
    // refreshes.
    g.Events.ValidateEdit = [this](int row, int col, bool& cancel) {
        if (col != kColMaster)
            return;
        const QString text = m_grid->EditorWidget() ? m_grid->Grid().EditText() : m_grid->Grid().TextMatrix(row, col);
        if (const unsigned msg = m_model->EditMaster(row - 1, text)) {
            // The editor stays open with the text as typed.
            AfxMessageBox(m_model->PointMasterRefusal(row - 1, text, msg), MB_OK | MB_ICONEXCLAMATION, msg);
            cancel = true;
        }
    };
    g.Events.AfterEdit = [this](int row, int col) {
        const QString text = m_grid->Grid().TextMatrix(row, col);
        // For the type column, section() takes the list from its second entry on: with a list A|B,
        // the text B gives emCamCurve and other text emCamLine. A third entry in the list would
        // break this match.
        if (col == kColSlave)
            m_model->EditSlave(row - 1, text);
        else if (col == kColSpeed)
            m_model->EditSpeed(row - 1, text);
        else if (col == kColType)
            m_model->SetLineType(row - 1, text == g_LoadString(kCamLineTypes).section(u'|', 1) ? emCamCurve : emCamLine);
        Refresh();
    };
    g.Events.Click = [this] {
        if (!m_editable)
            return;
        const int row = m_grid->Grid().MouseRow(), col = m_grid->Grid().MouseCol();
        const int point = row - 1;
        // The same bounds as the icons in FillGrid. With 5 points, numbered 0 to 4, a point can be
        // inserted before 1 to 4, and points 1 to 3 can be deleted, so the two end points stay.
        if (col == kColInsert && point >= 1 && point < m_model->PointCount()) {
            if (const unsigned msg = m_model->InsertBefore(point))
                AfxMessageBox(msg);
            Refresh();
        } else if (col == kColDelete && point >= 1 && point < m_model->PointCount() - 1) {
            m_model->Delete(point);
            Refresh();
        }
    };

    // clicked is emitted for the user's click, not for setChecked(), so Refresh() can set the
    // buttons without coming back here. editingFinished and setText() relate in the same way for
    // the fields below.
    connect(m_pulses, &QRadioButton::clicked, this, [this] { OnUnit(false); });
    connect(m_mm, &QRadioButton::clicked, this, [this] { OnUnit(true); });
    for (QLineEdit* e : {m_length, m_min, m_max}) {
        e->setMaximumWidth(180);
        connect(e, &QLineEdit::editingFinished, this, [this, e] { OnEdit(e); });
        e->setReadOnly(!editable);
    }
    connect(buttons.exportFile, &QPushButton::clicked, this, &CCamElectronicDlg::OnExport);
    connect(buttons.importFile, &QPushButton::clicked, this, &CCamElectronicDlg::OnImport);
    connect(buttons.camSwitch, &QPushButton::clicked, this, &CCamElectronicDlg::OnSwitches);
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_preview, &CCamPreviewFrame::PointsChanged, this, &CCamElectronicDlg::Refresh);
    resize(1180, 620);
    // Enter only runs an edit's own change handling.
    g_KeepEnterInDialog(*this);
    Refresh();
}

CCamElectronicDlg::~CCamElectronicDlg() = default;

void CCamElectronicDlg::FillGrid()
{
    const int n = m_model->PointCount();
    g_FillCamPointGrid(m_grid, {n, [this](int i, int c) { return m_model->CellText(i, c); },
                                [this](int i, int c) { return c > 0 && !m_model->CanEdit(i, c); },
                                [](int i) { return i >= 1; }, [n](int i) { return i >= 1 && i < n - 1; }});
}

void CCamElectronicDlg::Refresh()
{
    // Qt ignores a call that unchecks the checked button of an exclusive group; checking the other
    // one is what switches them, so both calls are needed.
    m_pulses->setChecked(!m_model->IsMillimetres());
    m_mm->setChecked(m_model->IsMillimetres());
    m_length->setText(m_model->MasterLengthText());
    m_min->setText(m_model->SlaveMinText());
    m_max->setText(m_model->SlaveMaxText());
    m_lengthHint->setText(m_model->LengthHint());
    m_rangeHint->setText(m_model->RangeHint());
    FillGrid();
    m_preview->update();
}

// When the model refuses the unit, the field to correct gets the focus: the length for message
// 63431, otherwise the upper slave limit. Refresh() runs either way and sets the buttons to the
// unit the model really has.
void CCamElectronicDlg::OnUnit(bool millimetres)
{
    if (const unsigned msg = m_model->SetUnit(millimetres)) {
        AfxMessageBox(msg);
        (msg == 63431 ? m_length : m_max)->setFocus();
    }
    Refresh();
}

void CCamElectronicDlg::OnEdit(QLineEdit* edit)
{
    TakeField(edit);
}

bool CCamElectronicDlg::TakeField(QLineEdit* edit)
{
    const QString typed = edit->text();
    const bool length = edit == m_length;
    const unsigned msg = length ? m_model->SetMasterLengthText(typed) : m_model->SetSlaveLimitText(edit == m_max, typed);
    if (!msg) {
        Refresh();
        return true;
    }
    AfxMessageBox(length ? m_model->MasterLengthRefusal(typed, msg) : m_model->SlaveLimitRefusal(typed, msg),
                  MB_OK | MB_ICONEXCLAMATION, msg);
    // Refresh() resets the fields to the model's values, so the typed text has to be put back
    // after it, not before. While that text still differs from the model's, accept() tries it
    // again.
    Refresh();
    // The user corrects what he typed, not a value put back in its place.
    edit->setText(typed);
    edit->setFocus();
    edit->selectAll();
    // The OK press that moved the keys out of the field is answered by this box alone.
    m_refusing = true;
    // The flag lasts until the event loop gets to the timer: the click that caused the refusal can
    // reach accept() and stop there silently, while a later click gets its own message.
    QTimer::singleShot(0, this, [this] { m_refusing = false; });
    return false;
}

void CCamElectronicDlg::OnExport()
{
    const QString path =
        g_PromptSaveFileCallerAsks(T("导出文件"), QStringLiteral("*.csv"), QStringLiteral("csv"), QStringLiteral("CAM.csv"));
    if (path.isEmpty())
        return;
    if (QFileInfo::exists(path) && AfxMessageBox(g_FormatString(kCamFileExists, {path}), MB_YESNO) != IDYES)
        return;
    CCsvDataManager csv;
    csv.SetRows(m_model->ExportRows());
    g_TellExportResult(csv.WriteFile(path) != 0, path);
}

void CCamElectronicDlg::OnImport()
{
    const QString path = g_PromptOpenFile(T("导入文件"), QStringLiteral("*.csv"), QStringLiteral("CAM.csv"));
    if (path.isEmpty())
        return;
    CCsvDataManager csv;
    const bool ok = csv.ReadFile(path) && m_model->Import(csv.Rows());
    // Whether the read or the import failed, the model starts over from the record, which holds
    // the values last confirmed, not the edits made since.
    if (!ok)
        m_model->Load(*m_record);
    Refresh();
    AfxMessageBox(ok ? kCamImported : kCamImportFailed);
}

// Unit and master length come from the model, not from the record, so the switch editor matches
// what is on screen even before OK.
void CCamElectronicDlg::OnSwitches()
{
    // The switch editor writes the live record on its own OK.
    CCamEjectorDlg dlg(&m_record->m_CamSwitch,
                       m_model->IsMillimetres() ? CCamSwitchModel::UnitMode::Millimetres : CCamSwitchModel::UnitMode::Pulses,
                       m_model->MasterLengthText(), CamFreeRange(), g_CamElemRanges(), m_editable, this);
    g_RunModal(dlg);
}

void CCamElectronicDlg::accept()
{
    // A length or slave limit still in the middle of its typing (OK pressed with the keys in the
    // field) is taken or refused first.
    const std::pair<QLineEdit*, QString> fields[] = {
        {m_length, m_model->MasterLengthText()}, {m_min, m_model->SlaveMinText()}, {m_max, m_model->SlaveMaxText()}};
    // A text that differs from the model's has not been taken yet. With m_refusing set its refusal
    // was just shown, so OK ends here without a second box.
    for (const auto& [edit, taken] : fields)
        if (m_editable && edit->text() != taken && (m_refusing || !TakeField(edit)))
            return;
    // row counts like the grid, from 1: a refusal with row 3 selects the third point and names row
    // 3. With row 0, or one outside the grid, the message is shown alone.
    int row = 0;
    if (const unsigned refusal = m_model->OKRefusal(row)) {
        // The row that breaks the table is shown and named.
        if (row > 0 && row < m_grid->Grid().Rows()) {
            m_grid->Grid().SetRowCol(row, 1);
            m_grid->Grid().ShowCell(row, 1);
            AfxMessageBox(g_FormatString(62918, {QString::number(row)}) + g_LoadString(refusal), MB_OK | MB_ICONEXCLAMATION, refusal);
        } else {
            AfxMessageBox(refusal);
        }
        return;
    }
    m_model->Store(*m_record);
    MarkProjectModified();
    QDialog::accept();
}

void CCamElectronicDlg::reject()
{
    // Escape and the window's close button arrive here too. A read-only dialog does not ask, as it
    // has nothing to store.
    if (g_CamCancelKeepsNothing(*this, m_editable && m_model->IsModified()))
        QDialog::reject();
}
