#pragma once
// The instruction-list program: its text, line markers, controller steps per line, the way its
// operands are written (symbols or element addresses) and its local-variable table.
//
// File form (docs/fileforms.md): the 27-byte program header
//   06 00 "PGPROJ" 64 00 <kind> <16-byte protection field, FF while plain>
// then "ILB1", u16 body version, u32 body length (exactly the bytes that follow), and the body:
//   u8 addressing way (0 addresses, 1 symbols)
//   u32 length + bytes of the local-variable table (kept as read)
//   the text body of textbasedata.h (text, markers 0 bookmark and 1 failed check)
//   u32 step count (0 or the line count), count times i32 step
// A body length of 0 is an empty program (the form new project files are written in).
#include "extlib/gorlen/textbasedata.h"
#include <QByteArray>
#include <functional>

class CGVTList;

class CILData : public CTextBaseData {
public:
    static constexpr int nHeaderSize = 27;

    CILData();
    ~CILData() override;

    void Serialize(CArchive& ar) override;
    void Clear() override;

    // 1 operands as symbols, 0 as element addresses.
    int GetAddressWay() const { return m_nAddressWay; }
    // Records the way; with rewrite the operands of every line are switched through the global
    // variable table (symbol ↔ address; local "#" variables, constants, strings, comments and
    // the mnemonic stay). Nonzero when the text changed.
    BOOL SetAddressWay(int way, const CGVTList* globals, BOOL rewrite);
    // The same with a mapping (operand, toSymbol) → new operand (empty: unchanged).
    BOOL SetAddressWay(int way, const std::function<QString(const QString&, int)>& map);

    // The number of matches of text in the program (the editor's matching rules); with list each
    // one becomes a line of the find page under programPath.
    int FindInProg(const QString& programPath, const QString& text, BOOL bMatchCase, BOOL bWholeWord, BOOL bList) const;
    // Puts one line of this program into the output pane's find page.
    static void AddMessageToFindPage(const QString& programPath, int line, const QString& text);

    // Program kind byte of the header (EnumPOUKind).
    std::uint8_t m_nKind = 0;
    // The local-variable table's stored form, kept as read.
    QByteArray m_lvtList;

private:
    void ReadBody(CArchive& ar);
    int m_nAddressWay = 0;
    QByteArray m_headerTail = QByteArray(16, char(0xFF));
    QByteArray m_protectedTail;
};
