// Stands for the Windows ANSI (Windows-1252) and OEM (CP850) code pages. Tables of our own, so
// that every byte 0x00-0xFF round-trips: the five bytes Windows-1252 leaves undefined (81 8D 8F
// 90 9D) map to the C1 controls U+0081... as Windows maps them. A character with no byte in the
// code page becomes '?' (as the runtime's conversion does).
#pragma once
#include <QByteArray>
#include <QChar>
#include <QString>

QString AnsiToString(const QByteArray& bytes);     // Windows-1252 -> UTF-16
QByteArray StringToAnsi(const QString& text);      // UTF-16 -> Windows-1252
QString OemToString(const QByteArray& bytes);      // CP850 -> UTF-16
QByteArray StringToOem(const QString& text);       // UTF-16 -> CP850
// True when every character of the text has a byte in Windows-1252.
bool IsAnsiRepresentable(const QString& text);
QChar AnsiByteToChar(unsigned char b);
// -1 when the character has no byte in Windows-1252.
int CharToAnsiByte(QChar c);
// -1 when the character has no byte in CP850.
int CharToOemByte(QChar c);
