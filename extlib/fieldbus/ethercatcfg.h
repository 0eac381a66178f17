#pragma once
// The EtherCAT configuration of the system block: master settings, slaves, motion axes and axis
// groups. This holds what the project tree keeps consistent (names, numbers, the axes' slave
// references and the groups' members); the EtherCAT editors add their own fields in the opaque
// parts, which are carried unchanged.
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
    std::uint16_t nNumber = 0;                   // 0-7, unique
    std::array<std::uint32_t, 8> members{};      // axis number + 65536, 0 empty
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
    bool operator==(const tagEtherCATCfg&) const = default;
};
