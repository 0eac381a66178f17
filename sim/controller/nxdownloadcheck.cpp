#include "sim/controller/nxdownloadcheck.h"
#include "extlib/compiler/ucodefile.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "extlib/tavrin/communicater.h"
#include "extlib/tavrin/protocol.h"
#include "sim/controller/nxcontroller.h"
#include <algorithm>
#include <iterator>
#include <utility>

using namespace tavrin;

namespace {
// A project's file made for another model, or in a later form than this controller reads, would
// be refused by the program's load once it is stored, when the program it replaces is gone
// already: it is refused here, while the old one still runs. A file without the container of
// its kind is left to the load, which names what is wrong with it.
bool MadeForAnother(int code, const QByteArray& data, std::uint16_t model)
{
    static const std::pair<int, ucode::EnumFile> kinds[] = {
        {emCmdDownloadUCode, ucode::emUCD},   {emCmdDownloadPOU, ucode::emPOU},     {emCmdDownloadGVT, ucode::emGVT},
        {emCmdDownloadSysBlock, ucode::emSSC}, {emCmdDownloadDataBlock, ucode::emDB}, {emCmdDownloadDatBlock, ucode::emDBSource}};
    const auto* kind = std::find_if(std::begin(kinds), std::end(kinds), [code](const auto& k) { return k.first == code; });
    ucode::tagFileHead head;
    if (kind == std::end(kinds) || !ucode::ReadHead(data, head) || head.kind != kind->second)
        return false;
    return head.version > ucode::nFormatVersion || head.model != model;
}
}  // namespace

CNxDownloadCheck::CNxDownloadCheck(std::function<void()> ready) : m_ready(std::move(ready)), m_thread([this] { Run(); }) {}

CNxDownloadCheck::~CNxDownloadCheck()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
        m_jobs.clear();
    }
    m_cv.notify_all();
    m_thread.join();
}

void CNxDownloadCheck::Submit(Job job)
{
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_cv.notify_all();
}

std::deque<CNxDownloadCheck::Result> CNxDownloadCheck::Collect()
{
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_results, {});
}

bool CNxDownloadCheck::Pending() const
{
    const std::lock_guard lock(m_mutex);
    return !m_jobs.empty() || m_checking > 0 || !m_results.empty();
}

void CNxDownloadCheck::Hold(bool on)
{
    {
        const std::lock_guard lock(m_mutex);
        m_hold = on;
    }
    m_cv.notify_all();
}

bool CNxDownloadCheck::Holding() const
{
    const std::lock_guard lock(m_mutex);
    return m_hold;
}

CNxDownloadCheck::Result CNxDownloadCheck::Check(Job job)
{
    Result r;
    const QByteArray& data = job.file.data;
    if (Crc32(reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size())) != job.file.crc) {
        r.status = kResFilesDiffer;
    } else if (MadeForAnother(job.file.code, data, job.model)) {
        r.status = kResOtherModel;
    } else if (job.file.systemBlock) {
        // A system block whose record does not read is refused; the one stored stays.
        auto info = std::make_shared<tagSysBlockInfo>();
        r.status = CNxController::ReadSysBlock(data, *info) ? kResOk : kResError;
        if (r.status == kResOk)
            r.sysBlock = std::move(info);
    } else {
        r.status = kResOk;
    }
    r.job = std::move(job);
    return r;
}

void CNxDownloadCheck::Run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_cv.wait(lock, [this] { return m_stop || (!m_hold && !m_jobs.empty()); });
            if (m_stop)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            ++m_checking;
        }
        Result r = Check(std::move(job));
        {
            const std::lock_guard lock(m_mutex);
            --m_checking;
            m_results.push_back(std::move(r));
        }
        if (m_ready)
            m_ready();
    }
}
