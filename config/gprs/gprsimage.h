#pragma once
// The GPRS data terminal's configuration as the tool edits it, and its 778-byte image: the
// content of a "*.dat" file and of the terminal's holding registers 5000-5119 (bytes 0-239) and
// 6000-6268 (bytes 240-777), two bytes a register, high byte first.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

inline constexpr int kGprsImageSize = 778;
inline constexpr int kGprsSmsGroups = 6;
inline constexpr int kGprsSmsRows = 5;
inline constexpr int kGprsSmsTextUnits = 5;
inline constexpr const char* kGprsDefaultPassword = "59306142";

struct tagSmsGroup {
    QString name;  // at most 5 UTF-16 units
    int sendCount = 1;
    int triggerValue = 1;
    std::array<int, kGprsSmsRows> bfm{100, 100, 100, 100, 100};
    std::array<QString, kGprsSmsRows> text;
    bool InUse() const { return !name.isEmpty(); }
    bool operator==(const tagSmsGroup&) const = default;
};

struct tagGprsConfig {
    QString id = QStringLiteral("59306142");
    QString cardNumber = QStringLiteral("13800000000");
    QString password = QStringLiteral("59306142");
    int configVersion = 0;
    int centreType = 1;  // 0 IP address, 1 domain name
    std::array<std::uint8_t, 4> ip{};
    int ipPort = 5001;
    std::array<std::uint8_t, 4> backupIp{};
    int backupPort = 5001;
    QString domain;
    int domainPort = 5001;
    int operatorIndex = 0;  // 0, 1: fixed APNs; 2: apn2
    QString apn0 = QStringLiteral("cmnet");
    QString apn1 = QStringLiteral("uninet");
    QString apn2;
    int idleOffline = 300;
    int reconnect = 5;
    int connectionMode = 0;  // 0 TCP, 1 UDP
    int signalLimit = 10;
    int heartbeat = 1;
    int heartbeatPeriod = 40;
    QString heartbeatContent = QStringLiteral("Morvane-NET");
    int antennaCheck = 1;
    std::array<QString, 5> centreNumbers;  // CAdmin, CMA, CMB, CMC, CMD
    int baudIndex = 2;
    int dataBitsIndex = 3;
    int parityIndex = 2;
    int stopBitsIndex = 0;
    int upgradeExit = 5;
    QString smsPassword = QStringLiteral("59306142");
    int smsTrigger = 100;
    std::array<tagSmsGroup, kGprsSmsGroups> sms;

    // The APN the image carries: the selected operator's.
    QString SelectedApn() const;
    bool operator==(const tagGprsConfig&) const = default;
};

// Writes the image of the settings (exactly kGprsImageSize bytes).
QByteArray g_BuildGprsImage(const tagGprsConfig& config);
// Reads an image into the settings. A shorter buffer reads as if zero-filled up to the image's
// size; bytes behind it are ignored. The fixed APNs of operators 0 and 1 are kept.
void g_ParseGprsImage(const QByteArray& image, tagGprsConfig& config);

// The holding registers of the image's stretch of bytes.
inline constexpr int kGprsHeaderRegister = 5000;  // bytes 0-239
inline constexpr int kGprsSmsRegister = 6000;     // bytes 240-777
