#include "sim/controller/nxdownloadcheck.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "extlib/tavrin/protocol.h"
#include "sim/controller/nxcontroller.h"

using namespace tavrin;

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
