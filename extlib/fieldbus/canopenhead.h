#pragma once
// The CANopen part of the system block as far as it is defined today: a head of four bytes
// (byte 0 the CAN port's protocol, byte 1 its configured flag, byte 2 the CANopen network's
// protocol, byte 3 its configured flag) before the slaves, which are carried unchanged. The
// record is chosen by the model's CanOnMain value: 2 the CANopen network, else the CAN port.
#include <QByteArray>

namespace canopenhead {
constexpr int kHeadSize = 4;
// Protocol 2: master.
int GetProtocol(const QByteArray& stored, int canOnMain);
void SetProtocol(QByteArray& stored, int canOnMain, int protocol);
bool IsConfigured(const QByteArray& stored, int canOnMain);
void SetConfigured(QByteArray& stored, int canOnMain, bool on);
// Drops the slaves after the head.
void ClearSlaves(QByteArray& stored);
}  // namespace canopenhead
