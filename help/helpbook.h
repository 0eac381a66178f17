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
    // The words nearest to a word the index may not have: the matches of its longest prefix that has
    // any (every listed keyword for an empty word).
    QList<int> MatchNearest(const QString& word) const;

private:
    QString m_folder;
    QList<tagHelpKeyword> m_keywords;
    bool m_loaded = false;
};

// The help folder of the interface language beside the program: help/2052 or help/1033.
QString g_HelpFolder(const QString& programFolder, bool chinese);
