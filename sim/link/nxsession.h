#pragma once
// What one connection to the simulated controller has unlocked, registered and transfers.
#include "extlib/tavrin/protocol.h"
#include <QByteArray>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

struct tagSysBlockInfo;

struct NxSession {
    int id = 0;
    std::set<int> unlocked;                                   // password kinds checked on this connection
    std::map<int, std::pair<QByteArray, QByteArray>> nonces;  // outstanding challenges by kind: nonce, salt
    std::vector<tavrin::WireElem> watch;
    bool hasWatch = false;
    std::uint16_t peerVersion = 1;  // the link version the client's hello announced
    // The check of the download that ended last on this session (kCmdXferStatus).
    struct EndCheck {
        std::uint8_t state = tavrin::kXferCheckNone;
        std::uint16_t result = 0;
    } ended;
    // Transfers hold their bytes against the controller's total (CNxTransfers); touched is the
    // monotonic time in ms of their last request.
    struct Transfer {
        bool active = false;
        bool systemBlock = false;   // held against the system block's budget
        int code = 0;
        std::uint32_t size = 0, crc = 0, next = 0;
        QByteArray data;
        qint64 touched = 0;
        bool inSet = false;         // a file of the session's download set (link version 4)
    } download;
    // The files of the download set the session sends, each kept aside once its check took it,
    // until the set is applied whole or dropped; their bytes stay held against the controller's
    // total meanwhile. One file of each transfer code.
    struct HeldFile {
        int code = 0;
        QByteArray data;
        bool systemBlock = false;
        std::size_t bytes = 0;
        std::shared_ptr<const tagSysBlockInfo> record;  // a system block's record read in its check
    };
    std::vector<HeldFile> set;
    qint64 setTouched = 0;
    struct Upload {
        bool active = false;
        bool systemBlock = false;
        QByteArray data;
        qint64 touched = 0;
    } upload;
    // A new session on the same connection keeps only its id. Transfers are given back to
    // CNxTransfers first.
    void Reset()
    {
        const int keep = id;
        *this = NxSession{};
        id = keep;
    }
};
