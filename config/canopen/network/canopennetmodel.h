#pragma once
// The CANopen network document without widgets: a working copy of the system block's network, the
// operations that add, paste and delete slaves and keep them bound to the EDS files of the device
// library, the selection and copy source the views share, the context menu's states, the node tree's
// items, and the save with its register check. Messages and the library's folders come through the
// host, so tests drive it without windows.
#include "extlib/fieldbus/canopencfg.h"
#include "extlib/fieldbus/edslibrary.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class ICanopenNetHost {
public:
    virtual ~ICanopenNetHost() = default;
    // An OK message box (a warning icon when warning).
    virtual void Message(const QString& text, bool warning) = 0;
};

// Device numbers: 0 none, 1 the master, 2, 3, ... the slaves in list order.
class CCanopenNetModel {
public:
    CCanopenNetModel(ICanopenNetHost& host, QStringList edsFolders);

    // Takes the working copy, names the master after the controller model and rebinds slaves whose EDS
    // is gone. False for a network this version's views cannot hold (over 63 devices).
    bool Load(const CanopenData& stored, const QString& modelName);
    const CanopenData& Data() const { return m_data; }
    // For the sheets, which edit the working copy; the caller marks it modified.
    CanopenData& EditData() { return m_data; }
    bool IsModified() const { return m_bModified; }
    void SetModified(bool on) { m_bModified = on; }

    // The device library the slaves are bound to; listed again by Refresh.
    const CEdsLibrary& Library() const { return m_library; }
    CEdsLibrary& Library() { return m_library; }
    void RefreshLibrary() { m_library.Refresh(); }
    // The path of a slave's EDS; empty when it is missing.
    QString EdsPath(const tagCanSlave& slave) const;

    // The path of each slave's EDS, in slave order (empty where it is missing).
    std::vector<QString> SlaveEdsPaths() const;
    // Binds slaves whose EDS file is missing to the first file of the same identity, else marks them
    // "Unknown" without a file. A slave whose file in `before` (SlaveEdsPaths before the library
    // changed) was deleted while another file of its device takes it reads that file's name and
    // texts. True when a slave was bound to another file or took its texts.
    bool RebindSlaveEds(const std::vector<QString>& before = {});
    // What removing the library's file at path does to the slaves bound to it, one line a slave:
    // its node, its device and the file it falls back to (or that it becomes unknown). Empty when
    // no slave uses the file.
    QString RemovalEffect(const QString& path) const;
    std::uint8_t FirstFreeNodeId() const { return m_data.FirstFreeNodeId(); }
    // The registers the controller's other configurations map (asked each time: they change while
    // the document is open); automatic assignment passes over them.
    void SetOtherRegisters(std::function<canopen::CRegisterSet()> others) { m_others = std::move(others); }
    canopen::CRegisterSet OtherRegisters() const { return m_others ? m_others() : canopen::CRegisterSet(); }
    std::uint16_t NextFreeRegister(bool receive) const { return m_data.NextFreeRegister(receive); }
    // The slave's EDS exists; else the missing-file message, false.
    bool CheckSlaveEds(int device);
    // Adds a slave built from a file of the library; selects it with a scroll request.
    bool AddSlaveFromEds(const QString& fileName);
    // Adds a copy of a slave with the first free node id, behind every assigned register.
    bool PasteSlave(int device);
    void DeleteSlave(int device);

    // The register check of the save: false with the message when two ranges meet; else the working
    // copy goes to target and the modified mark is cleared.
    bool Save(CanopenData& target);

    // Selection and copy source of the network view.
    int Selection() const { return m_nSelection; }
    void Select(int device, bool scroll = false);
    int CopySource() const { return m_nCopySource; }
    void ClearCopySource() { m_nCopySource = -1; }
    // Takes the scroll request (cleared by reading it).
    bool TakeScrollRequest();
    // The copy command: the selected slave becomes the copy source when its EDS is there.
    void Copy();
    void Paste();
    void DeleteSelection();

    struct MenuState {
        bool settings = false, copy = false, del = false, paste = false;
    };
    MenuState Menu() const;

    // What the views draw per device (index = device number - 1).
    struct Device {
        int nNodeId = 0;
        QString strName;
        std::uint32_t nPicture = canopen::kNoPicture;
    };
    std::vector<Device> Devices() const;

    // The node tree: the debugging (-1) and bus monitor (0) entries, the master (1) and under it
    // the slaves (2 and up).
    struct TreeItem {
        QString strText;
        int nData = 0;
        int nParent = -2;   // data of the parent item, -2 a root item
    };
    std::vector<TreeItem> TreeItems() const;

private:
    void Changed() { m_bModified = true; }
    bool Full();

    ICanopenNetHost& m_host;
    CEdsLibrary m_library;
    std::function<canopen::CRegisterSet()> m_others;
    CanopenData m_data;
    bool m_bModified = false;
    int m_nSelection = 0;
    int m_nCopySource = -1;
    bool m_bScroll = false;
};
