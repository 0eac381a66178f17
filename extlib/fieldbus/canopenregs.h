#pragma once
// Where the data of a CANopen PDO lies in the controller's D registers, and how registers are handed
// out. The master's node list, a slave's PDO page, the save check and the simulated nodes all follow
// this one rule:
// - a PDO of B mapped bits takes N = (B + 15) / 16 consecutive registers, first F to last F + N - 1
//   (none when it maps nothing: last F - 1);
// - its entries are laid out in mapping order from F: a 16-bit entry takes one register ("D%d"), a
//   32-bit entry two ("D%d,D%d"); 8-bit entries pair up in one register, low byte first ("D%d_L",
//   "D%d_H"); a 16- or 32-bit entry behind an unpaired low byte starts in the next register;
// - new 16- and 32-bit entries go in front of the first 8-bit entry, so that the bytes gather at the
//   end and pair up;
// - automatic assignment gives a newly configured slave its PDOs, receive and transmit side apart,
//   behind every register already handed out on that side, from the side's start register, and
//   passes over the registers the controller's other configurations map (the EtherCAT slaves' I/O
//   mapping, the motion axes, the Modbus tables: CRegisterSet, filled by the system block's rule of
//   register owners, extlib/gorlen/regowners.h), so that no PDO shares a register with them;
// - manual assignment keeps a range within D0 .. D7999 and places it where the user says.
#include "extlib/fieldbus/canopencfg.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace canopen {
constexpr int kLastRegister = 7999;      // the last D register a PDO range may use
constexpr int kMaxStartRegister = 7500;  // the highest start of automatic assignment

// Where one mapping entry lies.
struct tagRegPlace {
    enum Part : std::uint8_t { word, dword, low, high, none };
    int nRegister = 0;
    Part part = none;   // none: an entry of another length, which takes no register
    bool operator==(const tagRegPlace&) const = default;
};
// The place of every entry of the PDO, in mapping order.
std::vector<tagRegPlace> PlaceMappings(const tagCanPdo& pdo);
// "D100", "D101,D102", "D103_L", "D103_H"; empty for none.
QString RegisterLabel(const tagRegPlace& place);
QStringList MappingLabels(const tagCanPdo& pdo);

// Puts an entry into the mapping: an 8-bit entry at the end, any other in front of the first 8-bit
// entry (at the end when there is none); adds its length to the total.
void InsertMapping(tagCanPdo& pdo, const tagCanMapping& entry);

// The first register behind every PDO of that side of the configured slaves, counting from start
// (16-bit arithmetic, as the registers are).
std::uint16_t NextFreeRegister(const CanopenData& data, bool receive, std::uint16_t start);
// Gives the PDOs registers from counter on, each PDO's in a row, passing over the registers others
// hold; counter moves on behind them.
void AssignPdoRegisters(std::vector<tagCanPdo>& pdos, std::uint16_t& counter, const CRegisterSet& others = {});
// The slave joins the master's node list with its receive PDOs from rx and transmit PDOs from tx.
void ConfigureSlave(tagCanSlave& slave, std::uint16_t rx, std::uint16_t tx, const CRegisterSet& others = {});
// The slave leaves the node list: every PDO register becomes 0.
void UnconfigureSlave(tagCanSlave& slave);
// Re-allocation: every configured slave in list order from the two start registers, the counters
// running on from slave to slave.
void ReassignRegisters(CanopenData& data, std::uint16_t rxStart, std::uint16_t txStart, const CRegisterSet& others = {});
// Registers a slave needs on one side when the user places it by hand: the sum over its PDOs, a
// slave without any counting 1.
int ManualRegisterCount(const tagCanSlave& slave, bool receive);
// A range placed by hand: start >= 0 and its last register start + count - 1 at most 7999.
inline bool ManualRangeFits(long long start, int count) { return start >= 0 && start + count - 1 <= kLastRegister; }
// A start register of automatic assignment: 0 .. 7500.
inline bool StartRegisterFits(long long start) { return start >= 0 && start <= kMaxStartRegister; }

// After the PDO's mapped bits changed (the PDO page): with the master assigning the slave's
// registers, counter is that side's next free register and the PDO takes its new size from it (the
// PDO handed out last, first register not 0, grows in place; an earlier one moves to the end; either
// passes over the registers others hold); without (counter null) the first register stays and the
// last follows the size.
void ResizeAddedPdo(tagCanPdo& pdo, std::uint16_t* counter, const CRegisterSet& others = {});
// Removes entry i (the PDO page): the last register follows the new size and a counter right
// behind the old range follows it; a PDO left without entries gets registers 0 and is switched off
// (its COB-ID marked not valid).
void RemoveMapping(tagCanPdo& pdo, int i, std::uint16_t* counter);
}  // namespace canopen
