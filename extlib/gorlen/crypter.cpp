/*
 * Turns plain program bytes into the protected form and back, and answers whether a file is
 * protected or a password matches. The file functions read the whole file, pass its bytes through
 * ProtectBytes, UnprotectBytes or ParseProtected, and write back only once that has succeeded.
 * ParseProtected reads the layout that ProtectBytes writes, so the two must change together. No
 * state is kept between calls; results come back through reference parameters.
 */
#include "extlib/gorlen/crypter.h"
#include "platform/core/fileio.h"
#include "extlib/gorlen/pwdverifier.h"
#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>

namespace {
const QByteArray kMarker = QByteArrayLiteral("QCRYPT");
constexpr quint16 kVersion = 1;
// 2 length bytes, 6 letters, 2 version bytes and the kind byte put the field at 11; its 16 bytes
// end the header at 27.
constexpr int kField = CCrypter::nFieldOffset;
constexpr int kHeader = CCrypter::nHeaderLen;

bool ReadAll(const QString& path, QByteArray& out) { return g_ReadWholeFile(path, out, CCrypter::nMaxFileBytes); }

bool WriteAll(const QString& path, const QByteArray& data) { return g_WriteFileAtomic(path, data); }

bool IsProgramHeader(const QByteArray& d)
{
    return d.size() >= kHeader && quint8(d[0]) == 6 && d[1] == 0 && d.mid(2, 6) == "PGPROJ";
}

// XORs the body with SHA-256 blocks of nonce and block counter, so a second run with the same
// nonce undoes the first. Byte 70 takes byte 6 of block 2 (70 / 32 = 2, remainder 6).
void Mask(QByteArray& body, const QByteArray& nonce)
{
    QByteArray block;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (i % 32 == 0) {
            QCryptographicHash h(QCryptographicHash::Sha256);
            h.addData(nonce);
            // The byte order is fixed because the counter is hashed: another order would give
            // another key stream and unreadable files.
            const quint32 counter = qToLittleEndian(quint32(i / 32));
            h.addData(QByteArrayView(reinterpret_cast<const char*>(&counter), 4));
            block = h.result();
        }
        body[i] = char(body[i] ^ block[i % 32]);
    }
}

struct Protected {
    QString verifier;
    QByteArray plainField;
    QByteArray nonce;
    QByteArray body;
};

// Walks the stored form with pos, checking the remaining length before each read. After false, p
// may be partly filled and must not be used.
bool ParseProtected(const QByteArray& d, Protected& p)
{
    if (!IsProgramHeader(d) || d.mid(kField, kMarker.size()) != kMarker)
        return false;
    qsizetype pos = kHeader;
    auto need = [&](qsizetype n) { return n >= 0 && pos + n <= d.size(); };
    if (!need(2))
        return false;
    const quint16 vlen = qFromLittleEndian<quint16>(d.constData() + pos);
    pos += 2;
    if (vlen > 512 || !need(vlen))
        return false;
    p.verifier = QString::fromLatin1(d.mid(pos, vlen));
    pos += vlen;
    if (!need(32 + 4))
        return false;
    p.plainField = d.mid(pos, 16);
    p.nonce = d.mid(pos + 16, 16);
    pos += 32;
    const quint32 blen = qFromLittleEndian<quint32>(d.constData() + pos);
    pos += 4;
    // The body must end exactly at the end of the data, so both a cut file and one with extra
    // bytes are refused.
    if (qint64(blen) != d.size() - pos)
        return false;
    p.body = d.mid(pos);
    Mask(p.body, p.nonce);
    return g_IsPasswordVerifier(p.verifier);
}
}

bool CCrypter::IsProtectedBytes(const QByteArray& data)
{
    return IsProgramHeader(data) && data.mid(kField, kMarker.size()) == kMarker;
}

bool CCrypter::ProtectBytes(const QByteArray& plain, const QString& passwordOrVerifier, QByteArray& out)
{
    // A second protection is refused, and the body length must fit the u32 written below.
    if (!IsProgramHeader(plain) || IsProtectedBytes(plain) || plain.size() - kHeader > 0xFFFFFFFFll)
        return false;
    const QString verifier = g_IsPasswordVerifier(passwordOrVerifier) ? passwordOrVerifier
                                                                     : g_MakePasswordVerifier(passwordOrVerifier);
    QByteArray nonce(16, 0);
    // Four 32-bit values fill the 16 bytes; a fresh nonce gives equal programs different masked
    // bodies.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(nonce.data()), 4);
    QByteArray body = plain.mid(kHeader);
    Mask(body, nonce);
    out = plain.left(kHeader);
    QByteArray field = kMarker;
    field.append(char(kVersion & 0xFF)).append(char(kVersion >> 8));
    // Marker 6 + version 2 + 8 zeros = 16, so the header keeps its length.
    field.append(QByteArray(16 - field.size(), 0));
    out.replace(kField, 16, field);
    const QByteArray v = verifier.toLatin1();
    const quint16 vlen = qToLittleEndian(quint16(v.size()));
    out.append(reinterpret_cast<const char*>(&vlen), 2).append(v);
    // The original field is taken from plain, since the one in out already holds the marker.
    out.append(plain.mid(kField, 16)).append(nonce);
    const quint32 blen = qToLittleEndian(quint32(body.size()));
    out.append(reinterpret_cast<const char*>(&blen), 4).append(body);
    return true;
}

// Puts the saved field back over the marker and drops the fields between header and body. On
// failure plain and verifier stay untouched.
bool CCrypter::UnprotectBytes(const QByteArray& data, QByteArray& plain, QString* verifier)
{
    Protected p;
    if (!ParseProtected(data, p))
        return false;
    plain = data.left(kHeader);
    plain.replace(kField, 16, p.plainField);
    plain.append(p.body);
    if (verifier)
        *verifier = p.verifier;
    return true;
}

// The return value tells whether the field could be read, flag what it holds. A long enough file
// that is no program gives 1 with flag 0 at the header's own offset.
int CCrypter::IsCrypted(const QString& path, int fieldOffset, int& flag)
{
    flag = 0;
    QFile f;
    if (fieldOffset < 0 || !g_OpenRegularFile(path, f))
        return 0;
    // A program's field follows its header: bytes that are no program are no protected program.
    if (fieldOffset == kField) {
        const QByteArray head = f.read(kHeader);
        if (head.size() != kHeader)
            return 0;
        flag = IsProgramHeader(head) && head.mid(kField, 16) != QByteArray(16, char(0xFF)) ? 1 : 0;
        return 1;
    }
    if (!f.seek(fieldOffset))
        return 0;
    const QByteArray field = f.read(16);
    if (field.size() != 16)
        return 0;
    flag = field != QByteArray(16, char(0xFF)) ? 1 : 0;
    return 1;
}

int CCrypter::EncryptFileW(const QString& path, const QString& password, int headerLen, int fieldOffset)
{
    if (headerLen != kHeader || fieldOffset != kField || password.isEmpty())
        return 0;
    QByteArray plain, out;
    if (!ReadAll(path, plain) || !ProtectBytes(plain, password, out))
        return 0;
    return WriteAll(path, out) ? 1 : 0;
}

// Returns 1 when the check could be made, even for a wrong password; match carries the outcome. A
// plain program returns 0.
int CCrypter::VerifyPSW(const QString& path, const QString& password, int headerLen, int& match)
{
    match = 0;
    QByteArray data;
    Protected p;
    if (headerLen != kHeader || !ReadAll(path, data) || !ParseProtected(data, p))
        return 0;
    match = g_CheckPasswordVerifier(p.verifier, password) ? 1 : 0;
    return 1;
}

int CCrypter::DecryptFileW(const QString& path, int headerLen, int fieldOffset)
{
    if (headerLen != kHeader || fieldOffset != kField)
        return 0;
    QByteArray data, plain;
    if (!ReadAll(path, data) || !UnprotectBytes(data, plain))
        return 0;
    return WriteAll(path, plain) ? 1 : 0;
}

bool CCrypter::DecryptProg(const QString& path, QByteArray& plain, QString& verifier)
{
    // Cleared first, so a reused string cannot carry the verifier of an earlier program.
    verifier.clear();
    QByteArray data;
    if (!ReadAll(path, data))
        return false;
    if (!IsProtectedBytes(data)) {
        plain = data;
        return true;
    }
    return UnprotectBytes(data, plain, &verifier);
}

bool CCrypter::ReadProg(const QString& path, QByteArray& stored, QString& verifier)
{
    verifier.clear();
    if (!ReadAll(path, stored))
        return false;
    QByteArray plain;
    // The unmasked copy is thrown away; the call serves to prove the stored form whole and to
    // fetch the verifier.
    return !IsProtectedBytes(stored) || UnprotectBytes(stored, plain, &verifier);
}
