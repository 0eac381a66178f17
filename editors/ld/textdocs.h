#pragma once
// The IL and data-block documents in their least form: the program file is kept as it was read
// and written back unchanged, so that opening and saving loses nothing until their editors land.
#include "app/mdidocbase.h"
#include <QByteArray>

class CTextProgDoc : public CMDIDocBase {
    Q_OBJECT
public:
    void Serialize(CArchive& ar) override;
    void DeleteContents() override { m_bytes.clear(); }
    const QByteArray& GetBytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

class CILDoc : public CTextProgDoc {
    Q_OBJECT
};

class CDBDoc : public CTextProgDoc {
    Q_OBJECT
};
