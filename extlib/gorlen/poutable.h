#pragma once
// The program table of a back-translated project: one entry per program the controller held,
// filled by the compiler's back-translation and read when the uploaded project is loaded.
#include "platform/core/wintypes.h"
#include <QList>
#include <QString>
#include <QStringList>

struct tagPOUINFO {
    WORD nNumber = 0;       // subroutine or interrupt number
    WORD nKind = 0;         // EnumPOUKind
    QString strName;        // program name, also the name of its file
    QString strProtection;  // password verifier of a protected program, empty otherwise
    QString strAuthor;      // the program's properties, when the controller kept them
    QString strDesc;
    bool bNumbered = true;  // false: an interrupt routine without a number (never ran)
};

class CPOUTable {
public:
    QList<tagPOUINFO>* GetPOUInfoList() { return &m_list; }
    const QList<tagPOUINFO>& Items() const { return m_list; }
    // What the controller held that did not come back as it was written, each with why, in
    // the words the upload shows them.
    QStringList* GetNotBack() { return &m_notBack; }
    const QStringList& NotBack() const { return m_notBack; }

private:
    QList<tagPOUINFO> m_list;
    QStringList m_notBack;
};
