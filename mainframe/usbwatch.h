#pragma once
// Closes the controller's USB link when its device goes away: the USB devices of the link are
// counted now and then, and a drop in the count while the link runs over USB closes it.
#include <functional>

class CUsbRemovalWatcher {
public:
    std::function<int()> deviceCount;    // USB devices of the controller link present now
    std::function<int()> interfaceType;  // the link's interface (2: USB)
    std::function<void()> closeLink;

    // One look; true when it closed the link.
    bool Poll();

private:
    int m_nLastCount = -1;
};
