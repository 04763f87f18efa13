// The framework's value toolbox: static classes that count, cut, replace and convert texts
// (KWEChaine) and turn values of one kind into another (booleans, tolerant decimal comparison,
// open-array constants, variants, memos and rich texts, zoned decimals, OEM text, short strings),
// plus a small list of integers. Every static class is stateless and reentrant; failures raise
// EKWEException with Fonction = "Classe.Operation()" and code 0.
#pragma once
#include "platform/rtl/Currency.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/SysUtils.h"
#include <QChar>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

class QJsonObject;
class QObject;
class TStringList;
class TVarRec;
class Variant;

// The runtime's short string: byte 0 holds the length (0 to 255), bytes 1..length the characters
// in the ANSI code page (Windows-1252). Bytes after the length are not significant.
using ShortString = std::array<uint8_t, 256>;

// Raised by TKWEWPChaine when a text does not fit in a short string; carries only its message.
KWE_DECLARE_EXCEPTION(EKWEWPTailleChaineException, Exception)

// String toolbox. Positions are 1-based unless an operation says otherwise (LastIndexOfAny).
class KWEChaine {
public:
    KWEChaine() = delete;

    // Non-overlapping occurrences of SousChaine ("aa" occurs twice in "aaaa"); 0 for an empty one.
    static int CompterOccurences(const QString& Chaine, const QString& SousChaine);
    static bool PossedeOccurence(const QString& Chaine, const QString& SousChaine);
    // Reads the whole list text as OEM (CP850) characters and sets it back converted.
    static void ConvertirListeOEMEnChar(TStringList& ListeOEM);
    // Accent folding: "é" -> "e", "Æ" -> "AE", "œ" -> "oe"...
    static QString ConvertirCaracteresEtendus(const QString& Chaine);

    // Conversions: an empty text gives 0. On a parse or range error the result is 0, or the
    // runtime's EConvertError is raised again when RenvoyerException is true.
    static int ConvertirEnEntier(const QString& Chaine, bool RenvoyerException);
    static int ConvertirEnEntierIgnorerEspace(const QString& Chaine, bool RenvoyerException);
    static int64_t ConvertirEnEntier64(const QString& Chaine, bool RenvoyerException);
    static int64_t ConvertirEnEntier64IgnorerEspace(const QString& Chaine, bool RenvoyerException);
    static double ConvertirEnDouble(const QString& Chaine, bool RenvoyerException);
    // Blanks and hard blanks removed, "." and "," both read as the decimal separator.
    static double ConvertirEnDoubleIgnorerEspace(const QString& Chaine, bool RenvoyerException);

    // Decimal with at least NbDigits digits, zero-padded after the sign; -1 (no code) gives "".
    static QString ConvertirCodeNumSurNDigits(int Code, int NbDigits);
    // The same for an integer text; another text raises EKWEException.
    static QString ConvertirCodeNumSurNDigits(const QString& Code, int NbDigits);
    static QString ConvertirCodeNumSur2Digits(int Code);
    static QString ConvertirCodeNumSur2Digits(const QString& Code);
    // Repairs a line of a UTF-8 file that was read as ANSI text (byte-order mark dropped).
    static QString ConvertirUTF8EnString(const QString& Ligne);

    // Removes every blank (U+0020).
    static QString SupprimerEspaces(const QString& Chaine);
    // Removes every blank and every hard blank (U+00A0).
    static QString RetirerEspaces(const QString& S);
    // EKWEException when the text holds more than 255 characters.
    static void ConvertirEnShortString(const QString& Chaine, ShortString& Result);

    // Removes the first element (or the last one with Inverse) of Chaine and returns it; no
    // separator left: the whole text is returned and Chaine becomes empty. Case-sensitive.
    static QString ExtraireEltSyntaxical(QString& Chaine, QChar Separateur, bool Inverse = false);
    static QString ExtraireEltSyntaxical(QString& Chaine, const QString& Separateur,
                                         bool Inverse = false);
    // 1-based position ignoring ASCII case; 0 when absent or when SousChaine is empty.
    static int PosIgnoreCase(const QString& SousChaine, const QString& Chaine);
    // Replaces each value of Liste in turn (each one sees the previous replacements).
    static QString Remplacer(const QString& Chaine, const QStringList& Liste,
                             const QString& NouvelleValeur, TReplaceFlags Flags);
    // Replaces, ignoring case, only outside the literals quoted with " or '.
    static QString RemplacerHorsChaines(const QString& Chaine, const QString& AncienneValeur,
                                        const QString& NouvelleValeur);
    static QString RemplacerHorsChaines(const QString& Chaine, const QStringList& Liste,
                                        const QString& NouvelleValeur);
    // Digits and ASCII letters only (and blanks when Espace); an empty text is true.
    static bool EstAlphaNumerique(const QString& S, bool Espace);
    // Key filter of code fields: the key is upper-cased, or replaced by #0 when refused.
    static void CaracteresCodeAutorise(QChar& Key, bool AutoriserDiese, bool AutoriserMeta);
    // The text in the OEM code page, each OEM byte read back as an ANSI character.
    static QString ConvertirEnOEM(const QString& Src);
    // 0-based position of the last occurrence of any of the values; -1 when none occurs.
    static int LastIndexOfAny(const QString& S, const QStringList& AChercher);
    // Cuts a text longer than TailleMax and appends "...".
    static QString Tronquer(const QString& S, int TailleMax, bool DernierMotEntier);
    // Lower-case accented vowels lose their accent, then ASCII upper-casing.
    static QString ConvertirEnMajuscule(const QString& ChaineEntree);
    // Amount from a typed text ("." accepted as decimal separator, blanks and thousands
    // separators removed); empty gives 0; EConvertError otherwise.
    static Currency ConvertirChaineEnCurr(const QString& Chaine);
    static bool EstDebutJSON(const QString& Chaine);
    static bool EstJSONVide(const QString& Chaine);
    // Value at a member name or dotted path ("a.b[1].c") as text; "" when absent or not a
    // scalar value.
    static QString RecupererValeurJSON(const QString& CleChercher,
                                       const QJsonObject& JsonObjectAChercher);
    static bool EstUnEntier(const QString& Chaine);
    static bool EstUnEntierFlottant(const QString& Chaine);
};

// Booleans to and from text.
class KWEBooleen {
public:
    KWEBooleen() = delete;
    // "True" or "False".
    static QString ConvertirEnChaine(bool Bool);
    // TRUE/VRAI/1 and FALSE/FAUX/0, any case, surrounding blanks ignored; else EKWEException.
    static bool ObtenirDepuisChaine(const QString& ChaineBool);
};

// Tolerant comparison of decimal numbers: values closer than Ecart are equal. A negative Ecart
// means the default tolerance 1E-8; 0 means exact comparison.
class KWEDecimal {
public:
    KWEDecimal() = delete;
    static constexpr long double EcartDefaut = 1E-8L;
    static bool EstSuperieur(long double V1, long double V2, long double Ecart = -1);
    static bool EstSuperieurOuEgal(long double V1, long double V2, long double Ecart = -1);
    static bool EstInferieur(long double V1, long double V2, long double Ecart = -1);
    static bool EstInferieurOuEgal(long double V1, long double V2, long double Ecart = -1);
    static bool EstEgal(long double V1, long double V2, long double Ecart = -1);
    static bool EstDifferent(long double V1, long double V2, long double Ecart = -1);

private:
    // 0 when equal within the tolerance, 1 when V1 is greater, -1 when smaller.
    static int Comparer(long double V1, long double V2, long double Ecart);
};

// Text of one element of an open array of constants (messages, SQL key values).
class KWEVarRec {
public:
    KWEVarRec() = delete;
    // Integers in decimal, Booleans "VRAI"/"FAUX", floats and currencies with the locale
    // settings, texts and characters as they are; a pointer raises EKWEException.
    static QString ConvertirEnChaine(const TVarRec& Value);
    // A variant element: KWEVariant::ConvertirEnChaine.
    static QString ConvertirEnChaine(const Variant& Value);
};

// Text of a variant: floats, currencies and dates with the locale settings, the rest as the
// runtime converts it ("" for empty and null).
class KWEVariant {
public:
    KWEVariant() = delete;
    static QString ConvertirEnChaine(const Variant& V);
};

// OEM (CP850) text read as ANSI, turned back into its characters.
class KWEOEM {
public:
    KWEOEM() = delete;
    // Src's characters are taken as ANSI bytes and decoded from the OEM code page into Dst
    // (Dst may be Src). False when a character of Src has no ANSI byte (it becomes '?').
    static bool ConvertirEnChar(const QString& Src, QString& Dst);
};

// Memo texts read from the engines.
class KWEMemo {
public:
    KWEMemo() = delete;
    // Removes one trailing null character; any other text comes back unchanged.
    static QString Formater(const QString& Memo);
};

// Rich-text (RTF) memos and the rich-edit controls that show them.
class KWERichText {
public:
    KWERichText() = delete;
    static constexpr int TailleMaxRichText = 1000000;
    // KWEMemo::Formater of the text followed by CR LF.
    static QString Formater(const QString& RichText);
    // True when the text holds at most 1,000,000 characters.
    static bool VerifierTailleRichText(const QString& RichTextAVerifier);
    // Loads the formatted text into the control, interpreting RTF markup ("{\rtf..."); a text
    // without markup is loaded as plain text. ObjetRichEdit is a QTextEdit (or a QTextDocument);
    // another object raises EInvalidCast.
    static void ChargerRichEdit(const QString& Texte, QObject* ObjetRichEdit);
    // The control's content as RTF markup.
    static QString DechargerRichEdit(QObject* ObjetRichEdit);
};

// A list of 32-bit integers. Not locked: one thread at a time.
class KWEListeEntier : public TObject {
public:
    int Count() const { return int(FElements.size()); }
    void Ajouter(int Value);
    // Empties Dest, then appends every element in order.
    void Copier(KWEListeEntier& Dest) const;
    // Index of the first element equal to Value, -1 when absent.
    int Trouver(int Value) const;
    void ToutSupprimer();
    // Elements in decimal joined by Separateur ("" for an empty list).
    QString EnChaine(QChar Separateur) const;
    // Read and overwrite the element at Idx; an index outside the list raises EListError.
    int LElements(int Idx) const;
    void EElements(int Idx, int Value);

private:
    void VerifierIndex(int Idx) const;
    std::vector<int> FElements;
};

// Signed zoned decimal of fixed-width interchange files.
class KWECobol {
public:
    KWECobol() = delete;
    // |C| in hundredths, right-aligned on Lg characters, zero-filled; for a negative amount
    // the last digit d becomes the character of code d + 112 ("p" to "y").
    static QString Convertir(Currency C, int Lg);
};

// Conversion of a text to a short string (unit of the word-processing interchange).
class TKWEWPChaine {
public:
    TKWEWPChaine() = delete;
    // EKWEWPTailleChaineException when the text holds more than 255 characters.
    static void ConvertirEnShortString(const QString& Chaine, ShortString& Result);
};

// Text of a short string (its bytes read in the ANSI code page).
QString ShortStringToString(const ShortString& S);
