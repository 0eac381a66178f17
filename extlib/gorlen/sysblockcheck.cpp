// What the system block's writer checks before anything is written: each part within the part
// cap and accepted by its record's reader, the whole within the record cap and readable again.
#include "extlib/fieldbus/canopenold.h"
#include "extlib/fieldbus/canopenstore.h"
#include "extlib/gorlen/camsetting.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/core/archive.h"

// Builds the stored record in memory and hands it over only once it has been read back
// successfully. The EtherCAT and motion parts are serialised once at the start, so the bytes
// measured against the part cap are the very ones written into the record. Sizes are checked
// before readability, so an oversized part is refused with its size and cap instead of as
// unreadable. payload is assigned in the last step only; after a refusal it still holds what the
// caller had in it.
bool tagSysBlockInfo::GetStorableForm(QByteArray& payload, tagSysBlockProblem* problem) const
{
    const auto refuse = [problem](tagSysBlockProblem::Kind kind, int part, int index, qint64 size, qint64 cap) {
        if (problem)
            *problem = tagSysBlockProblem{kind, part, index, size, cap};
        return false;
    };
    const QByteArray ethercat = m_ethercat.Write();
    const QByteArray motion = g_WriteMotionSlaves(m_motionSlaves);
    struct Part {
        int part, index;
        const QByteArray* bytes;
    };
    std::vector<Part> parts = {{emSysPartCanopen, 0, &m_canopen},          {emSysPartCams, 0, &m_cams},
                               {emSysPartEtherCAT, 0, &ethercat},          {emSysPartCanopenMore, 0, &m_canopenMore},
                               {emSysPartMotionSlaves, 0, &motion}};
    // Only CANopen bodies vary in length; WriteBody pads or cuts the other kinds to their
    // BodySize.
    for (std::size_t i = 0; i < m_commModals.size(); ++i)
        if (m_commModals[i].wKind == CCommModal::emCanOpen)
            parts.push_back({emSysPartCommModule, int(i), &m_commModals[i].body});
    for (const Part& p : parts)
        if (p.bytes->size() > nMaxObjectBytes)
            return refuse(tagSysBlockProblem::emTooLarge, p.part, p.index, p.bytes->size(), nMaxObjectBytes);

    QByteArray out;
    {
        CArchive ar(&out);
        WriteBody(ar, ethercat, motion);
    }
    if (out.size() > sysblockcap::kMaxRecordBytes)
        return refuse(tagSysBlockProblem::emTooLarge, emSysPartRecord, 0, out.size(), sysblockcap::kMaxRecordBytes);
    // The record's own reader, and the readers of the parts it carries as bytes.
    tagSysBlockProblem why;
    tagSysBlockInfo back;
    // why.part stays -1 when the failure could not be tied to a part; the refusal then names the
    // whole record.
    if (!ReadStoredForm(out, back, &why))
        return refuse(tagSysBlockProblem::emUnreadable, why.part < 0 ? emSysPartRecord : why.part, why.index, 0, 0);
    if (tagCanopenPart canopen; !canopen.Read(m_canopen))
        return refuse(tagSysBlockProblem::emUnreadable, emSysPartCanopen, 0, 0, 0);
    if (tagCamSettings cams; !cams.Read(m_cams))
        return refuse(tagSysBlockProblem::emUnreadable, emSysPartCams, 0, 0, 0);
    for (std::size_t i = 0; i < m_commModals.size(); ++i)
        if (CCommCanOpen older; m_commModals[i].wKind == CCommModal::emCanOpen && !canopenold::ReadModule(m_commModals[i].body, older))
            return refuse(tagSysBlockProblem::emUnreadable, emSysPartCommModule, int(i), 0, 0);
    payload = std::move(out);
    return true;
}
