#pragma once
// The protocol and configured flag of the CAN records in the system block's stored CANopen part
// (tagCanopenPart, canopenstore.h), edited in place. The record is chosen by the model's CanOnMain
// value: 2 the CANopen network, else the CAN port. A stored form this version cannot read reads as
// unset and is left as it is.
#include <QByteArray>

namespace canopenhead {
// Protocol 2: master.
int GetProtocol(const QByteArray& stored, int canOnMain);
void SetProtocol(QByteArray& stored, int canOnMain, int protocol);
bool IsConfigured(const QByteArray& stored, int canOnMain);
void SetConfigured(QByteArray& stored, int canOnMain, bool on);
// Removes the network's slaves.
void ClearSlaves(QByteArray& stored);
}  // namespace canopenhead
