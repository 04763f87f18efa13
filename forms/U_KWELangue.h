// Translation of the French texts of the user interface into the other languages, from a
// dictionary that is read once, on the first translation asked, through the loader the
// application registers (the common layer registers one over the table LANGUES), then kept in an
// indexed memory table. Main thread only.
#pragma once
#include <QString>
#include <cstdint>
#include <memory>

class TDataSet;

// Source of the dictionary: an open dataset whose first field is the context, the second the
// French text, the next ones the translations, one per language in language order.
class TChargementLangages {
public:
    virtual ~TChargementLangages() = default;
    virtual TDataSet* DataSet() = 0;
};

class KWELangue {
public:
    KWELangue() = delete;

    // Registers the loader; KWELangue owns it and frees it once the dictionary is loaded.
    static void DefinirChargement(std::unique_ptr<TChargementLangages> Chargement);
    static bool ChargementDefini();

    // The text of Chaine (French) in language Langue (0 French, 1 first translation...), in
    // the context Contexte (compared exactly). Langue 0 gives Chaine without reading anything;
    // a text not found, or found with an empty translation, is given back unchanged. The first
    // real request loads the dictionary and raises Exception "Aucun dictionnaire de défini,
    // traduction impossible !" when no loader is registered.
    static QString Traduire(const QString& Contexte, const QString& Chaine, uint8_t Langue);

    // Key form of a French text: ASCII letters lower-cased, blanks and control characters
    // trimmed at both ends, every CR LF removed.
    static QString NormaliserCle(const QString& Chaine);

    static bool DictionnaireCharge();
    // Frees the dictionary (at the end of the process; tests start again from nothing).
    static void LibererDictionnaire();
};
