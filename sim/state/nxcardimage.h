#pragma once
// The storage card as a file of its own (nxsim --card FILE): the card's files by slot, so a
// card written by one simulated controller can be read by another. A QDataStream image with a
// magic and a version, read completely before anything of it is used, written atomically.
#include "sim/state/nxfilestore.h"
#include <QByteArray>
#include <QString>

// Two copies of every slot at most of the largest transfer, and a little for the frame.
qint64 g_MaxNxCardImageSize();
QByteArray g_EncodeNxCard(const CNxFileStore::Slots& card);
bool g_DecodeNxCard(const QByteArray& bytes, CNxFileStore::Slots& out, QString* error);
