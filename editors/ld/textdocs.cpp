/*
 * Writes a document's raw bytes to an archive, and on loading takes all that remains in it.
 */
#include "editors/ld/textdocs.h"
#include "platform/core/archive.h"

void CTextProgDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar.Write(m_bytes.constData(), m_bytes.size());
    else
        m_bytes = ar.ReadBytes(ar.BytesLeft());
}
