// The MySQL engine's rewriting of statements and its date-time texts: SELECT statements get the
// NULL, bracket, Boolean and date rules, action statements the whole Jet-to-MySQL rewriting; a
// Jet date-time sum DATESERIAL(...) + TIMESERIAL(...) becomes one MySQL date-time; literals of
// date-times, and the reading of the server's date-time texts. A run sends the same texts again
// and again: each text is rewritten once per thread (and per escaping setting), then remembered.
#include "data/sql/U_KWEAdaptationSQL.h"
#include "data/sql/U_KWEAdaptationSQL_Interne.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/MemoTraduction.h"

#include <cstdlib>

namespace {

bool EstEntier(const QString& Texte)
{
    bool ok = false;
    Texte.trimmed().toInt(&ok);
    return ok;
}

// The "(" of a call whose name is token k, or -1.
qsizetype ParentheseAppel(const TSqlTokens& t, qsizetype k)
{
    const qsizetype p = k + 1;
    return p < t.Count() && t.IsSymbol(p, u"(") ? p : -1;
}

// The call at token k named Nom: its last token (the closing ")"), or -1.
qsizetype FinAppel(const TSqlTokens& t, qsizetype k, QStringView Nom)
{
    if (k < 0 || k >= t.Count() || !t.IsWord(k, Nom))
        return -1;
    const qsizetype open = ParentheseAppel(t, k);
    return open < 0 ? -1 : t.ClosingParenthesis(open);
}

// The arguments of the call whose "(" is token Open and ")" token Close, split at the commas of
// depth 0, trimmed.
QStringList Arguments(const TSqlTokens& t, qsizetype Open, qsizetype Close)
{
    QStringList args;
    int profondeur = 0;
    qsizetype debut = Open + 1;
    for (qsizetype q = Open + 1; q <= Close; ++q) {
        if (t.IsSymbol(q, u"("))
            ++profondeur;
        else if (t.IsSymbol(q, u")") && q < Close)
            --profondeur;
        if (q == Close || (profondeur == 0 && t.IsSymbol(q, u","))) {
            args << t.Slice(debut, q).trimmed();
            debut = q + 1;
        }
    }
    return args;
}

// The seconds of TIMESERIAL(h, m, s) with three integers (Jet carries seconds into minutes and
// minutes into hours); false for anything else.
bool SecondesHeure(const QStringList& a, qint64& Secondes)
{
    if (!EstEntier(a[0]) || !EstEntier(a[1]) || !EstEntier(a[2]))
        return false;
    Secondes = qint64(a[0].trimmed().toInt()) * 3600 + qint64(a[1].trimmed().toInt()) * 60 + a[2].trimmed().toInt();
    return true;
}

// The time of TIMESERIAL(h, m, s) as a MySQL time literal for three integers ("30:0:0" and
// "-6:0:0" are times MySQL adds as they stand); empty beyond what a MySQL time holds (838 hours).
QString Heure(const QStringList& a)
{
    qint64 s = 0;
    if (!SecondesHeure(a, s) || std::abs(s) >= 838LL * 3600)
        return QString();
    const qint64 t = std::abs(s);
    return QStringLiteral("'%1%2:%3:%4'").arg(s < 0 ? QStringLiteral("-") : QString()).arg(t / 3600).arg(t / 60 % 60).arg(t % 60);
}

// Date plus the time of TIMESERIAL(h, m, s): a time literal added to it, or else the seconds the
// stand-in counts (minutes and seconds beyond 60 carried) added to it, each argument truncated,
// or for a statement from outside the firm (Journal) rounded half to even as Jet takes its whole
// numbers; Journal: the sum as the stand-in computes it, on the date's number of days (a time
// added to a date before 30/12/1899 counts from its day towards it).
QString DatePlusHeure(const QString& Date, const QStringList& a, bool Journal)
{
    const QString heure = Heure(a);
    if (!heure.isEmpty() && !Journal)
        return QStringLiteral("TIMESTAMP(%1, %2)").arg(Date, heure);
    qint64 s = 0;
    const QString secondes =
        SecondesHeure(a, s) ? QString::number(s)
        : Journal ? QStringLiteral("ROUND((%1) * 1e0) * 3600 + ROUND((%2) * 1e0) * 60 + ROUND((%3) * 1e0)").arg(a[0], a[1], a[2])
                  : QStringLiteral("TRUNCATE(%1, 0) * 3600 + TRUNCATE(%2, 0) * 60 + TRUNCATE(%3, 0)").arg(a[0], a[1], a[2]);
    if (Journal)
        return Jet2MySQL::DateDeSecondesJet(QStringLiteral("(%1 + %2)").arg(Jet2MySQL::SecondesJet(Date), secondes));
    return QStringLiteral("TIMESTAMPADD(SECOND, %1, %2)").arg(secondes, Date);
}

}   // namespace

void TKWEMoteurMySQL::RemplacerDateHeureSerial(QString& Requete, bool Journal)
{
    if (!Requete.contains(QLatin1String("TIMESERIAL"), Qt::CaseInsensitive)
        || !Requete.contains(QLatin1String("DATESERIAL"), Qt::CaseInsensitive))
        return;
    bool change = true;
    // One sum per pass: the tokens are read again after each replacement.
    while (change) {
        change = false;
        const TSqlTokens t(Requete);
        for (qsizetype k = 0; k < t.Count() && !change; ++k) {
            const bool dateDAbord = t.IsWord(k, u"DATESERIAL");
            if (!dateDAbord && !t.IsWord(k, u"TIMESERIAL"))
                continue;
            const qsizetype fin1 = FinAppel(t, k, dateDAbord ? u"DATESERIAL" : u"TIMESERIAL");
            if (fin1 < 0)
                continue;
            const qsizetype plus = t.Next(fin1);
            if (plus >= t.Count() || !t.IsSymbol(plus, u"+"))
                continue;
            const qsizetype k2 = t.Next(plus);
            const qsizetype fin2 = FinAppel(t, k2, dateDAbord ? u"TIMESERIAL" : u"DATESERIAL");
            if (fin2 < 0)
                continue;
            const qsizetype debutDate = dateDAbord ? k : k2, finDate = dateDAbord ? fin1 : fin2;
            const qsizetype debutHeure = dateDAbord ? k2 : k, finHeure = dateDAbord ? fin2 : fin1;
            const QStringList h = Arguments(t, debutHeure + 1, finHeure);
            if (h.size() != 3)
                continue;
            const QStringList d = Arguments(t, debutDate + 1, finDate);
            QString somme = DatePlusHeure(t.Slice(debutDate, finDate + 1), h, Journal);
            // The null date with a time: that time from the server's zero date.
            qint64 secondes = 0;
            if (d.size() == 3 && d[0] == QLatin1String("1899") && d[1] == QLatin1String("12") && d[2] == QLatin1String("30")
                && SecondesHeure(h, secondes))
                somme = secondes >= 0 && secondes < 86400 ? QStringLiteral("'0000-00-00 %1").arg(Heure(h).mid(1))
                                                          : Jet2MySQL::HeureSerial(secondes);
            Requete = t.Slice(0, k) + somme + t.Slice(fin2 + 1, t.Count());
            change = true;
        }
    }
}

QString TKWEMoteurMySQL::VerificationSuppression(const QString& Texte, const std::function<QString(const QString&)>& Colonne)
{
    const TSqlTokens t(Texte);
    const qsizetype del = t.Next(-1);
    if (!t.IsWord(del, u"DELETE"))
        return QString();
    const auto estNom = [&](qsizetype k) {
        return k < t.Count() && (t[k].Kind == TSqlTokenKind::QuotedName || t[k].Kind == TSqlTokenKind::Word);
    };
    const auto nom = [&](qsizetype k) {
        QString n = t.TokenText(k).toString();
        return t[k].Kind == TSqlTokenKind::QuotedName ? n.mid(1, n.size() - 2) : n;
    };
    // The clause after the tables: WHERE at the depth of the statement, or the end.
    const auto clause = [&](qsizetype De) {
        int profondeur = 0;
        for (qsizetype k = De; k < t.Count(); ++k) {
            if (t.IsSymbol(k, u"("))
                ++profondeur;
            else if (t.IsSymbol(k, u")"))
                --profondeur;
            else if (profondeur == 0 && t.IsWord(k, u"WHERE"))
                return k;
        }
        return t.Count();
    };
    qsizetype from = t.Next(del);
    qsizetype tables = -1, fin = -1;
    QString cible;
    if (t.IsWord(from, u"FROM")) {
        // DELETE FROM t [a] [USING ...] [WHERE ...]
        const qsizetype n = t.Next(from);
        if (!estNom(n))
            throw Exception(QStringLiteral("Suppression non lue pour MySQL !"));
        cible = nom(n);
        qsizetype apres = t.Next(n);
        if (estNom(apres) && !t.IsWord(apres, u"WHERE") && !t.IsWord(apres, u"USING")) {
            if (t.IsWord(apres, u"AS"))
                apres = t.Next(apres);
            cible = nom(apres);
            apres = t.Next(apres);
        }
        if (t.IsWord(apres, u"USING"))
            tables = t.Next(apres);
        else
            tables = n;
        fin = clause(tables);
    } else if (estNom(from) && t.IsSymbol(t.Next(from), u".") && t.IsSymbol(t.Next(t.Next(from)), u"*")) {
        // DELETE t.* FROM ... [WHERE ...]
        cible = nom(from);
        const qsizetype f = t.Next(t.Next(t.Next(from)));
        if (!t.IsWord(f, u"FROM"))
            throw Exception(QStringLiteral("Suppression non lue pour MySQL !"));
        tables = t.Next(f);
        fin = clause(tables);
    } else {
        throw Exception(QStringLiteral("Suppression non lue pour MySQL !"));
    }
    // The table the target names: itself, or the table it is the alias of.
    QString colonne = Colonne(cible);
    for (qsizetype k = tables; colonne.isEmpty() && k < fin; k = t.Next(k)) {
        qsizetype a = t.Next(k);
        if (t.IsWord(a, u"AS"))
            a = t.Next(a);
        if (estNom(k) && estNom(a) && a < fin && nom(a).compare(cible, Qt::CaseInsensitive) == 0)
            colonne = Colonne(nom(k));
    }
    if (colonne.isEmpty())
        throw Exception(QStringLiteral("Table de la suppression \"%1\" non lue pour MySQL !").arg(cible));
    const QString champ = QStringLiteral("`%1`.`%2`").arg(QString(cible).replace(u'`', QStringLiteral("``")),
                                                        QString(colonne).replace(u'`', QStringLiteral("``")));
    return QStringLiteral("UPDATE %1 SET %2 = %2 %3").arg(t.Slice(tables, fin).trimmed(), champ, t.Slice(fin, t.Count()).trimmed()).trimmed();
}

void TKWEMoteurMySQL::RemplacerBooleens(QString& Requete)
{
    if (!Requete.contains(QLatin1String("TRUE"), Qt::CaseInsensitive)
        && !Requete.contains(QLatin1String("FALSE"), Qt::CaseInsensitive))
        return;
    const TSqlTokens t(Requete);
    TSqlRewriter r(t);
    bool change = false;
    for (qsizetype k = 0; k < t.Count(); ++k) {
        if (!t.IsSymbol(k, u"="))
            continue;
        qsizetype v = k + 1;
        if (v < t.Count() && t[v].Kind == TSqlTokenKind::Blank && t.TokenText(v) == u" ")
            ++v;
        if (v >= t.Count() || !(t.IsWord(v, u"TRUE") || t.IsWord(v, u"FALSE")))
            continue;
        const bool vrai = t.IsWord(v, u"TRUE");
        for (qsizetype q = k + 1; q <= v; ++q)
            r[q].clear();
        r[k] = vrai ? QStringLiteral("= 1") : QStringLiteral("= 0");
        change = true;
    }
    if (change)
        Requete = r.Result();
}

void TKWEMoteurMySQL::AdapterRequete(QString& Requete)
{
    thread_local TMemoTraduction<> memo;
    Requete = memo.Traduire(Requete, [this](const QString& Texte) {
        QString r = Texte.trimmed();
        RemplacerDateHeureSerial(r);
        TKWEDAL::AdapterRequete(r);
        Jet2MySQL::RetirerCrochets(r);
        // Jet's text operators, which MySQL would read as bitwise AND and sums of numbers.
        Jet2MySQL::RemplacerOperateursTexte(r);
        RemplacerBooleens(r);
        Jet2MySQL::RemplacerDateSerial(r);
        Jet2MySQL::RemplacerDateDuJour(r);
        return r;
    });
}

void TKWEMoteurMySQL::AdapterRequeteAction(QString& Requete)
{
    // The escaping of literals is an engine's setting: one memo for each.
    thread_local TMemoTraduction<> memos[2];
    Requete = memos[GestionCaractereEchappement ? 1 : 0].Traduire(Requete, [this](const QString& Texte) {
        QString r = Texte;
        RemplacerDateHeureSerial(r);
        AdapterRequeteMySQL(r, true);
        DoublerBarresSansEchappement(r);
        return r;
    });
}

QString TKWEMoteurMySQL::TexteActionGarde(const QString& Requete)
{
    // The server's IF, which Jet and the stand-in do not know, written by the client: refused
    // before the rewriting writes its own.
    adaptationsql::RefuserIf(Requete);
    QString r = Requete;
    // Jet takes the fractions of these whole numbers rounded half to even, before the sums of a
    // date and a time are read.
    Jet2MySQL::ArrondirArgumentsSerial(r);
    RemplacerDateHeureSerial(r, true);
    // Jet's "+" joins two texts and adds days to a date: the columns' natures, from the tables
    // the statement names.
    QStringList tables;
    {
        const TSqlTokens t(r);
        for (qsizetype k = 0; k < t.Count(); ++k) {
            if (!(t.IsWord(k, u"UPDATE") || t.IsWord(k, u"FROM") || t.IsWord(k, u"JOIN") || t.IsWord(k, u"INTO")))
                continue;
            const qsizetype n = t.Next(k);
            if (n >= t.Count() || (t[n].Kind != TSqlTokenKind::Word && t[n].Kind != TSqlTokenKind::QuotedName))
                continue;
            QString nom = t.TokenText(n).toString();
            if (t[n].Kind == TSqlTokenKind::QuotedName)
                nom = nom.mid(1, nom.size() - (t[n].Closed ? 2 : 1));
            if (!tables.contains(nom, Qt::CaseInsensitive))
                tables << nom;
        }
    }
    // What the server says of a column: its nature for the rewriting.
    const auto natureDe = [this](const QString& Table, const QString& Colonne) {
        switch (TypeStockage(Table, Colonne)) {
        case ftString:
        case ftWideString:
        case ftMemo:
        case ftWideMemo: return TNatureColonne::Texte;
        case ftDate:
        case ftTime:
        case ftDateTime: return TNatureColonne::Date;
        case ftBoolean: return TNatureColonne::Booleen;
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftLargeint:
        case ftAutoInc: return TNatureColonne::Entier;
        case ftCurrency:
        case ftBCD: return TNatureColonne::Monnaie;
        case ftFloat: return TNatureColonne::Nombre;
        default: return TNatureColonne::Inconnue;
        }
    };
    TDescriptionTables description;
    description.Nature = natureDe;
    description.Colonnes = [this](const QString& Table) { return ColonnesStockage(Table); };
    Jet2MySQL::TransformerJournal(
        r,
        [&](const QString& Colonne) {
            TNatureColonne nature = TNatureColonne::Inconnue;
            for (const QString& table : tables) {
                const TNatureColonne n = natureDe(table, Colonne);
                if (n == TNatureColonne::Inconnue)
                    continue;
                // A name two tables give different natures is not known.
                if (nature != TNatureColonne::Inconnue && nature != n)
                    return TNatureColonne::Inconnue;
                nature = n;
            }
            return nature;
        },
        description);
    return r;
}

void TKWEMoteurMySQL::Echapper(QString& Requete)
{
    if (GestionCaractereEchappement)
        Jet2MySQL::GererCaractereEchappement(Requete);
    else
        DoublerBarresSansEchappement(Requete);
}

void TKWEMoteurMySQL::DoublerBarresSansEchappement(QString& Requete) const
{
    // The server reads a backslash in a literal as an escape (its mode is not NO_BACKSLASH_ESCAPES):
    // on a connection that leaves its literals in the Jet form, a user's text ending with a
    // backslash would end its literal early. Doubled, it is stored as typed.
    if (!GestionCaractereEchappement)
        Jet2MySQL::DoublerBarresObliques(Requete);
}

QString TKWEMoteurMySQL::FormaterDateHeureSQL(int Annee, int Mois, int Jour, TDateTime DateHeure)
{
    int h = 0, n = 0, s = 0, ms = 0;
    DecodeTime(DateHeure, h, n, s, ms);
    if (Annee == 0 && Mois == 0 && Jour == 0) {
        if (h == 0 && n == 0 && s == 0)
            return QStringLiteral("DATE(0-0-0)");
        return QStringLiteral("'0-0-0 %1:%2:%3'").arg(h).arg(n).arg(s);
    }
    return QStringLiteral("TIMESTAMP('%1-%2-%3 %4:%5:%6')").arg(Annee).arg(Mois).arg(Jour).arg(h).arg(n).arg(s);
}

bool TKWEMoteurMySQL::LireDateHeure(const QString& Texte, TDateTime& Valeur)
{
    const QString t = Texte.trimmed();
    const int blanc = int(t.indexOf(QLatin1Char(' ')));
    QString date = blanc < 0 ? t : t.left(blanc);
    QString heure = blanc < 0 ? QString() : t.mid(blanc + 1).trimmed();
    // A time column: the time alone.
    if (blanc < 0 && date.contains(QLatin1Char(':')) && !date.contains(QLatin1Char('-'))) {
        heure = date;
        date.clear();
    }
    int j = 0, m = 0, a = 0;
    if (!date.isEmpty()) {
        const QStringList p = date.split(QLatin1Char('-'));
        if (p.size() != 3)
            return false;
        bool ok1 = false, ok2 = false, ok3 = false;
        const int tiret = int(date.indexOf(QLatin1Char('-')));
        if (tiret < 3) {
            j = p[0].toInt(&ok1);
            m = p[1].toInt(&ok2);
            a = p[2].toInt(&ok3);
        } else {
            a = p[0].toInt(&ok1);
            m = p[1].toInt(&ok2);
            j = p[2].toInt(&ok3);
        }
        if (!ok1 || !ok2 || !ok3)
            return false;
    }
    TDateTime d = 0, hms = 0;
    if (a != 0 || m != 0 || j != 0)
        if (!TryEncodeDate(a, m, j, d))
            return false;
    if (!heure.isEmpty()) {
        // "hh:mm:ss" with optional fractions of a second.
        const QStringList p = heure.split(QLatin1Char(':'));
        if (p.size() != 3)
            return false;
        bool ok1 = false, ok2 = false, ok3 = false;
        const int hh = p[0].toInt(&ok1), mm = p[1].toInt(&ok2);
        const double ss = p[2].toDouble(&ok3);
        if (!ok1 || !ok2 || !ok3 || !TryEncodeTime(hh, mm, int(ss), int((ss - int(ss)) * 1000 + 0.5) % 1000, hms))
            return false;
    }
    Valeur = d >= 0 ? d + hms : d - hms;
    return true;
}
