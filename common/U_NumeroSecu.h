// Remainder of a long decimal number given as text, digit by digit, as the social security number
// key and the bank-account key compute it.
#pragma once
#include <QString>
#include <cstdint>

class TNumeroSecu {
public:
    TNumeroSecu() = delete;
    // N mod Diviseur; N holds decimal digits only, at most 255 of them (EConvertError otherwise,
    // and for a divisor of 0).
    static uint8_t _Mod(const QString& N, uint8_t Diviseur);
};
