// libFuzzer target comparing the two engines a dossier runs on, for the statements of the web
// operations journal: the input is read as choices of a small grammar of the Jet statements the
// web writes (UPDATE, INSERT and DELETE on ECRITURE, UPDATE of the amounts of BALANCE; texts,
// numbers, amounts and dates: columns, literals, UCASE, LCASE, TRIM, LEFT, RIGHT, MID, LEN, ABS,
// NZ, IIF, DATESERIAL, DATEVALUE, TIMESERIAL, #dates#, "&", "+", "-", "*", "/", "\", MOD,
// comparisons of texts (final blanks, accents, case) and numbers, IN, BETWEEN, LIKE with Jet's
// "?", "#", classes and negations, AND, OR, NOT, IS NULL, TRUE and FALSE, quotients by zero of
// constants; the Yes/No column ECR_EXT given numbers, fractions, Null, Booleans and texts, read and
// compared; halves stored into whole number and currency columns, amounts beyond the currency),
// and each statement the journal's check takes is run as the integration runs it
// (ExecuterOperationSynchroSur) on a dossier of the Jet stand-in and on a dossier schema of a
// MariaDB server under the dossier's restricted account, both made from the delivered
// description of D_COMPTA and holding the same rows first.
// Oracles: where both engines take a statement, the rows then read back through the data layer
// are the same on both (texts, numbers, dates to the second); where the server takes it, its
// rows read back without error (no value the program cannot read). A statement the server
// refuses is counted, as one both refuse, and one only the stand-in refuses (it computes every
// operand of a condition, the server none it does not need: an operand out of range beside a
// Null); the figures, with the first statements of the last kind, are printed at the end.
// The grammar leaves out what the engines are known to read otherwise and the check lets through
// (documented in fuzz/README.md): the null date (which the server's arithmetic refuses), numbers
// beyond 32 bits in integer columns (which the stand-in stores and cannot give back, the server
// refuses), a quotient or an amount put into a text (each engine writes its number with its own
// digits), a row added without its Yes/No (the server's column keeps Null, read back as No), and
// fractions given where Jet wants a whole number (DATESERIAL, LEFT, MID, ROUND), whose rounding
// half to even the stand-in takes from a change of its own. Texts are compared without the
// blanks that end them, which the data layer drops reading the server.
// The server: KWE_MARIADB_HOST, _PORT, _USER, _PASSWORD of an account that may create schemas
// and accounts (fuzz/run starts a private one for this target).
#include "FuzzSupport.h"
#include "accounting/web/U_ControleSynchroEnreg.h"
#include "accounting/web/U_JournalSynchroWeb.h"
#include "data/mysql/U_CompteRestreintMySQL.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "installation/U_ConstructionBase.h"
#include "installation/U_Installation.h"
#include "platform/db/Field.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QUuid>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// ---- The two dossiers ----

struct TDossiersFuzz {
    std::unique_ptr<TKWEDataBase> Jet, MariaDB;
    TMySQLConnexion Admin;
    QString Schema;
    TCompteRestreintMySQL Compte;
    // Statements taken by the check; by both engines; by the stand-in only; by the server only;
    // by neither. The first statements the server alone took, to be looked at.
    long Prises = 0, PrisesDesDeux = 0, RefuseesParLeServeur = 0, RefuseesParLeSubstitut = 0, RefuseesParLesDeux = 0;
    QStringList ExemplesServeurSeul;
    // The reasons of the server's own refusals (the first statement of each), to be looked at.
    QMap<QString, QString> RefusDuServeur;

    // Made at its first use: the data layer's statics, made while it is, end after it.
    TDossiersFuzz();
    ~TDossiersFuzz()
    {
        std::fprintf(stderr,
                     "JournalDifferentielFuzz: %ld statements taken by the check: %ld run on both engines and compared, %ld refused by "
                     "the server only, %ld refused by the stand-in only, %ld refused by both\n",
                     Prises, PrisesDesDeux, RefuseesParLeServeur, RefuseesParLeSubstitut, RefuseesParLesDeux);
        for (const QString& e : ExemplesServeurSeul)
            std::fprintf(stderr, "  refused by the stand-in only: %s\n", e.toUtf8().constData());
        for (auto i = RefusDuServeur.cbegin(); i != RefusDuServeur.cend(); ++i)
            std::fprintf(stderr, "  refused by the server only: %s\n    %s\n", i.key().toUtf8().constData(), i.value().toUtf8().constData());
        Jet.reset();
        MariaDB.reset();
        try {
            Admin.Executer(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(Schema));
            Admin.Executer(QStringLiteral("DROP USER IF EXISTS '%1'@'%'").arg(Compte.Utilisateur));
        } catch (const std::exception&) {
        }
    }
};

// The entries' table of the delivered dossier description, which the journal writes.
TDescriptionBase DescriptionFuzz()
{
    TDescriptionBase d = DescriptionLivree(QStringLiteral("D_COMPTA"));
    std::erase_if(d.Tables, [](const TTableBase& t) { return t.Nom != QLatin1String("ECRITURE") && t.Nom != QLatin1String("BALANCE"); });
    d.Lignes.clear();
    return d;
}

void Lier(TKWEDataBase& Base, const QString& Nom, const QString& Dossier, const QString& Struct)
{
    Base.SetName(Nom);
    Base.SetDatabaseName(Nom);
    Base.SetRepertoireStructure(Dossier);
    Base.SetNomFichierStruct(Struct);
}

TDossiersFuzz::TDossiersFuzz()
{
    TDossiersFuzz& r = *this;
    const QString dossier = qEnvironmentVariable("TMPDIR");
    // The restricted account is recorded in the user's own settings, here the run's folder.
    qputenv("KWE_REGISTRE", QFile::encodeName(dossier + QStringLiteral("/hkcu")));
    qputenv("KWE_REGISTRE_MACHINE", QFile::encodeName(dossier + QStringLiteral("/hklm")));
    InitialiserKWEBdd();
    const TDescriptionBase description = DescriptionFuzz();
    QFile s(QDir(dossier).filePath(description.FichierStructure()));
    if (!s.open(QIODevice::WriteOnly) || s.write(StructureBase(description)) < 0)
        std::abort();
    s.close();
    const QString fichier = QDir(dossier).filePath(QStringLiteral("D_COMPTA.MDB"));
    ConstruireBaseFichier(description, TMoteurFichierBase::Jet, fichier, dossier);
    r.Jet = std::make_unique<TKWEDataBase>();
    Lier(*r.Jet, QStringLiteral("DB_FUZZ_JET"), dossier, description.FichierStructure());
    r.Jet->CreerMoteur(tmkJet, fichier);
    r.Jet->Open();

    bool ok = false;
    r.Admin.Hote = qEnvironmentVariable("KWE_MARIADB_HOST");
    r.Admin.Port = qEnvironmentVariableIntValue("KWE_MARIADB_PORT", &ok);
    r.Admin.Utilisateur = qEnvironmentVariable("KWE_MARIADB_USER");
    r.Admin.MotDePasse = qEnvironmentVariable("KWE_MARIADB_PASSWORD");
    if (!ok || r.Admin.Hote.isEmpty()) {
        std::fprintf(stderr, "JournalDifferentielFuzz: KWE_MARIADB_HOST and KWE_MARIADB_PORT name no server (fuzz/run starts one)\n");
        std::exit(2);
    }
    r.Schema = QStringLiteral("kwe_fuzz_journal_%1").arg(QCoreApplication::applicationPid());
    r.Admin.Executer(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(r.Schema));
    ConstruireSchemaMariaDB(r.Admin, description, r.Schema);
    r.Compte.Utilisateur = QStringLiteral("kwe_fz%1").arg(QCoreApplication::applicationPid());
    r.Compte.MotDePasse = QUuid::createUuid().toString(QUuid::WithoutBraces);
    CreerCompteRestreintMySQL(r.Admin, r.Schema, r.Compte);
    EnregistrerCompteRestreintMySQL(r.Schema, r.Compte);
    r.MariaDB = std::make_unique<TKWEDataBase>();
    Lier(*r.MariaDB, QStringLiteral("DB_FUZZ_MARIADB"), dossier, description.FichierStructure());
    r.MariaDB->CreerMoteur(tmkMySQL);
    TParametresMoteur p;
    p.Host = r.Admin.Hote;
    p.Port = r.Admin.Port;
    p.NomBaseDeDonnees = r.Schema;
    p.NomUtilisateur = r.Admin.Utilisateur;
    p.MotDePasse = r.Admin.MotDePasse;
    r.MariaDB->Moteur()->Configurer(p);
    r.MariaDB->Open();
}

TDossiersFuzz& Dossiers()
{
    static TDossiersFuzz d;
    return d;
}

// The same entries and amounts on both engines, written by the program's own road: texts with
// accents, in other cases, ending with blanks.
void Reinitialiser(TKWEDataBase* Base)
{
    KWEBdd::ExecuterSQL(Base, QStringLiteral("DELETE FROM ECRITURE"));
    for (const char* valeurs :
         {"1, 'Abc', 'AC', '12', 'note web', 2024, 3, #01/31/2024#, #12/31/1999#, TRUE",
          "2, 'x y', 'VT', 'O''Neil', NULL, 49, 0, #02/29/2024#, NULL, FALSE",
          "3, NULL, 'AC', '0012', '', NULL, 13, NULL, #06/15/2023#, FALSE",
          "4, 'Société', 'AC ', 'société', 'Societe ', 7, 1, #03/01/2024#, NULL, TRUE"})
        KWEBdd::ExecuterSQL(Base, QStringLiteral("INSERT INTO ECRITURE (ECR_CODE, ECR_LIB, JNL_CODE, ECR_REF, ECR_NOTE, ECR_ANNEE, ECR_MOIS, "
                                                 "ECR_DATE_SAI, ECR_DATE_VAL, ECR_EXT) VALUES (%1)")
                                      .arg(QString::fromUtf8(valeurs)));
    KWEBdd::ExecuterSQL(Base, QStringLiteral("DELETE FROM BALANCE"));
    for (const char* valeurs : {"'401000', 2.5, 0", "'512000', 0.0312, NULL", "'601000', -1.5, 3"})
        KWEBdd::ExecuterSQL(Base, QStringLiteral("INSERT INTO BALANCE (CPT_CODE, BAL_DEB_N, BAL_CRE_N) VALUES (%1)").arg(QString::fromLatin1(valeurs)));
}

// The rows as the program reads them: one line per row, the values of each column.
QStringList Lignes(TKWEDataBase* Base)
{
    QStringList lignes;
    for (const char* sql : {"SELECT ECR_CODE, ECR_LIB, JNL_CODE, ECR_REF, ECR_NOTE, ECR_ANNEE, ECR_MOIS, ECR_DATE_SAI, ECR_DATE_VAL, ECR_EXT "
                            "FROM ECRITURE ORDER BY ECR_CODE",
                            "SELECT CPT_CODE, BAL_DEB_N, BAL_CRE_N FROM BALANCE ORDER BY CPT_CODE"})
    for (auto q = KWEBdd::CreerRequete(Base, QString::fromLatin1(sql)); !q->Eof(); q->Next()) {
        QStringList l;
        for (int i = 0; i < q->FieldCount(); ++i) {
            TField* f = q->Fields()[i];
            if (f->DataType() == ftBoolean)
                // A Yes/No without a value (which the server's column keeps, where the stand-in
                // stores No) reads as No, as the program shows it.
                l << (!f->IsNull() && f->AsBoolean() ? QStringLiteral("Oui") : QStringLiteral("Non"));
            else if (f->IsNull())
                l << QStringLiteral("<null>");
            else if (f->DataType() == ftDate || f->DataType() == ftDateTime || f->DataType() == ftTime)
                l << FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), f->AsDateTime());
            else if (f->DataType() == ftString || f->DataType() == ftWideString || f->DataType() == ftMemo
                     || f->DataType() == ftWideMemo)
                // The server's rows are read without the blanks that end a text (the data layer's
                // way with that engine): compared so on both.
                l << QLatin1Char('\'') + TrimRight(f->AsString()) + QLatin1Char('\'');
            else
                l << QString::number(f->AsFloat(), 'g', 15);
        }
        lignes << l.join(QLatin1Char('|'));
    }
    return lignes;
}

// ---- The grammar ----

class TGrammaire {
public:
    TGrammaire(const uint8_t* Donnees, size_t Taille) : FP(Donnees), FN(Taille) {}

    QString Instruction()
    {
        switch (Choix(9)) {
        case 0:
        case 1:
        case 2:
        case 3: {
            QString sql = QStringLiteral("UPDATE ECRITURE SET %1").arg(Affectation());
            if (Choix(3) == 0)
                sql += QStringLiteral(", ") + Affectation();
            if (Choix(4) != 0)
                sql += QStringLiteral(" WHERE ") + Condition(0);
            return sql;
        }
        case 4:
        case 5: {
            // Values of no column (which the check refuses in VALUES).
            FSansColonnes = true;
            const QString t = Texte(1), n = Nombre(1), d = Date(1);
            FSansColonnes = false;
            return QStringLiteral("INSERT INTO ECRITURE (ECR_CODE, ECR_LIB, ECR_ANNEE, ECR_DATE_SAI) VALUES (10, %1, %2, %3)").arg(t, n, d);
        }
        case 6: {
            // The amounts: halves of 1/10000, amounts beyond the currency, computed ones.
            QString sql = QStringLiteral("UPDATE BALANCE SET %1 = %2").arg(UnDe({"BAL_DEB_N", "BAL_CRE_N"}), Montant());
            if (Choix(2))
                sql += QStringLiteral(" WHERE CPT_CODE %1 %2").arg(UnDe({"=", "<>", ">", "LIKE"}), UnDe({"'401000'", "'5*'", "'[46]*'", "'6#1000'"}));
            return sql;
        }
        default: return QStringLiteral("DELETE FROM ECRITURE WHERE ") + Condition(0);
        }
    }

private:
    int Choix(int k)
    {
        if (FN == 0)
            return 0;
        --FN;
        return int(*FP++ % unsigned(k));
    }
    template <size_t N>
    QString UnDe(const char* const (&Valeurs)[N])
    {
        return QString::fromUtf8(Valeurs[size_t(Choix(int(N)))]);
    }

    QString Affectation()
    {
        switch (Choix(4)) {
        case 0: return UnDe({"ECR_LIB", "JNL_CODE", "ECR_REF", "ECR_NOTE"}) + QStringLiteral(" = ") + Texte(0);
        // Whole numbers: halves and Booleans too, rounded half to even.
        case 1:
            return UnDe({"ECR_ANNEE", "ECR_MOIS"}) + QStringLiteral(" = ")
                   + (Choix(3) ? Nombre(0) : UnDe({"2.5", "3.5", "-2.5", "0.5 * 5", "TRUE", "FALSE", "7 / 2", "ECR_EXT", "ECR_EXT * 3"}));
        // The Yes/No column: numbers, fractions, Null, Booleans, Jet's Yes/No texts and texts
        // that are none.
        case 2:
            return QStringLiteral("ECR_EXT = ")
                   + (Choix(2) ? QStringLiteral("NZ(%1, 0)").arg(Choix(2) ? ColonneNombre() : Entier())
                               : UnDe({"TRUE", "FALSE", "'Yes'", "'false'", "''", "'abc'", "'2024-01-03'", "'03/01/2024'", "'0x10'",
                                       "'12abc'", "'Inf'", "'NaN'", "'-1'", "0.4", "1 / 3", "NULL", "-1", "2", "NOT ECR_EXT",
                                       "ECR_MOIS > 2"}));
        default: return UnDe({"ECR_DATE_SAI", "ECR_DATE_VAL"}) + QStringLiteral(" = ") + Date(0);
        }
    }

    QString ColonneTexte() { return FSansColonnes ? LitteralTexte() : UnDe({"ECR_LIB", "JNL_CODE", "ECR_REF", "ECR_NOTE"}); }
    QString ColonneNombre() { return FSansColonnes ? Entier() : UnDe({"ECR_ANNEE", "ECR_MOIS"}); }
    QString ColonneDate() { return FSansColonnes ? UnDe({"#01/31/2024#", "DATESERIAL(2024, 3, 0)"}) : UnDe({"ECR_DATE_SAI", "ECR_DATE_VAL"}); }
    QString LitteralTexte()
    {
        return UnDe({"''", "'a'", "'Abc'", "'12'", "'-3'", "'0012'", "'x y'", "'O''Neil'", "\"web\"", "'AC'", "'AC '", "'ac'",
                     "'Société'", "'SOCIÉTÉ'", "'Societe'", "'société '", "'é'", "'x y '", "'abc'"});
    }
    QString Entier() { return UnDe({"0", "1", "2", "3", "7", "12", "-1", "-5", "30", "100", "TRUE", "FALSE"}); }
    QString Montant()
    {
        if (Choix(2))
            return UnDe({"0.00005", "0.00015", "0.03125", "0.09375", "2.5", "-2.00025", "1 / 3", "NULL", "922337203685478",
                         "-922337203685478", "922337203685477", "1E16", "TRUE", "'2.5'"});
        return QStringLiteral("%1 %2 %3").arg(UnDe({"BAL_DEB_N", "BAL_CRE_N"}), UnDe({"*", "/", "+", "-"}),
                                              UnDe({"1.5", "3", "10000", "0.5", "BAL_CRE_N", "0", "1E15"}));
    }

    QString Texte(int p)
    {
        if (p >= 4)
            return Choix(2) ? ColonneTexte() : LitteralTexte();
        switch (Choix(14)) {
        case 0: return ColonneTexte();
        case 1: return LitteralTexte();
        case 2: return QStringLiteral("UCASE(%1)").arg(Texte(p + 1));
        case 3: return QStringLiteral("LCASE(%1)").arg(Texte(p + 1));
        case 4: return QStringLiteral("TRIM(%1)").arg(Texte(p + 1));
        case 5: return QStringLiteral("LEFT(%1, %2)").arg(Texte(p + 1), UnDe({"0", "1", "2", "5"}));
        case 6: return QStringLiteral("RIGHT(%1, %2)").arg(Texte(p + 1), UnDe({"0", "1", "3"}));
        case 7: return QStringLiteral("MID(%1, %2, %3)").arg(Texte(p + 1), UnDe({"1", "2", "4"}), UnDe({"0", "1", "3"}));
        case 8: return QStringLiteral("%1 & %2").arg(Texte(p + 1), Texte(p + 1));
        case 9: {
            // No quotient in a text: each engine writes a float's digits its own way.
            const bool sansQuotient = FSansQuotient;
            FSansQuotient = true;
            const QString t = QStringLiteral("%1 & %2").arg(Texte(p + 1), Nombre(p + 1));
            FSansQuotient = sansQuotient;
            return t;
        }
        case 10: return QStringLiteral("NZ(%1, %2)").arg(ColonneTexte(), LitteralTexte());
        case 11: return QStringLiteral("IIF(%1, %2, %3)").arg(Condition(p + 1), Texte(p + 1), Texte(p + 1));
        case 12: return QStringLiteral("(%1 + %2)").arg(Texte(p + 1), Texte(p + 1));
        default: return QStringLiteral("NULL");
        }
    }

    QString Nombre(int p)
    {
        if (p >= 4)
            return Choix(2) ? ColonneNombre() : Entier();
        switch (Choix(15)) {
        case 0: return ColonneNombre();
        case 1: return Entier();
        // Quotients: of reals on both engines, rounded half to even into an integer column;
        // "\" and MOD, which the check refuses.
        case 12:
            if (FSansQuotient)
                return ColonneNombre();
            return QStringLiteral("(%1 / %2)").arg(Nombre(p + 1), Choix(2) ? Nombre(p + 1) : UnDe({"2", "4", "-3", "0.5", "7"}));
        case 13: return QStringLiteral("(%1 %2 %3)").arg(Nombre(p + 1), UnDe({"\\", "MOD"}), Nombre(p + 1));
        case 14:
            if (FSansQuotient)
                return Entier();
            return QStringLiteral("(%1 / %2 * %3)").arg(Nombre(p + 1), UnDe({"2", "3"}), UnDe({"2", "3"}));
        case 2: return QStringLiteral("LEN(%1)").arg(Texte(p + 1));
        case 3: return QStringLiteral("(%1 + %2)").arg(Nombre(p + 1), Nombre(p + 1));
        case 4: return QStringLiteral("(%1 - %2)").arg(Nombre(p + 1), Nombre(p + 1));
        // (Products of a small number only: an integer column takes no more than 32 bits, and
        // the stand-in stores a larger number it cannot give back.)
        case 5: return QStringLiteral("(%1 * %2)").arg(Nombre(p + 1), UnDe({"2", "-1", "0", "3"}));
        case 6: return QStringLiteral("ABS(%1)").arg(Nombre(p + 1));
        case 7: return QStringLiteral("NZ(%1, 0)").arg(ColonneNombre());
        case 8: return QStringLiteral("IIF(%1, %2, %3)").arg(Condition(p + 1), Nombre(p + 1), Nombre(p + 1));
        case 9: return QStringLiteral("(%1 + %2)").arg(UnDe({"'12'", "'-3'", "'0012'"}), Nombre(p + 1));
        // Days between two whole dates.
        case 10: return QStringLiteral("(%1 - %2)").arg(DateEntiere(), DateEntiere());
        default: return QStringLiteral("NULL");
        }
    }

    QString DateLitterale()
    {
        switch (Choix(4)) {
        case 0:
            return QStringLiteral("DATESERIAL(%1, %2, %3)")
                .arg(UnDe({"24", "50", "1999", "2024", "2031", "29", "30"}), UnDe({"0", "1", "2", "12", "13", "-1"}),
                     UnDe({"0", "1", "15", "29", "31", "32", "-1"}));
        case 1: return UnDe({"DATEVALUE('05/02/2024')", "DATEVALUE('29/02/24')", "DATEVALUE('2024-12-31')", "DATEVALUE('31/02/2024')"});
        case 2: return UnDe({"#01/31/2024#", "#12/31/1999#", "#2024-02-29#", "#07/14/1989#"});
        default: return ColonneDate();
        }
    }
    QString DateEntiere() { return Choix(2) ? ColonneDate() : DateLitterale(); }

    QString Date(int p)
    {
        if (p >= 4)
            return DateEntiere();
        switch (Choix(9)) {
        case 0: return ColonneDate();
        case 1: return DateLitterale();
        case 2: {
            // Whole numbers: a fraction Jet rounds half to even, which the stand-in takes from a
            // change of its own.
            const bool sansQuotient = FSansQuotient;
            FSansQuotient = true;
            const QString d = QStringLiteral("DATESERIAL(%1, %2, %3)").arg(Nombre(p + 1), Nombre(p + 1), Nombre(p + 1));
            FSansQuotient = sansQuotient;
            return d;
        }
        case 3: return QStringLiteral("%1 + %2").arg(Date(p + 1), UnDe({"1", "0.5", "30", "-2", "ECR_MOIS"}));
        case 4: return QStringLiteral("%1 - %2").arg(Date(p + 1), UnDe({"1", "0.25", "366", "ECR_MOIS"}));
        case 5:
            return QStringLiteral("DATESERIAL(%1, %2, %3) + TIMESERIAL(%4, %5, %6)")
                .arg(UnDe({"2024", "1999", "1850"}), UnDe({"1", "0", "13"}), UnDe({"1", "0", "31"}), UnDe({"0", "1", "25", "ECR_MOIS"}),
                     UnDe({"0", "30", "90", "ECR_MOIS"}), UnDe({"0", "59", "75"}));
        case 6: return QStringLiteral("IIF(%1, %2, %3)").arg(Condition(p + 1), Date(p + 1), Date(p + 1));
        case 7: return QStringLiteral("NZ(%1, %2)").arg(ColonneDate(), DateLitterale());
        default: return QStringLiteral("NULL");
        }
    }

    QString Condition(int p)
    {
        const int n = p >= 3 ? 14 : 17;
        switch (Choix(n)) {
        case 0:
            return QStringLiteral("%1 %2 %3").arg(ColonneTexte(), UnDe({"=", "<>", "<", ">", "<=", ">="}), Choix(4) ? LitteralTexte() : ColonneTexte());
        case 1:
            return QStringLiteral("%1 %2LIKE '%3'")
                .arg(ColonneTexte(), UnDe({"", "NOT "}),
                     UnDe({"a*", "*c", "*b*", "A?c", "1*", "*Neil", "x y", "%2", "AC", "[0-9]*", "[!0-9]*", "#*", "*#", "##", "[a-c]*",
                           "[!a]?*", "soci?t?", "Soci[éè]t*", "AC ", "?? ", "[]*", "[A-Z][a-z]*", "[!x-z]*", "*[ _]*", "0#1#", "[*]*",
                           "soci[!e]t*", "[O]'*"}));
        case 2: return QStringLiteral("%1 %2 %3").arg(ColonneNombre(), UnDe({"<", "=", ">=", "<>"}), Nombre(p + 1));
        case 3: return QStringLiteral("%1 %2 %3").arg(ColonneDate(), UnDe({"<", "=", ">"}), Date(p + 1));
        case 4: return QStringLiteral("%1 IS NULL").arg(UnDe({"ECR_LIB", "ECR_NOTE", "ECR_ANNEE", "ECR_DATE_SAI", "ECR_DATE_VAL"}));
        case 5: return QStringLiteral("%1 IS NOT NULL").arg(UnDe({"ECR_LIB", "ECR_NOTE", "ECR_ANNEE", "ECR_DATE_SAI"}));
        case 6: return QStringLiteral("ECR_CODE %1 %2").arg(UnDe({"=", "<", ">"}), UnDe({"1", "2", "3", "4"}));
        // The Yes/No: -1 when Yes, never 1.
        case 7: return UnDe({"ECR_EXT = -1", "ECR_EXT = 1", "ECR_EXT = TRUE", "ECR_EXT = FALSE", "ECR_EXT", "NOT ECR_EXT", "ECR_EXT + 1 = 0",
                             "ECR_EXT IS NULL", "ECR_EXT <> 0"});
        // Quotients by zero of constants, which Jet refuses.
        case 8: return UnDe({"1 / 0 IS NULL", "1 / FALSE > 0", "1 / (2 - 2) IS NULL", "ECR_CODE / 0 > 1", "1 / 2 = 0.5"});
        case 9:
            return QStringLiteral("%1 %2IN (%3, %4)").arg(ColonneTexte(), UnDe({"", "NOT "}), LitteralTexte(), LitteralTexte());
        case 10: return QStringLiteral("%1 IN (%2, %3)").arg(ColonneNombre(), Entier(), Entier());
        case 11: return QStringLiteral("%1 BETWEEN %2 AND %3").arg(ColonneTexte(), LitteralTexte(), LitteralTexte());
        case 12: return QStringLiteral("%1 BETWEEN %2 AND %3").arg(ColonneNombre(), Entier(), Nombre(p + 1));
        // A text compared with a number, which Jet refuses.
        case 13: return QStringLiteral("%1 %2 %3").arg(ColonneTexte(), UnDe({"=", ">"}), Entier());
        case 14: return QStringLiteral("(%1 AND %2)").arg(Condition(p + 1), Condition(p + 1));
        case 15: return QStringLiteral("(%1 OR %2)").arg(Condition(p + 1), Condition(p + 1));
        default: return QStringLiteral("NOT (%1)").arg(Condition(p + 1));
        }
    }

    const uint8_t* FP;
    size_t FN;
    bool FSansColonnes = false;
    bool FSansQuotient = false;
};

void Trouvaille(const QString& Quoi, const QString& Requete, const QStringList& Jet, const QStringList& MariaDB, const QStringList& Refus)
{
    std::fprintf(stderr, "JournalDifferentielFuzz: %s\n  %s\n  stand-in: %s\n  server:   %s\n  refusals: %s\n", Quoi.toUtf8().constData(),
                 Requete.toUtf8().constData(), Jet.join(QStringLiteral(" ; ")).toUtf8().constData(),
                 MariaDB.join(QStringLiteral(" ; ")).toUtf8().constData(), Refus.join(QStringLiteral(" ; ")).toUtf8().constData());
    std::abort();
}

}   // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwefuzz::Preparer();
    Dossiers();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Donnees, size_t Taille)
{
    TGrammaire g(Donnees, Taille);
    const QString requete = g.Instruction();
    QString motif;
    if (!ControlerInstructionSynchro(QStringLiteral("DB_D_COMPTA"), requete, motif))
        return 0;
    TDossiersFuzz& d = Dossiers();
    ++d.Prises;
    Reinitialiser(d.Jet.get());
    Reinitialiser(d.MariaDB.get());
    const TOperationSynchro o{1, QStringLiteral("CSAI"), requete, QStringLiteral("DB_D_COMPTA"), QString()};
    QStringList refusJet, refusMariaDB;
    const bool jet = ExecuterOperationSynchroSur(d.Jet.get(), o, refusJet);
    const bool mariadb = ExecuterOperationSynchroSur(d.MariaDB.get(), o, refusMariaDB);
    QStringList lignesMariaDB;
    try {
        lignesMariaDB = Lignes(d.MariaDB.get());
    } catch (const std::exception& e) {
        Trouvaille(QStringLiteral("rows the server's dossier cannot read back: ") + QString::fromUtf8(e.what()), requete, {}, {},
                   refusMariaDB);
    }
    const QStringList lignesJet = Lignes(d.Jet.get());
    if (jet && mariadb) {
        ++d.PrisesDesDeux;
        if (lignesJet != lignesMariaDB)
            Trouvaille(QStringLiteral("other rows on the two engines"), requete, lignesJet, lignesMariaDB, {});
    } else if (mariadb) {
        // The stand-in computes every operand of a condition, the server none it does not need
        // (the other side of a comparison with Null): an operand the stand-in refuses (a date out
        // of range, a text that is no number) may refuse the statement there only. Counted.
        ++d.RefuseesParLeSubstitut;
        if (d.ExemplesServeurSeul.size() < 8)
            d.ExemplesServeurSeul << requete + QStringLiteral(" (") + refusJet.join(QLatin1Char(' ')) + QLatin1Char(')');
    } else if (jet) {
        ++d.RefuseesParLeServeur;
        // The reason without the statement's own text: one example per reason.
        QString raison = refusMariaDB.join(QLatin1Char(' '));
        raison = raison.left(raison.indexOf(QLatin1Char(':'), raison.indexOf(QStringLiteral("exécutée : ")) + 11));
        if (!d.RefusDuServeur.contains(raison) && d.RefusDuServeur.size() < 40)
            d.RefusDuServeur.insert(raison, requete);
    } else {
        ++d.RefuseesParLesDeux;
    }
    return 0;
}
