#include "editors/ld/ldinputbox.h"
#include "app/strovikapp.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldoperanddlgs.h"
#include "editors/ld/ldview.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/lddraw.h"
#include "extlib/gorlen/lvtlist.h"
#include "platform/core/prompt.h"
#include "platform/core/services.h"
#include "platform/widgets/dialoghelp.h"
#include "platform/core/strings.h"
#include <QApplication>
#include <algorithm>
#include <cmath>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

namespace {
constexpr int kVisibleSuggestions = 6;
const QColor kTipBackground(240, 240, 240);

IInstructionQueryer* Queryer() { return AfxGetApp() ? AfxGetApp()->GetInstructionQueryer() : nullptr; }

QFont TipFont(const QWidget* w)
{
    QFont f = w->font();
    f.setPointSize(9);
    return f;
}
}  // namespace

// ---- Operand tip

CLDInsInfoDlg::CLDInsInfoDlg(QWidget* parent) : QWidget(parent)
{
    setFont(TipFont(this));
    setAutoFillBackground(false);
    hide();
}

void CLDInsInfoDlg::SetInstruction(const tagOperandTip& tip)
{
    m_tip = tip;
    resize(MeasureTip());
    update();
}

QSize CLDInsInfoDlg::MeasureTip() const
{
    const QFontMetrics fm(font());
    int w = 0, h = 0;
    m_tip.Measure(fm.averageCharWidth(), fm.height(), w, h);
    // The estimate above counts bytes of average width: too narrow for wide letters, bold text
    // and long descriptions. The lines as paintEvent lays them out decide.
    QFont bold = font();
    bold.setWeight(QFont::Bold);
    const QFontMetricsF fp(font()), fb(bold);
    const qreal widest = std::max({fp.horizontalAdvance(m_tip.HeaderLine()), fp.horizontalAdvance(m_tip.OperandLine()),
                                   fb.horizontalAdvance(m_tip.TypeLine()), fp.horizontalAdvance(m_tip.KindsLine())});
    const int line = int(fp.boundingRect(QStringLiteral("TEXT")).height());
    w = std::max(w, int(std::ceil(widest)) + 12);
    h = std::max(h, 3 * line + 20 + int(std::ceil(std::max(fp.height(), fb.height()))) + 6);
    if (const QWidget* view = parentWidget(); view && view->width() > 0)
        w = std::min(w, view->width());
    return {w, h};
}

bool CLDInsInfoDlg::SelectOperand(const QString& word, int k)
{
    if (word.compare(m_tip.name, Qt::CaseInsensitive) != 0)
        return false;
    if (k == m_tip.current)
        return true;
    if (k <= 0 || k > m_tip.descriptions.size())
        return false;
    m_tip.current = k;
    resize(MeasureTip().width(), height());
    update();
    return true;
}

void CLDInsInfoDlg::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    dc.fillRect(rect(), kTipBackground);
    dc.setPen(QColor(160, 160, 160));
    dc.drawRect(rect().adjusted(0, 0, -1, -1));
    const QFont plain = font();
    QFont bold = plain;
    bold.setWeight(QFont::Bold);
    const QFontMetricsF fp(plain), fb(bold);
    const int h = int(fp.boundingRect(QStringLiteral("TEXT")).height());
    dc.setPen(Qt::black);
    dc.setFont(plain);
    auto text = [&](qreal x, qreal y, const QString& s) { dc.drawText(QPointF(x, y + fp.ascent()), s); };
    text(5, 5, m_tip.HeaderLine());
    const QString lead = m_tip.name + QLatin1Char(' ');
    text(5, h + 10, lead);
    const qreal x0 = 5 + fp.horizontalAdvance(lead);
    QString before, current, after;
    m_tip.ElideOperandParts(width() + 1 - x0, [&](const QString& s) { return fp.horizontalAdvance(s); },
                            [&](const QString& s) { return fb.horizontalAdvance(s); }, before, current, after);
    qreal x = x0;
    text(x, h + 10, before);
    x += fp.horizontalAdvance(before);
    dc.setFont(bold);
    text(x, h + 10, current);
    x += fb.horizontalAdvance(current);
    dc.setFont(plain);
    text(x, h + 10, after);
    // The type line in bold: the type word behind its last blank in blue.
    dc.setFont(bold);
    const QString typeLine = m_tip.TypeLine();
    const qsizetype cut = typeLine.lastIndexOf(QLatin1Char(' ')) + 1;
    dc.drawText(QPointF(5, 2 * h + 15 + fb.ascent()), typeLine.left(cut));
    dc.setPen(QColor(0, 0, 255));
    dc.drawText(QPointF(5 + fb.horizontalAdvance(typeLine.left(cut)), 2 * h + 15 + fb.ascent()), typeLine.mid(cut));
    dc.setPen(Qt::black);
    dc.setFont(plain);
    text(5, 3 * h + 20, m_tip.KindsLine());
}

// ---- Entry box

CLDManualInputDlg::CLDManualInputDlg(CLDView* view)
    : QFrame(view), m_pView(view), m_icons(new QComboBox(this)), m_edit(new QLineEdit(this)),
      m_ok(new QPushButton(g_DialogText(QStringLiteral("确定")), this)),
      m_cancel(new QPushButton(g_DialogText(QStringLiteral("取消")), this)), m_list(new QListWidget(view)),
      m_tip(new CLDInsInfoDlg(view))
{
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    for (int i = 0; i < emIconCount; ++i)
        m_icons->addItem(ElementIcon(i), QString());
    m_icons->setIconSize(QSize(16, 16));
    m_edit->setMinimumWidth(fontMetrics().averageCharWidth() * 32);
    row->addWidget(m_icons);
    row->addWidget(m_edit, 1);
    row->addWidget(m_ok);
    row->addWidget(m_cancel);
    m_list->hide();
    m_list->setFocusPolicy(Qt::ClickFocus);
    m_list->setUniformItemSizes(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setTextElideMode(Qt::ElideRight);
    hide();

    connect(m_edit, &QLineEdit::textEdited, this, [this] { OnTextChanged(); });
    connect(m_edit, &QLineEdit::cursorPositionChanged, this, [this] {
        if (!m_bUpdating)
            OnCaretMoved();
    });
    // The call dialog opens once the keyboard rests behind "CALL ": a name typed on at once
    // stays in the box (Enter calls it) instead of going to a window that is not up yet. At rest
    // nothing is entered: the dialog opens on the line, to be typed on there.
    m_callTimer = new QTimer(this);
    m_callTimer->setSingleShot(true);
    m_callTimer->setInterval(QApplication::keyboardInputInterval());
    connect(m_callTimer, &QTimer::timeout, this, [this] {
        if (isVisible() && CLDEntryModel::IsCallText(m_edit->text()))
            RunCall(false);
    });
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_icons, &QComboBox::activated, this, [this](int icon) {
        m_model.SetIcon(icon);
        if (icon == emIconCall)
            RunCall(false);
        else
            ShowSuggestions();
    });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        m_bFreshSelection = false;
        TakeSuggestion(item->text());
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { OnFocusChanged(now); });
    m_edit->installEventFilter(this);
}

CLDManualInputDlg::~CLDManualInputDlg()
{
    // The focus moves while the widgets go: no more calls into a box being destroyed.
    disconnect(qApp, nullptr, this, nullptr);
}

QIcon CLDManualInputDlg::ElementIcon(int icon)
{
    static const int kinds[] = {CLDElement::emOpenContact, CLDElement::emCloseContact, CLDElement::emRiseContact,
                                CLDElement::emFallContact, CLDElement::emStepPoint,    CLDElement::emCoil,
                                CLDElement::emAppInstruction, CLDElement::emAppInstruction};
    // The element draws itself into a cell of its own grid, scaled down to the icon.
    constexpr int G = 10, W = 30, T = 20, H = 51;
    QPixmap pm(64, 64);
    pm.setDevicePixelRatio(4.0);
    pm.fill(Qt::transparent);
    QPainter dc(&pm);
    dc.setRenderHint(QPainter::Antialiasing);
    const int saved[] = {CLDElement::m_nGridWidth, CLDElement::m_nGridHeight, CLDElement::m_nGridText, CLDElement::m_nGridGraph};
    CLDElement::m_nGridWidth = W;
    CLDElement::m_nGridHeight = H;
    CLDElement::m_nGridText = T;
    CLDElement::m_nGridGraph = G;
    const qreal scale = 16.0 / W;
    dc.scale(scale, scale);
    dc.translate(0, -(T + G / 2.0) + 8 / scale);
    tagLDDrawStyle style;
    style.font.setPixelSize(8);
    tagLDDrawContext ctx;
    ctx.dc = &dc;
    ctx.style = &style;
    LDElemPtr e = CLDData::CreateCorrespondElem(kinds[icon]);
    if (icon == emIconCall)
        e->m_strText = QStringLiteral("F");
    else if (icon == emIconBox)
        e->m_strText = QStringLiteral(" ");
    e->Draw(ctx, 0, 0);
    CLDElement::m_nGridWidth = saved[0];
    CLDElement::m_nGridHeight = saved[1];
    CLDElement::m_nGridText = saved[2];
    CLDElement::m_nGridGraph = saved[3];
    return QIcon(pm);
}

void CLDManualInputDlg::Open(int mode, const QString& text, int elemKind, int operandIndex)
{
    m_model.Open(mode == 1, text, elemKind, operandIndex);
    m_strOpenedWith = text;
    m_bUpdating = true;
    m_icons->setCurrentIndex(m_model.GetIcon());
    m_edit->setText(text);
    m_bUpdating = false;
    adjustSize();
    // Under the cell, or above it when the view has no room below.
    const CLDCursorModel& cursor = m_pView->GetCursorModel();
    const tagCoordinate c = cursor.GetCursor();
    CLDEditEngine& engine = m_pView->GetLDDoc()->GetEngine();
    std::int64_t x = CLDGrid(engine).Margin() + std::int64_t(c.nCol) * CLDGrid::CellWidth();
    std::int64_t y = engine.GetRowTop(c.nRow) + CLDGrid::CellHeight();
    LDElemPtr e = engine.GetElem(c.nRow, c.nCol);
    if (e && e->m_bFuncBlock)
        y = engine.GetRowTop(c.nRow) + CLDElement::m_nGridGraph * 9 / 2 + CLDElement::m_nGridText + 25;
    m_pView->LogicalToDevice(x, y);
    const QRect client = m_pView->GetClientRect();
    if (y + height() > client.height())
        y = y - height() - std::int64_t(m_pView->GetZoom()) * CLDGrid::CellHeight() / 100 - 2;
    else
        y += 1;
    x = std::clamp<std::int64_t>(x, 0, std::max(0, client.width() - width()));
    y = std::clamp<std::int64_t>(y, 0, std::max(0, client.height() - height()));
    move(int(x), int(y));
    show();
    raise();
    m_edit->setFocus(Qt::OtherFocusReason);
    m_model.OnTextChanged(m_edit->text(), int(m_edit->text().size()));
    // Opening on an element's operand puts the caret behind that operand.
    m_model.SetElement(elemKind, operandIndex);
    const int caret = m_model.CaretOnFocus();
    m_bUpdating = true;
    m_edit->setCursorPosition(caret < 0 ? int(text.size()) : caret);
    m_bUpdating = false;
    OnTextChanged();
}

void CLDManualInputDlg::Close()
{
    m_callTimer->stop();
    // The keyboard goes back to the ladder only from the box itself: a focus that moved on to
    // another widget stays there (pulling it back would re-activate this window in the middle of
    // another one's activation).
    const QWidget* focus = QApplication::focusWidget();
    const bool hadFocus = focus && (focus == this || isAncestorOf(focus) || m_list->isAncestorOf(focus) || focus == m_list);
    CloseSuggestions();
    CloseTip();
    if (isVisible()) {
        hide();
        if (hadFocus)
            m_pView->setFocus(Qt::OtherFocusReason);
        // Typed text that went (entered or cancelled) no longer marks the program unsaved.
        if (CLDDoc* doc = m_pView->GetLDDoc())
            doc->UpdateFrameTitle();
    }
}

bool CLDManualInputDlg::HasPendingText() const
{
    const QString text = m_edit->text();
    return isVisible() && !m_model.IsOKPressed() && !text.trimmed().isEmpty() && text != m_strOpenedWith;
}

void CLDManualInputDlg::OnTextChanged()
{
    // Text typed and not yet entered marks the program unsaved (" *" on its window).
    if (CLDDoc* doc = m_pView->GetLDDoc())
        doc->UpdateFrameTitle();
    m_model.OnTextChanged(m_edit->text(), m_edit->cursorPosition());
    ShowSuggestions();
    ShowTip();
}

void CLDManualInputDlg::OnCaretMoved()
{
    if (!isVisible())
        return;
    const int start = m_edit->hasSelectedText() ? m_edit->selectionStart() : m_edit->cursorPosition();
    const int end = m_edit->hasSelectedText() ? m_edit->selectionEnd() : start;
    const CLDEntryModel::CaretChange change = m_model.OnCaretMoved(start, end);
    if (change.closeSuggestions)
        CloseSuggestions();
    if (change.suggestions)
        ShowSuggestions();
    if (change.tip)
        ShowTip();
}

void CLDManualInputDlg::ShowSuggestions()
{
    CloseSuggestions();
    QString word;
    bool instruction = false;
    if (!isVisible() || !m_model.SuggestionWord(word, instruction))
        return;
    tagEntrySources sources;
    sources.queryer = Queryer();
    if (AfxGetApp() && AfxGetApp()->GetDataManageCenter())
        sources.globals = AfxGetApp()->GetDataManageCenter()->GetGVTList();
    if (const CLVTList* locals = m_pView->GetLDDoc() ? m_pView->GetLDDoc()->GetLVTList() : nullptr)
        sources.locals = g_EntryVariables(*locals);
    const QStringList items = CLDEntryModel::BuildSuggestions(word, instruction, sources);
    if (items.isEmpty())
        return;
    m_list->addItems(items);
    m_list->setCurrentRow(0);
    m_bFreshSelection = true;
    PlaceSuggestions();
    m_list->show();
    m_list->raise();
}

void CLDManualInputDlg::PlaceSuggestions()
{
    if (m_list->count() == 0)
        return;
    // As wide as the longest entry as the list draws it (never narrower than the edit), as high
    // as its rows up to six: a scroll bar only for more than six entries.
    const int n = m_list->count();
    const int frame = 2 * m_list->frameWidth();
    const int scrollBar = n > kVisibleSuggestions ? m_list->verticalScrollBar()->sizeHint().width() : 0;
    const int rowHeight = std::max(m_list->sizeHintForRow(0), m_list->fontMetrics().height());
    const int room = m_pView->width();
    const int w = std::min(std::max(m_edit->width(), m_list->sizeHintForColumn(0) + frame + scrollBar + 4), room);
    const int h = std::min(n, kVisibleSuggestions) * rowHeight + frame;
    m_list->setVerticalScrollBarPolicy(n > kVisibleSuggestions ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // Under the edit; under the operand tip where the tip stands below the box, so that the
    // list never covers it; moved left where the view ends.
    QPoint at = m_edit->mapTo(m_pView, QPoint(0, m_edit->height()));
    if (m_tip->isVisible() && m_tip->y() >= y() + height() - 1)
        at.setY(m_tip->y() + m_tip->height());
    at.setX(std::clamp(at.x(), 0, std::max(0, room - w)));
    m_list->setGeometry(at.x(), at.y(), w, h);
}

void CLDManualInputDlg::CloseSuggestions()
{
    m_list->clear();
    m_list->hide();
}

void CLDManualInputDlg::ShowTip()
{
    UpdateTip();
    // The list follows the tip: under it where it stands below the box, under the edit otherwise.
    if (m_list->isVisible())
        PlaceSuggestions();
}

void CLDManualInputDlg::UpdateTip()
{
    const QString word = m_model.TipInstruction();
    const int k = m_model.GetOperandIndex();
    if (m_tip->isVisible() && m_tip->SelectOperand(word, k))
        return;
    CloseTip();
    tagOperandTip tip;
    if (!isVisible() || !CLDEntryModel::BuildOperandTip(Queryer(), word, k, tip))
        return;
    m_tip->SetInstruction(tip);
    // Above the box; below it where the view has no room above, never over the box itself.
    const QWidget* view = m_tip->parentWidget();
    const int right = view ? view->width() - m_tip->width() : pos().x();
    const int y = pos().y() >= m_tip->height() ? pos().y() - m_tip->height() : pos().y() + height();
    m_tip->move(std::clamp(pos().x(), 0, std::max(0, right)), y);
    m_tip->show();
    m_tip->raise();
}

void CLDManualInputDlg::CloseTip() { m_tip->hide(); }

void CLDManualInputDlg::TakeSuggestion(const QString& entry)
{
    const QString text = entry.section(QLatin1Char(' '), 0, 0);
    if (text.isEmpty())
        return;
    const QString replaced = m_model.ReplaceCurrentWord(text);
    m_bUpdating = true;
    m_edit->setText(replaced);
    m_bUpdating = false;
    const int caret = m_model.CaretOnFocus();
    m_edit->setCursorPosition(caret < 0 ? int(replaced.size()) : caret);
    m_model.OnTextChanged(replaced, m_edit->cursorPosition());
    ShowTip();
    m_edit->setFocus(Qt::OtherFocusReason);
}

void CLDManualInputDlg::MoveSuggestion(bool up)
{
    if (!m_list->isVisible() || m_list->count() == 0)
        return;
    int i = m_list->currentRow();
    i = m_bFreshSelection ? 0 : up ? i - 1 : i + 1;
    if (i < 0)
        i = m_list->count() - 1;
    if (i >= m_list->count())
        i = 0;
    m_list->setCurrentRow(i);
    m_bFreshSelection = false;
    TakeSuggestion(m_list->item(i)->text());
}

bool CLDManualInputDlg::AcceptSuggestion()
{
    if (!m_list->isVisible())
        return false;
    // The word typed in full is the list's first entry: Enter takes that name (a local
    // variable's with its "#") and enters the line in one, as typed fast.
    QString word;
    bool instruction = false;
    const auto bare = [](QString s) { return s.startsWith(QLatin1Char('#')) ? s.mid(1) : s; };
    if (m_bFreshSelection && m_list->currentRow() == 0 && m_model.SuggestionWord(word, instruction)) {
        const QString first = m_list->item(0)->text().section(QLatin1Char(' '), 0, 0);
        if (bare(first).compare(bare(word), Qt::CaseInsensitive) == 0) {
            if (first != word)
                TakeSuggestion(first);
            CloseSuggestions();
            return false;
        }
    }
    if (QListWidgetItem* item = m_list->currentItem()) {
        m_bFreshSelection = false;
        TakeSuggestion(item->text());
    }
    CloseSuggestions();
    return true;
}

void CLDManualInputDlg::RunCall(bool enter)
{
    // What was typed behind CALL goes with it: the subroutine's name, perhaps its values, and a
    // blank at its end (the next value comes there).
    const QString typed = m_edit->text();
    Close();
    QString line = CLDEntryModel::IsCallText(typed) ? typed : QStringLiteral("CALL");
    while (line.startsWith(QLatin1Char(' ')))
        line.remove(0, 1);
    m_pView->EnterTypedCall(line, enter);
}

CLDEntryModel::EnumAcceptResult CLDManualInputDlg::OnOK()
{
    m_model.OnTextChanged(m_edit->text(), m_edit->cursorPosition());
    CLDDoc* doc = m_pView->GetLDDoc();
    ICompileExecuter* verifier = doc ? doc->GetEngine().GetILVerifier() : nullptr;
    if (!doc)
        return CLDEntryModel::emAcceptNoVerifier;
    QStringList locals;
    if (const CLVTList* table = doc->GetLVTList())
        for (const tagEntryVariable& v : g_EntryVariables(*table))
            locals << v.symbol;
    m_model.SetLocalNames(locals);
    const CLDEntryModel::EnumAcceptResult r = m_model.Accept(doc->GetEngine(), verifier, m_pView->IsOverwriteMode());
    m_model.ClearOKPressed();
    switch (r) {
    case CLDEntryModel::emAcceptDone:
        Close();
        m_pView->UpdateScrollSizes();
        m_pView->Refresh(TRUE, TRUE, FALSE);
        break;
    case CLDEntryModel::emAcceptCall:
        RunCall(true);
        break;
    default:
        if (isVisible() && !m_bCommitOnly) {
            // The refused text stays to be corrected, selected so that typing anew replaces it
            // instead of running on behind it.
            m_edit->setFocus(Qt::OtherFocusReason);
            m_bUpdating = true;
            m_edit->selectAll();
            m_bUpdating = false;
        }
        break;
    }
    return r;
}

QString CLDManualInputDlg::CommitPending()
{
    const QString text = m_edit->text();
    if (!isVisible() || m_model.IsOKPressed() || text.trimmed().isEmpty())
        return {};
    if (text == m_strRefusedPending)
        return m_strRefusedWhy;
    // What the ladder says when it does not take the element is part of the one refusal the
    // command shows.
    QStringList held;
    CLDDoc* doc = m_pView->GetLDDoc();
    if (doc)
        doc->GetEngine().m_pHeldMessages = &held;
    m_bCommitOnly = true;
    const CLDEntryModel::EnumAcceptResult r = OnOK();
    m_bCommitOnly = false;
    if (doc)
        doc->GetEngine().m_pHeldMessages = nullptr;
    if (r == CLDEntryModel::emAcceptDone || r == CLDEntryModel::emAcceptCall || !isVisible())
        return {};
    m_strRefusedPending = text;
    const QString why = !m_model.RefusalText().isEmpty() ? m_model.RefusalText() : held.join(u'\n');
    m_strRefusedWhy = why.isEmpty() ? text.trimmed() : text.trimmed() + QStringLiteral(": ") + why;
    return m_strRefusedWhy;
}

void CLDManualInputDlg::SelectOperandKind()
{
    const QString word = m_model.TipInstruction();
    const int operand = m_model.GetOperandIndex();
    if (word.isEmpty() || operand < 1)
        return;
    QString chosen;
    if (!g_RunElemSelectDlg(word, operand - 1, chosen, this))
        return;
    if (m_model.GetCurrentWord() < 0) {
        // The caret stands where a new operand goes: the chosen one is typed there.
        QString text = m_edit->text();
        const int at = m_edit->cursorPosition();
        text.insert(at, chosen);
        m_edit->setText(text);
        m_edit->setCursorPosition(at + int(chosen.size()));
        OnTextChanged();
        return;
    }
    TakeSuggestion(chosen);
}

bool CLDManualInputDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (!isVisible())
        return QFrame::eventFilter(watched, event);  // a key meant for a box that has closed
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
            MoveSuggestion(key->key() == Qt::Key_Up);
            return true;
        case Qt::Key_Escape:
            OnCancel();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Taken here: the edit would pass the key on to the ladder, where Enter moves the cursor.
            if (!AcceptSuggestion())
                OnOK();
            return true;
        case Qt::Key_F2:
            SelectOperandKind();
            return true;
        case Qt::Key_F1:
            // The page of the instruction typed so far (the contents while the box is empty); the
            // ladder's F1 would give the page of the element under the cursor instead.
            if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))
                break;
            if (IDialogHelp* help = g_GetService<IDialogHelp>())
                help->ShowTopic(m_edit->text().trimmed());
            return true;
        default:
            break;
        }
    } else if (watched == m_edit && event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The wait starts at the blank behind CALL and starts again with every key after it,
        // so the dialog never comes up in the middle of a name being typed.
        if (!CLDEntryModel::IsCallText(m_edit->text())) {
            m_callTimer->stop();
        } else if (key->key() == Qt::Key_Space || m_callTimer->isActive()) {
            m_callTimer->start();
            if (key->key() == Qt::Key_Space)
                return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void CLDManualInputDlg::OnFocusChanged(QWidget* now)
{
    // The box stays while the focus is in it, its list or its tip; a click elsewhere in the
    // ladder's own window closes it.
    if (!isVisible() || m_model.IsOKPressed() || !now)
        return;
    if (now == this || isAncestorOf(now) || now == m_list || m_list->isAncestorOf(now) || now == m_tip)
        return;
    if (now->window() != window())
        return;  // a message box or dialog of the box's own
    // Another document or a pane took the focus: the typed text stays in the box, which takes
    // the keyboard again when the ladder's window comes back to the front.
    const QWidget* own = m_pView->window();
    for (const QWidget* w = m_pView; w; w = w->parentWidget())
        if (qobject_cast<const QMdiSubWindow*>(w)) {
            own = w;
            break;
        }
    if (now != own && !own->isAncestorOf(now))
        return;
    if (now == m_pView || now->isAncestorOf(m_pView)) {
        // The ladder or the frame around it took the keyboard without a click on the grid (which
        // closes the box itself): its window came to the front again, or a pane handed the
        // keyboard back to it, and the box goes on. Given once the activation is through, not
        // from inside this focus change.
        QTimer::singleShot(0, this, [this] {
            const QWidget* focus = QApplication::focusWidget();
            if (isVisible() && focus && (focus == m_pView || focus->isAncestorOf(m_pView)))
                m_edit->setFocus(Qt::OtherFocusReason);
        });
        return;
    }
    Close();
}
