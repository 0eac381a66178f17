#pragma once
// The data block of a project: values for D and R registers, one assignment per line, with the
// line markers the editor stored (bookmarks 1, error marks 0x10000).
//
// File form (docs/fileforms.md): the table wrapper of datafile.h with magic "QDBK", whose
// payload is the text body of textbasedata.h. An empty payload is an empty data block (the form
// new project files are written in).
#include "extlib/gorlen/textbasedata.h"

class CDBData : public CTextBaseData {
public:
    static constexpr int nBookmark = 1;
    static constexpr int nErrorMark = 0x10000;

    void Serialize(CArchive& ar) override;
};

// A line of a block generated from the controller's registers ("D100\t\t-1\n"), in the layout
// the data block keeps: the assignment as it stands, its line end kept.
QString g_fFormatRAMDBLine(const QString& line);
