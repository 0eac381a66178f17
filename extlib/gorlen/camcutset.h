#pragma once
// The flying-shear and chasing-cut parameter blocks of a cam channel (CCamSetting::m_FlyCut and
// m_FollowCut). Lengths, angles, coefficients and ratios are stored as unsigned integers holding
// the value times 100. An empty block reads as the defaults; a block of the wrong size is
// refused, so an editor never writes over a form it could not read.
#include <QByteArray>
#include <array>
#include <cstdint>

struct tagCutOrder {
    std::uint32_t nCutLength = 0;  // mm x 100
    std::uint16_t nCutCount = 0;   // at most 32767
    bool operator==(const tagCutOrder&) const = default;
};

struct tagFlyCutSet {
    std::uint16_t nOrderMode = 0;
    std::array<tagCutOrder, 4> aOrders{};
    std::uint32_t nKnifeDiameter = 0;
    std::uint16_t nKnifeCount = 1;
    std::uint16_t nSyncAngle = 0;
    std::uint32_t nCompensation = 100;
    std::uint16_t nDwellAngle = 0;
    std::uint32_t nStartSpeedRatio = 0;
    std::uint32_t nKnifePulsesPerRev = 0;
    std::uint32_t nFeedDiameter = 0;
    std::uint32_t nFeedPulsesPerRev = 0;
    std::uint16_t nCutType = 0;
    std::uint32_t nFixedLength = 0;
    bool operator==(const tagFlyCutSet&) const = default;

    bool Read(const QByteArray& stored);
    QByteArray Write() const;
};

struct tagFollowCutSet {
    std::uint16_t nOrderMode = 0;
    std::array<tagCutOrder, 4> aOrders{};
    std::uint32_t nCarriageTravel = 0;
    std::uint32_t nCarriagePulsesPerRev = 0;
    std::uint32_t nSlaveSyncStart = 0;
    std::uint32_t nSyncDistance = 0;
    std::uint32_t nCarriageStroke = 0;
    std::uint32_t nCompensation = 100;
    std::uint16_t nDwellAngle = 0;
    std::uint32_t nFeedDiameter = 0;
    std::uint32_t nMasterSyncStart = 0;
    std::uint32_t nFeedPulsesPerRev = 0;
    bool operator==(const tagFollowCutSet&) const = default;

    bool Read(const QByteArray& stored);
    QByteArray Write() const;
};
