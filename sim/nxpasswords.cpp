/*
 * Guards each password kind with challenge and response, so a client proves it knows the key
 * without sending it. A challenge leaves a nonce in the session, and the client spends that nonce
 * on either a check, which unlocks the kind for that session, or a change of the password. Nonces
 * and unlocks belong to a session, while keys and wrong-answer counts are kept here per kind, so a
 * lockout holds for every session this object serves.
 */
#include "sim/nxpasswords.h"
#include "extlib/gorlen/pwdverifier.h"
#include "extlib/tavrin/wirehelpers.h"
#include <QDeadlineTimer>
#include <algorithm>

using namespace tavrin;

bool CNxPasswords::Unlocked(const NxSession& s, int kind) const
{
    // A kind without a password is open to every session.
    return !Has(kind) || s.unlocked.count(kind) != 0;
}

qint64 CNxPasswords::LockoutLeftMs(int kind) const
{
    auto it = m_failures.find(kind);
    if (it == m_failures.end() || it->second.count < kMaxFailures)
        return 0;
    // 10 s after the fifth wrong answer in a row, 20 s after the sixth, ... up to the cap.
    const int doublings = std::min(it->second.count - kMaxFailures, 16);
    // Each further failure doubles the wait: two past the limit shifts by 2, giving four times
    // m_lockoutMs. The shift stops at 16 so that a long run of failures cannot overflow it, and a
    // base longer than kMaxLockoutMs is not cut down.
    const qint64 lockout = std::min<qint64>(qint64(m_lockoutMs) << doublings, std::max(kMaxLockoutMs, m_lockoutMs));
    return std::max<qint64>(0, lockout - (QDeadlineTimer::current().deadline() - it->second.lastMs));
}

bool CNxPasswords::LockedOut(int kind) const
{
    return LockoutLeftMs(kind) > 0;
}

void CNxPasswords::Failed(int kind)
{
    Failures& f = m_failures[kind];
    ++f.count;
    f.lastMs = QDeadlineTimer::current().deadline();
}

bool CNxPasswords::IsUsable(int kind, const NxPasswordKey& k)
{
    return IsPasswordKind(kind) && k.salt.size() == static_cast<qsizetype>(kPwdSaltSize) &&
           k.key.size() == static_cast<qsizetype>(kPwdKeySize);
}

std::uint16_t CNxPasswords::Challenge(NxSession& s, PayloadReader& rd, PayloadWriter& w)
{
    const std::uint16_t kind = rd.U16();
    if (!rd.Ok() || !rd.AtEnd() || !IsPasswordKind(kind))
        return kResBadRequest;
    const QByteArray nonce = g_RandomBytes(kPwdNonceSize);
    auto it = m_keys.find(kind);
    // Without a password the salt is fresh; a first password is then wrapped with the empty
    // password's key under it.
    const QByteArray salt = it != m_keys.end() ? it->second.salt : g_RandomBytes(kPwdSaltSize);
    // A newer challenge of the same kind replaces the unanswered one, so only the latest nonce
    // counts.
    s.nonces[kind] = {nonce, salt};
    w.U8(it != m_keys.end() ? 1 : 0).Raw(ToBytes(salt)).Raw(ToBytes(nonce));
    return kResOk;
}

std::uint16_t CNxPasswords::Check(NxSession& s, PayloadReader& rd)
{
    const std::uint16_t kind = rd.U16();
    const QByteArray mac = ToQByteArray(rd.Raw(32));
    if (!rd.Ok() || !rd.AtEnd() || !IsPasswordKind(kind))
        return kResBadRequest;
    auto n = s.nonces.find(kind);
    if (n == s.nonces.end())
        return kResError;  // no challenge outstanding
    const QByteArray nonce = n->second.first;
    s.nonces.erase(n);  // one answer per challenge
    if (LockedOut(kind))
        return kResBusy;
    auto it = m_keys.find(kind);
    if (it == m_keys.end() || g_ConstantTimeEqual(mac, PasswordMac(it->second.key, "check", kind, nonce))) {
        m_failures.erase(kind);
        s.unlocked.insert(kind);
        return kResOk;
    }
    Failed(kind);
    // A wrong answer also takes away an unlock this session had earned earlier.
    s.unlocked.erase(kind);
    return kResMismatch;
}

// The proof must be made with the old key, and the new key arrives XORed with a mask derived from
// that old key and the nonce. Wrong proofs count toward the same lockout as wrong checks.
std::uint16_t CNxPasswords::Set(NxSession& s, PayloadReader& rd, const std::set<NxSession*>& sessions)
{
    const std::uint16_t kind = rd.U16();
    const QByteArray proof = ToQByteArray(rd.Raw(32));
    const std::uint8_t clear = rd.U8();
    const QByteArray newSalt = ToQByteArray(rd.Raw(kPwdSaltSize));
    QByteArray wrapped = ToQByteArray(rd.Raw(kPwdKeySize));
    if (!rd.Ok() || !rd.AtEnd() || !IsPasswordKind(kind))
        return kResBadRequest;
    auto n = s.nonces.find(kind);
    if (n == s.nonces.end())
        return kResError;
    const QByteArray nonce = n->second.first;
    const QByteArray challengeSalt = n->second.second;
    s.nonces.erase(n);
    if (LockedOut(kind))
        return kResBusy;
    auto it = m_keys.find(kind);
    const QByteArray oldKey = it != m_keys.end() ? it->second.key : DerivePasswordKey(QString(), challengeSalt);
    if (!g_ConstantTimeEqual(proof, PasswordMac(oldKey, "set", kind, nonce))) {
        Failed(kind);
        return kResMismatch;
    }
    m_failures.erase(kind);
    const QByteArray wrap = PasswordMac(oldKey, "wrap", kind, nonce);
    // Applying the same mask again undoes the wrapping; it must be at least as long as the key.
    for (int i = 0; i < wrapped.size(); ++i)
        wrapped[i] = static_cast<char>(wrapped[i] ^ wrap[i]);
    // Clearing ignores the new salt and key, yet the payload must still carry both.
    if (clear)
        m_keys.erase(kind);
    else
        m_keys[kind] = NxPasswordKey{newSalt, wrapped};
    // Every connection must check the new password, whoever changed it: an unlock stood for
    // the old one (or for none at all).
    for (NxSession* other : sessions)
        other->unlocked.erase(kind);
    s.unlocked.erase(kind);
    return kResOk;
}
