#pragma once
// While a CHeldMessages lives, the message boxes that only tell (an OK button alone) wait: they
// are shown when it ends, in their order, after the caller has put things back, so that what the
// user sees behind a refusal is already what remains. Boxes that ask go through at once.
#include "platform/core/prompt.h"

class CHeldMessages {
public:
    CHeldMessages();
    ~CHeldMessages();
    CHeldMessages(const CHeldMessages&) = delete;
    CHeldMessages& operator=(const CHeldMessages&) = delete;

private:
    class CHolder;
    CHolder* m_holder;
};
