#include "platform/widgets/qtprompt.h"
#include "platform/core/fileio.h"
#include "platform/core/strings.h"
#include "platform/core/textfit.h"
#include "platform/widgets/modalrunner.h"
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStyle>
#include <QTreeView>
#include <algorithm>
#include <dirent.h>
#include <map>

CMessageBoxLayout g_MessageBoxLayout(UINT flags)
{
    CMessageBoxLayout l;
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: l.buttons = {IDOK, IDCANCEL}; l.escapeButton = IDCANCEL; break;
    case MB_ABORTRETRYIGNORE: l.buttons = {IDABORT, IDRETRY, IDIGNORE}; break;
    case MB_YESNOCANCEL: l.buttons = {IDYES, IDNO, IDCANCEL}; l.escapeButton = IDCANCEL; break;
    case MB_YESNO: l.buttons = {IDYES, IDNO}; break;
    case MB_RETRYCANCEL: l.buttons = {IDRETRY, IDCANCEL}; l.escapeButton = IDCANCEL; break;
    default: l.buttons = {IDOK}; l.escapeButton = IDOK; break;
    }
    l.defaultButton = g_DefaultButton(flags);
    switch (flags & MB_ICONMASK) {
    case MB_ICONERROR: l.icon = CMessageBoxLayout::Error; break;
    case MB_ICONQUESTION: l.icon = CMessageBoxLayout::Question; break;
    case MB_ICONWARNING: l.icon = CMessageBoxLayout::Warning; break;
    case MB_ICONINFORMATION: l.icon = CMessageBoxLayout::Information; break;
    default: l.icon = CMessageBoxLayout::NoIcon; break;
    }
    return l;
}

QString g_MessageBoxButtonText(int id)
{
    const bool chinese = g_GetStringLanguage() == 2052;
    switch (id) {
    case IDOK: return chinese ? QStringLiteral("确定") : QStringLiteral("OK");
    case IDCANCEL: return chinese ? QStringLiteral("取消") : QStringLiteral("Cancel");
    case IDYES: return chinese ? QStringLiteral("是(&Y)") : QStringLiteral("&Yes");
    case IDNO: return chinese ? QStringLiteral("否(&N)") : QStringLiteral("&No");
    case IDABORT: return chinese ? QStringLiteral("中止(&A)") : QStringLiteral("&Abort");
    case IDRETRY: return chinese ? QStringLiteral("重试(&R)") : QStringLiteral("&Retry");
    case IDIGNORE: return chinese ? QStringLiteral("忽略(&I)") : QStringLiteral("&Ignore");
    default: return {};
    }
}

QString g_MessageBoxHead(const QString& text, int maxLines, int wrapColumn)
{
    const auto columns = [](QStringView line) {
        qsizetype n = 0;
        for (QChar c : line)
            n += c.unicode() >= 0x2E80 ? 2 : 1;   // CJK and full-width forms take two columns
        return n;
    };
    const QStringList lines = text.split(u'\n');
    qsizetype total = 0;
    for (const QString& l : lines)
        total += std::max<qsizetype>(1, (columns(l) + wrapColumn - 1) / wrapColumn);
    if (total <= maxLines)
        return text;
    QStringList head;
    qsizetype used = 0;
    const qsizetype room = std::max(1, maxLines - 1);
    for (const QString& l : lines) {
        const qsizetype need = std::max<qsizetype>(1, (columns(l) + wrapColumn - 1) / wrapColumn);
        if (used + need > room) {
            // A paragraph that alone fills the box is cut where its room ends.
            if (head.isEmpty()) {
                qsizetype cut = 0, width = 0;
                while (cut < l.size() && width + (l[cut].unicode() >= 0x2E80 ? 2 : 1) <= room * wrapColumn)
                    width += l[cut++].unicode() >= 0x2E80 ? 2 : 1;
                if (cut > 0 && l[cut - 1].isHighSurrogate())
                    --cut;
                head << l.left(cut);
            }
            break;
        }
        head << l;
        used += need;
    }
    head << QStringLiteral("…");
    return head.join(u'\n');
}

QString g_ConvertFileFilter(const QString& filter)
{
    if (!filter.contains(u'|'))
        return filter;
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    const QStringList parts = filter.split(u'|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i].trimmed();
        const QString spec = parts[i + 1].trimmed();
        if (name.isEmpty() && spec.isEmpty())
            break;   // the closing "||"
        QStringList patterns;
        for (const QString& p : spec.split(u';', Qt::SkipEmptyParts)) {
            const QString t = p.trimmed();
            patterns << (t == QLatin1String("*.*") ? QStringLiteral("*") : t);
        }
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        // Qt reads the patterns from the last parentheses; a name that shows its own goes first.
        name.remove(trailingPatterns);
        if (name.isEmpty())
            name = spec;
        out << QStringLiteral("%1 (%2)").arg(name, patterns.join(u' '));
    }
    return out.join(QStringLiteral(";;"));
}

namespace {
// A held key that answered a box acts once: its repeats, which keep coming after the box has
// gone, reach nothing (not the document behind the box, not the next box) until the key is let
// go or another key is pressed. While the box waits it notes the key pressed last and not let go
// (the box's buttons take the keys before the box sees them).
//
// A repeat is not always marked as one. The window system repeats a held key as a release and a
// press carrying the same time, and the toolkit marks the pair only when the press is already
// queued as the release is read, which a busy machine often misses: a press of the held key
// counts as a repeat when it carries the time of the release just before it. Events without a
// time (made by the program itself) cannot tell a repeat that way: for them only the mark counts.
// An unmarked press while no release came is a new press: the release went elsewhere (the keys
// were on their way back from the box, or the focus had left the program).
class CHeldKeyGuard : public QObject {
public:
    CHeldKeyGuard() : QObject(qApp) { qApp->installEventFilter(this); }
    // The box has gone: with no key held the guard goes too.
    void BoxAnswered()
    {
        m_guarding = true;
        if (!m_key || !m_down)
            End();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        const QEvent::Type t = e->type();
        if (t != QEvent::KeyPress && t != QEvent::KeyRelease && t != QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, e);
        const auto* k = static_cast<QKeyEvent*>(e);
        if (!m_guarding) {
            if (t == QEvent::KeyPress || (t == QEvent::KeyRelease && k->key() == m_key)) {
                m_key = k->key();
                m_down = t == QEvent::KeyPress;
                m_lastAt = k->timestamp();
            }
            return QObject::eventFilter(watched, e);
        }
        if (k->key() != m_key) {
            if (t == QEvent::KeyPress)
                End();
            return QObject::eventFilter(watched, e);
        }
        if (t == QEvent::KeyRelease) {
            if (k->isAutoRepeat())
                return Swallow(e);
            m_down = false;
            m_lastAt = k->timestamp();
            if (!m_lastAt)
                End();
            return QObject::eventFilter(watched, e);
        }
        if (IsRepeat(k)) {
            if (t == QEvent::KeyPress) {
                m_down = true;
                m_lastAt = k->timestamp();
            }
            return Swallow(e);  // a repeat's shortcut override too: no shortcut acts on it
        }
        End();
        return QObject::eventFilter(watched, e);
    }

private:
    bool IsRepeat(const QKeyEvent* k) const
    {
        if (k->isAutoRepeat())
            return true;
        const quint64 at = k->timestamp();
        return at && !m_down && at == m_lastAt;
    }
    static bool Swallow(QEvent* e)
    {
        e->accept();
        return true;
    }
    void End()
    {
        qApp->removeEventFilter(this);
        deleteLater();
    }
    int m_key = 0;
    bool m_down = false;   // the key's last sign was a press
    quint64 m_lastAt = 0;  // the time of the key's last press or release (0: not known)
    bool m_guarding = false;
};

// A message box whose Escape key and close box do only what the flags allow.
class CPromptBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    bool escapeAllowed = true;
    // The answer given when the program ends from outside while the box waits (null: none).
    QAbstractButton* neutralButton = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (!escapeAllowed && e->matches(QKeySequence::Cancel))
            return;
        QMessageBox::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent* e) override
    {
        if (!escapeAllowed) {
            e->ignore();
            if (neutralButton && property(kEndAskedFromOutside).toBool())
                QMetaObject::invokeMethod(neutralButton, &QAbstractButton::click, Qt::QueuedConnection);
            return;
        }
        QMessageBox::closeEvent(e);
    }
    void showEvent(QShowEvent* e) override
    {
        KeepRoomForTheTitle();
        QMessageBox::showEvent(e);
    }

private:
    // The box sizes itself by its text, again each time it lays itself out (on a display with a
    // window manager also after it is shown); a short text would leave too little room for the
    // title in the window's title bar, which then elides it. The room for the title in the face
    // of a title bar, beside the title bar's icon and its three buttons, is laid out with the
    // box's contents, so that every sizing of the box keeps it.
    void KeepRoomForTheTitle()
    {
        QFont face = font();
        const QFont titleBarFace = QApplication::font("QMdiSubWindowTitleBar");
        if (titleBarFace.pointSizeF() > face.pointSizeF())
            face = titleBarFace;
        face.setBold(true);
        const QFontMetrics fm(face);
        const int titleBar = fm.height() * 3 / 2;
        const int wanted = fm.horizontalAdvance(windowTitle()) + 4 * titleBar + 2 * fm.height();
        auto* grid = qobject_cast<QGridLayout*>(layout());
        if (!grid)
            return;
        const QMargins margins = grid->contentsMargins();
        const int room = std::max(0, wanted - margins.left() - margins.right());
        if (grid != m_roomLayout) {
            // The box lays out its contents anew when its icon or texts change.
            m_room = new QSpacerItem(room, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
            grid->addItem(m_room, 0, 0, 1, std::max(1, grid->columnCount()));
            m_roomLayout = grid;
        } else {
            m_room->changeSize(room, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
            grid->invalidate();
        }
    }

    QPointer<QGridLayout> m_roomLayout;
    QSpacerItem* m_room = nullptr;   // owned by m_roomLayout
};

QMessageBox::ButtonRole RoleOf(int id)
{
    switch (id) {
    case IDOK: return QMessageBox::AcceptRole;
    case IDCANCEL: return QMessageBox::RejectRole;
    case IDYES: return QMessageBox::YesRole;
    case IDNO: return QMessageBox::NoRole;
    case IDABORT: return QMessageBox::RejectRole;
    default: return QMessageBox::ActionRole;
    }
}

// The window a box or dialog stands in front of. While a modal window runs, a box belongs to it
// even when the activation is elsewhere: with another program's window (the focus leaving ends an
// edit, whose refusal is asked then), or with a window the modal one blocks (a click reached the
// modal window before the window manager moved the activation to it). Parented to such a window,
// or to none, the box would open behind the modal window, which would then look frozen.
QWidget* DialogParent()
{
    QWidget* active = QApplication::activeWindow();
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return active;
    for (QWidget* w = active; w; w = w->parentWidget())
        if (w == modal)
            return active;  // the modal window itself, or a window it owns
    if (!active || modal->windowModality() == Qt::ApplicationModal)
        return modal;
    // A window-modal window blocks only the windows it belongs to.
    for (QWidget* w = modal->parentWidget(); w; w = w->parentWidget())
        if (w == active)
            return modal;
    return active;
}

QMessageBox::Icon IconOf(CMessageBoxLayout::EIcon icon)
{
    switch (icon) {
    case CMessageBoxLayout::Error: return QMessageBox::Critical;
    case CMessageBoxLayout::Question: return QMessageBox::Question;
    case CMessageBoxLayout::Warning: return QMessageBox::Warning;
    case CMessageBoxLayout::Information: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

QStyle::StandardPixmap PixmapOf(CMessageBoxLayout::EIcon icon)
{
    switch (icon) {
    case CMessageBoxLayout::Error: return QStyle::SP_MessageBoxCritical;
    case CMessageBoxLayout::Question: return QStyle::SP_MessageBoxQuestion;
    case CMessageBoxLayout::Warning: return QStyle::SP_MessageBoxWarning;
    case CMessageBoxLayout::Information: return QStyle::SP_MessageBoxInformation;
    default: return QStyle::SP_CustomBase;
    }
}

QString NoticeName(UINT stringId) { return QStringLiteral("notice-%1").arg(stringId); }

// A notice inside the window it concerns, in its lower right corner: it takes neither the
// focus nor a click meant for the window's other parts, and goes with its OK button.
class CNoticePanel : public QFrame {
public:
    CNoticePanel(QWidget* window, const QString& text, CMessageBoxLayout::EIcon icon) : QFrame(window)
    {
        setFrameShape(QFrame::StyledPanel);
        setFrameShadow(QFrame::Raised);
        setAutoFillBackground(true);
        setFocusPolicy(Qt::NoFocus);
        auto* row = new QHBoxLayout(this);
        if (const QStyle::StandardPixmap shown = PixmapOf(icon); shown != QStyle::SP_CustomBase) {
            auto* picture = new QLabel(this);
            const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
            picture->setPixmap(style()->standardIcon(shown, nullptr, this).pixmap(side, side));
            row->addWidget(picture, 0, Qt::AlignTop);
        }
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setText(g_ShortenLongWords(text));
        row->addWidget(label, 1);
        auto* ok = new QPushButton(g_MessageBoxButtonText(IDOK), this);
        ok->setFocusPolicy(Qt::NoFocus);
        row->addWidget(ok, 0, Qt::AlignBottom);
        connect(ok, &QPushButton::clicked, this, &QObject::deleteLater);
        window->installEventFilter(this);
        adjustSize();
        Place();
        show();
        raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == parent() && e->type() == QEvent::Resize)
            Place();
        return QFrame::eventFilter(watched, e);
    }

private:
    void Place()
    {
        const QRect area = parentWidget()->rect();
        const int margin = fontMetrics().height();
        move(std::max(0, area.right() - width() - margin), std::max(0, area.bottom() - height() - 3 * margin));
    }
};
}

int CQtPromptService::MessageBox(const QString& text, const QString& caption, UINT flags, UINT stringId)
{
    const CMessageBoxLayout layout = g_MessageBoxLayout(flags);
    if (!m_open.isEmpty() && layout.buttons == std::vector<int>{IDOK}) {
        const bool known = std::any_of(m_waiting.begin(), m_waiting.end(), [&](const Waiting& w) { return w.text == text; });
        if (!known)
            m_waiting.push_back({text, caption, flags, stringId});
        return IDOK;
    }
    const int answer = ShowBox(text, caption, flags);
    // The boxes that waited come one after the other once the last box in front is answered.
    while (m_open.isEmpty() && !m_waiting.empty()) {
        const Waiting next = m_waiting.front();
        m_waiting.erase(m_waiting.begin());
        ShowBox(next.text, next.caption, next.flags);
    }
    return answer;
}

int CQtPromptService::ShowBox(const QString& text, const QString& caption, UINT flags)
{
    const CMessageBoxLayout layout = g_MessageBoxLayout(flags);
    CPromptBox box(DialogParent());
    box.setWindowTitle(caption);
    // Texts can carry names from files and the controller: never interpreted as markup, and a
    // name of thousands of characters without a break is shown by its start and end, so that
    // the box stays within the screen.
    box.setTextFormat(Qt::PlainText);
    // A text of many lines (a list of files, of refused elements) would make the box taller than
    // the screen, its buttons out of reach: it shows the first lines, the whole text scrolls in
    // the details.
    const QString head = g_MessageBoxHead(text);
    box.setText(g_ShortenLongWords(head));
    if (head != text)
        box.setDetailedText(text);
    box.setIcon(IconOf(layout.icon));
    std::map<QAbstractButton*, int> ids;
    for (int id : layout.buttons) {
        QPushButton* b = box.addButton(g_MessageBoxButtonText(id), RoleOf(id));
        ids[b] = id;
        if (id == layout.defaultButton)
            box.setDefaultButton(b);
        if (id == layout.escapeButton)
            box.setEscapeButton(b);
    }
    box.escapeAllowed = layout.escapeButton != 0;
    // A question whose default answer is No has a neutral answer: No.
    if (!box.escapeAllowed && layout.defaultButton == IDNO)
        for (const auto& [button, id] : ids)
            if (id == IDNO)
                box.neutralButton = button;
    if (!m_open.isEmpty()) {
        // Beside the box below it, not over it.
        QWidget* below = m_open.last();
        const int step = box.fontMetrics().height() * 2;
        box.adjustSize();
        box.move(below->pos() + QPoint(step, step));
    }
    m_open << &box;
    const CNormalPointer pointer;
    // Enter held down answers with its first press; its repeats would go on into the window
    // behind the box.
    auto* held = new CHeldKeyGuard;
    box.exec();
    held->BoxAnswered();
    m_open.removeOne(&box);
    auto it = ids.find(box.clickedButton());
    if (it != ids.end())
        return it->second;
    return layout.escapeButton ? layout.escapeButton : layout.defaultButton;
}

void CQtPromptService::Notice(const QString& text, const QString& caption, UINT flags, UINT stringId)
{
    QWidget* window = DialogParent();
    if (!window)
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && qobject_cast<QMainWindow*>(w))
                window = w;
    if (!window) {
        MessageBox(text, caption, flags, stringId);
        return;
    }
    // The same notice again takes the place of the one still shown.
    WithdrawNotice(stringId);
    auto* panel = new CNoticePanel(window, text, g_MessageBoxLayout(flags).icon);
    panel->setObjectName(NoticeName(stringId));
}

void CQtPromptService::WithdrawNotice(UINT stringId)
{
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QWidget* old : top->findChildren<QWidget*>(NoticeName(stringId), Qt::FindDirectChildrenOnly))
            delete old;
}

namespace {
// The file list as the dialog's model gives it, but a name whose size is unknown (a device, a
// pipe, a link to one) shows no size and its kind instead of "-1 bytes" and "Shortcut".
class CFileListModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole && (index.column() == 1 || index.column() == 2))
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel())) {
                const QString kind = g_SpecialFileKind(files->fileInfo(mapToSource(index)).absoluteFilePath());
                if (!kind.isEmpty())
                    return index.column() == 1 ? QString() : kind;
            }
        return QIdentityProxyModel::data(index, role);
    }
};
}  // namespace

namespace {
// The open dialog hands a chosen link that cannot be followed (a loop of links, a link to
// nothing) to its caller, which names why it cannot be opened, rather than saying that the file
// was not found.
class COpenFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    void accept() override
    {
        const QStringList files = selectedFiles();
        if (acceptMode() == AcceptOpen && files.size() == 1) {
            const QFileInfo chosen(files.first());
            if (chosen.isSymLink() && !chosen.exists()) {
                QDialog::accept();
                return;
            }
        }
        QFileDialog::accept();
    }
};

// The list's size column as wide as its widest size once the folder's sizes are known, so that
// no size is cut ("660 bytes", not "660...tes").
void FitSizeColumn(QFileDialog& dialog)
{
    auto* files = dialog.findChild<QFileSystemModel*>();
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!files || !list)
        return;
    const auto fit = [list] { list->resizeColumnToContents(1); };
    QObject::connect(files, &QFileSystemModel::directoryLoaded, list, fit, Qt::QueuedConnection);
    QObject::connect(files, &QAbstractItemModel::dataChanged, list, fit, Qt::QueuedConnection);
    QObject::connect(files, &QAbstractItemModel::rowsInserted, list, fit, Qt::QueuedConnection);
}
}  // namespace

QString CQtPromptService::FileDialog(const CFileDialogRequest& request)
{
    COpenFileDialog dialog(DialogParent(), request.title);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save       ? QFileDialog::AnyFile
                       : request.multiple ? QFileDialog::ExistingFiles
                                          : QFileDialog::ExistingFile);
    const QString filter = g_ConvertFileFilter(request.filter);
    if (!filter.isEmpty())
        dialog.setNameFilters(filter.split(QStringLiteral(";;")));
    QString ext = request.defaultExt;
    if (ext.startsWith(u'.'))
        ext.remove(0, 1);
    if (!ext.isEmpty())
        dialog.setDefaultSuffix(ext);
    if (request.save && request.callerConfirmsOverwrite)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // An open dialog lists what is not a regular file too (a link to a device, a pipe in a
    // file's place): chosen, it is refused with its reason instead of being hidden.
    if (!request.save) {
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setProxyModel(new CFileListModel(&dialog));
        dialog.setFilter(dialog.filter() | QDir::System);
    }
    // Names that are not UTF-8 cannot be listed: the dialog says which there are.
    auto* undecodable = new QLabel(&dialog);
    undecodable->setObjectName(QStringLiteral("undecodableNames"));
    undecodable->setWordWrap(true);
    undecodable->setTextFormat(Qt::PlainText);
    undecodable->hide();
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(undecodable, grid->rowCount(), 0, 1, grid->columnCount());
    const auto showUndecodable = [undecodable](const QString& folder) {
        const QStringList names = g_UndecodableNames(folder);
        undecodable->setText(names.isEmpty() ? QString()
                                             : g_DialogText(QStringLiteral("此文件夹中有名称不是 UTF-8 编码的项目，无法显示或打开：%1。"
                                                                           "请用 UTF-8 名称将其重命名后再打开。"))
                                                   .arg(names.join(QStringLiteral("，"))));
        undecodable->setVisible(!names.isEmpty());
    };
    QObject::connect(&dialog, &QFileDialog::directoryEntered, undecodable, showUndecodable);
    if (!request.initialPath.isEmpty()) {
        const QFileInfo info(request.initialPath);
        if (info.isDir()) {
            dialog.setDirectory(request.initialPath);
        } else {
            dialog.setDirectory(info.absolutePath());
            dialog.selectFile(info.fileName());
        }
    }
    showUndecodable(dialog.directory().absolutePath());
    FitSizeColumn(dialog);
    const CNormalPointer pointer;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return request.multiple ? dialog.selectedFiles().join(u'\n') : dialog.selectedFiles().first();
}

QString CQtPromptService::FolderDialog(const QString& title, const QString& initialPath)
{
    return QFileDialog::getExistingDirectory(DialogParent(), title, initialPath);
}

namespace {
// The length of the UTF-8 sequence that starts at i when it is a valid one, else 0.
qsizetype Utf8SequenceAt(const QByteArray& bytes, qsizetype i)
{
    const auto lead = uchar(bytes[i]);
    const qsizetype length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > bytes.size())
        return 0;
    QStringDecoder one(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = one.decode(bytes.mid(i, length));
    return one.hasError() || decoded.isEmpty() ? 0 : length;
}
}  // namespace

QStringList g_UndecodableNames(const QString& folder)
{
    constexpr int kMaxNamed = 20;  // a folder of thousands is not listed in a note
    QStringList out;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return out;
    bool more = false;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = utf8.decode(name);  // decoding happens on conversion
        if (!utf8.hasError() || decoded.isNull())
            continue;
        if (out.size() == kMaxNamed) {
            more = true;
            break;
        }
        // Valid runs as they are, every other byte as \xHH.
        QString shown;
        for (qsizetype i = 0; i < name.size();) {
            if (const qsizetype n = Utf8SequenceAt(name, i)) {
                shown += QString::fromUtf8(name.mid(i, n));
                i += n;
            } else {
                shown += QStringLiteral("\\x%1").arg(uint(uchar(name[i])), 2, 16, QLatin1Char('0')).toUpper().replace(u'X', u'x');
                ++i;
            }
        }
        out << shown;
    }
    ::closedir(dir);
    out.sort();
    if (more)
        out << QStringLiteral("…");
    return out;
}

void g_InstallQtPromptService()
{
    std::unique_ptr<IPromptService> service = g_CreateEnvPromptService();
    if (!service)
        service = std::make_unique<CQtPromptService>();
    g_SetPromptService(std::move(service));
}
