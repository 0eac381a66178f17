/*
 * Reads menu definitions from line-based text into trees of CMenuNode and finds them again by
 * number or by structure. Both Load forms and LoadLanguage end in Parse, which takes the tokens of
 * each line from CLineReader and tracks nesting with a stack of open blocks. The menus grow in a
 * local list and replace m_menus only once the whole text has been read; a failure goes through
 * Fail, which leaves no menus but keeps the error. Pointers from Find and FindMatching lead into
 * m_menus, so they end with the next load.
 */
#include "platform/widgets/menuresource.h"
#include <QFile>
#include <QStringView>

// Compares structure and command numbers only. Texts and the numbers of the menus themselves are
// ignored, so the same menu in two languages matches.
bool g_CompareMenus(const CMenuNode& a, const CMenuNode& b)
{
    if (a.items.size() != b.items.size())
        return false;
    for (size_t i = 0; i < a.items.size(); ++i) {
        const CMenuNode& x = a.items[i];
        const CMenuNode& y = b.items[i];
        if (x.type != y.type)
            return false;
        switch (x.type) {
        case CMenuNode::Separator: break;
        case CMenuNode::Command: if (x.id != y.id) return false; break;
        // Menus and popups are compared by their contents, one level further down.
        default: if (!g_CompareMenus(x, y)) return false; break;
        }
    }
    return true;
}

namespace {
// Reads the tokens of one line: words and quoted texts.
class CLineReader {
public:
    // Holds only a view, so the text behind the line must outlive the reader.
    explicit CLineReader(QStringView line) : m_line(line) {}

    void SkipSpace()
    {
        while (m_pos < m_line.size() && m_line[m_pos].isSpace())
            ++m_pos;
    }
    bool AtEnd()
    {
        SkipSpace();
        return m_pos >= m_line.size();
    }
    QString Word()
    {
        SkipSpace();
        const qsizetype start = m_pos;
        // A quote also ends a word, so a number directly followed by a quoted text is still read
        // as two tokens.
        while (m_pos < m_line.size() && !m_line[m_pos].isSpace() && m_line[m_pos] != u'"')
            ++m_pos;
        return m_line.mid(start, m_pos - start).toString();
    }
    // A number from 0 to max; false when the next word is not one.
    bool Number(UINT max, UINT& value)
    {
        const QString w = Word();
        bool ok = false;
        // Parsed in 64 bits and checked against max before narrowing; 4294967297 would otherwise
        // become 1 in a 32-bit UINT. On failure the value is left as it was.
        const qulonglong v = w.toULongLong(&ok, 10);
        if (!ok || w.startsWith(u'+') || v > max)
            return false;
        value = UINT(v);
        return true;
    }
    // A quoted text; an empty string in `error` on success.
    bool Quoted(QString& text, QString& error)
    {
        SkipSpace();
        if (m_pos >= m_line.size() || m_line[m_pos] != u'"') {
            error = QStringLiteral("a quoted text was expected");
            return false;
        }
        ++m_pos;
        text.clear();
        while (m_pos < m_line.size()) {
            const QChar c = m_line[m_pos++];
            if (c == u'"')
                return true;
            if (c != u'\\') {
                text += c;
                continue;
            }
            if (m_pos >= m_line.size())
                break;
            // The character after a backslash is consumed together with it, so an escaped quote
            // does not end the text.
            const QChar e = m_line[m_pos++];
            if (e == u't') text += u'\t';
            else if (e == u'n') text += u'\n';
            else if (e == u'"') text += u'"';
            else if (e == u'\\') text += u'\\';
            else {
                error = QStringLiteral("unknown escape \\%1").arg(e);
                return false;
            }
        }
        // Reached when the line runs out, also right after a backslash; a quoted text cannot
        // continue on the next line.
        error = QStringLiteral("the quoted text is not closed");
        return false;
    }

private:
    QStringView m_line;
    qsizetype m_pos = 0;
};
}

bool CMenuResource::Fail(int line, const QString& text)
{
    m_menus.clear();
    m_errorLine = line;
    m_errorText = line > 0 ? QStringLiteral("line %1: %2").arg(line).arg(text) : text;
    return false;
}

bool CMenuResource::Parse(const QString& source)
{
    m_menus.clear();
    m_errorLine = 0;
    m_errorText.clear();
    QStringView all(source);
    // A byte order mark would otherwise become part of the first keyword.
    if (all.startsWith(QChar(0xFEFF)))
        all = all.mid(1);
    std::vector<CMenuNode> menus;
    // The blocks being read, outermost first; the nodes live in `menus` and their parents.
    std::vector<CMenuNode*> open;
    int lineNo = 0;
    for (QStringView line : all.split(u'\n')) {
        ++lineNo;
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QStringView trimmed = line.trimmed();
        // Comments take a whole line; one placed after an item is rejected below as unexpected
        // text.
        if (trimmed.isEmpty() || trimmed.startsWith(u'#') || trimmed.startsWith(QLatin1String("//")))
            continue;
        CLineReader r(line);
        const QString keyword = r.Word();
        QString error;
        CMenuNode node;
        node.line = lineNo;
        if (keyword == QLatin1String("MENU")) {
            if (!open.empty())
                return Fail(lineNo, QStringLiteral("MENU inside a menu (missing END?)"));
            if (!r.Number(0xFFFF, node.id) || node.id == 0)
                return Fail(lineNo, QStringLiteral("MENU needs a number from 1 to 65535"));
            for (const CMenuNode& m : menus)
                if (m.id == node.id)
                    return Fail(lineNo, QStringLiteral("MENU %1 appears twice").arg(node.id));
            node.type = CMenuNode::Menu;
            menus.push_back(std::move(node));
            // A menu is added only while no block is open, so when the vector grows and moves its
            // nodes, no pointer in `open` is left dangling.
            open.push_back(&menus.back());
        } else if (keyword == QLatin1String("END")) {
            if (open.empty())
                return Fail(lineNo, QStringLiteral("END without MENU or POPUP"));
            // END carries no name and closes the innermost block, be it a popup or the menu.
            open.pop_back();
        } else if (keyword == QLatin1String("POPUP") || keyword == QLatin1String("ITEM") || keyword == QLatin1String("SEPARATOR")) {
            if (open.empty())
                return Fail(lineNo, QStringLiteral("%1 outside a MENU").arg(keyword));
            if (keyword == QLatin1String("POPUP")) {
                // The MENU itself counts as one level, so at most kMaxDepth - 1 popups can be
                // nested in it.
                if (int(open.size()) >= kMaxDepth)
                    return Fail(lineNo, QStringLiteral("menus nested too deeply"));
                node.type = CMenuNode::Popup;
                if (!r.Quoted(node.text, error))
                    return Fail(lineNo, error);
            } else if (keyword == QLatin1String("ITEM")) {
                node.type = CMenuNode::Command;
                if (!r.Number(0xFFFF, node.id))
                    return Fail(lineNo, QStringLiteral("ITEM needs a command number from 0 to 65535"));
                if (!r.Quoted(node.text, error))
                    return Fail(lineNo, error);
            } else {
                node.type = CMenuNode::Separator;
            }
            // Items are added only to the innermost open block. The popups already in it are
            // closed by then, so moving them when the vector grows breaks no pointer in `open`.
            CMenuNode* parent = open.back();
            parent->items.push_back(std::move(node));
            // The stack needs the address of the stored item; `node` has been moved from and goes
            // away with this line.
            if (parent->items.back().type == CMenuNode::Popup)
                open.push_back(&parent->items.back());
        } else {
            return Fail(lineNo, QStringLiteral("unknown word \"%1\"").arg(keyword));
        }
        if (!r.AtEnd())
            return Fail(lineNo, QStringLiteral("unexpected text after %1").arg(keyword));
    }
    // Reports the line where the innermost unclosed block began, which helps more than the end of
    // the text.
    if (!open.empty())
        return Fail(open.back()->line, QStringLiteral("%1 is not closed by END").arg(open.back()->type == CMenuNode::Menu ? QStringLiteral("MENU") : QStringLiteral("POPUP")));
    m_menus = std::move(menus);
    return true;
}

bool CMenuResource::Load(QIODevice& device)
{
    if (device.size() > kMaxFileSize)
        return Fail(0, QStringLiteral("the menu file is too large"));
    // The size a device reports need not be all it delivers, so one byte beyond the limit is asked
    // for: getting it proves the data too large without reading the rest.
    const QByteArray bytes = device.read(kMaxFileSize + 1);
    if (bytes.size() > kMaxFileSize)
        return Fail(0, QStringLiteral("the menu file is too large"));
    return Parse(QString::fromUtf8(bytes));
}

bool CMenuResource::Load(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Fail(0, QStringLiteral("cannot read %1").arg(path));
    return Load(f);
}

// The path lies in the Qt resources: language 7 and deliverable "app" give
// ":/lang/7/app/menus.txt".
QString CMenuResource::ResourcePath(const QString& deliverable, int language)
{
    return QStringLiteral(":/lang/%1/%2/menus.txt").arg(language).arg(deliverable);
}

// The fallback language steps in only when the file for the wanted one does not exist. A file that
// exists but has an error makes the load fail.
bool CMenuResource::LoadLanguage(const QString& deliverable, int language, int fallbackLanguage)
{
    const QString path = ResourcePath(deliverable, language);
    if (QFile::exists(path) || language == fallbackLanguage)
        return Load(path);
    return Load(ResourcePath(deliverable, fallbackLanguage));
}

// Parse refuses duplicate menu numbers, so at most one menu can match; null when there is none.
const CMenuNode* CMenuResource::Find(UINT menuId) const
{
    for (const CMenuNode& m : m_menus)
        if (m.id == menuId)
            return &m;
    return nullptr;
}

// If several menus have the same structure, the first in file order is returned.
const CMenuNode* CMenuResource::FindMatching(const CMenuNode& menu) const
{
    for (const CMenuNode& m : m_menus)
        if (g_CompareMenus(m, menu))
            return &m;
    return nullptr;
}
