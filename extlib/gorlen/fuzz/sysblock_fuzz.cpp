// Fuzz target: the system block as a download image, an uploaded file or a project's payload
// brings it. What is read is written again and must read back the same.
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/testing/fuzzing.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tagSysBlockInfo info;
    if (!info.SetFromDownloadImage(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))))
        return 0;
    tagSysBlockInfo again;
    const QByteArray written = info.GetDownloadImage();
    if (!again.SetFromDownloadImage(written) || again.GetDownloadImage() != written)
        __builtin_trap();
    return 0;
}

std::vector<QByteArray> g_FuzzSeeds()
{
    tagSysBlockInfo plain;
    tagSysBlockInfo kept;
    kept.SetU16(38, 100);  // D100-D149 kept
    kept.SetU16(40, 50);
    kept.ApplyModelDefaults(1, 1);
    tagSysBlockInfo motion;
    motion.m_motionSlaves[2].m_strName = QStringLiteral("axis");
    tagStartParam mode;
    mode.m_wIndex = 0x6060;
    mode.m_byBitLen = 0x88;
    motion.m_motionSlaves[2].m_listStartParam.push_back(mode);
    motion.m_motionSlaves[2].m_arrRxPdo.resize(1);
    tagSysBlockInfo modules;
    modules.m_commModals = {CCommModal{1, CCommModal::emCanOpen, QByteArray("\x01\x00record", 8)},
                            CCommModal{2, CCommModal::emProfibus, QByteArray(4, '\0')}};
    return {plain.GetDownloadImage(), kept.GetDownloadImage(), motion.GetDownloadImage(), modules.GetDownloadImage()};
}
