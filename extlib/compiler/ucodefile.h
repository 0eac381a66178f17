#pragma once
// The download files of docs/ucode.md: each image class encodes its file for the compiler and
// decodes it, with every count, offset and link checked, for the back-translation and the
// controller simulator. Nothing else reads these files.
#include "extlib/fieldbus/partcap.h"
#include "platform/core/texthash.h"
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>
#include <cstdint>

namespace ucode {

constexpr std::uint16_t nFormatVersion = 1;
constexpr int nHeaderSize = 24;
// A download file; the system block's holds a record up to the record cap of the system block
// (extlib/fieldbus/partcap.h) behind its header.
constexpr qint64 nMaxFileBytes = 16ll * 1024 * 1024;
constexpr std::uint32_t nNoLink = 0xFFFFFFFFu;
constexpr int nMaxPrograms = 1024;
constexpr int nMaxOperands = 64;
constexpr int nMaxParams = 16;
// The program files PLCAPP.POU carries (section PTXT): the form this writer writes, the most a
// file and all of them may take unpacked.
constexpr std::uint16_t nProgramTextVersion = 1;
constexpr qint64 nMaxProgramFileBytes = 64ll * 1024 * 1024;
constexpr qint64 nMaxProgramTextBytes = 256ll * 1024 * 1024;

enum EnumFile { emUCD, emPOU, emGVT, emSSC, emDB, emDBSource, emMap, emFileCount };
constexpr qint64 nMaxSysBlockFileBytes = sysblockcap::kMaxRecordBytes + nHeaderSize;
qint64 MaxFileBytes(EnumFile file);
// Names of the files in the project's release folder.
QString FileName(EnumFile file);
QByteArray Magic(EnumFile file);

// Operand kinds: 1-25 the model description's kind codes, 26 a local variable.
enum EnumOperandKind : std::uint8_t {
    emOpK = 1, emOpKnX, emOpKnY, emOpKnM, emOpKnS, emOpKnLM, emOpKnSM, emOpD, emOpSD, emOpC, emOpT, emOpV, emOpZ,
    emOpX, emOpY, emOpM, emOpS, emOpLM, emOpSM, emOpF, emOpH, emOpDxy, emOpR, emOpStr, emOpW, emOpLocal,
    emOpKindCount
};
bool IsBitGroup(int kind);
bool IsConstant(int kind);  // K, F, H, texts

// Data types of parameters and local variables.
enum EnumVarType : std::uint8_t { emVarBool = 1, emVarInt = 2, emVarDint = 3, emVarReal = 4 };
// Words a value of the type takes in a frame (0 for BOOL, which takes a bit slot).
int FrameWords(int varType);

// The container around every body. Unwrap fails with a reason for anything but an intact file
// of that kind.
QByteArray Wrap(EnumFile file, std::uint32_t model, const QByteArray& body);
bool Unwrap(EnumFile file, const QByteArray& bytes, std::uint32_t& model, QByteArray& body, QString* error);
// The kind of a file by its magic; emFileCount when none.
EnumFile KindOf(const QByteArray& bytes);
// What the header of a file says without its body being read: its kind by the magic (emFileCount
// when none), its format version and the model it was made for. False when the file is shorter
// than a header.
struct tagFileHead {
    EnumFile kind = emFileCount;
    std::uint16_t version = 0;
    std::uint32_t model = 0;
};
bool ReadHead(const QByteArray& bytes, tagFileHead& head);
}  // namespace ucode

struct tagUOperand {
    std::uint8_t kind = 0;
    std::uint8_t sub = 0;        // Kn digits, or the bit of Dx.y
    std::uint8_t index = 0;      // 0, or Z number + 1
    std::uint16_t dataType = 0;  // data type bits
    std::uint32_t value = 0;
    bool operator==(const tagUOperand&) const = default;
};

struct tagUInstr {
    std::uint16_t code = 0;
    std::uint16_t nOps = 0;
    std::uint32_t firstOp = 0;              // index into the operands
    std::uint32_t link = ucode::nNoLink;    // resolved: instruction index, or program index of a call
    std::uint32_t step = 0;                 // step address within its program (set by Decode)
    bool operator==(const tagUInstr&) const = default;
};

struct tagUParam {
    std::uint8_t io = 0;    // 0 IN, 1 OUT, 2 IN_OUT
    std::uint8_t type = 0;  // EnumVarType
    std::uint16_t slot = 0;
    bool operator==(const tagUParam&) const = default;
};

struct tagUProgram {
    std::uint8_t kind = 0;  // 0 main, 1 subroutine, 2 interrupt routine
    std::uint16_t number = 0;
    std::uint32_t firstInstr = 0;
    std::uint32_t instrCount = 0;
    std::uint32_t steps = 0;
    std::uint16_t frameBits = 0;
    std::uint16_t frameWords = 0;
    QVector<tagUParam> params;
    bool operator==(const tagUProgram&) const = default;
};

// PLCAPP.UCD.
class CUCodeImage {
public:
    std::uint32_t m_nModel = 0;
    QVector<tagUProgram> m_programs;
    QVector<tagUInstr> m_instrs;
    QVector<tagUOperand> m_operands;
    QHash<std::uint16_t, QString> m_names;  // code -> mnemonic
    QByteArray m_strings;                  // the STRS pool

    bool Decode(const QByteArray& file, QString* error = nullptr);
    QByteArray Encode() const;
    void Clear();

    QString Mnemonic(std::uint16_t code) const { return m_names.value(code); }
    // The text at a pool offset (an operand of kind emOpStr); empty when there is none.
    QString Text(std::uint32_t offset) const;
    // Adds a text to the pool once and returns its offset.
    std::uint32_t AddText(const QString& text);
    // Steps of one instruction (docs/ucode.md).
    std::uint32_t StepsOf(const tagUInstr& instr) const;
    // Step addresses and program step counts from the instructions.
    void ComputeSteps();
    // The program an instruction belongs to; -1 when none.
    int ProgramOf(std::uint32_t instr) const;

private:
    CTextMap<std::uint32_t> m_textOffsets;
};

struct tagULocal {
    QString name;
    std::uint8_t io = 3;    // 0 IN, 1 OUT, 2 IN_OUT, 3 TEMP
    std::uint8_t type = 0;  // EnumVarType
    std::uint16_t slot = 0;
    QString comment;
    bool operator==(const tagULocal&) const = default;
};

struct tagULabel {
    std::uint16_t number = 0;
    std::uint32_t instr = 0;
    bool operator==(const tagULabel&) const = default;
};

struct tagUPouProgram {
    QString name;
    QString protection;  // password verifier; empty when unprotected
    std::uint32_t steps = 0;
    QVector<tagULocal> locals;
    QVector<tagULabel> labels;
    std::uint8_t source = 0;  // the language it was written in: 0 IL, 1 ladder, 2 SFC
    bool operator==(const tagUPouProgram&) const = default;
};

// What the code does not say of a program: its properties and its file as the user saved it
// (comments, layout, the forms operands were typed in, a chart's names), so that an upload gives
// the program back as it was written.
struct tagUProgramText {
    QString author;
    QString description;
    std::uint8_t type = 0;  // the file's language: 0 IL, 1 ladder, 2 SFC
    QByteArray file;        // the program file as stored; empty when it is not carried
    bool operator==(const tagUProgramText&) const = default;
};

// A program the code leaves out (an interrupt routine without a number): never run, but given
// back by an upload.
struct tagULeftOut {
    QString name;
    std::uint8_t kind = 2;
    tagUProgramText text;
    bool operator==(const tagULeftOut&) const = default;
};

// PLCAPP.POU.
class CPouImage {
public:
    std::uint32_t m_nModel = 0;
    QVector<tagUPouProgram> m_programs;
    // Section PTXT: the version it came in (0: none), one text per program when it came in a
    // version this reader knows, and the programs the code leaves out.
    std::uint16_t m_nTextVersion = 0;
    QVector<tagUProgramText> m_texts;
    QVector<tagULeftOut> m_leftOut;
    // The data block's text (UTF-8, lines ending CR LF) for a model that keeps no DatBlock.DB;
    // empty when not carried.
    QByteArray m_dataBlock;
    bool Decode(const QByteArray& file, QString* error = nullptr);
    QByteArray Encode() const;
};

struct tagUGlobal {
    QString symbol;
    QString address;
    std::uint16_t dataType = 0;
    QString comment;
    bool operator==(const tagUGlobal&) const = default;
};

// PLCAPP.GVT.
class CGvtImage {
public:
    std::uint32_t m_nModel = 0;
    QVector<tagUGlobal> m_items;
    bool Decode(const QByteArray& file, QString* error = nullptr);
    QByteArray Encode() const;
};

struct tagUDataBlock {
    std::uint8_t area = ucode::emOpD;  // emOpD or emOpR
    std::uint16_t valueCount = 0;
    std::uint32_t first = 0;
    QVector<std::uint16_t> words;
    QVector<bool> realStart;  // one per word
    bool operator==(const tagUDataBlock&) const = default;
};

// PLCAPP.DB.
class CDataBlockImage {
public:
    std::uint32_t m_nModel = 0;
    QVector<tagUDataBlock> m_blocks;
    bool Decode(const QByteArray& file, QString* error = nullptr);
    QByteArray Encode() const;
};

// DatBlock.DB, PLCAPP.SSC and PLCAPP1.SSC: a body of another owner's form in the container.
class CRawImage {
public:
    explicit CRawImage(ucode::EnumFile kind) : m_kind(kind) {}
    std::uint32_t m_nModel = 0;
    QByteArray m_body;
    bool Decode(const QByteArray& file, QString* error = nullptr);
    QByteArray Encode() const;

private:
    ucode::EnumFile m_kind;
};

struct tagUSourcePlace {
    std::uint32_t step = 0;
    std::int32_t a = -1;
    std::int32_t b = -1;
    bool operator==(const tagUSourcePlace&) const = default;
};

struct tagUSourceMap {
    QString name;
    std::uint8_t source = 0;  // 0 IL, 1 ladder, 2 SFC
    QVector<tagUSourcePlace> places;
    bool operator==(const tagUSourceMap&) const = default;
};

// PLCAPP.MAP.
class CSourceMapImage {
public:
    std::uint32_t m_nModel = 0;
    QVector<tagUSourceMap> m_programs;
    bool Decode(const QByteArray& file, QString* error = nullptr);
    QByteArray Encode() const;
    // The place of a step in the named program; false when the program or step is unknown.
    bool Find(const QString& program, std::uint32_t step, int& a, int& b) const;
};
