// UTF8: conversion of UTF-8 bytes to text, and repair of text whose UTF-8 bytes were read one by
// one as ANSI (Windows-1252) characters, as answers of web services sent without a charset are.
#pragma once
#include <QString>

class UTF8 {
public:
    UTF8() = delete;

    // Converts SourceBytes UTF-8 bytes (invalid sequences become U+FFFD). No Source gives 0. No
    // Dest, or MaxDestChars 0, gives the number of characters the text needs. Otherwise, when the
    // text fits in MaxDestChars characters, writes it followed by a NUL (the NUL replaces the last
    // character when the text fills the buffer exactly) and returns the count of characters
    // converted; a text that does not fit writes only the NUL and gives 0.
    static int ToUnicode(char16_t* Dest, int MaxDestChars, const char* Source, int SourceBytes);
    // The text of Size UTF-8 bytes, up to the first NUL.
    static QString ConvertirEnChaine(const char* S, int Size);
    // Replaces every UTF-8 sequence read as ANSI characters that the repair table knows ("Ã©"
    // -> "é", "â‚¬"... see the table in the source) by the character it stands for; text
    // without such sequences is returned unchanged.
    static QString Decoder(const QString& Chaine);
};
