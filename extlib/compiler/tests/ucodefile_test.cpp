/*
 * Builds program images by hand, encodes them as download files and decodes them again, to pin
 * down the binary form and the checks that guard it. Op and Add assemble operands and linked
 * instructions into a CUCodeImage; Example and Rich use them for a five-instruction program and
 * for one with a loop, a call, locals and an interrupt routine. The tests compare exact bytes,
 * round-trip each image, or expect Decode to refuse a damaged one. Damage meant for the body
 * checks is made before Encode or followed by a new Wrap, so that the checksum matches and does
 * not refuse the file first.
 */
#include "extlib/compiler/ucodefile.h"
#include <gtest/gtest.h>
#include <functional>

using namespace ucode;

namespace {

QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// sub holds the digit count of a bit group (4 in K4Y0) or the bit number of a word's bit (3 in
// D0.3). index 0 means no index register, which is why Z1 is written as 2.
tagUOperand Op(std::uint8_t kind, std::uint32_t value, std::uint16_t dataType, std::uint8_t sub = 0, std::uint8_t index = 0)
{
    tagUOperand op;
    op.kind = kind;
    op.value = value;
    op.dataType = dataType;
    op.sub = sub;
    op.index = index;
    return op;
}

// Calls must come in program order: loop, jump and block links are positions in m_instrs, and the
// operands of successive instructions lie one after another in m_operands.
void Add(CUCodeImage& img, std::uint16_t code, const QString& name, QVector<tagUOperand> ops, std::uint32_t link = nNoLink)
{
    tagUInstr ins;
    ins.code = code;
    ins.nOps = std::uint16_t(ops.size());
    // Read before the operands are appended, since it is the index that the first of them will
    // get. An instruction without operands takes the current end of the list: END in Example gets
    // firstOp 4 and nOps 0.
    ins.firstOp = std::uint32_t(img.m_operands.size());
    ins.link = link;
    img.m_operands += ops;
    img.m_instrs << ins;
    img.m_names.insert(code, name);
}

// The worked example of docs/ucode.md.
CUCodeImage Example()
{
    CUCodeImage img;
    img.m_nModel = 80;
    Add(img, 1, QStringLiteral("LD"), {Op(emOpX, 0, 1)});
    Add(img, 9, QStringLiteral("OR"), {Op(emOpY, 0, 1)});
    Add(img, 6, QStringLiteral("ANI"), {Op(emOpX, 1, 1)});
    Add(img, 28, QStringLiteral("OUT"), {Op(emOpY, 0, 1)});
    Add(img, 50, QStringLiteral("END"), {});
    tagUProgram main;
    main.instrCount = 5;
    img.m_programs << main;
    // Runs last because it works from the finished instructions and program ranges. Here each of
    // the four instructions with one operand takes 2 steps and END takes 1, so main has 9 and OUT
    // starts at step 6.
    img.ComputeSteps();
    return img;
}

// A main program with a loop, a jump, a master control, a step block and a call with
// parameters, a subroutine with locals and an interrupt routine.
CUCodeImage Rich()
{
    // Links are instruction indexes, except that of CALL, which is an index into m_programs: 1 is
    // the subroutine, although its number is 3. FOR and NEXT name each other (1 and 0), CJ names
    // its LBL at 6, MC its MCR at 5 and STL its RET at 8.
    CUCodeImage img;
    img.m_nModel = 100;
    // main: 0 FOR K3 / 1 NEXT / 2 LD X0 / 3 CJ K1 / 4 MC K0 M100 / 5 MCR K0 / 6 LBL K1 / 7 STL S20 /
    //       8 RET / 9 LD M0 / 10 CALL "SUB" D0 K4Y0Z1 / 11 DMOV K70000 D10 / 12 END
    Add(img, 52, QStringLiteral("FOR"), {Op(emOpK, 3, 4)}, 1);
    Add(img, 53, QStringLiteral("NEXT"), {}, 0);
    Add(img, 1, QStringLiteral("LD"), {Op(emOpX, 0, 1)});
    Add(img, 41, QStringLiteral("CJ"), {Op(emOpK, 1, 4)}, 6);
    Add(img, 32, QStringLiteral("MC"), {Op(emOpK, 0, 4), Op(emOpM, 100, 1)}, 5);
    Add(img, 33, QStringLiteral("MCR"), {Op(emOpK, 0, 4)});
    Add(img, 42, QStringLiteral("LBL"), {Op(emOpK, 1, 4)});
    Add(img, 38, QStringLiteral("STL"), {Op(emOpS, 20, 1)}, 8);
    Add(img, 39, QStringLiteral("RET"), {});
    Add(img, 1, QStringLiteral("LD"), {Op(emOpM, 0, 1)});
    // The operand stores the text's position in the pool, so the text has to be added before the
    // CALL that refers to it.
    const std::uint32_t name = img.AddText(QStringLiteral("SUB"));
    Add(img, 43, QStringLiteral("CALL"), {Op(emOpStr, name, 65535), Op(emOpD, 0, 4), Op(emOpKnY, 0, 4, 4, 2)}, 1);
    Add(img, 121, QStringLiteral("DMOV"), {Op(emOpK, 70000, 16), Op(emOpD, 10, 16)});
    Add(img, 50, QStringLiteral("END"), {});
    // subroutine 3: LD #b / OUT LM0 / MOVP D0.3? no: SRET
    Add(img, 1, QStringLiteral("LD"), {Op(emOpLocal, 0, 1)});
    Add(img, 28, QStringLiteral("OUT"), {Op(emOpLM, 0, 1)});
    Add(img, 45, QStringLiteral("SRET"), {});
    // interrupt 16: LD D0.3 / IRET
    Add(img, 1, QStringLiteral("LD"), {Op(emOpDxy, 0, 1, 3)});
    Add(img, 46, QStringLiteral("IRET"), {});
    tagUProgram main, sub, irq;
    // The ranges join without a gap: main has instructions 0 to 12, the subroutine 13 to 15, the
    // interrupt routine 16 and 17. An instruction inserted above shifts these numbers, the links
    // and the fixed indexes that the tests use.
    main.instrCount = 13;
    sub.kind = 1;
    sub.number = 3;
    sub.firstInstr = 13;
    sub.instrCount = 3;
    // Bits and words have slots of their own, so the BOOL and the INT parameter below can both
    // have slot 0. With one of each, slot 1 is already beyond the frame.
    sub.frameBits = 1;
    sub.frameWords = 1;
    tagUParam in, out;
    in.io = 0, in.type = emVarBool, in.slot = 0;
    out.io = 1, out.type = emVarInt, out.slot = 0;
    sub.params = {in, out};
    irq.kind = 2;
    irq.number = 16;
    irq.firstInstr = 16;
    irq.instrCount = 2;
    img.m_programs = {main, sub, irq};
    img.ComputeSteps();
    return img;
}

bool SameImage(const CUCodeImage& a, const CUCodeImage& b)
{
    return a.m_nModel == b.m_nModel && a.m_programs == b.m_programs && a.m_instrs == b.m_instrs &&
           a.m_operands == b.m_operands && a.m_names == b.m_names && a.m_strings == b.m_strings;
}

}  // namespace

TEST(UCodeFile, WorkedExampleHasTheDocumentedBytes)
{
    // Numbers are little-endian. The 24-byte header holds version 1, its own size 0x18, model 0x50
    // = 80, body size 0xa8 = 168 and the checksum. Each section has a tag and a length in front:
    // PROG 8 + 28, NAME 8 + 32, CODE 8 + 76 and STRS 8 + 0 bytes make 168. CODE's 76 bytes are a
    // count of 4, five instructions of 8 and four operands of 8. Names stand in the order of their
    // codes (1, 6, 9, 28, 50), not of their use.
    const QByteArray expected = Hex(
        "4e 58 55 43 01 00 18 00 50 00 00 00 a8 00 00 00 25 3c bf dd 00 00 00 00 50 52 4f 47 1c 00 00 00"
        "01 00 00 00 00 00 00 00 00 00 00 00 05 00 00 00 09 00 00 00 00 00 00 00 00 00 00 00 4e 41 4d 45"
        "20 00 00 00 05 00 00 00 01 00 02 4c 44 06 00 03 41 4e 49 09 00 02 4f 52 1c 00 03 4f 55 54 32 00"
        "03 45 4e 44 43 4f 44 45 4c 00 00 00 05 00 00 00 01 00 01 00 ff ff ff ff 0e 00 01 00 00 00 00 00"
        "09 00 01 00 ff ff ff ff 0f 00 01 00 00 00 00 00 06 00 01 00 ff ff ff ff 0e 00 01 00 01 00 00 00"
        "1c 00 01 00 ff ff ff ff 0f 00 01 00 00 00 00 00 32 00 00 00 ff ff ff ff 53 54 52 53 00 00 00 00");
    const CUCodeImage img = Example();
    EXPECT_EQ(img.m_programs[0].steps, 9u);
    EXPECT_EQ(img.Encode(), expected);

    CUCodeImage back;
    QString error;
    // Decodes the fixed bytes and not Encode's output, so that writer and reader are each held to
    // the format and cannot agree on a shared mistake.
    ASSERT_TRUE(back.Decode(expected, &error)) << error.toStdString();
    EXPECT_TRUE(SameImage(back, img));
    EXPECT_EQ(back.Mnemonic(6), QStringLiteral("ANI"));
    EXPECT_EQ(back.m_instrs[3].step, 6u);

    // The same header with another kind in front. The body is 28 bytes: one PINF section of 8 +
    // 20, with the program count, the name behind its length and the 9 steps.
    CPouImage pou;
    pou.m_nModel = 80;
    tagUPouProgram p;
    p.name = QStringLiteral("MAIN");
    p.steps = 9;
    pou.m_programs << p;
    EXPECT_EQ(pou.Encode(), Hex("4e 58 50 4f 01 00 18 00 50 00 00 00 1c 00 00 00 52 1a fe 81 00 00 00 00 50 49 4e 46 14 00 00 00"
                                "01 00 00 00 04 00 4d 41 49 4e 00 00 09 00 00 00 00 00 00 00"));
}

TEST(UCodeFile, RoundTripsEveryRecord)
{
    const CUCodeImage img = Rich();
    CUCodeImage back;
    QString error;
    ASSERT_TRUE(back.Decode(img.Encode(), &error)) << error.toStdString();
    EXPECT_TRUE(SameImage(back, img));
    EXPECT_EQ(back.Text(back.m_operands[back.m_instrs[10].firstOp].value), QStringLiteral("SUB"));
    // DMOV with a 32-bit constant: 1 + 2 + 1 steps.
    EXPECT_EQ(back.StepsOf(back.m_instrs[11]), 4u);
    // Instruction 14 lies within 13 to 15, the range of the program at index 1.
    EXPECT_EQ(back.ProgramOf(14), 1);

    CPouImage pou;
    pou.m_nModel = 100;
    tagUPouProgram main, sub;
    main.name = QStringLiteral("MAIN");
    main.labels << tagULabel{1, 6};
    sub.name = QStringLiteral("SUB");
    sub.protection = QStringLiteral("pbkdf2-sha256$1000$c2FsdA$aGFzaA");
    tagULocal b{QStringLiteral("b"), 0, emVarBool, 0, QStringLiteral("入口")};
    tagULocal w{QStringLiteral("w"), 1, emVarInt, 0, {}};
    sub.locals = {b, w};
    pou.m_programs = {main, sub};
    CPouImage pouBack;
    const QByteArray listOnly = pou.Encode();
    ASSERT_TRUE(pouBack.Decode(listOnly, &error)) << error.toStdString();
    EXPECT_EQ(pouBack.m_programs, pou.m_programs);
    // A chart's language travels in a section of its own, which lists leave out.
    EXPECT_FALSE(listOnly.contains("PSRC"));
    pou.m_programs[0].source = 2;
    const QByteArray withChart = pou.Encode();
    ASSERT_TRUE(pouBack.Decode(withChart, &error)) << error.toStdString();
    EXPECT_EQ(pouBack.m_programs, pou.m_programs);
    EXPECT_EQ(pouBack.m_programs[0].source, 2);
    // A damaged section is refused, not guessed.
    const struct {
        const char* what;
        QByteArray payload;
    } damaged[] = {{"count", QByteArray("\x03\0\0\0\x02\0", 6)},
                   {"language", QByteArray("\x02\0\0\0\x07\0", 6)},
                   {"short", QByteArray("\x02\0\0\0\x02", 5)}};
    // With two programs a sound payload is a 4-byte count of 2 and one language byte for each. The
    // cases break one thing at a time: a count of 3, a language 7, a missing second byte. Their
    // literals are given with a length because they contain zero bytes, where a C string would
    // end.
    for (const auto& [what, payload] : damaged) {
        QByteArray body = withChart.mid(ucode::nHeaderSize);
        const qsizetype at = body.indexOf("PSRC");
        ASSERT_GE(at, 0);
        // Rebuilds the section as tag, 4-byte length, payload and zero padding to a multiple of 4:
        // 6 bytes get 2 more, 5 get 3. The length leaves out the padding. One length byte followed
        // by three zeros is enough for payloads below 256 bytes.
        body = body.left(at) + "PSRC" + QByteArray(1, char(payload.size())) + QByteArray(3, '\0') + payload +
               QByteArray((4 - payload.size() % 4) % 4, '\0');
        EXPECT_FALSE(pouBack.Decode(ucode::Wrap(ucode::emPOU, 100, body), &error)) << what;
    }

    CGvtImage gvt;
    gvt.m_items << tagUGlobal{QStringLiteral("速度"), QStringLiteral("D100"), 4, QStringLiteral("comment")};
    CGvtImage gvtBack;
    ASSERT_TRUE(gvtBack.Decode(gvt.Encode(), &error));
    EXPECT_EQ(gvtBack.m_items, gvt.m_items);

    CDataBlockImage db;
    tagUDataBlock blk;
    blk.area = emOpR;
    blk.first = 100;
    // Two values in three words: the word 1, then a real that starts at the second word, low word
    // first, so 0x0000 and 0x3FC0 form 0x3FC00000 = 1.5.
    blk.valueCount = 2;
    blk.words = {1, 0x0000, 0x3FC0};
    blk.realStart = {false, true, false};
    db.m_blocks << blk;
    CDataBlockImage dbBack;
    ASSERT_TRUE(dbBack.Decode(db.Encode(), &error));
    EXPECT_EQ(dbBack.m_blocks, db.m_blocks);

    CSourceMapImage map;
    tagUSourceMap m;
    m.name = QStringLiteral("MAIN");
    // A place holds from its first number up to that of the next one: 4 lies between 2 and 5, so
    // Find answers from {2, 1, -1} and sets a to 1. Program names are found whatever their case.
    m.places = {{0, 0, -1}, {2, 1, -1}, {5, 3, -1}};
    map.m_programs << m;
    CSourceMapImage mapBack;
    ASSERT_TRUE(mapBack.Decode(map.Encode(), &error));
    int a = 0, b2 = 0;
    EXPECT_TRUE(mapBack.Find(QStringLiteral("main"), 4, a, b2));
    EXPECT_EQ(a, 1);
    EXPECT_FALSE(mapBack.Find(QStringLiteral("SUB"), 0, a, b2));
}

// The program files carried for an upload: they read back as written, a later form is left
// aside with the code intact, and a damaged or inflated section is refused.
TEST(UCodeFile, ProgramTextsTravelInTheProgramInformation)
{
    CPouImage pou;
    pou.m_nModel = 80;
    tagUPouProgram main, sub;
    main.name = QStringLiteral("MAIN");
    sub.name = QStringLiteral("SUB");
    pou.m_programs = {main, sub};
    const QByteArray file = QByteArray("\x06\0PGPROJ").append(QByteArray(4000, 'x')).append("LD X0 // start");
    // Texts belong to m_programs by position: the first to MAIN, the second, which has just a
    // language, to SUB. A left-out program has no entry there, so it brings its own name.
    pou.m_texts = {{QStringLiteral("李工"), QStringLiteral("主程序"), 0, file}, {{}, {}, 1, {}}};
    pou.m_leftOut = {{QStringLiteral("INT_X"), 2, {QString(), QStringLiteral("never runs"), 2, QByteArray(10, 'c')}}};
    pou.m_dataBlock = QByteArray("D200 1, 2  // start\r\n");
    const QByteArray bytes = pou.Encode();
    EXPECT_LT(bytes.size(), 1000) << "the files travel packed";
    CPouImage back;
    QString error;
    ASSERT_TRUE(back.Decode(bytes, &error)) << error.toStdString();
    EXPECT_EQ(back.m_nTextVersion, nProgramTextVersion);
    EXPECT_EQ(back.m_programs, pou.m_programs);
    EXPECT_EQ(back.m_texts, pou.m_texts);
    EXPECT_EQ(back.m_leftOut, pou.m_leftOut);
    EXPECT_EQ(back.m_dataBlock, pou.m_dataBlock);
    // Programs with nothing to carry leave the section out: their files stay as they were.
    CPouImage bare;
    bare.m_programs = {main};
    bare.m_texts = {{}};
    EXPECT_FALSE(bare.Encode().contains("PTXT"));

    // Puts the given payload in place of the text section and wraps the body again. The length is
    // copied as it lies in memory, which fits the format on a little-endian host.
    auto withSection = [&](const QByteArray& payload) {
        QByteArray body = bytes.mid(nHeaderSize);
        body = body.left(body.indexOf("PTXT"));
        body += "PTXT";
        const std::uint32_t n = std::uint32_t(payload.size());
        body += QByteArray(reinterpret_cast<const char*>(&n), 4) + payload + QByteArray((4 - payload.size() % 4) % 4, '\0');
        return Wrap(emPOU, 80, body);
    };
    // A later form: the programs stand, their texts are left aside.
    ASSERT_TRUE(back.Decode(withSection(QByteArray("\x02\0anything", 10)), &error)) << error.toStdString();
    // back still held the texts of the first decode, so the empty list below also shows that
    // Decode drops what was there before.
    EXPECT_EQ(back.m_nTextVersion, 2);
    EXPECT_TRUE(back.m_texts.isEmpty());
    EXPECT_EQ(back.m_programs, pou.m_programs);

    const QByteArray empty(13, '\0');  // author, description, language, sizes
    // Version 1, two programs, the first one's text, no left-out program, no data block text.
    auto one = [&](const QByteArray& text) { return QByteArray("\x01\0\x02\0\0\0", 6) + text + empty + QByteArray(12, '\0'); };
    QByteArray zeros(20000, '\0');
    const QByteArray packed = qCompress(zeros).mid(4);  // zlib's form behind Qt's length
    // One program text without author or description: language, unpacked size, packed length,
    // packed bytes. The unpacked size is a separate argument so that it can contradict the packed
    // bytes.
    auto sized = [&](std::uint32_t size, const QByteArray& bytesPacked, std::uint8_t language = 0) {
        QByteArray t("\0\0\0\0", 4);
        t += char(language);
        t += QByteArray(reinterpret_cast<const char*>(&size), 4);
        const std::uint32_t m = std::uint32_t(bytesPacked.size());
        t += QByteArray(reinterpret_cast<const char*>(&m), 4) + bytesPacked;
        return t;
    };
    // A sound section built by the same helpers has to pass first; otherwise the refusals below
    // could come from a mistake in the helpers.
    ASSERT_TRUE(back.Decode(withSection(one(sized(20000, packed))), &error)) << error.toStdString();
    EXPECT_EQ(back.m_texts[0].file, zeros);
    const struct {
        const char* what;
        QByteArray payload;
    } damaged[] = {
        {"version 0", QByteArray("\0\0", 2)},
        {"count", QByteArray("\x01\0\x03\0\0\0", 6) + empty + empty + empty + QByteArray(4, '\0')},
        {"size other than the packed form gives", one(sized(19999, packed))},
        {"packed bytes that are no zlib form", one(sized(20000, QByteArray(40, 'z')))},
        {"more than zlib unpacks to", one(sized(64 * 1024 * 1024, QByteArray(100, 'z')))},
        {"a language above 2", one(sized(20000, packed, 3))},
        {"short", one(sized(20000, packed)).chopped(3)},
        {"left over bytes", one(sized(20000, packed)) + "x"},
    };
    // 19999 is one less than the packed bytes give. zlib expands data by little more than 1000
    // times at best, so 100 bytes cannot become 64 MiB and the sizes alone rule that case out.
    for (const auto& [what, payload] : damaged)
        EXPECT_FALSE(back.Decode(withSection(payload), &error)) << what;
}

TEST(UCodeFile, RefusesDamagedAndInconsistentFiles)
{
    struct Case {
        const char* what;
        std::function<void(CUCodeImage&)> damage;
    };
    // The indexes are those of Rich, and each case breaks one rule. For example, link 2 leads CJ
    // to LD X0 and link 13 to the subroutine's first instruction, while a subroutine starting at
    // 12 would share main's END.
    const Case cases[] = {
        {"jump to an instruction that is no label", [](CUCodeImage& i) { i.m_instrs[3].link = 2; }},
        {"jump into another program", [](CUCodeImage& i) { i.m_instrs[3].link = 13; }},
        {"FOR and NEXT that do not name each other", [](CUCodeImage& i) { i.m_instrs[1].link = 5; }},
        {"MC without its MCR", [](CUCodeImage& i) { i.m_instrs[4].link = 6; }},
        {"call of the main program", [](CUCodeImage& i) { i.m_instrs[10].link = 0; }},
        {"call beyond the programs", [](CUCodeImage& i) { i.m_instrs[10].link = 7; }},
        {"link on an instruction without one", [](CUCodeImage& i) { i.m_instrs[2].link = 3; }},
        {"unknown operand kind", [](CUCodeImage& i) { i.m_operands[0].kind = 27; }},
        {"bit group of nine digits", [](CUCodeImage& i) { i.m_operands[i.m_instrs[10].firstOp + 2].sub = 9; }},
        {"index register on a constant", [](CUCodeImage& i) { i.m_operands[0].index = 1; }},
        {"local variable beyond its frame", [](CUCodeImage& i) { i.m_operands[i.m_instrs[13].firstOp].value = 1; }},
        {"text beyond the pool", [](CUCodeImage& i) { i.m_operands[i.m_instrs[10].firstOp].value = 400; }},
        {"instruction without a name", [](CUCodeImage& i) { i.m_names.remove(39); }},
        {"main program not first", [](CUCodeImage& i) { std::swap(i.m_programs[0].kind, i.m_programs[1].kind); }},
        {"programs overlapping", [](CUCodeImage& i) { i.m_programs[1].firstInstr = 12; }},
        {"parameter slot beyond the frame", [](CUCodeImage& i) { i.m_programs[1].params[1].slot = 1; }},
        {"parameters of a non-subroutine", [](CUCodeImage& i) { i.m_programs[2].params = i.m_programs[1].params; }},
        {"step count that does not fit the code", [](CUCodeImage& i) { i.m_programs[2].steps = 1; }},
    };
    for (const Case& c : cases) {
        // A fresh image for each case, since the damage is done in place. ComputeSteps is not run
        // again, so that a wrong step count reaches the file.
        CUCodeImage img = Rich();
        c.damage(img);
        CUCodeImage back;
        QString error;
        EXPECT_FALSE(back.Decode(img.Encode(), &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_TRUE(back.m_instrs.isEmpty()) << c.what;
    }

    const QByteArray good = Rich().Encode();
    CUCodeImage back;
    QByteArray bytes = good;
    // Byte 40 lies behind the 24-byte header, in the body, while the stored checksum stays as it
    // was.
    bytes[40] = char(bytes[40] ^ 1);
    EXPECT_FALSE(back.Decode(bytes)) << "CRC";
    EXPECT_FALSE(back.Decode(good.left(good.size() - 1))) << "truncated";
    bytes = good;
    bytes[4] = 2;
    EXPECT_FALSE(back.Decode(bytes)) << "newer version";
    EXPECT_FALSE(back.Decode(Example().Encode().replace(0, 4, "NXPO"))) << "another kind";
    // One byte less than a header.
    EXPECT_FALSE(back.Decode(QByteArray(23, 'x')));
}

TEST(UCodeFile, SurvivesEveryDamagedByteWithAValidChecksum)
{
    // Re-wrapping after each change keeps the CRC valid, so the body checks must hold alone.
    const QByteArray good = Rich().Encode();
    std::uint32_t model = 0;
    QByteArray body;
    ASSERT_TRUE(Unwrap(emUCD, good, model, body, nullptr));
    for (qsizetype i = 0; i < body.size(); ++i)
        for (int value : {0x00, 0xFF, 0x80, 0x01}) {
            QByteArray b = body;
            if (b[i] == char(value))
                continue;
            b[i] = char(value);
            CUCodeImage img;
            if (img.Decode(Wrap(emUCD, model, b))) {
                // Decode may accept a change, such as another letter in a name, but then each
                // operand range must still lie in the list. The cast widens firstOp before the
                // addition, so a value near the 32-bit limit cannot wrap round to a small sum.
                for (const tagUInstr& ins : img.m_instrs)
                    ASSERT_LE(qsizetype(ins.firstOp) + ins.nOps, img.m_operands.size());
            }
        }
    CPouImage pou;
    tagUPouProgram p;
    p.name = QStringLiteral("MAIN");
    p.locals << tagULocal{QStringLiteral("x"), 3, emVarInt, 0, QStringLiteral("c")};
    pou.m_programs << p;
    ASSERT_TRUE(Unwrap(emPOU, pou.Encode(), model, body, nullptr));
    for (qsizetype i = 0; i < body.size(); ++i) {
        QByteArray b = body;
        // 0xFF turns counts and lengths into large values. The result of Decode is not checked,
        // because some changes are legitimate text; what counts is that it returns.
        b[i] = char(0xFF);
        CPouImage back;
        back.Decode(Wrap(emPOU, 0, b));
    }
}
