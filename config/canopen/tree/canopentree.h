#pragma once
// The CANopen section of the project tree, on models with a CAN port (CanOnMain 1 or 2): the CAN
// node under the communication node, which opens the port settings, and its CANopen
// configuration node, which opens the CANopen network document (id 21100, CanOnMain 2) or the
// older CANopen sheet (CanOnMain 1); adding and deleting that configuration.
#include "app/projecttree/projecttree.h"
#include "app/projecttree/projtreesection.h"
#include <QByteArray>
#include <memory>

class CServiceRegistry;

// The dialogs the section opens (the running application's, or a test's).
class ICANopenTreeDialogs {
public:
    virtual ~ICANopenTreeDialogs() = default;
    // The CAN port settings of the generation canOnMain selects, in the system block's stored
    // CANopen part.
    virtual void RunCanOpenDlg(QByteArray& stored, int canOnMain) = 0;
    // The older CANopen configuration (CanOnMain 1) in the same part.
    virtual void RunOldCanOpenSheet(QByteArray& stored) = 0;
};

class CCANopenTreeSection : public CProjTreeSection {
public:
    static constexpr int kNetworkDoc = 21100;
    enum EOpen { emOpenCanopen = CWorkSpaceTreeCtrl::emOpenSection + 10 };

    CCANopenTreeSection(CWorkSpaceTreeCtrl& tree, std::unique_ptr<ICANopenTreeDialogs> dialogs);
    ~CCANopenTreeSection() override;

    int Place() const override { return 200; }
    void Build(HTREEITEM comm) override;
    UINT MenuId(HTREEITEM item) const override;
    int Open(HTREEITEM item) override;
    HTREEITEM CanNode() const { return m_hCan; }

private:
    // 2: the CANopen network record; 1: the CAN port record.
    int Generation() const { return ModelValue("CanOnMain") == 2 ? 2 : 1; }
    void OnAddConfig();
    void OnDeleteConfig();

    std::unique_ptr<ICANopenTreeDialogs> m_pDialogs;
    HTREEITEM m_hCan = nullptr;
};

void g_RegisterCANopenTreeSection(CServiceRegistry& services);
// The sheet of a CANopen extension module for the system block's communication module page.
void g_RegisterCANopenModuleEditor(CServiceRegistry& services);
