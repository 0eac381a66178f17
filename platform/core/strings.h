#pragma once
// Numbered texts. Every user-visible text is loaded by number from the table of the language
// applied at start-up; a number missing there falls back to the deliverable's own (Chinese)
// table; a number no table holds gives an empty string.
//
// Tables are resources ":/lang/<language id>/<deliverable>/strings.tsv", one "id<TAB>text"
// per line, with \n, \t and \\ escapes; lines starting with '#' are comments.
#include "platform/core/wintypes.h"
#include <QHash>
#include <QString>
#include <QStringList>

class QIODevice;

// The framework's own numbered texts, which every deliverable's table carries.
enum : UINT {
    AFX_IDS_APP_TITLE = 57344,
    AFX_IDS_UNTITLED = 61443,
    AFX_IDP_FAILED_TO_OPEN_DOC = 61697,
    AFX_IDP_ASK_TO_SAVE = 61699,
};

class CStringTable {
public:
    // Parses a table; malformed lines are skipped. Returns false when the source cannot be read.
    bool Load(const QString& path);
    bool Load(QIODevice& device);
    bool Contains(UINT id) const { return m_texts.contains(id); }
    QString Get(UINT id) const { return m_texts.value(id); }
    void Set(UINT id, const QString& text) { m_texts.insert(id, text); }
    int Count() const { return int(m_texts.size()); }
    const QHash<UINT, QString>& Texts() const { return m_texts; }

    static QString Unescape(QStringView text);
    static QString Escape(const QString& text);

private:
    QHash<UINT, QString> m_texts;
};

// Selects the tables g_LoadString uses: the deliverable's table in `language`, falling back to
// its table in `fallbackLanguage`.
void g_SetStringLanguage(const QString& deliverable, int language, int fallbackLanguage = 2052);
// The same over several deliverables' tables, the first that holds a number or a dialog text
// giving it (a program that shows a dialog of another deliverable lists that one after its own).
void g_SetStringLanguage(const QStringList& deliverables, int language, int fallbackLanguage = 2052);
// Installs tables directly (tests, tools with tables of their own).
void g_SetStringTables(const CStringTable& primary, const CStringTable& fallback, int language = 0);
int g_GetStringLanguage();

QString g_LoadString(UINT id);
// Texts of dialogs and other fixed layouts are written in the deliverable's own language in the
// code; a translated table ":/lang/<language>/<deliverable>/dialogs.tsv" maps each such text
// ("source<TAB>translation" per line, same escapes) for the applied language. A text without a
// translation stays as written.
QString g_DialogText(const QString& source);
// The short form the dialog sources use for texts written in their code (`using dlgtext::T;`).
namespace dlgtext {
inline QString T(const char* zh) { return g_DialogText(QString::fromUtf8(zh)); }
}
// g_LoadString(id) with printf-style %s/%d placeholders replaced in order.
QString g_FormatString(UINT id, const QStringList& args);
// Replaces the %s, %d, %u, %x, %X, %c and %.Nf style placeholders of a C format text in order.
QString g_FormatText(const QString& format, const QStringList& args);
// A menu text as it reads in a message, a status line or a tool tip: without the shortcut after
// a tab, the mnemonic suffix "(&X)" / "(X)", the "&" marks ("&&" stays one "&") and a trailing
// ellipsis. "打印(&P)..." gives "打印", "&Compile\tCtrl+F7" gives "Compile".
QString g_PlainMenuText(const QString& menuText);
// A refusal that names its field: the field's label as the form shows it (mnemonic marks, a
// trailing colon and blanks dropped), a colon of the applied language, then the message. An empty
// label leaves the message alone.
QString g_FieldMessage(const QString& fieldLabel, const QString& message);
