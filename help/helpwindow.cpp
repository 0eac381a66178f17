/*
 * Shows the help in a window of its own, with a search box and topic list on the left and the page
 * on the right. SetBook must succeed before there is anything to show; it fills the list, but
 * opens no page. Typing refills the list through the book's search, and Return or activating an
 * item opens the selected topic. Keywords, list items and links inside the help all end in
 * OpenPage, which refuses paths outside the book's folder.
 */
#include "help/helpwindow.h"

#include "platform/core/strings.h"

#include <algorithm>

#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

CHelpWindow::CHelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_search(new QLineEdit(this)),
      m_list(new QListWidget(this)),
      m_browser(new QTextBrowser(this)),
      m_back(new QPushButton(g_DialogText(QStringLiteral("后退")), this)),
      m_forward(new QPushButton(g_DialogText(QStringLiteral("前进")), this))
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(g_DialogText(QStringLiteral("Tessaly Quillet 帮助")));
    auto* contents = new QPushButton(g_DialogText(QStringLiteral("目录")), this);
    // Created without a parent; box takes it over in addLayout below.
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(contents);
    buttons->addWidget(m_back);
    buttons->addWidget(m_forward);
    buttons->addStretch(1);

    auto* left = new QWidget(this);
    auto* leftBox = new QVBoxLayout(left);
    leftBox->setContentsMargins(0, 0, 0, 0);
    leftBox->addWidget(new QLabel(g_DialogText(QStringLiteral("键入要查找的关键字:")), left));
    leftBox->addWidget(m_search);
    leftBox->addWidget(m_list, 1);
    m_search->setClearButtonEnabled(true);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(left);
    split->addWidget(m_browser);
    // Extra width goes to the page when the window grows, not to the topic list.
    split->setStretchFactor(1, 1);
    split->setSizes({fontMetrics().averageCharWidth() * 36, fontMetrics().averageCharWidth() * 90});

    auto* box = new QVBoxLayout(this);
    box->addLayout(buttons);
    box->addWidget(split, 1);
    resize(fontMetrics().averageCharWidth() * 125, fontMetrics().height() * 40);

    // Links between pages stay in the window; links out of the help go to the desktop.
    m_browser->setOpenLinks(false);
    // A relative link is resolved against the page being shown: "LD.html" clicked in ins/MOV.html
    // leads to ins/LD.html.
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (url.isLocalFile() || url.isRelative())
            OpenPage(m_browser->source().resolved(url).toLocalFile());
        else
            QDesktopServices::openUrl(url);
    });
    connect(contents, &QPushButton::clicked, this, &CHelpWindow::ShowContents);
    connect(m_back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QPushButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QPushButton::setEnabled);
    // Both start disabled because no page has been visited yet; the browser's signals connected
    // above switch them from then on.
    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    connect(m_search, &QLineEdit::textChanged, this, &CHelpWindow::FillIndex);
    connect(m_search, &QLineEdit::returnPressed, this, &CHelpWindow::OpenSelected);
    connect(m_list, &QListWidget::itemActivated, this, [this] { OpenSelected(); });
}

// Centres the window on its owner, or on the available area without a valid owner, then shifts it
// to lie inside that area. An empty area means no known screen: the wanted size is kept and
// nothing is shifted.
QRect CHelpWindow::PlaceWithin(QSize wanted, const QRect& owner, const QRect& available)
{
    // Shrinking to the area first also keeps the upper limits below from falling under the lower
    // ones, which std::clamp requires.
    QRect r(QPoint(), available.isEmpty() ? wanted : wanted.boundedTo(available.size()));
    r.moveCenter(owner.isValid() ? owner.center() : available.center());
    if (!available.isEmpty()) {
        // QRect::right() is left + width - 1, hence the + 1. With an area from 0 to 1919 and a
        // width of 800, the largest left is 1120, and the window then ends exactly at 1919.
        r.moveLeft(std::clamp(r.left(), available.left(), available.right() + 1 - r.width()));
        r.moveTop(std::clamp(r.top(), available.top(), available.bottom() + 1 - r.height()));
    }
    return r;
}

void CHelpWindow::PlaceOver(const QWidget* owner)
{
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    QRect free = screen ? screen->availableGeometry() : QRect();
    // Room for the frame the window manager puts around the window: its title bar above, a
    // border on the other sides.
    const int title = fontMetrics().height() * 2;
    if (!free.isEmpty())
        free.adjust(4, title, -4, -4);
    // setGeometry places the window without its frame, which is why the margins were taken off the
    // free area beforehand.
    setGeometry(PlaceWithin(size(), owner ? owner->frameGeometry() : QRect(), free));
}

// Loads into a separate book, so on failure the current one stays in use. The new book brings its
// own empty page cache, so the next text search reads the new folder.
bool CHelpWindow::SetBook(const QString& folder)
{
    CHelpBook book;
    if (!book.Load(folder))
        return false;
    m_book = book;
    m_browser->setSearchPaths({m_book.Folder()});
    // The search text has not changed, so no signal would refresh the list for the new book.
    FillIndex(m_search->text());
    return true;
}

void CHelpWindow::ShowContents()
{
    if (m_book.IsLoaded())
        OpenPage(m_book.ContentsPage());
}

// Returns true when the keyword has a page of its own. Otherwise it shows the index page and puts
// the word into the search box, whose change signal refills the list with the nearest topics the
// search can offer.
bool CHelpWindow::ShowKeyword(const QString& keyword)
{
    const QString page = m_book.FindPage(keyword);
    if (!page.isEmpty()) {
        OpenPage(page);
        return true;
    }
    if (m_book.IsLoaded())
        OpenPage(m_book.IndexPage());
    m_search->setText(keyword.trimmed());
    m_search->setFocus();
    return false;
}

QString CHelpWindow::CurrentPage() const
{
    return m_browser->source().toLocalFile();
}

QString CHelpWindow::SearchText() const
{
    return m_search->text();
}

void CHelpWindow::OpenPage(const QString& path)
{
    // Only pages of the help itself are shown here.
    if (path.isEmpty() || !path.startsWith(m_book.Folder() + QLatin1Char('/')))
        return;
    m_browser->setSource(QUrl::fromLocalFile(path));
    const QString base = g_DialogText(QStringLiteral("Tessaly Quillet 帮助"));
    // Read only after setSource, which has loaded the document by then. A page titled like the
    // window itself does not get the name twice.
    const QString page = m_browser->documentTitle();
    setWindowTitle(page.isEmpty() || page == base ? base : page + QStringLiteral(" - ") + base);
}

void CHelpWindow::FillIndex(const QString& prefix)
{
    m_list->clear();
    const QList<CHelpBook::tagHit> hits = m_book.Search(prefix);
    for (const CHelpBook::tagHit& hit : hits) {
        QString text = hit.title;
        if (hit.keyword >= 0) {
            // Here hit.keyword is a position in Keywords(); hits found by page text carry -1 and
            // show the page title instead.
            const tagHelpKeyword& k = m_book.Keywords()[hit.keyword];
            text = k.keyword + QStringLiteral("  ") + k.caption;
        }
        auto* item = new QListWidgetItem(text, m_list);
        // The relative path stored here is what OpenSelected reads back. The item belongs to the
        // list it was constructed with, so clear() deletes it.
        item->setData(Qt::UserRole, hit.page);
    }
    if (hits.isEmpty() && m_book.IsLoaded()) {
        // A word no topic has is said so, not answered with the topics of a shorter word.
        auto* item = new QListWidgetItem(g_DialogText(QStringLiteral("帮助中没有含“%1”的主题")).arg(prefix.trimmed()), m_list);
        // Without flags the item can't be selected or activated, and it carries no page, so
        // OpenSelected would ignore it anyway.
        item->setFlags(Qt::NoItemFlags);
    }
    if (!hits.isEmpty())
        m_list->setCurrentRow(0);
}

// Does nothing when the list has no current item or the item holds no page.
void CHelpWindow::OpenSelected()
{
    const QListWidgetItem* item = m_list->currentItem();
    const QString page = item ? item->data(Qt::UserRole).toString() : QString();
    if (!page.isEmpty())
        OpenPage(m_book.Folder() + QLatin1Char('/') + page);
}
