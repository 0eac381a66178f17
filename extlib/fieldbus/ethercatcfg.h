#pragma once
// The EtherCAT configuration of the system block: master settings, slaves, motion axes and axis
// groups. This holds what the project tree keeps consistent (names, numbers, the axes' slave
// references and the groups' members) and the list operations that keep them so; the EtherCAT
// editors add their own fields in the opaque parts, which are carried unchanged.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

struct tagEtherCATSlave {
    QString strName;
    QByteArray extra;   // device description and mapping, carried unchanged
    bool operator==(const tagEtherCATSlave&) const = default;
};

struct tagEtherCATAxis {
    static constexpr std::uint16_t nNoSlave = 0xFFFF;
    std::uint16_t nNumber = 0;         // 0-63, unique
    std::int16_t nKind = 0;            // 0 bound to an EtherCAT slave
    std::uint16_t nSlave = nNoSlave;   // index of the slave, 0xFFFF not bound
    std::uint8_t nBinding = 0;
    std::array<std::int32_t, 9> objects;
    std::array<std::int32_t, 12> moreObjects;
    QString strName;
    QByteArray extra;
    tagEtherCATAxis() { Unbind(); nBinding = 0; }
    void Unbind()
    {
        nBinding = 0;
        nSlave = nNoSlave;
        objects.fill(-1);
        moreObjects.fill(-1);
    }
    bool operator==(const tagEtherCATAxis&) const = default;
};

struct tagEtherCATAxisGroup {
    static constexpr std::uint32_t nMemberBase = 0x10000;
    std::uint16_t nNumber = 0;                   // 0-7, unique
    std::array<std::uint32_t, 8> members{};      // axis number + nMemberBase, 0 empty
    float fMaxVelocity = 1000.0f;
    float fMaxAcceleration = 10000.0f;
    float fMaxJerk = 500.0f;
    std::int16_t nStopMode = 0;
    QByteArray extra;
    bool operator==(const tagEtherCATAxisGroup&) const = default;
};

struct tagEtherCATCfg {
    static constexpr int nMaxSlaves = 64, nMaxAxes = 64, nMaxGroups = 8;
    QByteArray master;   // master settings, carried unchanged
    std::vector<tagEtherCATSlave> slaves;
    std::vector<tagEtherCATAxis> axes;
    std::vector<tagEtherCATAxisGroup> groups;

    // The stored form (the system block's EtherCAT part). An empty form is an empty
    // configuration; a malformed or oversized one is refused and leaves the record empty.
    bool Read(const QByteArray& stored);
    QByteArray Write() const;
    // Smallest number from 0 to max that no axis (group) carries; -1 when all are used.
    int LowestFreeAxisNumber() const;
    int LowestFreeGroupNumber() const;
    tagEtherCATAxis* FindAxis(int number);

    // The list operations and the references they keep: an axis of kind 0 names its slave by
    // index, a group names its members by axis number + 65536. Each returns false (and changes
    // nothing) when the operation does not apply: no such entry, or the list is full.
    static bool IsGroupableKind(int kind) { return kind == 0 || kind == 1; }
    // Removes every slave; the axes bound to one are unbound.
    void DeleteAllSlaves();
    // Moves slave from to index to; the axes follow their slaves.
    bool MoveSlave(int from, int to);
    // Appends a copy of a slave.
    bool PasteSlave(int source);
    // Removes a slave: its axes are unbound, those of later slaves follow the new indices.
    bool DeleteSlave(int index);
    // A new axis (group) with the lowest free number; that number, -1 when the list is full.
    int AddAxis();
    int AddGroup();
    // A copy of an axis with the lowest free number, unbound and without a name (the binding
    // byte stays as it is); its number, -1 when the list is full or there is no such axis.
    int PasteAxis(int source);
    // A copy of a group with the lowest free number, members and parameters included.
    int PasteGroup(int source);
    // Removes an axis; an axis of a groupable kind leaves every group it is in.
    bool DeleteAxis(int number);
    // Removes every axis; every group loses its members.
    void DeleteAllAxes();
    bool DeleteGroup(int number);
    void DeleteAllGroups() { groups.clear(); }
    const tagEtherCATAxis* FindAxis(int number) const;
    const tagEtherCATAxisGroup* FindGroup(int number) const;
    bool operator==(const tagEtherCATCfg&) const = default;
};
