#include "mainframe/useorder.h"

void CUseOrder::Used(QObject* w)
{
    if (!w || m_bWalking)
        return;
    m_order.removeAll(QPointer<QObject>(w));
    m_order.removeAll(QPointer<QObject>());
    m_order.prepend(w);
}

QList<QObject*> CUseOrder::Order(const QList<QObject*>& open) const
{
    QList<QObject*> out;
    for (const QPointer<QObject>& w : m_order)
        if (w && open.contains(w.data()) && !out.contains(w.data()))
            out << w.data();
    for (QObject* w : open)
        if (w && !out.contains(w))
            out << w;
    return out;
}

QObject* CUseOrder::Step(const QList<QObject*>& open, QObject* active, bool forward)
{
    if (!m_bWalking) {
        // The window in front leads, also where it came there without an activation told here
        // (the one left when another closed).
        Used(active);
        m_walk.clear();
        for (QObject* w : Order(open))
            m_walk << w;
        m_nAt = 0;
        m_bWalking = true;
    }
    // A window opened during the walk joins it at the end; one closed is stepped over.
    for (QObject* w : open)
        if (w && !m_walk.contains(QPointer<QObject>(w)))
            m_walk << w;
    const auto isOpen = [&open](const QPointer<QObject>& w) { return w && open.contains(w.data()); };
    const qsizetype n = m_walk.size();
    for (qsizetype k = 1; k <= n; ++k) {
        const qsizetype at = ((m_nAt + (forward ? k : -k)) % n + n) % n;
        if (isOpen(m_walk.at(at))) {
            m_nAt = at;
            return m_walk.at(at).data();
        }
    }
    return nullptr;
}

void CUseOrder::End(QObject* landed)
{
    if (!m_bWalking)
        return;
    m_bWalking = false;
    m_walk.clear();
    m_nAt = 0;
    Used(landed);
}
