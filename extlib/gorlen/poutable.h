#pragma once
// The program table of a back-translated project: one entry per program the controller held,
// filled by the compiler's back-translation and read when the uploaded project is loaded.
#include "platform/core/wintypes.h"
#include <QList>
#include <QString>

struct tagPOUINFO {
    WORD nNumber = 0;       // subroutine or interrupt number
    WORD nKind = 0;         // EnumPOUKind
    QString strName;        // program name, also the name of its file
    QString strProtection;  // password verifier of a protected program, empty otherwise
};

class CPOUTable {
public:
    QList<tagPOUINFO>* GetPOUInfoList() { return &m_list; }
    const QList<tagPOUINFO>& Items() const { return m_list; }

private:
    QList<tagPOUINFO> m_list;
};
