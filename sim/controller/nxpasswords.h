#pragma once
// The simulated controller's passwords: per kind a verifier only (salt, iterations and the
// stored key of docs/protocol.md, "Passwords"), from which no challenge can be answered and no
// text recovered. After kMaxFailures wrong answers in a row for a kind, its checks and changes
// are refused as busy, without being checked, until the lockout has passed since the last wrong
// one. The lockout doubles with every further wrong answer after it (up to kMaxLockoutMs). The
// count is the controller's, not a connection's: a client that reconnects does not start again,
// and the state file keeps it over a restart. The right password resets it.
#include "sim/link/nxsession.h"
#include <QByteArray>
#include <cstdint>
#include <map>
#include <set>

struct NxPasswordKey {
    QByteArray salt, key;  // key: the stored key
    int iterations = 0;
};

// Wrong answers in a row for a kind, with the wall-clock time of the last one (ms since 1970),
// as a state file keeps them.
struct NxPasswordFailures {
    int count = 0;
    qint64 lastWallMs = 0;
};

class CNxPasswords {
public:
    static constexpr int kMaxFailures = 5;
    static constexpr int kLockoutMs = 10000;
    static constexpr int kMaxLockoutMs = 320000;

    bool Has(int kind) const { return m_keys.count(kind) != 0; }
    // No password of the kind, or checked on this session.
    bool Unlocked(const NxSession& s, int kind) const;

    // The wire requests; each returns the answer's status.
    std::uint16_t Challenge(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    std::uint16_t Check(NxSession& s, tavrin::PayloadReader& rd);
    // A changed password locks its kind again on every session (sessions holds them all).
    std::uint16_t Set(NxSession& s, tavrin::PayloadReader& rd, const std::set<NxSession*>& sessions);

    void Remove(int kind)
    {
        m_keys.erase(kind);
        m_failures.erase(kind);
    }
    void Clear()
    {
        m_keys.clear();
        m_failures.clear();
    }
    const std::map<int, NxPasswordKey>& Keys() const { return m_keys; }
    void Restore(std::map<int, NxPasswordKey> keys) { m_keys = std::move(keys); }
    // A stored record the controller can use (a known kind, salt and key of their sizes,
    // iterations within bounds).
    static bool IsUsable(int kind, const NxPasswordKey& k);
    // The verifier of a record kept before the controller stored verifiers (key: the salted
    // password of 2000 iterations). The password stays the same; its next change brings the
    // iterations of today.
    static NxPasswordKey FromLegacyKey(const QByteArray& salt, const QByteArray& saltedPassword);

    // The failure counts as a state file keeps them, and back (the lockout goes on from the
    // time of the last wrong answer).
    std::map<int, NxPasswordFailures> Failures() const;
    void RestoreFailures(const std::map<int, NxPasswordFailures>& failures);

    // Tests shorten the lockout (the first one; later ones double it).
    void SetLockoutMs(int ms) { m_lockoutMs = ms; }
    // The time a kind stays refused from now, in ms; 0 when it is not locked.
    qint64 LockoutLeftMs(int kind) const;

private:
    bool LockedOut(int kind) const;
    void Failed(int kind);

    struct FailureCount {
        int count = 0;
        qint64 lastMs = 0;      // monotonic time of the last wrong answer
        qint64 lastWallMs = 0;  // the same on the wall clock
    };
    std::map<int, NxPasswordKey> m_keys;  // by kind (check code)
    std::map<int, FailureCount> m_failures;  // by kind, wrong answers in a row
    int m_lockoutMs = kLockoutMs;
};
