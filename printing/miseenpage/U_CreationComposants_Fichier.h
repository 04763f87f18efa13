// The layout file (".cde"): the signature (the short string "CDE"), a version byte (13 written),
// the header record, then one entry per component (type byte and fixed record) up to the end of
// the file. Integers are little-endian, texts are length-prefixed Windows-1252 with filler up to
// their declared size, colours are 32-bit values. TEnregOctets reads and writes fields of one
// record at their offsets and refuses what does not fit its field.
#pragma once
#include "printing/miseenpage/U_CreationComposants.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

constexpr int kVersionCDE = 13;
constexpr int kTailleHeader = 1522;
constexpr int kTailleHeaderAncien = 1523;   // versions 4 and below

enum TTypeAcces : uint8_t { taNormal, taEnreg, taCommentaire };

struct TEnregHeader {
    TTypeAcces _TypeAcces = taNormal;
    bool _UtiliserMDP = false;
    QString _NomEtat;        // str[64]
    QString _Auteur;         // str[64]
    QString _MDP;            // str[64]
    QString _Commentaires;   // str[255]
    QString _Alias;          // str[255]
    QString _Table;          // str[255]
    QString _CheminCom;      // str[255]
    QString _FichierCom;     // str[255]
    QByteArray _Filler = QByteArray(42, '\0');
    uint8_t _Orientation = 0;   // 0 portrait, 1 landscape
    uint16_t _TailleGrille = 0;
    bool operator==(const TEnregHeader&) const = default;
};

// The default logical base of report layouts, empty until set; the program's start-up has the
// opening of the firm's common data set it ("DB_C_COMMUN").
void DefinirBaseParDefautEtats(const QString& NomBase);
QString BaseParDefautEtats();

// The version byte, or -1 for a file of fewer than 5 bytes or without the signature; the file
// is then at offset 5.
int LireVersionCDE(TFichierCDE& Fichier);
// The header of that version (1523 bytes up to version 4, converted; 1522 after). A grid step
// above 65535 in an old header raises ERangeError.
void LireHeaderCDE(int Version, TFichierCDE& Fichier, TEnregHeader& Header);
// Signature, version 13 and the header.
void EcrireHeaderCDE(TFichierCDE& Fichier, const TEnregHeader& Header);
QByteArray HeaderVersOctets(const TEnregHeader& Header);
TEnregHeader OctetsVersHeader(const QByteArray& Octets);

// One record's bytes. Reads outside the record, text lengths beyond their field and enumerations
// beyond their last value raise EInOutError; texts of more than 255 characters raise
// EKWEException (KWEChaine.ConvertirEnShortString).
class TEnregOctets {
public:
    explicit TEnregOctets(int Taille) : FOctets(Taille, '\0') {}
    explicit TEnregOctets(QByteArray Octets) : FOctets(std::move(Octets)) {}
    const QByteArray& Octets() const { return FOctets; }

    void EcrireOctet(int Pos, uint8_t Valeur);
    void EcrireEntier(int Pos, int32_t Valeur);
    void EcrireMot(int Pos, uint16_t Valeur);
    // str[Max]: the first Max characters of the text.
    void EcrireChaine(int Pos, int Max, const QString& Texte);
    // Fixed zone of Taille bytes, one byte per character, padded with zeros.
    void EcrireZone(int Pos, int Taille, const QByteArray& Octets);
    void EcrireRect(int Pos, const TRectangle& R);
    void EcrirePolice(int Pos, const TPolice& Font);

    uint8_t LireOctet(int Pos) const;
    bool LireBooleen(int Pos) const { return LireOctet(Pos) != 0; }
    // An enumeration byte; a value above Dernier raises EInOutError.
    uint8_t LireEnum(int Pos, int Dernier) const;
    int32_t LireEntier(int Pos) const;
    uint16_t LireMot(int Pos) const;
    QString LireChaine(int Pos, int Max) const;
    // Up to the first zero byte of the zone (or the whole zone).
    QByteArray LireZone(int Pos, int Taille) const;
    TRectangle LireRect(int Pos) const;
    TPolice LirePolice(int Pos) const;

private:
    void Verifier(int Pos, int Taille) const;
    QByteArray FOctets;
};
constexpr int kTaillePolice = 42;
