#include "mainframe/usbwatch.h"

bool CUsbRemovalWatcher::Poll()
{
    if (!deviceCount)
        return false;
    const int now = deviceCount();
    const bool removed = m_nLastCount >= 0 && now < m_nLastCount;
    m_nLastCount = now;
    // A device leaving while the link is serial or Ethernet leaves the link alone.
    if (!removed || !interfaceType || interfaceType() != 2 || !closeLink)
        return false;
    closeLink();
    return true;
}
