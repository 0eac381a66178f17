/*
 * Answers password requests by challenge and proof, so that the password itself is not sent.
 * Challenge leaves a nonce and a salt in the session, and Check or Set takes them out again, so
 * each needs a Challenge of its own kind first. Both refuse while the kind is locked out, count a
 * wrong proof and forget the count after a right one. Keys and failure counts are shared by all
 * sessions, while an unlock belongs to one session.
 */
#include "sim/controller/nxpasswords.h"
#include "extlib/gorlen/pwdverifier.h"
#include "extlib/tavrin/wirehelpers.h"
#include <QDateTime>
#include <QDeadlineTimer>
#include <algorithm>

using namespace tavrin;

bool CNxPasswords::Unlocked(const NxSession& s, int kind) const
{
    return !Has(kind) || s.unlocked.count(kind) != 0;
}

qint64 CNxPasswords::LockoutLeftMs(int kind) const
{
    auto it = m_failures.find(kind);
    if (it == m_failures.end() || it->second.count < kMaxFailures)
        return 0;
    // 10 s after the fifth wrong answer in a row, 20 s after the sixth, ... up to the cap.
    const int doublings = std::min(it->second.count - kMaxFailures, 16);
    // With 10000 ms and five failures the shift is 0 and gives 10 s; eight give 80 s, ten 320 s,
    // and twelve would give 1280 s but are cut to 320 s. The limit of 16 doublings keeps the shift
    // in range however high the count goes. A first lockout set longer than the cap is not
    // shortened by it.
    const qint64 lockout = std::min<qint64>(qint64(m_lockoutMs) << doublings, std::max(kMaxLockoutMs, m_lockoutMs));
    return std::max<qint64>(0, lockout - (QDeadlineTimer::current().deadline() - it->second.lastMs));
}

bool CNxPasswords::LockedOut(int kind) const
{
    return LockoutLeftMs(kind) > 0;
}

void CNxPasswords::Failed(int kind)
{
    FailureCount& f = m_failures[kind];
    ++f.count;
    // The lockout runs on the monotonic clock, which a change of the system time does not move.
    // The wall-clock time is kept beside it because only that still means something after a
    // restart.
    f.lastMs = QDeadlineTimer::current().deadline();
    f.lastWallMs = QDateTime::currentMSecsSinceEpoch();
}

std::map<int, NxPasswordFailures> CNxPasswords::Failures() const
{
    std::map<int, NxPasswordFailures> out;
    for (const auto& [kind, f] : m_failures)
        if (f.count > 0)
            out[kind] = NxPasswordFailures{f.count, f.lastWallMs};
    return out;
}

void CNxPasswords::RestoreFailures(const std::map<int, NxPasswordFailures>& failures)
{
    m_failures.clear();
    const qint64 nowMs = QDeadlineTimer::current().deadline();
    const qint64 nowWall = QDateTime::currentMSecsSinceEpoch();
    for (const auto& [kind, f] : failures) {
        // A wall clock that went back counts as no time passed: the lockout starts again.
        const qint64 since = std::max<qint64>(0, nowWall - f.lastWallMs);
        // The wall-clock age is carried over to the monotonic clock: a wrong answer 4 s before the
        // restore gets a time 4000 ms back, so a 10 s lockout has 6 s left.
        m_failures[kind] = FailureCount{f.count, nowMs - since, f.lastWallMs};
    }
}

bool CNxPasswords::IsUsable(int kind, const NxPasswordKey& k)
{
    // The lower bound is the legacy count, so that records made by FromLegacyKey pass; Set asks
    // for more from a new password.
    return IsPasswordKind(kind) && k.salt.size() == static_cast<qsizetype>(kPwdSaltSize) &&
           k.key.size() == static_cast<qsizetype>(kPwdKeySize) && k.iterations >= kPwdLegacyIterations &&
           k.iterations <= kPwdMaxIterations;
}

NxPasswordKey CNxPasswords::FromLegacyKey(const QByteArray& salt, const QByteArray& saltedPassword)
{
    return NxPasswordKey{salt, PasswordStoredKey(PasswordClientKey(saltedPassword)), kPwdLegacyIterations};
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
    const int iterations = it != m_keys.end() ? it->second.iterations : kPwdLegacyIterations;
    // A second challenge for the kind replaces the first, whose answer then no longer counts. The
    // salt is kept for Set, which needs it when there is no password yet.
    s.nonces[kind] = {nonce, salt};
    w.U8(it != m_keys.end() ? 1 : 0).Raw(ToBytes(salt)).Raw(ToBytes(nonce)).U32(static_cast<std::uint32_t>(iterations));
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
    // Taken out before the lockout and the proof are looked at, so a busy or wrong answer uses up
    // the challenge as well.
    s.nonces.erase(n);  // one answer per challenge
    // A refusal here does not go through Failed, so asking during a lockout does not lengthen it.
    if (LockedOut(kind))
        return kResBusy;
    auto it = m_keys.find(kind);
    // Without a password any proof unlocks. Otherwise the client key is recovered from the proof
    // and the stored key, and must turn into that same stored key again.
    if (it == m_keys.end() ||
        g_ConstantTimeEqual(PasswordStoredKey(PasswordProofKey(it->second.key, mac, "check", kind, nonce)), it->second.key)) {
        m_failures.erase(kind);
        s.unlocked.insert(kind);
        return kResOk;
    }
    Failed(kind);
    // A wrong answer also takes away an unlock this session had before.
    s.unlocked.erase(kind);
    return kResMismatch;
}

std::uint16_t CNxPasswords::Set(NxSession& s, PayloadReader& rd, const std::set<NxSession*>& sessions)
{
    const std::uint16_t kind = rd.U16();
    const QByteArray proof = ToQByteArray(rd.Raw(32));
    const std::uint8_t clear = rd.U8();
    const QByteArray newSalt = ToQByteArray(rd.Raw(kPwdSaltSize));
    const std::uint32_t newIterations = rd.U32();
    const QByteArray wrapped = ToQByteArray(rd.Raw(kPwdKeySize));
    // A new verifier is at least as hard to guess from as the ones this controller writes.
    if (!rd.Ok() || !rd.AtEnd() || !IsPasswordKind(kind) || newIterations < std::uint32_t(kPwdIterations) ||
        newIterations > std::uint32_t(kPwdMaxIterations))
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
    // With no password set, the caller proves the empty one, derived under the salt its challenge
    // gave out.
    const QByteArray oldStored =
        it != m_keys.end()
            ? it->second.key
            : PasswordStoredKey(PasswordClientKey(DerivePasswordKey(QString(), challengeSalt, kPwdLegacyIterations)));
    const QByteArray clientKey = PasswordProofKey(oldStored, proof, "set", kind, nonce);
    if (!g_ConstantTimeEqual(PasswordStoredKey(clientKey), oldStored)) {
        Failed(kind);
        return kResMismatch;
    }
    m_failures.erase(kind);
    // The new key arrives masked with a value made from the client key just proved and this nonce;
    // the same XOR removes the mask.
    if (clear)
        m_keys.erase(kind);
    else
        m_keys[kind] = NxPasswordKey{newSalt, XorBytes(wrapped, PasswordMac(clientKey, "wrap", kind, nonce)), int(newIterations)};
    // Every connection must check the new password, whoever changed it: an unlock stood for
    // the old one (or for none at all).
    for (NxSession* other : sessions)
        other->unlocked.erase(kind);
    s.unlocked.erase(kind);
    return kResOk;
}
