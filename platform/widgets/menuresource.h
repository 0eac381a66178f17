#pragma once
// Menu resources: the menus of a deliverable as text, one file per language
// (":/lang/<language id>/<deliverable>/menus.txt"):
//
//   MENU 128
//     POPUP "文件(&F)"
//       ITEM 32858 "新建工程(&N)...\tCtrl+N"
//       SEPARATOR
//       POPUP "最近的工程"
//         ITEM 57616 "最近的工程"
//       END
//     END
//   END
//
// Indentation is free; texts are double-quoted with \t, \n, \" and \\ escapes; a file holds any
// number of MENU blocks; blank lines and lines starting with '#' or "//" are ignored. The text
// after "\t" in an item is its shortcut. Reading refuses a malformed file as a whole and tells
// the line.
#include "platform/core/wintypes.h"
#include <QString>
#include <vector>

class QIODevice;

struct CMenuNode {
    enum EType { Menu, Popup, Command, Separator };
    EType type = Menu;
    UINT id = 0;          // resource id of a MENU, command id of an ITEM
    QString text;         // POPUP and ITEM
    int line = 0;         // where it was read
    std::vector<CMenuNode> items;   // MENU and POPUP
};

// Two menus are equal when they have the same number of items and, position by position, the
// items have the same type and are both separators, both submenus that are equal (recursively) or
// both commands with the same id. Texts (and the menus' own ids) are not compared.
bool g_CompareMenus(const CMenuNode& a, const CMenuNode& b);

class CMenuResource {
public:
    static constexpr qint64 kMaxFileSize = 1 << 20;
    static constexpr int kMaxDepth = 16;

    // Each replaces the menus held; on failure none are held and ErrorLine/ErrorText tell why.
    bool Parse(const QString& text);
    bool Load(const QString& path);
    bool Load(QIODevice& device);
    // The deliverable's menus in `language`; the fallback language's file when that one is missing.
    bool LoadLanguage(const QString& deliverable, int language, int fallbackLanguage = 2052);

    int ErrorLine() const { return m_errorLine; }     // 0 when the error has no line
    QString ErrorText() const { return m_errorText; }

    const std::vector<CMenuNode>& Menus() const { return m_menus; }
    const CMenuNode* Find(UINT menuId) const;
    // The first held menu equal in structure to `menu` (g_CompareMenus), or null.
    const CMenuNode* FindMatching(const CMenuNode& menu) const;
    static bool Compare(const CMenuNode& a, const CMenuNode& b) { return g_CompareMenus(a, b); }

    static QString ResourcePath(const QString& deliverable, int language);

private:
    bool Fail(int line, const QString& text);

    std::vector<CMenuNode> m_menus;
    int m_errorLine = 0;
    QString m_errorText;
};
