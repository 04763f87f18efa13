// Values rendered as the text of SQL literals. KWEValSQL holds the dialect-free services (literal
// of a field value by field type, numbers with "." as decimal separator, the French Boolean
// words) and the seven dialect functions, which a dialect class implements; KWEValSQLJet is the
// Jet dialect, in which the whole system writes its SQL (the engines rewrite it afterwards).
//
// A value never changes the statement it is put in: texts are quoted with their quotes doubled,
// numbers, dates and Booleans are read and written back, and a text that is not of its kind
// raises EConvertError. Numbers are always written with "." whatever the format settings. A text
// holding a NUL character raises EConvertError: no engine stores it as it is on every road.
#pragma once
#include "platform/db/DB.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include <QString>

class KWEValSQL {
public:
    virtual ~KWEValSQL() = default;

    // ---- The dialect: implemented by each dialect class ----
    virtual QString Booleen(bool Valeur) const = 0;
    virtual QString Texte(const QString& Valeur) const = 0;
    // EConvertError for an infinite or undefined value (no SQL literal exists for it).
    virtual QString Reel(double Valeur) const = 0;
    virtual QString LaDate(TDateTime Valeur) const = 0;
    virtual QString Heure(TDateTime Valeur) const = 0;
    virtual QString DateHeure(TDateTime Valeur) const = 0;
    virtual QString DateHeure(const QString& Valeur) const = 0;

    // ---- Services over the dialect of the object they are called on ----
    // False for an empty text, "0", and "FAUX" or "FALSE" in any case; true otherwise.
    QString Booleen(const QString& Valeur) const;
    QString Booleen(const char* Valeur) const { return Booleen(QString::fromUtf8(Valeur)); }
    // The text read with the format settings' number reader, then Reel.
    QString Reel(const QString& Valeur) const;
    // The text read with the date-time reader (a date, a time, or both); LaDate keeps its date,
    // Heure its time (a pure date gives midnight).
    QString LaDate(const QString& Valeur) const;
    QString Heure(const QString& Valeur) const;
    // Literal of a value of a field type: texts and memos Texte; Boolean Booleen (text); float,
    // currency and decimal kinds Reel (text); date LaDate, time Heure, date-time DateHeure
    // (text); integer kinds the integer read and written back (EConvertError when not an
    // integer); every other kind quoted as a text.
    QString Valeur(const QString& Valeur, TFieldType TypeValeur) const;

    // ---- Dialect-free services ----
    static QString BooleenFrancais(bool Valeur);   // "VRAI" or "FAUX"
    // The amount's shortest text with "." as decimal separator.
    static QString Monnaie(Currency Valeur);
    // The number's text (15 significant digits) with "." as decimal separator; EConvertError for
    // an infinite or undefined value.
    static QString Double(double Valeur);
    // The literal of a field value, by field type:
    // - strings: between single quotes, inner single quotes doubled (memos lose a trailing NUL);
    // - integer kinds: "NULL" for a blank text, else the integer read and written back
    //   (EConvertError when the text is not an integer);
    // - Boolean: "FALSE" for "FAUX", an empty text or an integer 0; "TRUE" for "VRAI" or another
    //   integer; the Jet words TRUE, FALSE, YES, NO, ON, OFF upper-cased; EConvertError otherwise;
    // - float, currency, decimal: "NULL" for a blank text, else the number read and written with
    //   Double;
    // - date, date-time (VerifierDate): "0" for no date and no time, "DATESERIAL(y,m,d)" for a date alone,
    //   "TIMESERIAL(h,n,s)" for a time alone, '"dd-mm-yyyy hh:mm:ss"' between single quotes for
    //   both; an empty text is the value 0;
    // - any other type: between single quotes, inner single quotes doubled.
    static QString ValeurChamp(TFieldType TypeChamp, const QString& Valeur);
    // EConvertError when the text holds a NUL character, which no text written to a base may
    // hold (the bound values of the engines are checked with it too).
    static void VerifierSansCaractereNul(const QString& Texte);
    // EConvertError for a date before the year 100, which no base keeps as it is (Jet holds none,
    // and its DATESERIAL, like MySQL, reads a year below 100 as one of 1930 to 2029), and for one
    // after the year 9999, which no engine holds either (a five-digit year written as a date's
    // text would be read back as another date): every literal and bound value of a date is checked
    // with it, so that such a date is refused alike on every engine. The null date and a time
    // alone (30/12/1899) pass.
    static void VerifierDate(TDateTime Valeur);

protected:
    KWEValSQL() = default;
};

// The Jet dialect. Use it through its single instance: KWEValSQLJet::Dialecte().Booleen(true).
class KWEValSQLJet final : public KWEValSQL {
public:
    static const KWEValSQLJet& Dialecte();

    using KWEValSQL::Booleen;
    using KWEValSQL::DateHeure;
    using KWEValSQL::Heure;
    using KWEValSQL::LaDate;
    using KWEValSQL::Reel;

    QString Booleen(bool Valeur) const override;             // "TRUE" or "FALSE"
    // "...", inner " doubled. A text holding "[#]", "[?]" or "[*]" goes between single quotes
    // instead ('...', inner ' doubled): a query un-brackets those wildcards in the double-quoted
    // texts of its INSERT or UPDATE (the ones PreparerChaineSQLJet prepares), so that this text
    // is stored as given whichever road writes it.
    QString Texte(const QString& Valeur) const override;
    QString Reel(double Valeur) const override;              // "." as decimal separator
    QString LaDate(TDateTime Valeur) const override;         // DATESERIAL(y, m, d); VerifierDate
    QString Heure(TDateTime Valeur) const override;          // TIMESERIAL(h, n, s)
    QString DateHeure(TDateTime Valeur) const override;      // LaDate + " + " + Heure
    QString DateHeure(const QString& Valeur) const override;

    // Whether the text holds a bracketed wildcard: "[#]", "[?]" or "[*]".
    static bool ContientJokerEntreCrochets(QStringView Texte);

private:
    KWEValSQLJet() = default;
};
