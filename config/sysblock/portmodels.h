#pragma once
// The rules of the controller port dialogs, without widgets: the protocol choice of one serial
// port (COM0-COM2) and the four protocol dialogs that edit one 18-byte parameter block
// (programming port, free port, Modbus, N:N). Each model loads its block, keeps the values the
// controls show (list indexes, -1 for no selection; typed numbers as text), and writes the block
// only when its OnOK passed every check; a refusal is shown through the prompt service and names
// the control that takes the focus.
#include "extlib/gorlen/sysblockinfo.h"
#include "extlib/gorlen/sysblockports.h"
#include "platform/core/wintypes.h"
#include <QString>
#include <QStringList>
#include <array>

class CDataManageCenter;

// The model capability values the port dialogs read.
struct tagPortCaps {
    int emrbusSupport = 1;        // the N:N network is offered
    int modbusAsc = 1;            // Modbus ASCII is offered
    int comm0SupportModbusM = 1;  // COM0 may be a Modbus master
    int com0SupportCPPP = 1;      // COM0 runs the programming-port protocol (default framing)
    static tagPortCaps From(const CDataManageCenter& dc);
};

// The fixed lists of the parameter dialogs.
namespace portlists {
QStringList Bauds();     // "1200" … "115200"
QStringList Parities();  // none, odd, even
QStringList DataBits();  // "8", "7"
QStringList StopBits();  // "1", "2"
// The format byte from list indexes (bit 7 clear). A list without a selection gives baud code
// 0 and no parity, and the lowest bit of -1, that is 1, for data bits and stop bits.
std::uint8_t EncodeFormat(int baudIndex, int stopIndex, int parityIndex, int dataIndex);
// What a list of `count` entries shows for an index: the index, or -1 when it has no such entry.
inline int Shown(int index, int count)
{
    return index >= 0 && index < count ? index : -1;
}
}  // namespace portlists

// A typed number of a parameter dialog. False (with the message shown, naming the field) when
// the text is not a number at all; the ranges are the dialogs' own checks.
bool g_ReadPortNumber(const QString& text, qint64& out, const QString& field = {});

// ---- protocol choice of one port ---------------------------------------------------------------

class CCommPortSettingModel {
public:
    // record: the project's system block; the model works on a copy and writes back only the
    // edited port's bytes on OK.
    CCommPortSettingModel(int port, tagSysBlockInfo* record, const tagPortCaps& caps);
    int Port() const { return m_port; }
    QString Caption() const;

    // The radio buttons (value = EnumPortProtocol): COM0 offers the programming port and Modbus.
    bool IsRadioVisible(int protocol) const;
    QString RadioText(int protocol) const;
    int GetChoice() const { return m_choice; }  // -1: none (a stored value outside 0-3)
    void Choose(int protocol);
    // The settings buttons of the protocols: shown, and enabled (only the chosen protocol's).
    bool IsSettingsVisible(int protocol) const;
    bool IsSettingsEnabled(int protocol) const;
    static QString SettingsText(int protocol);

    // A settings button: the choice becomes the port's protocol in the working copy, then the
    // protocol's dialog edits the block GetBlock gives; on its OK the caller hands it back.
    void TakeChoice();
    tagPortParam GetBlock(int protocol) const { return sysblockports::GetBlock(m_work, m_port, protocol); }
    void SetBlock(int protocol, const tagPortParam& block) { sysblockports::SetBlock(m_work, m_port, protocol, block); }
    const tagSysBlockInfo& Work() const { return m_work; }

    // Checks the N:N rules of the three ports and copies the edited port back; false (with the
    // message shown) leaves the record as it was.
    bool OnOK();

private:
    int m_port;
    tagSysBlockInfo* m_record;
    tagPortCaps m_caps;
    tagSysBlockInfo m_work;
    int m_choice = -1;
    bool m_templateButtons = true;  // no choice yet: the buttons stay as the form has them
};

// ---- programming port (COM0) -------------------------------------------------------------------

class CCppPortModel {
public:
    CCppPortModel(int port, const tagPortParam& block);
    enum List { emBaud, emParity, emDataBits, emStopBits, emListCount };
    // Only the baud rate can be chosen; the other lists hold one fixed entry.
    QStringList Entries(int list) const;
    bool IsListEnabled(int list) const { return list == emBaud; }
    int GetIndex(int list) const;  // what the list shows (-1: no selection)
    void SetIndex(int list, int index) { m_index[size_t(list)] = index; }
    // Writes bytes 2 and 3 (on COM0 only; the other ports keep their block).
    bool OnOK(tagPortParam& block) const;

private:
    int m_port;
    std::uint8_t m_flags;
    std::array<int, emListCount> m_index{-1, -1, -1, -1};
};

// ---- free port ---------------------------------------------------------------------------------

class CFreePortModel {
public:
    CFreePortModel(int port, const tagPortParam& block);
    enum List { emBaud, emParity, emDataBits, emStopBits, emValidBytes, emListCount };
    // The four options, each with its value: start character, end character, inter-character
    // timeout, inter-frame timeout.
    enum Option { emStartChar, emEndChar, emCharTimeout, emFrameTimeout, emOptionCount };
    static QStringList Entries(int list);
    int GetIndex(int list) const { return portlists::Shown(m_index[size_t(list)], int(Entries(list).size())); }
    void SetIndex(int list, int index) { m_index[size_t(list)] = index; }
    bool IsOn(int option) const { return m_on[size_t(option)]; }
    void SetOn(int option, bool on) { m_on[size_t(option)] = on; }
    // The value's edit is enabled while its option is on; the value is kept either way.
    bool IsValueEnabled(int option) const { return IsOn(option); }
    QString GetValue(int option) const { return m_value[size_t(option)]; }
    void SetValue(int option, const QString& text) { m_value[size_t(option)] = text; }
    static int MaxValue(int option) { return option <= emEndChar ? 65535 : 32767; }
    // The option's text, which names its value in a refusal too.
    static QString OptionLabel(int option);
    static constexpr int nMaxLength = 15;
    void Defaults();
    // The option whose value was refused (its edit takes the focus), -1 for none.
    int FocusOption() const { return m_focus; }
    bool OnOK(tagPortParam& block);

private:
    int m_port;
    std::uint8_t m_flags;
    std::array<int, emListCount> m_index{-1, -1, -1, -1, -1};
    std::array<bool, emOptionCount> m_on{false, false, false, true};
    std::array<QString, emOptionCount> m_value{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                                               QStringLiteral("200")};
    int m_focus = -1;
};

// ---- Modbus ------------------------------------------------------------------------------------

class CModbusPortModel {
public:
    CModbusPortModel(int port, const tagPortParam& block, const tagPortCaps& caps);
    enum List { emBaud, emParity, emDataBits, emStopBits, emMaster, emStation, emTransfer, emListCount };
    enum Edit { emTimeout, emRetries, emEditCount };
    QStringList Entries(int list) const;
    int GetIndex(int list) const { return portlists::Shown(m_index[size_t(list)], int(Entries(list).size())); }
    bool IsListEnabled(int list) const;
    QString GetText(int edit) const { return m_text[size_t(edit)]; }
    void SetText(int edit, const QString& text) { m_text[size_t(edit)] = text; }
    bool IsEditEnabled() const { return m_editsEnabled; }
    static int EditMinimum(int edit) { return edit == emTimeout ? 50 : 0; }
    static int EditMaximum(int edit) { return edit == emTimeout ? 65535 : 100; }
    // The edit's label, which names it in a refusal too.
    static QString EditLabel(int edit);
    static constexpr int nMaxLength = 15;

    // Choices as the lists report them: the transfer mode sets the data bits (RTU 8, ASCII 7),
    // the parity the stop bits (none 2, odd or even 1), the role the timeout and retry count.
    void SetIndex(int list, int index);
    void Defaults();
    enum Focus { emFocusNone = -1, emFocusTransfer, emFocusTimeout, emFocusRetries };
    int GetFocus() const { return m_focus; }
    bool OnOK(tagPortParam& block);

private:
    void Read(const tagPortParam& block);
    void SetRole(bool master);

    int m_port;
    tagPortCaps m_caps;
    std::uint8_t m_flags = 0;
    std::array<int, emListCount> m_index{-1, -1, -1, -1, -1, -1, -1};
    std::array<QString, emEditCount> m_text{QStringLiteral("0"), QStringLiteral("0")};
    bool m_masterListEnabled = true;
    bool m_editsEnabled = false;
    int m_focus = emFocusNone;
};

// ---- N:N network -------------------------------------------------------------------------------

class CNNPortModel {
public:
    CNNPortModel(int port, const tagPortParam& block);
    enum List { emBaud, emParity, emDataBits, emStopBits, emStation, emListCount };
    enum Edit { emMaxStations, emDelay, emRetries, emEditCount };
    enum Layer { emSingle, emLayer0, emLayer1, emLayerCount };
    QStringList Entries(int list) const;
    int GetIndex(int list) const { return portlists::Shown(m_index[size_t(list)], int(Entries(list).size())); }
    void SetIndex(int list, int index);
    // Data bits are always 8 and the stop bits follow the parity: neither list is enabled.
    bool IsListEnabled(int list) const { return list != emDataBits && list != emStopBits; }
    QString GetText(int edit) const { return m_text[size_t(edit)]; }
    void SetText(int edit, const QString& text) { m_text[size_t(edit)] = text; }
    static int EditMinimum(int edit) { return edit == emMaxStations ? 1 : 0; }
    static int EditMaximum(int edit) { return edit == emMaxStations ? 32 : edit == emDelay ? 2500 : 100; }
    // The edit's label, which names it in a refusal too.
    static QString EditLabel(int edit);
    // Station 0 sets the network: only then are the network fields enabled.
    bool AreNetworkFieldsEnabled() const { return m_index[emStation] == 0; }

    int GetLayer() const { return m_layer; }
    void SetLayer(int layer) { m_layer = layer; }
    // The refresh modes of each layer's list and the index chosen in it.
    static QStringList RefreshEntries(int layer);
    int GetRefreshIndex(int layer) const;
    void SetRefreshIndex(int layer, int index) { m_refresh[size_t(layer)] = index; }
    // The refresh mode the layer and its index give, and the largest number of polled stations
    // it allows (32 for a mode outside the table).
    int RefreshMode() const;
    static int MaxStationsOf(int refreshMode);

    void Defaults();
    enum Focus { emFocusNone = -1, emFocusMaxStations, emFocusDelay, emFocusRetries };
    int GetFocus() const { return m_focus; }
    bool OnOK(tagPortParam& block);

private:
    int m_port;
    std::uint8_t m_flags = 0;
    std::array<int, emListCount> m_index{-1, -1, -1, -1, -1};
    std::array<QString, emEditCount> m_text{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    int m_layer = emSingle;
    std::array<int, emLayerCount> m_refresh{0, 0, 0};
    int m_focus = emFocusNone;
};
