#pragma once
// The keyword list: the words no global or local variable may be named (the instruction words
// of the controller family), compared without regard to letter case. It is filled from the XML
// settings text of the program's keyword resource:
//   <KEYWORDS> <WORDS>LD LDI MOV ...</WORDS> ... </KEYWORDS>
// with the words of each WORDS element separated by white space.
#include "platform/core/wintypes.h"
#include <QSet>
#include <QString>
#include <QStringList>

class CKeyWord {
public:
    // The program resource (XML settings) that holds the list.
    static constexpr int nResourceId = 292;
    // Longest word and most words accepted from a text.
    static constexpr int nMaxWordLength = 64;
    static constexpr int nMaxWords = 10000;

    // Replaces the list with the words of an XML settings text. A malformed text (not the
    // layout above, a word too long or with a control character, no word at all, too many)
    // leaves the list empty and ErrorString tells why.
    bool LoadXMLSettingsFromBuffer(const QString& text);
    QString ErrorString() const { return m_error; }

    // Nonzero when the name is a keyword, in any letter case.
    BOOL VeryfyKeyword(const QString& name) const { return !name.isEmpty() && m_words.contains(name.toUpper()); }
    int GetCount() const { return int(m_words.size()); }

private:
    QSet<QString> m_words;  // upper case
    QString m_error;
};

// Where the pieces that check names find the keyword list of the open project's model: the
// application provides it in its service registry.
class IKeyWordSource {
public:
    virtual ~IKeyWordSource() = default;
    // The list, made on first use; null while there is none (no model bound, or the list could
    // not be loaded).
    virtual CKeyWord* GetKeyWord() = 0;
};
