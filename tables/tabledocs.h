#pragma once
// Document and view classes of this module, registered by name for the document templates.
#include "app/mdidocbase.h"

class QLabel;

class CCrossRefTblDoc : public CMDIDocBase {
    Q_OBJECT
public:
    void Serialize(CArchive& ar) override;
    QByteArray m_data;  // the file as read, written back unchanged
};

class CCrossRefTblView : public CView {
    Q_OBJECT
public:
    CCrossRefTblView();
    void OnInitialUpdate() override;

private:
    QLabel* m_pLabel;
};

class CCRTUsageDoc : public CMDIDocBase {
    Q_OBJECT
public:
    void Serialize(CArchive& ar) override;
    QByteArray m_data;  // the file as read, written back unchanged
};

class CCRTUsageView : public CView {
    Q_OBJECT
public:
    CCRTUsageView();
    void OnInitialUpdate() override;

private:
    QLabel* m_pLabel;
};

class CGVTDoc : public CMDIDocBase {
    Q_OBJECT
public:
    void Serialize(CArchive& ar) override;
    QByteArray m_data;  // the file as read, written back unchanged
};

class CGVTView : public CView {
    Q_OBJECT
public:
    CGVTView();
    void OnInitialUpdate() override;

private:
    QLabel* m_pLabel;
};

class CElemMonDoc : public CMDIDocBase {
    Q_OBJECT
public:
    void Serialize(CArchive& ar) override;
    QByteArray m_data;  // the file as read, written back unchanged
};

class CElemMonView : public CView {
    Q_OBJECT
public:
    CElemMonView();
    void OnInitialUpdate() override;

private:
    QLabel* m_pLabel;
};

class CElemGraphicMonDoc : public CMDIDocBase {
    Q_OBJECT
public:
    void Serialize(CArchive& ar) override;
    QByteArray m_data;  // the file as read, written back unchanged
};

class CElemGraphicMonView : public CView {
    Q_OBJECT
public:
    CElemGraphicMonView();
    void OnInitialUpdate() override;

private:
    QLabel* m_pLabel;
};

void g_RegisterTableClasses();
