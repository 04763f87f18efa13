// Stands for the Windows ANSI (Windows-1252) and OEM (CP850) code pages. Tables of our own, so
// that every byte 0x00-0xFF round-trips: the five bytes Windows-1252 leaves undefined (81 8D 8F
// 90 9D) map to the C1 controls U+0081... as Windows maps them. A character with no byte in the
// code page becomes '?' (as the runtime's conversion does).
#pragma once
#include <QByteArray>
#include <QChar>
#include <QString>

QString AnsiToString(const QByteArray& bytes);     // Windows-1252 -> UTF-16
// The text of a file people edit by hand (a settings file), whichever of the two encodings the
// editor saved it in: UTF-8 behind a byte-order mark (a second mark is a character of the text);
// UTF-8 when the bytes are well-formed UTF-8 with one at least beyond ASCII (a Linux editor's,
// without a mark: Windows-1252 text with accents is practically never well-formed UTF-8);
// Windows-1252 otherwise.
QString AnsiOrUtf8ToString(const QByteArray& bytes);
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
