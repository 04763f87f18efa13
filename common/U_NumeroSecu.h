// The French social security number: its two-digit key and its display form, and the remainder of
// a long decimal number given as text, digit by digit, as the key and the bank-account key compute
// it. A number is 13 characters (sex, year and month of birth, department, commune, order number);
// the department of birth may be written "2A" or "2B" (Corsica) in characters 6 and 7.
#pragma once
#include <QString>
#include <cstdint>

class TNumeroSecu {
public:
    TNumeroSecu() = delete;
    // The key, 1 to 97; 0 for a number blank after trimming. Characters 6 and 7 "2A" make every
    // "2A" of the number "19", else "2B" makes every "2B" "18"; the number is then padded on the
    // right with "0" up to 13 characters (a longer one stays whole). Any other character than a
    // digit raises EConvertError, as does a number of more than 255 characters.
    static int CalculCleSecu(const QString& NumSecu);
    // The number with a blank between its groups (13 digits give 1, 2, 2, 2, 3 and 3), then a
    // blank and the key on at least two digits ("05"); a key of -1 gives a trailing blank instead.
    static QString FormaterNumeroSecu(const QString& NumSecu, int Cle);
    // N mod Diviseur; N holds decimal digits only, at most 255 of them (EConvertError otherwise,
    // and for a divisor of 0).
    static uint8_t _Mod(const QString& N, uint8_t Diviseur);
};
