#pragma once
// The file transfers of the simulated controller's sessions: a download collects its blocks in
// order until its end, an upload hands out the blocks of the file it began with.
#include "sim/nxsession.h"
#include <QByteArray>
#include <cstdint>

class CNxTransfers {
public:
    // Starts a download of size bytes with check value crc on the session.
    std::uint16_t BeginDownload(NxSession& s, int code, std::uint32_t size, std::uint32_t crc);
    std::uint16_t DownloadBlock(NxSession& s, tavrin::PayloadReader& rd);
    // Ends the session's download: kResOk with its code and bytes, or why it failed.
    std::uint16_t EndDownload(NxSession& s, int& code, QByteArray& data);
    // Starts an upload of file; answers its size and check value.
    std::uint16_t BeginUpload(NxSession& s, const QByteArray& file, tavrin::PayloadWriter& w);
    std::uint16_t UploadBlock(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
};
