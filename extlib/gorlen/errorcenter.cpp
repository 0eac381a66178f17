#include "extlib/gorlen/errorcenter.h"

CErrorCenter* CErrorCenter::Instance()
{
    static CErrorCenter center;
    return &center;
}

void CErrorCenter::AddMessage(const tagErrorMessage& message)
{
    m_messages.push_back(message);
    if (m_listener)
        m_listener();
}

void CErrorCenter::AddMessage(int type, const QString& text)
{
    tagErrorMessage m;
    m.nType = type;
    m.strText = text;
    AddMessage(m);
}

void CErrorCenter::ClearAllMessage()
{
    m_messages.clear();
    if (m_listener)
        m_listener();
}

int CErrorCenter::GetErrorCount() const
{
    int n = 0;
    for (const auto& m : m_messages)
        n += m.nType == 2;
    return n;
}
