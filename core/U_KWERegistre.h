// Small settings kept in the registry: KWERegistre reads or writes one string value in one call;
// TRegistre loads every value of one key into a list of typed values (TValReg...), lets a form
// read and change them with defaults, and writes them all back.
#pragma once
#include "platform/rtl/Exception.h"
#include "platform/rtl/Object.h"
#include "platform/win/Registre.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

KWE_DECLARE_EXCEPTION(EGestionRegistre, Exception)

class KWERegistre {
public:
    KWERegistre() = delete;
    // The string value, the key opened read-only; empty when the key or the value is missing.
    static QString Lire(HKEY cleGlobale, const QString& cleLocale, const QString& entree);
    // Writes the string value, creating the key when missing; registry errors reach the caller.
    static void Ecrire(HKEY cleGlobale, const QString& cleLocale, const QString& entree,
                       const QString& valeur);
};

// What the user and the log are told of a damaged settings file (Win::DefinirSurRucheEndommagee,
// registered by InitialiserApplication): the file, what is wrong with it, and the name it was
// kept under once a change set it aside. A warning box when a program's box is wired and this
// is the main thread (the box logs it too), else a line of the error log.
void SignalerRegistreEndommage(const QString& Fichier, const QString& Cause, const QString& CopieGardee);

// One named value of a TRegistre.
class TValReg : public TObject {
public:
    explicit TValReg(const QString& nom) : FNom(nom) {}
    const QString& Nom() const { return FNom; }
    virtual QString AsString() const = 0;
    virtual int32_t AsInteger() const = 0;
    virtual bool AsBoolean() const = 0;
    virtual void SetAsString(const QString& valeur) = 0;
    virtual void SetAsInteger(int32_t valeur) = 0;
    virtual void SetAsBoolean(bool valeur) = 0;
    // Writes the value into the open key.
    virtual void EcrireDansRegistre(TRegistry& registre) const = 0;

private:
    QString FNom;
};

class TValRegString : public TValReg {
public:
    TValRegString(const QString& nom, const QString& valeur) : TValReg(nom), FValeur(valeur) {}
    QString AsString() const override;
    // EGestionRegistre when the text is not an integer.
    int32_t AsInteger() const override;
    bool AsBoolean() const override;   // "TRUE", "VRAI" (any case) or "1"
    void SetAsString(const QString& valeur) override;
    void SetAsInteger(int32_t valeur) override;
    void SetAsBoolean(bool valeur) override;   // "TRUE" / "FALSE"
    void EcrireDansRegistre(TRegistry& registre) const override;

private:
    QString FValeur;
};

class TValRegInteger : public TValReg {
public:
    TValRegInteger(const QString& nom, int32_t valeur) : TValReg(nom), FValeur(valeur) {}
    QString AsString() const override;
    int32_t AsInteger() const override;
    bool AsBoolean() const override;   // non-zero = true
    // A text that is not an integer leaves the value unchanged.
    void SetAsString(const QString& valeur) override;
    void SetAsInteger(int32_t valeur) override;
    void SetAsBoolean(bool valeur) override;
    void EcrireDansRegistre(TRegistry& registre) const override;

private:
    int32_t FValeur;
};

class TValRegBoolean : public TValReg {
public:
    TValRegBoolean(const QString& nom, bool valeur) : TValReg(nom), FValeur(valeur) {}
    QString AsString() const override;   // "TRUE" / "FALSE"
    int32_t AsInteger() const override;
    bool AsBoolean() const override;
    void SetAsString(const QString& valeur) override;
    void SetAsInteger(int32_t valeur) override;   // non-zero = true
    void SetAsBoolean(bool valeur) override;
    void EcrireDansRegistre(TRegistry& registre) const override;   // 32-bit 1 or 0

private:
    bool FValeur;
};

// The values of one key of the company's branch (owned by its Qt parent, as a component).
class TRegistre : public QObject {
public:
    explicit TRegistre(QObject* aOwner = nullptr);
    ~TRegistre() override;

    HKEY RootKey() const { return FRootKey; }
    void SetRootKey(HKEY racine) { FRootKey = racine; }
    const QString& Chemin() const { return FChemin; }
    void SetChemin(const QString& chemin) { FChemin = chemin; }

    bool Existe(const QString& nom) const;
    // The value named nom, appended with the default when absent (whatever the class of an
    // existing value).
    TValReg& Champ(const QString& nom, const QString& defaut);
    TValReg& Champ(const QString& nom, const char* defaut) { return Champ(nom, QString::fromUtf8(defaut)); }
    TValReg& Champ(const QString& nom, int32_t defaut);
    TValReg& Champ(const QString& nom, bool defaut);
    int Count() const { return static_cast<int>(FValeurs.size()); }
    TValReg& Valeur(int index) const { return *FValeurs.at(static_cast<size_t>(index)); }

    // Replaces the list by the values of the key (created when missing); strings become
    // TValRegString, 32-bit values TValRegInteger; other types are skipped.
    void Charger();
    // Writes every value of the list into the key; other values of the key are left alone.
    void Enregistrer();

private:
    TValReg* Trouver(const QString& nom) const;
    void Ouvrir(TRegistry& registre) const;

    QString FChemin = QStringLiteral("Software\\MERIL-TASKA");
    HKEY FRootKey = HKEY_CURRENT_USER;
    std::vector<std::unique_ptr<TValReg>> FValeurs;
};
