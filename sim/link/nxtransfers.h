#pragma once
// The file transfers of the simulated controller's sessions: a download collects its blocks in
// order until its end, an upload hands out the blocks of the file it began with. All sessions
// together hold at most kMaxHeldBytes, and besides that at most one system block's largest file
// for the transfers of the system block: a transfer beyond its budget is refused as busy, unless
// transfers left idle give way. An ended download's bytes count until its file was checked, and
// those of a file kept in a download set until the set is applied or dropped.
#include "sim/link/nxsession.h"
#include <QByteArray>
#include <cstdint>
#include <set>

class CNxTransfers {
public:
    static constexpr std::size_t kMaxHeldBytes = 32u << 20;
    static constexpr std::size_t kMaxHeldSysBlockBytes = tavrin::kMaxSysBlockTransferSize;
    // A transfer without a request for this long gives its bytes to a new one that needs them.
    static constexpr qint64 kIdleMs = 30000;

    // Starts a download of size bytes with check value crc on the session.
    std::uint16_t BeginDownload(NxSession& s, int code, std::uint32_t size, std::uint32_t crc,
                                const std::set<NxSession*>& sessions);
    std::uint16_t DownloadBlock(NxSession& s, tavrin::PayloadReader& rd);
    // Ends the session's download: kResOk with its file, unchecked, or why it failed. Its bytes
    // stay held against the budget until they are given back (the file is checked meanwhile).
    struct Ended {
        int code = 0;
        QByteArray data;
        std::uint32_t crc = 0;
        bool systemBlock = false;
        std::size_t held = 0;
        bool inSet = false;
    };
    std::uint16_t EndDownload(NxSession& s, Ended& out);
    void GiveBack(bool systemBlock, std::size_t bytes) { m_held[systemBlock] -= bytes; }
    // Starts an upload of file (systemBlock: of the stored system block); answers its size and
    // check value.
    std::uint16_t BeginUpload(NxSession& s, const QByteArray& file, bool systemBlock, tavrin::PayloadWriter& w,
                              const std::set<NxSession*>& sessions);
    // Hands out one block; the last one ends the upload.
    std::uint16_t UploadBlock(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    // Keeps a checked file of the session's set aside (in place of one of the same code); its
    // bytes stay held.
    void Hold(NxSession& s, NxSession::HeldFile file);
    // The files of the session's set, taken out of it, their bytes given back.
    std::vector<NxSession::HeldFile> TakeSet(NxSession& s);
    void DropSet(NxSession& s) { TakeSet(s); }
    // Gives back what the session holds (it ends, or starts again).
    void Release(NxSession& s);
    std::size_t Held() const { return m_held[0] + m_held[1]; }

private:
    bool Reserve(std::size_t bytes, bool systemBlock, const std::set<NxSession*>& sessions);
    void DropDownload(NxSession& s);
    void DropUpload(NxSession& s);
    std::size_t m_held[2] = {0, 0};   // ordinary transfers, those of the system block
};
