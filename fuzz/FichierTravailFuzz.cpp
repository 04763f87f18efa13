// The work file of payroll variables: any bytes loaded as a file (CR-only lines, other
// separators, a write's mark included), compared with a model of the reading rules the README
// states (the encoding the whole file decides, UTF-8's stray bytes as Windows-1252 characters, the
// refusals before anything is shown: another separator on a line, no titles' line, no text at
// all; then the header, the rows, their codes, dates and values): the same refusal with the same
// box, or the same columns and rows, value by value. Then what loads is written back; what is
// written loads again, and once the program's own (written a second time) is written again byte
// for byte, but for the double quotes that every reading takes from the ends of a value and the
// NUL that every writing takes from the end of a label. Without a widget application, the
// messages of the load go to the log's trace instead of a box (read back from it).
#include "fuzz/FuzzSupport.h"
#include "core/U_KWEJournalEcriture.h"
#include "core/U_KWELog.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "varentry/U_FichierTravail.h"
#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <vector>

namespace {

// ---- The model ----

// What the README says the reading of the bytes gives.
struct TAttendu {
    bool Ignore = false;   // a save's mark: left to the journal's own target
    QString Refus;         // the box of a refused file
    bool ModeEtab = false;
    QStringList Titres;
    std::vector<QStringList> Lignes;   // each row as Ligne() renders it
};

QString Windows1252(QByteArrayView Octets)
{
    QStringDecoder d("windows-1252", QStringDecoder::Flag::Stateless);
    return d(Octets);
}

bool EcritEnWindows1252(const QString& Caractere)
{
    QStringEncoder e("windows-1252", QStringEncoder::Flag::Stateless);
    const QByteArray b = e(Caractere);
    return !e.hasError() && b.size() == 1;
}

// The README's encoding rule, with the UTF-8 decoder of the library as the judge of each sequence.
QString Texte(const QByteArray& Octets, bool& Utf16)
{
    Utf16 = false;
    const bool marque = Octets.startsWith("\xEF\xBB\xBF");
    if (!marque && (Octets.startsWith("\xFF\xFE") || Octets.startsWith("\xFE\xFF")
                    || (Octets.size() >= 4 && ((Octets[1] == 0 && Octets[3] == 0 && Octets[0] != 0)
                                               || (Octets[0] == 0 && Octets[2] == 0 && Octets[1] != 0))))) {
        Utf16 = true;
        return QString();
    }
    const QByteArrayView octets = marque ? QByteArrayView(Octets).sliced(3) : QByteArrayView(Octets);
    int sures = 0, places = 0;
    bool windows1252 = false, nonAscii = false, egare = false;
    QString utf8;
    for (qsizetype i = 0; i < octets.size();) {
        const auto b = static_cast<unsigned char>(octets[i]);
        if (b < 0x80) {
            utf8 += QChar(char16_t(b));
            egare = false;
            ++i;
            continue;
        }
        nonAscii = true;
        const qsizetype longueur = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
        QString caractere;
        bool bien = longueur > 0 && i + longueur <= octets.size();
        if (bien) {
            QStringDecoder d(QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
            caractere = d(octets.sliced(i, longueur));
            bien = !d.hasError() && caractere.size() == (longueur == 4 ? 2 : 1);
        }
        if (!bien) {
            places += egare ? 0 : 1;
            egare = true;
            utf8 += Windows1252(octets.sliced(i, 1));
            ++i;
            continue;
        }
        egare = false;
        bool sure = longueur != 3;
        for (qsizetype k = 1; k < longueur; ++k) {
            const auto c = static_cast<unsigned char>(octets[i + k]);
            sure = sure || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
        }
        sure = sure || EcritEnWindows1252(caractere);
        if (!sure && static_cast<unsigned char>(octets[i + 1]) >= 0xA0)
            windows1252 = true;
        sures += sure;
        utf8 += caractere;
        i += longueur;
    }
    if (marque || (nonAscii && !windows1252 && sures > 0 && places <= sures))
        return utf8;
    return Windows1252(Octets);
}

QStringView SansGuillemets(QStringView v)
{
    if (v.startsWith(u'"'))
        v = v.mid(1);
    if (v.endsWith(u'"'))
        v.chop(1);
    return v;
}

bool Blanc(QStringView v, bool Tabulations)
{
    return std::all_of(v.begin(), v.end(), [Tabulations](QChar c) { return c == u' ' || (Tabulations && c == u'\t'); });
}

// Every ";" separates; a last ";" ends the line and gives no field.
QList<QStringView> Champs(QStringView Ligne)
{
    QList<QStringView> champs = Ligne.split(u';');
    if (Ligne.endsWith(u';'))
        champs.removeLast();
    return champs;
}

QChar AutreSeparateur(QStringView Ligne)
{
    const qsizetype t = Ligne.count(u'\t'), v = Ligne.count(u',');
    return t == 0 && v == 0 ? QChar() : t >= v ? QChar(u'\t') : QChar(u',');
}

QString Code(QStringView v)
{
    return SansGuillemets(v).toString().remove(u'#');
}

QString Montant(const QString& G, const QString& L, const QString& Valeur)
{
    return QStringLiteral("G=%1|L=%2|V=%3").arg(G, L, Valeur);
}

TAttendu Modele(const QByteArray& Octets)
{
    TAttendu a;
    if (KWEJournalEcriture::MarqueEntiere(Octets)) {
        a.Ignore = true;
        return a;
    }
    bool utf16 = false;
    const QString texte = Texte(Octets, utf16);
    if (utf16) {
        a.Refus = TFichierTravail::MessageCodageInconnu(QStringLiteral("UTF-16 (Unicode)"));
        return a;
    }
    if (Octets.startsWith('\0')) {
        a.Refus = TFichierTravail::MessagePasUnTexte();
        return a;
    }
    // Lines: at a LF (a CR before it dropped), or at a CR in a text without any LF.
    const QChar fin = texte.contains(u'\n') ? u'\n' : u'\r';
    QList<QStringView> lignes = QStringView(texte).split(fin);
    if (!lignes.isEmpty() && lignes.last().isEmpty())
        lignes.removeLast();
    for (QStringView& l : lignes)
        if (l.endsWith(u'\r'))
            l.chop(1);
    if (lignes.isEmpty() || lignes[0].size() < 6) {
        a.Refus = TFichierTravail::MessageMauvaisFormat(1, QString());
        return a;
    }
    const QStringView entete = lignes[0];
    const QStringView premier = entete.startsWith(u'"') ? entete.mid(1) : entete;
    a.ModeEtab = premier.size() > 5 && premier[5] == QChar(0x00E9);
    const int fixes = a.ModeEtab ? 6 : 5;
    QList<QStringView> champs = Champs(entete);
    if (entete.endsWith(u";;") && !champs.isEmpty())
        champs.removeLast();
    const qsizetype remplis = std::count_if(champs.begin(), champs.end(), [](QStringView c) { return !Blanc(SansGuillemets(c), true); });
    const QList<QStringView> titres = champs.size() > fixes ? champs.mid(fixes) : QList<QStringView>();
    if (titres.isEmpty() && !entete.contains(u';') && !AutreSeparateur(entete).isNull()) {
        a.Refus = TFichierTravail::MessageSeparateur(AutreSeparateur(entete), 1);
        return a;
    }
    // The whole file before anything is shown: a title line above the table, then a data line of
    // another separator.
    const bool sansTitre = titres.size() != 1
        && std::all_of(titres.begin(), titres.end(), [](QStringView t) { return Blanc(SansGuillemets(t), true); });
    if (sansTitre && remplis < fixes)
        for (qsizetype i = 1; i < lignes.size() && a.Refus.isEmpty(); ++i) {
            const QList<QStringView> c = Champs(lignes[i]);
            for (qsizetype k = fixes; k < c.size() && a.Refus.isEmpty(); ++k)
                if (!Blanc(SansGuillemets(c[k]), false))
                    a.Refus = TFichierTravail::MessagePasUneEntete();
        }
    for (qsizetype i = 1; i < lignes.size() && a.Refus.isEmpty(); ++i)
        if (!lignes[i].contains(u';') && !Blanc(lignes[i], true) && !AutreSeparateur(lignes[i]).isNull())
            a.Refus = TFichierTravail::MessageSeparateur(AutreSeparateur(lignes[i]), int(i) + 1);
    if (!a.Refus.isEmpty())
        return a;
    // The columns; a name that the table holds twice (a field and a shadow too) is refused.
    std::vector<TColonneVariable> colonnes;
    QSet<QString> noms{QStringLiteral("sal_code"), QStringLiteral("sal_nom"), QStringLiteral("sal_pre"),
                       QStringLiteral("act_date_ent"), QStringLiteral("pp_code"), QStringLiteral("act_code"), QStringLiteral("import")};
    if (a.ModeEtab)
        noms.insert(QStringLiteral("eta_code"));
    for (QStringView t : titres) {
        a.Titres.append(SansGuillemets(t).toString());
        colonnes.push_back(TFichierTravail::DecrireColonne(a.Titres.last()));
        for (const QString& nom : {colonnes.back().NomChamp, u'G' + colonnes.back().NomChamp, u'L' + colonnes.back().NomChamp}) {
            if (noms.contains(nom.toCaseFolded()))
                a.Refus = TFichierTravail::MessageMauvaisFormat();
            noms.insert(nom.toCaseFolded());
        }
    }
    if (!a.Refus.isEmpty())
        return a;
    const QChar decimal = FormatSettings().DecimalSeparator;
    for (qsizetype i = 1; i < lignes.size(); ++i) {
        const int n = int(i) + 1;
        const QList<QStringView> c = Champs(lignes[i]);
        if (std::all_of(c.begin(), c.end(), [](QStringView v) { return Blanc(v, true); }))
            continue;
        auto champ = [&c](int k) { return k < c.size() ? c[k] : QStringView(); };
        QStringList ligne;
        int p = 0;
        if (a.ModeEtab) {
            ligne.append(Code(champ(p++)));
            if (ligne.last().isEmpty()) {
                a.Refus = TFichierTravail::MessageMauvaisFormat(n, QStringLiteral("Code établissement"));
                return a;
            }
        }
        ligne.append(Code(champ(p++)));
        if (ligne.last().isEmpty()) {
            a.Refus = TFichierTravail::MessageMauvaisFormat(n, QStringLiteral("Code salarié"));
            return a;
        }
        ligne.append(SansGuillemets(champ(p++)).toString());
        ligne.append(SansGuillemets(champ(p++)).toString());
        const QString date = SansGuillemets(champ(p++)).toString();
        TDateTime jour = 0;
        if (!date.isEmpty() && date != u"0" && !TryStrToDate(date, jour)) {
            a.Refus = TFichierTravail::MessageMauvaisFormat(n, QStringLiteral("Date ent."));
            return a;
        }
        ligne.append(QString::number(double(DateOf(jour)), 'g', 17));
        ligne.append(Code(champ(p++)));
        std::vector<QString> valeurs(colonnes.size());
        std::vector<bool> remplies(colonnes.size(), false);
        for (qsizetype k = fixes; k < c.size(); ++k) {
            const QStringView v = SansGuillemets(c[k]);
            if (Blanc(v, false))
                continue;
            const qsizetype col = k - fixes;
            if (col >= qsizetype(colonnes.size())) {
                a.Refus = TFichierTravail::MessageMauvaisFormat(n, QStringLiteral("n°%1 (au-delà de la dernière colonne)").arg(k + 1));
                return a;
            }
            remplies[size_t(col)] = true;
            const TColonneVariable& colonne = colonnes[size_t(col)];
            if (!colonne.EstMontant()) {
                QString t = v.toString();
                if (colonne.EstMultiLigne())
                    t.replace(QStringLiteral("£¤"), QStringLiteral("\r\n"));
                valeurs[size_t(col)] = t;
            } else if (v.startsWith(u"$L$")) {
                valeurs[size_t(col)] = Montant(QString(), v.toString().remove(QStringLiteral("$L$")), QStringLiteral("vide"));
            } else if (v.startsWith(u"$G$")) {
                valeurs[size_t(col)] = Montant(v.toString().remove(QStringLiteral("$G$")), QString(), QStringLiteral("vide"));
            } else {
                // Blanks removed, the locale's decimal separator, no other.
                const QString t = v.toString().remove(u' ');
                Currency montant;
                if ((decimal != u'.' && t.contains(u'.')) || !TryStrToCurr(t, montant)) {
                    a.Refus = TFichierTravail::MessageMauvaisFormat(n, a.Titres[col]);
                    return a;
                }
                valeurs[size_t(col)] = Montant(QString(), QString(), QString::number(montant.Raw()));
            }
        }
        for (size_t col = 0; col < colonnes.size(); ++col)
            ligne.append(remplies[col] ? valeurs[col]
                                       : colonnes[col].EstMontant() ? Montant(QString(), QString(), QStringLiteral("vide"))
                                                                   : QStringLiteral("vide"));
        a.Lignes.push_back(ligne);
    }
    return a;
}

// ---- The reader's table, rendered as the model renders it ----

std::vector<QStringList> LignesLues(TKWEMemTable& Table, const TFichierTravail& Travail)
{
    std::vector<QStringList> lignes;
    Table.SetIndexName(QStringLiteral("PrimaryKey"));
    for (Table.First(); !Table.Eof(); Table.Next()) {
        QStringList l;
        auto texte = [&Table](const QString& Nom) { return Table.FieldByName(Nom)->AsString(); };
        if (Travail.ModeEtab)
            l.append(texte(QStringLiteral("ETA_CODE")));
        l << texte(QStringLiteral("SAL_CODE")) << texte(QStringLiteral("SAL_NOM")) << texte(QStringLiteral("SAL_PRE"))
          << QString::number(double(Table.FieldByName(QStringLiteral("ACT_DATE_ENT"))->AsDateTime()), 'g', 17)
          << texte(QStringLiteral("PP_CODE"));
        for (const TColonneVariable& c : Travail.Colonnes()) {
            TField* valeur = Table.FieldByName(c.NomChamp);
            if (c.EstMontant())
                l.append(Montant(texte(u'G' + c.NomChamp), texte(u'L' + c.NomChamp),
                                 valeur->IsNull() ? QStringLiteral("vide") : QString::number(valeur->AsCurrency().Raw())));
            else
                l.append(valeur->IsNull() ? QStringLiteral("vide") : valeur->AsString());
        }
        lignes.push_back(l);
    }
    return lignes;
}

// The last box of the load, as the trace keeps it.
QString DernierMessage()
{
    TStringList fin;
    KWELog::RetournerFinTracer(fin, 2);
    return fin.Count() > 0 ? fin[fin.Count() - 1] : QString();
}

bool MemeMessage(const QString& Trace, const QString& Message)
{
    QString attendu = Message;
    if (attendu.size() > 256)
        attendu = attendu.left(256) + QStringLiteral("[...]");
    attendu.replace(QStringLiteral("\r\n"), QStringLiteral("<CRLF>"));
    return Trace.endsWith(QStringLiteral("-> ") + attendu);
}

void Ecart(const char* Quoi, const QString& Lu, const QString& Attendu)
{
    fprintf(stderr, "%s\n  read:     %s\n  expected: %s\n", Quoi, Lu.toUtf8().constData(), Attendu.toUtf8().constData());
    __builtin_trap();
}

}   // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    kwefuzz::Preparer();
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray octets = kwefuzz::Octets(data, size);
    // The UTF-8 check answers as the UTF-8 decoder does.
    {
        QStringDecoder decodeur(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString texte = decodeur.decode(octets);   // decoded when made a QString
        (void)texte;
        if (EstUtf8Valide(octets) == decodeur.hasError())
            __builtin_trap();
    }
    const QString fichier = kwefuzz::EcrireFichier(QStringLiteral("variables.csv"), octets);
    // The reader against the model.
    const TAttendu attendu = Modele(octets);
    if (!attendu.Ignore) {
        TKWEMemTable table;
        TFichierTravail travail(table);
        const bool charge = travail.ChargerFichierTravail(fichier);
        if (charge != attendu.Refus.isEmpty())
            Ecart("loaded / refused", charge ? QStringLiteral("loaded") : DernierMessage(),
                  attendu.Refus.isEmpty() ? QStringLiteral("loaded") : attendu.Refus);
        if (!charge) {
            if (!MemeMessage(DernierMessage(), attendu.Refus))
                Ecart("box", DernierMessage(), attendu.Refus);
        } else {
            if (travail.ModeEtab != attendu.ModeEtab)
                Ecart("establishment mode", QString::number(travail.ModeEtab), QString::number(attendu.ModeEtab));
            if (travail.ListeColPR != attendu.Titres)
                Ecart("titles", travail.ListeColPR.join(u'|'), attendu.Titres.join(u'|'));
            const std::vector<QStringList> lues = LignesLues(table, travail);
            if (lues.size() != attendu.Lignes.size())
                Ecart("rows", QString::number(lues.size()), QString::number(attendu.Lignes.size()));
            for (size_t i = 0; i < lues.size(); ++i)
                if (lues[i] != attendu.Lignes[i])
                    Ecart("row", lues[i].join(u'|'), attendu.Lignes[i].join(u'|'));
        }
    }
    // Loaded, written, loaded again and written again: from the second write on, the file is
    // what the program writes, and it reads back as the same table.
    QByteArray ecrits[3];
    QString chemin = fichier;
    for (int passe = 0; passe < 3; ++passe) {
        TKWEMemTable table;
        TFichierTravail travail(table);
        const QString sortie = fichier + QStringLiteral(".sortie%1").arg(passe);
        QFile::remove(sortie);
        if (!travail.ChargerFichierTravail(chemin)) {
            // What the program wrote always loads again.
            if (passe > 0)
                __builtin_trap();
            return 0;
        }
        if (!travail.EnregistrerFichierTravail(sortie)) {
            if (passe > 0)
                __builtin_trap();
            return 0;
        }
        QFile f(sortie);
        if (!f.open(QIODevice::ReadOnly))
            __builtin_trap();
        ecrits[passe] = f.readAll();
        chemin = sortie;
    }
    // Aside from what each pass takes away (a double quote at each end of a value, a NUL at the end
    // of a label), and a Windows-1252 text that happens to be read as UTF-8.
    if (!ecrits[1].contains('"') && !ecrits[1].contains('\0')
        && CodageFichierTravail(ecrits[1]) == TCodageFichierTravail::Windows1252 && ecrits[2] != ecrits[1])
        __builtin_trap();
    return 0;
}
