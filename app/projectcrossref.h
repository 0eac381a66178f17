#pragma once
// The open project's cross reference as the application keeps it: what the builders read (the
// model's instructions, the global variables, the symbol setting), the entries of one program
// after it was written, the configuration entries of every project save, the whole rebuild, and
// the cross-reference file, written atomically after each of these.
#include "extlib/gorlen/crossrefbuild.h"
#include <QString>

class CStrovikApp;
class CCrossRefData;
struct tagFileProp;

class CProjectCrossRef {
public:
    explicit CProjectCrossRef(CStrovikApp& app) : m_app(app) {}

    // The project's entries; null while no project is open.
    CCrossRefData* Data() const;
    tagXrefEnv MakeEnv() const;
    // A program was written: its entries anew, then the file.
    void UpdateProgram(const CLDData* data, const QString& fileName);
    void UpdateProgram(const CILData* data, const QString& fileName);
    void UpdateProgram(const CSFCData* data, const QString& fileName);
    // The entries of a program record read from its file (IL, ladder, chart); false when the file
    // cannot be read (its entries are gone then).
    bool BuildFile(const tagFileProp& record, const tagXrefEnv& env);
    // The configuration's and the expansion modules' entries from the system block.
    void BuildConfig();
    void BuildModules();
    // Every entry anew: the project is saved (which makes the configuration entries), then each
    // program is read and entered, the modules' entries are made and the file is written.
    void Rebuild();
    // Writes the cross-reference file of the project; false when it could not be written.
    bool Save() const;

private:
    CStrovikApp& m_app;
};
