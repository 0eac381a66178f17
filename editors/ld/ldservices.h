#pragma once
// What the ladder editor asks of modules beside it, through the application's service registry.
#include <QString>

class CLDData;

// Rebuilds a program's entries of the project's cross reference and writes the table. The
// ladder document calls it whenever it writes its program; nothing happens while none is
// registered.
class ILDCrossRefWriter {
public:
    virtual ~ILDCrossRefWriter() = default;
    virtual void WriteProgramCrossRef(CLDData* data, const QString& programFileName) = 0;
};
