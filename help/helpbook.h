#pragma once
// The help of one interface language: a folder of pages with a contents page, an index page
// and a keyword table (keyword, page, caption). Looking a word up needs no window.
#include <QList>
#include <QString>

struct tagHelpKeyword {
    QString keyword;  // as the index shows it ("MOV", "LD>=")
    QString page;     // relative to the folder ("ins/MOV.html")
    QString caption;
    bool alias = false;  // found by FindPage, not listed in the index
};

class CHelpBook {
public:
    // False when the folder holds no help (its keyword table is missing or unreadable).
    bool Load(const QString& folder);
    bool IsLoaded() const { return m_loaded; }
    QString Folder() const { return m_folder; }
    QString ContentsPage() const;
    QString IndexPage() const;
    // The page of a keyword, case and surrounding blanks ignored; an instruction written with its
    // operands ("MOV K1 D0") or a pane's "NAME (caption)" finds the instruction. Empty when unknown.
    QString FindPage(const QString& keyword) const;
    const QList<tagHelpKeyword>& Keywords() const { return m_keywords; }
    // The listed keywords whose text starts with the prefix (case ignored), in index order.
    QList<int> Match(const QString& prefix) const;
    // One topic a search finds: a listed keyword (keyword >= 0) or a page whose text holds the word.
    struct tagHit {
        int keyword = -1;
        QString page;   // relative to the folder
        QString title;  // the page's title (a page found by its text)
    };
    // The topics of a word (case ignored): the keywords that start with it, then the pages whose
    // title, then whose text, holds it, each page once. Every listed keyword for an empty word;
    // nothing for a word neither the index nor any page has.
    QList<tagHit> Search(const QString& word) const;

    // Largest page the search reads, and the most pages it reads: the help's own pages are far
    // smaller and fewer.
    static constexpr qint64 nMaxPageBytes = 1024 * 1024;
    static constexpr int nMaxPages = 4000;

private:
    struct tagPageText {
        QString page;
        QString title;
        QString text;  // without markup
    };
    // The pages' texts, read at the first search.
    const QList<tagPageText>& PageTexts() const;

    QString m_folder;
    QList<tagHelpKeyword> m_keywords;
    bool m_loaded = false;
    mutable QList<tagPageText> m_pages;
    mutable bool m_pagesRead = false;
};

// The help folder of the interface language beside the program: help/2052 or help/1033.
QString g_HelpFolder(const QString& programFolder, bool chinese);
