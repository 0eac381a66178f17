#pragma once
// The project file as bytes, without files, windows or questions: the current form (a
// little-endian length word, the text's byte count plus nLengthConstant, then the raw DEFLATE
// stream of the UTF-16LE XML text) and the earlier plain XML form that imports read. Every count
// is checked against the caps below before anything is taken; a damaged file yields an error
// code and the caller decides what the user is told.
#include "app/project/filerecord.h"
#include <QByteArray>
#include <QList>
#include <QString>

enum class EProjFileError {
    emOK,
    emTruncated,       // shorter than its length word, or its packed stream stops before its end
    emTooLarge,        // the packed stream or the claimed text is beyond the caps, or odd
    emDamagedStream,   // the DEFLATE stream is damaged or longer than its length word
    emNotProject,      // the text is not XML with a "project" root
    emNoVersion,       // "Version" is missing or holds no number
    emNewerVersion,    // written by a newer program than this one
    emBadPassword,     // the stored password is neither a verifier nor the earlier Base64 form
    emBadHeader,       // a header element is missing or not a number
    emBadLibraryName,  // "HardwareFile" is not a bare file name
    emBadRecord,       // a record's number is unreadable or out of range, an id repeats, too many
    emNoRoomToCount,   // ids or counters leave no room to count on
    emTextTooLarge,    // writing: the text or the number of records is beyond the caps
};

// What a project file holds. Record paths are the stored bare file names.
struct tagProjFileData {
    int nVersion = 0;
    QString strPassword;  // verifier, or empty for no password
    QString strDesc;
    int nDefaultEditor = 0;
    QString strModel;
    QString strCPUVersion;
    int nCapability = 0;
    int nNextFileID = 1;  // above every record's id
    int nSubCreated = 0;
    int nIntCreated = 0;
    QString strHardwareFile;  // bare file name of the model library
    QList<tagFileProp> files;
};

class CProjFileCodec {
public:
    static constexpr int nFileVersion = 300;
    static constexpr quint32 nLengthConstant = 0x51544A00u;
    // What a real project can need, so that a small file cannot make the reader unpack more:
    // the records of the largest model (a main program, two ranges of 256 subroutines, the
    // interrupt routines, the fixed tables) with room for the twenty thousand and more programs
    // and monitor tables that large generated projects reach; each
    // record's element with every attribute at its longest and every character escaped stays
    // under nMaxRecordChars, the header elements under nMaxHeaderChars. The text is UTF-16.
    static constexpr int nMaxRecords = 32768;
    static constexpr qint64 nMaxRecordChars = 2048;
    static constexpr qint64 nMaxHeaderChars = 8192;
    static constexpr qint64 nMaxTextBytes = 2 * (nMaxHeaderChars + nMaxRecords * nMaxRecordChars);
    // DEFLATE never grows a text by more than its stored blocks' headers.
    static constexpr qint64 nMaxCompressed = nMaxTextBytes + nMaxTextBytes / 1024 + 1024;
    static constexpr qint64 nMaxOldProjectBytes = 64ll * 1024 * 1024;

    // The caps for a project of at most maxRecords records (the n... constants are those of
    // nMaxRecords); a test gives fewer records to reach them with a small project.
    static constexpr qint64 TextCap(int maxRecords) { return 2 * (nMaxHeaderChars + maxRecords * nMaxRecordChars); }
    static constexpr qint64 CompressedCap(int maxRecords) { return TextCap(maxRecords) + TextCap(maxRecords) / 1024 + 1024; }

    // The versions before the current one that are upgraded on opening.
    static bool IsOldVersion(int version) { return version == 10 || version == 20 || version == 23 || version == 236; }

    // Reads the current form. On an error out holds what was read before it.
    static EProjFileError Decode(const QByteArray& bytes, tagProjFileData& out, int maxRecords = nMaxRecords);
    // Why the text of a file that Decode refused as emNotProject is no project: the line (from 1)
    // of its first XML error and what kind of error it is, or line 0 and the name of the element
    // the text holds instead of "project" (empty when it holds none). A text that stops inside
    // an element is cut short, whatever the reader calls it.
    enum class EXmlFault { None, CutShort, Tag, TagMismatch, Attribute, Text, Comment, Declaration, Other };
    struct tagXmlProblem {
        int line = 0;
        EXmlFault fault = EXmlFault::None;
        QString what;
    };
    static tagXmlProblem ExplainNotProject(const QByteArray& bytes, int maxRecords = nMaxRecords);
    // Reads the earlier plain XML form. Its password is taken only from files of a current
    // version. When the header is incomplete, out.strModel is set only when description, editor
    // and model were read (the importer names an unsupported model before anything else).
    static EProjFileError DecodeOld(const QByteArray& bytes, tagProjFileData& out);
    // The XML text of a project (nVersion is written as nFileVersion).
    static QString BuildText(const tagProjFileData& in);
    // The file's bytes; record paths are written as their file names.
    static EProjFileError Encode(const tagProjFileData& in, QByteArray& out, int maxRecords = nMaxRecords);
};
