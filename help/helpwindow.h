#pragma once
// The help window: the keyword index on the left, the page on the right. One window serves every
// request of the environment; a request brings it to the front.
#include "help/helpbook.h"

#include <QWidget>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTextBrowser;

class CHelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit CHelpWindow(QWidget* parent = nullptr);

    // False when the folder holds no help; the window then keeps what it showed.
    bool SetBook(const QString& folder);
    const CHelpBook& Book() const { return m_book; }
    void ShowContents();
    // The keyword's page; an unknown word opens the index with the word in the search line.
    // True when a page of the word was found.
    bool ShowKeyword(const QString& keyword);
    QString CurrentPage() const;
    QString SearchText() const;
    QListWidget* IndexList() const { return m_list; }
    QTextBrowser* Browser() const { return m_browser; }
    // Puts the window over the owner's middle, shrunk and moved so that it lies whole on the
    // owner's screen (the first screen without an owner); its title bar stays reachable.
    void PlaceOver(const QWidget* owner);
    // The frame of a window of the wanted size: centred on the owner, shrunk to the free area and
    // moved into it.
    static QRect PlaceWithin(QSize wanted, const QRect& owner, const QRect& available);

private:
    void OpenPage(const QString& path);
    void FillIndex(const QString& prefix);
    void OpenSelected();

    CHelpBook m_book;
    QLineEdit* m_search;
    QListWidget* m_list;
    QTextBrowser* m_browser;
    QPushButton* m_back;
    QPushButton* m_forward;
};
