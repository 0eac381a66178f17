#pragma once
// The XML settings compiled into the program, by resource id: 292 the keyword list of the
// variable names. A text is UTF-8, with or without a byte-order mark.
#include <QByteArray>
#include <QString>

// Largest settings text accepted.
constexpr qsizetype kMaxXMLSettingBytes = 1024 * 1024;

// The text of settings bytes; false when they are larger than kMaxXMLSettingBytes or not UTF-8
// (text is then empty).
bool g_DecodeXMLSetting(const QByteArray& bytes, QString& text);
// The program's settings text of a resource id; false when the program has none or it cannot be
// read.
bool g_fGetXMLSetting(int id, QString& text);
