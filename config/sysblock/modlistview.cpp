/*
 * Draws the module list and turns mouse, menu and instruction actions into calls on CModListModel.
 * The document forwards saving, dropping and inserting to its CModListView, and a canvas inside a
 * scroll area passes its paint and mouse events to the same view. InitModel must supply the model
 * first; edits are refused without one. A successful edit goes through Changed, which marks the
 * document and repaints. A left press on a module starts carrying it, moves update m_pointer, and
 * the release asks the model for the move.
 */
#include "config/sysblock/modlistview.h"
#include "app/strovikapp.h"
#include "config/sysblock/analogdlg.h"
#include "platform/widgets/modalrunner.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/moduleentry.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// View units of the pictures (the view scales with the screen, the drawing is vector).
const QRect kController(20, 20, 280, 200);
// The width must stay below the model's slot pitch of 83, or neighbouring pictures would overlap;
// 72 leaves a gap of 11.
const QSize kModuleSize(72, 200);

// The three model entries of the project's save: cross reference and system block.
constexpr int kCrossRefFile = 7, kSysBlockFile = 5;

QColor KindColor(std::int32_t type)
{
    // Cases 0 to 4 follow the same grouping as CModListModel::ConfigureKind, so a band's colour
    // tells which kind of dialog belongs to it.
    switch (type) {
    case 0: return QColor(0x2E, 0x7D, 0x32);  // analogue input
    case 1: return QColor(0x15, 0x65, 0xC0);  // analogue output
    case 2: return QColor(0x00, 0x83, 0x8F);  // mixed
    case 3:
    case 4: return QColor(0xC6, 0x28, 0x28);   // temperature
    default: return QColor(0x55, 0x5F, 0x6B);  // digital
    }
}
}  // namespace

void g_PaintControllerPicture(QPainter& p, const QRect& r, const QString& modelName)
{
    // The painter is shared with the rest of the list, so pen, brush, font and render hint are put
    // back by the restore at the end.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.5));
    p.setBrush(QColor(0xEC, 0xEE, 0xF0));
    p.drawRoundedRect(QRectF(r).adjusted(1, 1, -1, -1), 6, 6);
    // Terminal rows above and below, the status lamps and the name plate.
    p.setBrush(QColor(0x30, 0x33, 0x38));
    p.setPen(Qt::NoPen);
    // Sizes are fixed, not scaled to r: the last terminal starts at 14 + 15 * 16 = 254 and is 11
    // wide, so it ends at 265, inside the 280 of kController.
    for (int i = 0; i < 16; ++i) {
        p.drawRect(QRectF(r.left() + 14 + i * 16, r.top() + 10, 11, 14));
        p.drawRect(QRectF(r.left() + 14 + i * 16, r.bottom() - 24, 11, 14));
    }
    const QColor lamps[] = {QColor(0x43, 0xA0, 0x47), QColor(0xFB, 0xC0, 0x2D), QColor(0xE5, 0x39, 0x35)};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(lamps[i]);
        p.drawEllipse(QPointF(r.left() + 24, r.top() + 62 + i * 22), 5, 5);
    }
    p.setPen(QColor(0x30, 0x33, 0x38));
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(26);
    p.setFont(f);
    p.drawText(QRectF(r).adjusted(40, 40, -10, -40), Qt::AlignCenter, modelName);
    p.restore();
}

// Paints one module from its picture index and name alone, without the map entry. That lets the
// same routine draw a module in its slot and one being carried at any position.
void g_PaintModulePicture(QPainter& p, const QRect& r, int pictureIndex, const QString& name)
{
    const std::uint16_t id = modpictures::IdentifierOf(pictureIndex);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.2));
    p.setBrush(QColor(0xF4, 0xF5, 0xF6));
    p.drawRoundedRect(QRectF(r).adjusted(1, 1, -1, -1), 4, 4);
    // The kind's band: digital modules grey, analogue green/blue/teal, temperature red.
    std::int32_t type = 255;
    // The band's type is worked out from the identifier, as no entry is passed in. The two
    // identifiers named here are added to those IsFourChannelModule accepts; 9218 becomes 1, 12834
    // becomes 2 and the others 0.
    if (modentry::IsFourChannelModule(id) || id == 24704 || id == 4224)
        type = id == 9218 ? 1 : (id == 12834 ? 2 : 0);
    // Comes after the analogue test so that it overrides it for these three identifiers. Type 4 is
    // not needed, since KindColor gives 3 and 4 the same colour.
    if (id == 16450 || id == 16512 || id == 20546)
        type = 3;
    p.setPen(Qt::NoPen);
    p.setBrush(KindColor(type));
    p.drawRect(QRectF(r.left() + 6, r.top() + 34, r.width() - 12, 10));
    p.setBrush(QColor(0x30, 0x33, 0x38));
    // The four terminals share the width less a margin of 8 on each side: for 72 that is a step of
    // 56 / 4 = 14, with 11 drawn and 3 left as a gap.
    for (int i = 0; i < 4; ++i) {
        p.drawRect(QRectF(r.left() + 8 + i * (r.width() - 16) / 4.0, r.top() + 10, (r.width() - 16) / 4.0 - 3, 14));
        p.drawRect(QRectF(r.left() + 8 + i * (r.width() - 16) / 4.0, r.bottom() - 24, (r.width() - 16) / 4.0 - 3, 14));
    }
    // The module's name, written upwards along the module.
    p.translate(r.center());
    // The origin was moved to the centre first, so the turn happens about the module's middle and
    // the x axis now points up the module.
    p.rotate(-90);
    p.setPen(QColor(0x20, 0x20, 0x20));
    QFont f = p.font();
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    // Width and height change roles after the rotation. For a 72 by 200 module the text box starts
    // at (-50, -32) and measures 100 by 64, which keeps it clear of the terminals at both ends.
    p.drawText(QRectF(-r.height() / 2.0 + 50, -r.width() / 2.0 + 4, r.height() - 100, r.width() - 8), Qt::AlignCenter, name);
    p.restore();
}

// ---- document -----------------------------------------------------------------------------------

CModListView* CModListDoc::GetModListView() const
{
    // Returns the first view of the right class, or null when there is none; the callers below
    // check for null.
    for (CView* v : GetViews())
        if (auto* m = qobject_cast<CModListView*>(v))
            return m;
    return nullptr;
}

BOOL CModListDoc::DoFileSave()
{
    CModListView* v = GetModListView();
    // The modified flag and the title are left alone when the save fails, so the document still
    // counts as changed.
    if (!v || !v->Save())
        return FALSE;
    SetModifiedFlag(FALSE);
    SetTitle(g_LoadString(63425));
    UpdateFrameTitle();
    return TRUE;
}

void CModListDoc::DropInstruction(const QString& text, int x, int y)
{
    // x and y are screen coordinates; the view maps them to the canvas itself.
    if (CModListView* v = GetModListView())
        v->DropModule(text, QPoint(x, y));
}

BOOL CModListDoc::InsertInstruction(const QString& text)
{
    CModListView* v = GetModListView();
    return v && v->InsertModule(text);
}

BOOL CModListDoc::CanDropInstruction(const QString& text, int x, int y)
{
    CModListView* v = GetModListView();
    return v && v->CanDropModule(text, QPoint(x, y));
}

// ---- view -----------------------------------------------------------------------------------------

// The list at its full width inside the view's scroll area: a window narrower than the fifteen
// slots scrolls to the last one instead of cutting it off.
class CModListCanvas : public QWidget {
public:
    explicit CModListCanvas(CModListView* view) : QWidget(nullptr), m_view(view)
    {
        // Without its own background fill, the canvas would show whatever lies behind it between
        // the pictures.
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::white);
        setPalette(pal);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        m_view->PaintList(p);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // The view, not the canvas, takes the focus, because the command handlers are registered
        // on the view.
        m_view->setFocus();
        m_view->Press(e->position().toPoint(), e->button());
    }
    // Mouse tracking is off by default in Qt, so moves arrive here while a button is held, which
    // is what carrying a module needs.
    void mouseMoveEvent(QMouseEvent* e) override { m_view->Move(e->position().toPoint()); }
    void mouseReleaseEvent(QMouseEvent* e) override { m_view->Release(e->position().toPoint(), e->button()); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { m_view->DoubleClick(e->position().toPoint(), e->button()); }
    void contextMenuEvent(QContextMenuEvent* e) override { m_view->ShowMenu(e->globalPos()); }

private:
    CModListView* m_view;
};

CModListView::CModListView()
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setFocusPolicy(Qt::StrongFocus);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("ModuleList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The canvas keeps the size it is given instead of shrinking to the viewport; this is what
    // makes the scroll bars appear.
    m_scroll->setWidgetResizable(false);
    m_scroll->setBackgroundRole(QPalette::Base);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_canvas = new CModListCanvas(this);
    // There is no model yet, so sizeHint gives its 1600 by 260 fallback. InitModel sets the real
    // size.
    m_canvas->resize(sizeHint());
    m_scroll->setWidget(m_canvas);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_scroll);
    OnCommand(ID_MODULE_CONFIGURE, [this] { OnConfigureModule(); });
    CCmdTarget::OnUpdate(ID_MODULE_CONFIGURE,
                         [this](CCmdUI& ui) { ui.Enable(m_model && !m_model->IsSlotEmpty(m_model->GetSelected())); });
    OnCommand(ID_EDIT_CLEAR, [this] {
        if (m_model && m_model->RemoveModule(m_model->GetSelected()))
            Changed();
    });
    CCmdTarget::OnUpdate(ID_EDIT_CLEAR,
                         [this](CCmdUI& ui) { ui.Enable(m_model && !m_model->IsSlotEmpty(m_model->GetSelected())); });
    OnCommand(ID_EDIT_CLEAR_ALL, [this] {
        if (!m_model)
            return;
        // Asked before the removal, because the map can be empty afterwards and would no longer
        // tell whether there was something to remove.
        const bool any = !m_model->Map().empty();
        m_model->RemoveAll();
        if (any)
            Changed();
    });
}

// The view releases the queryer given to InitModel; the model merely borrows it. The hardware
// queryer is not released here.
CModListView::~CModListView()
{
    if (m_queryer)
        m_queryer->Release();
}

void CModListView::InitModel(ISpecModalQueryer* queryer, const CSpecModalsMap& map, const QString& modelName,
                             IHardwareQueryer* hardware)
{
    m_queryer = queryer;
    m_hardware = hardware;
    m_modelName = modelName;
    m_model = std::make_unique<CModListModel>(queryer, map);
    // Layout must come before ScrollSize, which is computed from the rectangle and slot size set
    // here. With the constants above, the last slot's right edge is 1551 and the controller's
    // bottom 219, so the canvas becomes 1581 by 249.
    m_model->Layout(kController, kModuleSize);
    m_canvas->resize(m_model->ScrollSize());
    m_canvas->update();
}

void CModListView::ShowSlot(int slot)
{
    if (!m_model)
        return;
    const QRect r = m_model->SlotRect(slot);
    // ensureVisible takes a point and margins around it, so the slot's centre with half its size
    // plus 20 brings the whole picture into sight: 56 across and 120 down for a 72 by 200 module.
    if (!r.isNull())
        m_scroll->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 20, r.height() / 2 + 20);
}

void CModListView::OnInitialUpdate()
{
    CStrovikApp* app = AfxGetApp();
    CDataManageCenter* dc = app ? app->GetDataManageCenter() : nullptr;
    ISpecModalQueryer* q = nullptr;
    // Without a hardware file the queryer stays null: the stored modules are still shown, but no
    // new one can be made.
    if (dc && !dc->GetHardwareFile().isEmpty()) {
        IQueryerCreater creater;
        q = creater.CreateSpecModalQueryer(dc->GetHardwareFile());
    }
    const tagSysBlockInfo* info = dc ? dc->GetSysBlockInfoPtr() : nullptr;
    // The model copies the map, so edits do not reach the system block before Save. Without a
    // system block the list starts empty.
    InitModel(q, info ? info->m_specModals : CSpecModalsMap{}, dc ? dc->GetModelName() : QString(),
              app ? app->GetHardwareQueryer() : nullptr);
}

QSize CModListView::sizeHint() const
{
    return m_model ? m_model->ScrollSize() : QSize(1600, 260);
}

void CModListView::Changed()
{
    if (auto* doc = qobject_cast<CModListDoc*>(GetDocument())) {
        doc->SetModifiedFlag(TRUE);
        doc->UpdateFrameTitle();
    }
    m_canvas->update();
}

// Tells whether a module could be dropped at a screen point, using the viewport for what is
// visible and the canvas for which slot is meant.
bool CModListView::CanDropModule(const QString& text, QPoint screen) const
{
    if (!m_model)
        return false;
    // Only the part of the list in sight takes a drop.
    if (!m_scroll->viewport()->rect().contains(m_scroll->viewport()->mapFromGlobal(screen)))
        return false;
    // The canvas moves inside the viewport as it scrolls, so this mapping includes the scroll
    // offset. Scrolled by 300, a point 120 from the viewport's left is canvas x = 420, which lies
    // in slot 1.
    const QPoint p = m_canvas->mapFromGlobal(screen);
    return m_canvas->rect().contains(p) && m_model->CanDropModule(text, m_model->HitTestSlot(p));
}

bool CModListView::DropModule(const QString& text, QPoint screen)
{
    // The test is repeated here, so a caller need not have asked CanDropModule first; it also
    // ensures that m_model is set before it is used. Unlike an insert, a drop leaves the selection
    // where it was.
    if (!CanDropModule(text, screen) || !m_model->DropModule(text, m_model->HitTestSlot(m_canvas->mapFromGlobal(screen))))
        return false;
    Changed();
    return true;
}

bool CModListView::InsertModule(const QString& text)
{
    if (!m_model || !m_model->InsertModule(text))
        return false;
    // The model has already selected the slot it filled, which may be far from the earlier
    // selection and out of sight.
    ShowSlot(m_model->GetSelected());
    Changed();
    return true;
}

// Opens the dialog that fits the selected module. The two dialog classes share a base, so running
// the dialog and fetching its result are written once for both.
void CModListView::OnConfigureModule()
{
    if (!m_model)
        return;
    switch (m_model->ConfigureKind()) {
    case CModListModel::emConfigNone: return;
    case CModListModel::emConfigDigital: AfxMessageBox(63426, MB_OK | MB_ICONINFORMATION); return;
    case CModListModel::emConfigAnalog:
    case CModListModel::emConfigTemperature: break;
    }
    const SpecModal* entry = m_model->SlotModule(m_model->GetSelected());
    if (!entry)
        return;
    std::unique_ptr<CAnalogDlgBase> dlg;
    if (m_model->ConfigureKind() == CModListModel::emConfigTemperature)
        dlg = std::make_unique<CAnalogTCDlg>(*entry, m_queryer, m_hardware, this);
    else
        dlg = std::make_unique<CAnalogADDADlg>(*entry, m_queryer, m_hardware, this);
    // A cancelled dialog ends here, before the model is touched and before the document is marked
    // as changed.
    if (g_RunModal(*dlg) != QDialog::Accepted)
        return;
    m_model->SetSelectedModule(dlg->Entry());
    Changed();
}

bool CModListView::Save()
{
    CStrovikApp* app = AfxGetApp();
    CDataManageCenter* dc = app ? app->GetDataManageCenter() : nullptr;
    // A non-null dc implies a non-null app, so app can be used below without its own check.
    if (!m_model || !dc)
        return false;
    return m_model->Save(*dc, app->GetFilePathByType(kCrossRefFile), app->GetFilePathByType(kSysBlockFile));
}

void CModListView::PaintList(QPainter& p) const
{
    if (!m_model)
        return;
    g_PaintControllerPicture(p, kController, m_modelName);
    for (int s = 0; s < CModListModel::nSlots; ++s) {
        const QRect r = m_model->SlotRect(s);
        // A module being carried is left out of its slot, which is drawn like an empty one until
        // the release; the model itself has not changed yet.
        if (const SpecModal* m = m_model->SlotModule(s); m && s != m_carrying)
            g_PaintModulePicture(p, r, modpictures::PictureIndex(m->GetIdentifier()), m->m_strName);
        else {
            p.setPen(QPen(QColor(0xC8, 0xCC, 0xD0), 1, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            // drawRect with a pen one unit wide reaches one unit past the given width and height,
            // so both are reduced by 1 to stay within the slot.
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.setPen(QColor(0x90, 0x96, 0x9C));
            p.drawText(r, Qt::AlignCenter, QString::number(s));
        }
        if (s == m_model->GetSelected()) {
            p.setPen(QPen(QColor(0, 0, 255), 1, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(2, 2, -3, -3));
        }
    }
    // Drawn after the slots so that the carried module lies on top of them, half transparent to
    // leave the target visible.
    if (m_carrying >= 0) {
        if (const SpecModal* m = m_model->SlotModule(m_carrying)) {
            p.setOpacity(0.6);
            // Subtracting the grab offset keeps the module under the same point of the pointer.
            // Pressed at (340, 60) on slot 0, whose corner is (318, 20), the offset is (22, 40);
            // with the pointer at (440, 80) the picture's corner is at (418, 40).
            g_PaintModulePicture(p, QRect(m_pointer - m_grab, kModuleSize), modpictures::PictureIndex(m->GetIdentifier()),
                                 m->m_strName);
            p.setOpacity(1);
        }
    }
}

void CModListView::Press(QPoint at, Qt::MouseButton button)
{
    if (!m_model)
        return;
    const int slot = m_model->HitTestSlot(at);
    if (slot < 0)
        return;
    // Any button selects, so a right click makes its slot the one the context menu's commands act
    // on. Carrying needs the left button and an occupied slot.
    m_model->Select(slot);
    if (!m_model->IsSlotEmpty(slot) && button == Qt::LeftButton) {
        m_carrying = slot;
        m_grab = at - m_model->SlotRect(slot).topLeft();
        m_pointer = at;
    }
    m_canvas->update();
}

void CModListView::Move(QPoint at)
{
    // A negative m_carrying means that no module is being carried.
    if (m_carrying < 0)
        return;
    m_pointer = at;
    // A module carried to the edge of the view takes the list along to the slots beyond it.
    m_scroll->ensureVisible(at.x(), at.y(), 24, 0);
    m_canvas->update();
}

void CModListView::Release(QPoint at, Qt::MouseButton button)
{
    if (m_carrying < 0 || button != Qt::LeftButton)
        return;
    const int from = m_carrying;
    // Cleared before the move, so the repaint below shows the module in a slot again even when the
    // move is refused, as for a release on its own slot, a taken slot or outside the slots.
    m_carrying = -1;
    if (m_model->MoveModule(from, m_model->HitTestSlot(at)))
        Changed();
    m_canvas->update();
}

void CModListView::DoubleClick(QPoint at, Qt::MouseButton button)
{
    Press(at, button);
    // Press has just started carrying the module. Ending that before the dialog opens keeps the
    // release that follows a double click from moving it.
    m_carrying = -1;
    OnConfigureModule();
}

void CModListView::ShowMenu(QPoint global)
{
    auto* menu = new QMenu(this);
    // popup() returns at once, so the menu must outlive this function; it deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const struct {
        UINT id;
        const char* text;
    } items[] = {{ID_MODULE_CONFIGURE, "配置(&S)"},
                 {0, nullptr},
                 {ID_EDIT_CLEAR, "删除所选模块(&D)"},
                 {ID_EDIT_CLEAR_ALL, "全部删除(&A)"}};
    for (const auto& it : items) {
        // The entry without a text stands for the separator line.
        if (!it.text) {
            menu->addSeparator();
            continue;
        }
        // The menu asks the registered update handlers for each command's state, so the rule for
        // enabling a command is kept in one place.
        CCmdUI ui;
        ui.m_nID = it.id;
        OnUpdateCmdUI(ui);
        QAction* a = menu->addAction(g_DialogText(QString::fromUtf8(it.text)));
        a->setEnabled(ui.m_bEnabled);
        // Copied by value into the lambda, which runs after the loop variable and the local table
        // are gone.
        const UINT id = it.id;
        connect(a, &QAction::triggered, this, [this, id] { OnCmdMsg(id); });
    }
    menu->popup(global);
}
