// The download files beside the program code: program information, global variables, data
// block, raw bodies and the source map.
#include "extlib/compiler/ucodefile.h"
#include "extlib/compiler/ucodewire.h"
#include <algorithm>

using namespace ucode;
using namespace ucodewire;

// ---- PLCAPP.POU ----------------------------------------------------------------------------

QByteArray CPouImage::Encode() const
{
    // All sections go into one buffer: out refers to the buffer inside file, where BeginSection
    // leaves room for a length and EndSection fills it in. CFileOut remembers one open section, so
    // sections must not be nested.
    CFileOut file(emPOU, m_nModel);
    COut& out = file.Out();
    file.BeginSection("PINF");
    out.U32(std::uint32_t(m_programs.size()));
    // The fields carry no tags or names of their own, so Decode has to read them in this order and
    // with these widths. A change on one side needs the same change on the other.
    for (const tagUPouProgram& p : m_programs) {
        out.Text(p.name);
        out.Text(p.protection);
        out.U32(p.steps);
        out.U16(std::uint32_t(p.locals.size()));
        for (const tagULocal& l : p.locals) {
            out.Text(l.name);
            out.U8(l.io);
            out.U8(l.type);
            out.U16(l.slot);
            out.Text(l.comment);
        }
        out.U16(std::uint32_t(p.labels.size()));
        for (const tagULabel& l : p.labels) {
            out.U16(l.number);
            out.U32(l.instr);
        }
    }
    file.EndSection();
    // The source languages only when a program was not written as a list: the files of
    // instruction-list projects stay as they were.
    if (std::any_of(m_programs.begin(), m_programs.end(), [](const tagUPouProgram& p) { return p.source != 0; })) {
        // One byte per program in PINF order, behind a count that Decode compares with the PINF
        // count. Without the section every program reads back as source 0.
        file.BeginSection("PSRC");
        out.U32(std::uint32_t(m_programs.size()));
        for (const tagUPouProgram& p : m_programs)
            out.U8(p.source);
        file.EndSection();
    }
    // The program texts only when there is one to carry.
    const auto said = [](const tagUProgramText& t) { return !t.author.isEmpty() || !t.description.isEmpty() || !t.file.isEmpty(); };
    // The type of a text does not count here: with no author, description, file, left-out program
    // or data block, the section is not written and the types are not kept.
    if (std::any_of(m_texts.begin(), m_texts.end(), said) || !m_leftOut.isEmpty() || !m_dataBlock.isEmpty()) {
        file.BeginSection("PTXT");
        out.U16(nProgramTextVersion);
        // Writes the plain size, the packed size and the packed bytes. Empty input gives two zeros
        // and no bytes.
        auto bytes = [&out](const QByteArray& plain) {
            const QByteArray packed = plain.isEmpty() ? QByteArray() : Pack(plain);
            // Both sizes must be zero together, or ReadProgramTexts refuses the section. Taking
            // the plain size from whether packed is empty keeps that so even when Pack gives
            // nothing back.
            out.U32(packed.isEmpty() ? 0 : std::uint32_t(plain.size()));
            out.U32(std::uint32_t(packed.size()));
            out.Raw(packed);
        };
        auto text = [&out, &bytes](const tagUProgramText& t) {
            out.Text(t.author);
            out.Text(t.description);
            out.U8(t.type);
            bytes(t.file);
        };
        // One per program, in PINF order.
        out.U32(std::uint32_t(m_programs.size()));
        // value(i) gives an empty text where m_texts is shorter than m_programs, so the number of
        // texts written matches the count the reader expects.
        for (qsizetype i = 0; i < m_programs.size(); ++i)
            text(m_texts.value(i));
        out.U32(std::uint32_t(m_leftOut.size()));
        for (const tagULeftOut& l : m_leftOut) {
            out.Text(l.name);
            out.U8(l.kind);
            text(l.text);
        }
        bytes(m_dataBlock);
        file.EndSection();
    }
    // Finish fills in the body size and check sum and moves the buffer out, so nothing may be
    // written through out afterwards.
    return file.Finish();
}

namespace {
// The program texts of section PTXT (version 1); false when they are not well formed.
bool ReadProgramTexts(CIn& in, std::uint32_t programs, QVector<tagUProgramText>& texts, QVector<tagULeftOut>& leftOut,
                      QByteArray& dataBlock)
{
    // Shared by every call of bytes below, so program files, files of left-out programs and the
    // data block count together against nMaxProgramTextBytes.
    qint64 unpacked = 0;
    auto bytes = [&](QByteArray& plain) {
        const std::uint32_t size = in.U32(), packedSize = in.U32();
        // All limits are checked before Unpack allocates the claimed size. A packed length of 100
        // bytes, for instance, may claim at most 100 * 1100 + 64 = 110064 bytes. The limit per
        // file comes before the addition, so a refused size never reaches the total.
        if (!in.Ok() || qint64(packedSize) > in.Left() || (size == 0) != (packedSize == 0) || qint64(size) > nMaxProgramFileBytes ||
            (unpacked += size) > nMaxProgramTextBytes || qint64(size) > qint64(packedSize) * 1100 + 64)  // more than zlib can unpack to
            return false;
        // An empty entry leaves plain as it was, which is empty for the callers here. Otherwise
        // Unpack must give exactly size bytes.
        return size == 0 || Unpack(in.Raw(packedSize), size, plain);
    };
    auto text = [&](tagUProgramText& t) {
        t.author = in.Text();
        t.description = in.Text();
        t.type = std::uint8_t(in.U8());
        return in.Ok() && t.type <= 2 && bytes(t.file);
    };
    // A failed read gives 0 and would pass for a file without programs; the Ok check after the
    // next count catches that case.
    if (in.U32() != programs)
        return false;
    // The caller has already held programs to nMaxPrograms, which bounds this allocation.
    texts.resize(qsizetype(programs));
    for (tagUProgramText& t : texts)
        if (!text(t))
            return false;
    const std::uint32_t n = in.U32();
    // The smallest left-out program takes 16 bytes: name length 2, kind 1, author length 2,
    // description length 2, type 1 and two sizes of 4 each. A count that cannot fit in the
    // remaining bytes is refused before the loop.
    if (!in.Ok() || n > std::uint32_t(nMaxPrograms) || qint64(n) > in.Left() / 16)
        return false;
    for (std::uint32_t i = 0; i < n; ++i) {
        tagULeftOut l;
        l.name = in.Text();
        l.kind = std::uint8_t(in.U8());
        if (!in.Ok() || l.kind > 2 || !text(l.text))
            return false;
        leftOut << l;
    }
    // The data block is the last entry, so bytes left over behind it mean a malformed section.
    return bytes(dataBlock) && in.AtEnd();
}
}  // namespace

// Resets the image, reads into local variables and sets the members only after the last check that
// can fail. A failed decode therefore leaves an empty image, not a partly filled one.
bool CPouImage::Decode(const QByteArray& file, QString* error)
{
    *this = CPouImage();
    QMap<QByteArray, QByteArray> sections;
    QByteArray bytes;
    std::uint32_t model = 0;
    if (!OpenBody(emPOU, file, model, sections, error) || !Need(sections, "PINF", bytes, error))
        return false;
    // CIn keeps only a pointer into bytes, so bytes must stay alive and unchanged while in is
    // used.
    CIn in(bytes);
    const std::uint32_t n = in.U32();
    if (!in.Ok() || n > std::uint32_t(nMaxPrograms))
        return SetError(error, "bad program count");
    QVector<tagUPouProgram> programs;
    for (std::uint32_t i = 0; i < n; ++i) {
        tagUPouProgram p;
        p.name = in.Text();
        p.protection = in.Text();
        p.steps = in.U32();
        const std::uint32_t nLocals = in.U16();
        // A local variable takes at least 8 bytes: two text lengths of 2, io 1, type 1 and slot 2.
        if (!in.Ok() || qint64(nLocals) > in.Left() / 8)
            return SetError(error, "bad local variables");
        for (std::uint32_t k = 0; k < nLocals; ++k) {
            tagULocal l;
            l.name = in.Text();
            l.io = std::uint8_t(in.U8());
            l.type = std::uint8_t(in.U8());
            l.slot = std::uint16_t(in.U16());
            l.comment = in.Text();
            // Ok is tested as well as the ranges because a failed read gives 0, which is a valid
            // io.
            if (!in.Ok() || l.io > 3 || l.type < emVarBool || l.type > emVarReal)
                return SetError(error, "bad local variable");
            p.locals << l;
        }
        const std::uint32_t nLabels = in.U16();
        // A label takes exactly 6 bytes, so once this check passes the loop below cannot run past
        // the end.
        if (!in.Ok() || qint64(nLabels) > in.Left() / 6)
            return SetError(error, "bad labels");
        for (std::uint32_t k = 0; k < nLabels; ++k) {
            tagULabel l;
            l.number = std::uint16_t(in.U16());
            l.instr = in.U32();
            p.labels << l;
        }
        if (!in.Ok())
            return SetError(error, "bad program information");
        programs << p;
    }
    if (!in.AtEnd())
        return SetError(error, "bad program information");
    // The section is optional, as Encode leaves it out when all sources are 0; the programs then
    // keep their default source 0.
    if (const auto it = sections.constFind(QByteArray("PSRC", 4)); it != sections.constEnd()) {
        CIn src(*it);
        if (src.U32() != n)
            return SetError(error, "bad program sources");
        for (tagUPouProgram& p : programs) {
            p.source = std::uint8_t(src.U8());
            // Without the Ok test a section cut short would read as source 0 for the remaining
            // programs.
            if (!src.Ok() || p.source > 2)
                return SetError(error, "bad program sources");
        }
        if (!src.AtEnd())
            return SetError(error, "bad program sources");
    }
    // The program texts are a later addition: a reader takes the versions it knows and leaves a
    // later one aside (the code stands without them).
    if (const auto it = sections.constFind(QByteArray("PTXT", 4)); it != sections.constEnd()) {
        CIn txt(*it);
        const std::uint16_t version = std::uint16_t(txt.U16());
        // Version 0 is refused because m_nTextVersion uses 0 to say that the section was absent.
        if (!txt.Ok() || version == 0)
            return SetError(error, "bad program texts");
        QVector<tagUProgramText> texts;
        QVector<tagULeftOut> leftOut;
        QByteArray dataBlock;
        // A version above nProgramTextVersion skips the reader: decoding succeeds with empty
        // texts, left-out programs and data block, and m_nTextVersion still tells the caller that
        // a later form was there.
        if (version <= nProgramTextVersion && !ReadProgramTexts(txt, n, texts, leftOut, dataBlock))
            return SetError(error, "bad program texts");
        // Nothing below can fail, so setting members from here on keeps the rule that a failed
        // decode leaves the image empty.
        m_nTextVersion = version;
        m_texts = std::move(texts);
        m_leftOut = std::move(leftOut);
        m_dataBlock = std::move(dataBlock);
    }
    m_nModel = model;
    m_programs = programs;
    return true;
}

// ---- PLCAPP.GVT ----------------------------------------------------------------------------

QByteArray CGvtImage::Encode() const
{
    COut out;
    out.U32(std::uint32_t(m_items.size()));
    for (const tagUGlobal& g : m_items) {
        out.Text(g.symbol);
        out.Text(g.address);
        out.U16(g.dataType);
        out.Text(g.comment);
    }
    // The payload is built on its own first because AppendSection writes its length ahead of it.
    COut body;
    AppendSection(body, "GVAR", out.Bytes());
    return Wrap(emGVT, m_nModel, body.Bytes());
}

bool CGvtImage::Decode(const QByteArray& file, QString* error)
{
    *this = CGvtImage();
    QMap<QByteArray, QByteArray> sections;
    QByteArray bytes;
    std::uint32_t model = 0;
    if (!OpenBody(emGVT, file, model, sections, error) || !Need(sections, "GVAR", bytes, error))
        return false;
    CIn in(bytes);
    const std::uint32_t n = in.U32();
    // A variable takes at least 8 bytes, three text lengths and the data type at 2 each. With 80
    // bytes left, at most 10 are accepted, which also bounds the reserve below.
    if (!in.Ok() || qint64(n) > in.Left() / 8)
        return SetError(error, "bad variable count");
    QVector<tagUGlobal> items;
    items.reserve(qsizetype(n));
    for (std::uint32_t i = 0; i < n; ++i) {
        tagUGlobal g;
        g.symbol = in.Text();
        g.address = in.Text();
        g.dataType = std::uint16_t(in.U16());
        g.comment = in.Text();
        items << g;
    }
    // The loop needs no checks of its own: after the first failed read CIn stays failed and gives
    // zeros and empty texts, and the items are dropped here.
    if (!in.Ok() || !in.AtEnd())
        return SetError(error, "bad variable table");
    m_nModel = model;
    m_items = items;
    return true;
}

// ---- PLCAPP.DB -----------------------------------------------------------------------------

QByteArray CDataBlockImage::Encode() const
{
    COut out;
    out.U32(std::uint32_t(m_blocks.size()));
    for (const tagUDataBlock& b : m_blocks) {
        out.U8(b.area);
        // A filler byte that Decode requires to be 0.
        out.U8(0);
        out.U16(b.valueCount);
        out.U32(b.first);
        out.U32(std::uint32_t(b.words.size()));
        for (std::uint16_t w : b.words)
            out.U16(w);
        // One bit per word, rounded up to whole bytes: 9 words take 2 bytes. Word 10 is bit 2 of
        // byte 1.
        QByteArray bits((b.words.size() + 7) / 8, '\0');
        // Words beyond the end of realStart count as not starting a REAL, so a shorter vector is
        // allowed.
        for (int i = 0; i < b.words.size(); ++i)
            if (i < b.realStart.size() && b.realStart[i])
                bits[i / 8] = char(bits[i / 8] | (1 << (i % 8)));
        out.Raw(bits);
        // Pads relative to the start of the payload, as Skip4 does in Decode. A first block of 3
        // words ends at 4 + 12 + 6 + 1 = 23 and is padded to 24.
        out.Pad4();
    }
    COut body;
    AppendSection(body, "DBLK", out.Bytes());
    return Wrap(emDB, m_nModel, body.Bytes());
}

bool CDataBlockImage::Decode(const QByteArray& file, QString* error)
{
    *this = CDataBlockImage();
    QMap<QByteArray, QByteArray> sections;
    QByteArray bytes;
    std::uint32_t model = 0;
    if (!OpenBody(emDB, file, model, sections, error) || !Need(sections, "DBLK", bytes, error))
        return false;
    CIn in(bytes);
    const std::uint32_t n = in.U32();
    // 12 bytes is the fixed part of a block: area, filler, value count, first and word count.
    if (!in.Ok() || qint64(n) > in.Left() / 12)
        return SetError(error, "bad block count");
    QVector<tagUDataBlock> blocks;
    for (std::uint32_t i = 0; i < n; ++i) {
        tagUDataBlock b;
        b.area = std::uint8_t(in.U8());
        const std::uint32_t zero = in.U8();
        b.valueCount = std::uint16_t(in.U16());
        b.first = in.U32();
        const std::uint32_t words = in.U32();
        // The sum is taken in 64 bits so that it cannot wrap. With first at 0xFFFFFFF0, 15 words
        // still pass and 16 are refused.
        if (!in.Ok() || (b.area != emOpD && b.area != emOpR) || zero || qint64(words) * 2 > in.Left() ||
            std::uint64_t(b.first) + words > 0xFFFFFFFFull)
            return SetError(error, "bad block");
        b.words.reserve(qsizetype(words));
        for (std::uint32_t k = 0; k < words; ++k)
            b.words << std::uint16_t(in.U16());
        // Only the words were checked against the bytes left, so the bit field can still be
        // missing. Raw then gives an empty array, and the Ok test in the loop keeps it from being
        // indexed.
        const QByteArray bits = in.Raw(qsizetype((words + 7) / 8));
        for (std::uint32_t k = 0; k < words; ++k)
            b.realStart << (in.Ok() && (std::uint8_t(bits[k / 8]) >> (k % 8)) & 1);
        in.Skip4();
        // Skip4 stops quietly at the end of the data; this check reports a bit field that was cut
        // short.
        if (!in.Ok())
            return SetError(error, "bad block");
        blocks << b;
    }
    if (!in.AtEnd())
        return SetError(error, "bad data block");
    m_nModel = model;
    m_blocks = blocks;
    return true;
}

// ---- raw bodies ----------------------------------------------------------------------------

QByteArray CRawImage::Encode() const
{
    return Wrap(m_kind, m_nModel, m_body);
}

bool CRawImage::Decode(const QByteArray& file, QString* error)
{
    // The members are cleared one by one because m_kind must survive: it decides which kind of
    // file Unwrap accepts.
    m_body.clear();
    m_nModel = 0;
    return Unwrap(m_kind, file, m_nModel, m_body, error);
}

// ---- PLCAPP.MAP ----------------------------------------------------------------------------

QByteArray CSourceMapImage::Encode() const
{
    qsizetype places = 0;
    for (const tagUSourceMap& p : m_programs)
        places += p.places.size();
    // Estimates the payload so the buffer is reserved once: 4 for the count, 12 per place and 48
    // per program. Two programs with 100 places together give 4 + 1200 + 96 = 1300, or 1308 with
    // the section head. The 48 covers 7 fixed bytes and a name of up to 41; longer names only make
    // the buffer grow.
    CFileOut file(emMap, m_nModel, SectionBytes(4 + 12 * places + 48 * qsizetype(m_programs.size())));
    COut& out = file.Out();
    file.BeginSection("SMAP");
    out.U32(std::uint32_t(m_programs.size()));
    for (const tagUSourceMap& p : m_programs) {
        out.Text(p.name);
        out.U8(p.source);
        out.U32(std::uint32_t(p.places.size()));
        for (const tagUSourcePlace& s : p.places) {
            out.U32(s.step);
            // The default -1 is stored as 0xFFFFFFFF, and Decode's cast to a signed value turns it
            // back into -1.
            out.U32(std::uint32_t(s.a));
            out.U32(std::uint32_t(s.b));
        }
    }
    file.EndSection();
    return file.Finish();
}

bool CSourceMapImage::Decode(const QByteArray& file, QString* error)
{
    *this = CSourceMapImage();
    QMap<QByteArray, QByteArray> sections;
    QByteArray bytes;
    std::uint32_t model = 0;
    if (!OpenBody(emMap, file, model, sections, error) || !Need(sections, "SMAP", bytes, error))
        return false;
    CIn in(bytes);
    const std::uint32_t n = in.U32();
    if (!in.Ok() || n > std::uint32_t(nMaxPrograms))
        return SetError(error, "bad program count");
    QVector<tagUSourceMap> programs;
    for (std::uint32_t i = 0; i < n; ++i) {
        tagUSourceMap p;
        p.name = in.Text();
        p.source = std::uint8_t(in.U8());
        const std::uint32_t count = in.U32();
        // Each place takes exactly 12 bytes, so this bounds the reserve and ensures that the loop
        // below has all its bytes.
        if (!in.Ok() || p.source > 2 || qint64(count) > in.Left() / 12)
            return SetError(error, "bad source map");
        p.places.reserve(qsizetype(count));
        for (std::uint32_t k = 0; k < count; ++k) {
            tagUSourcePlace s;
            s.step = in.U32();
            s.a = std::int32_t(in.U32());
            s.b = std::int32_t(in.U32());
            p.places << s;
        }
        programs << p;
    }
    if (!in.Ok() || !in.AtEnd())
        return SetError(error, "bad source map");
    m_nModel = model;
    m_programs = programs;
    return true;
}

// Names are compared without regard to case, and the first program that matches decides. On false,
// a and b are left untouched. The search is binary, and Encode and Decode keep places in the order
// given, so whoever fills them must put them in ascending step order.
bool CSourceMapImage::Find(const QString& program, std::uint32_t step, int& a, int& b) const
{
    for (const tagUSourceMap& p : m_programs) {
        if (p.name.compare(program, Qt::CaseInsensitive) != 0)
            continue;
        // The instruction whose steps hold the step: the last place at or before it.
        auto it = std::upper_bound(p.places.cbegin(), p.places.cend(), step,
                                   [](std::uint32_t s, const tagUSourcePlace& place) { return s < place.step; });
        // Either the program has no places or the step lies before its first one.
        if (it == p.places.cbegin())
            return false;
        // With places at steps 0, 4 and 9, step 6 finds the place at 9 and goes back to the one at
        // 4. A step beyond the last place gives the last place, since the map holds no end step.
        --it;
        a = it->a;
        b = it->b;
        return true;
    }
    return false;
}
