// The memory entry builder's statements for the online copy of a published dossier and the steps
// of the copy of a stored entry into it. Every value goes as a typed parameter (see U_RequeteSelvo.h); codes
// not known yet and the synchronising thread are placeholders the synchroniser fills.
#include "accounting/locale/U_GenererEcritureLocale.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_CopieBrivola.h"
#include "accounting/donnees/U_InstructionsEcriture.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "core/U_EGestion.h"
#include "core/U_KWEType.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"
#include "platform/rtl/SysUtils.h"

namespace {

// The header's columns shared by the two INSERTs and the UPDATE.
void ValeursEntete(TRequeteSelvo& R, const TEcriture& E)
{
    R.Entier(QStringLiteral("ECR_ANNEE"), E.ECR_ANNEE)
        .Entier(QStringLiteral("ECR_MOIS"), E.ECR_MOIS)
        .Texte(QStringLiteral("ECR_MON"), E.ECR_MON.isNull() ? QString() : QString(E.ECR_MON))
        .Booleen(QStringLiteral("ECR_EXT"), E.ECR_EXT)
        .Texte(QStringLiteral("ECR_REF"), E.ECR_REF)
        .Texte(QStringLiteral("JNL_CODE"), E.JNL_CODE)
        .Texte(QStringLiteral("ECR_GED"), E.ECR_GED);
}

// The line's columns (see ParcourirColonnesLigneEnLigne) as the statement's values; the UPDATE
// also sets the second quantity and unit, which the INSERT leaves to the table's defaults.
void ValeursLigne(TRequeteSelvo& R, const TLigneEcriture& L, Currency DebPiv, Currency CrePiv, bool AvecQte2)
{
    struct TValeurs {
        TRequeteSelvo& R;
        void operator()(const char* Nom, int V) { R.Entier(QString::fromLatin1(Nom), V); }
        void operator()(const char* Nom, bool V) { R.Booleen(QString::fromLatin1(Nom), V); }
        void operator()(const char* Nom, const QString& V) { R.Texte(QString::fromLatin1(Nom), V); }
        void operator()(const char* Nom, Currency V) { R.Monnaie(QString::fromLatin1(Nom), V); }
        void operator()(const char* Nom, TDateEnLigne V) { R.Date(QString::fromLatin1(Nom), V.Valeur); }
    };
    ParcourirColonnesLigneEnLigne(L, DebPiv, CrePiv, AvecQte2, false, TValeurs{R});
}

// "A = :A, B = :B, ..." and "A, B, ..." / ":A, :B, ..." of the line's columns.
QString AffectationsLigne(bool AvecQte2)
{
    QStringList a;
    for (const QString& c : ColonnesLigneEnLigne(AvecQte2, false))
        a.append(c + QStringLiteral(" = :") + c);
    return a.join(QStringLiteral(", "));
}

QString ColonnesLigne(bool AvecQte2, const QString& Prefixe)
{
    QStringList a;
    for (const QString& c : ColonnesLigneEnLigne(AvecQte2, false))
        a.append(Prefixe + c);
    return a.join(QStringLiteral(", "));
}

}   // namespace

const QString& TGenererEcritureLocale::TexteMajLigneSelvo()
{
    static const QString texte =
        QStringLiteral("UPDATE LIGNE_ECRITURE SET %1 WHERE (LE_CODE_MDB = :LE_CODE_MDB)").arg(AffectationsLigne(true));
    return texte;
}

const QString& TGenererEcritureLocale::TexteInsertionLigneSelvo()
{
    static const QString texte =
        QStringLiteral("INSERT INTO LIGNE_ECRITURE (%1, LE_CODE_MDB, ECR_CODE) SELECT %2, :LE_CODE_MDB, "
                       ":ECR_CODE FROM DUAL WHERE NOT EXISTS (SELECT * FROM LIGNE_ECRITURE WHERE "
                       "LE_CODE_MDB = :LE_CODE_MDB_EXISTANT LIMIT 1)")
            .arg(ColonnesLigne(false, QString()), ColonnesLigne(false, QStringLiteral(":")));
    return texte;
}

const QStringList& TGenererEcritureLocale::ColonnesInsertionLigneSelvo()
{
    static const QStringList colonnes =
        ColonnesLigneEnLigne(false, false) + QStringList{QStringLiteral("LE_CODE_MDB"), QStringLiteral("ECR_CODE")};
    return colonnes;
}

void TGenererEcritureLocale::PreparerInsertEcritureSelvo(const TEcriture& Ecriture, bool AvecDateBrivola)
{
    TRequeteSelvo r(AvecDateBrivola
                        ? QStringLiteral("INSERT INTO ECRITURE (ECR_ANNEE, ECR_MOIS, ECR_MON, ECR_EXT, ECR_REF, JNL_CODE, "
                                         "ECR_GED, ECR_CODE_MDB, ECR_CODE_TEMP, ECR_BRIVOLA, ECR_THREADID) VALUES(:ECR_ANNEE, "
                                         ":ECR_MOIS, :ECR_MON, :ECR_EXT, :ECR_REF, :JNL_CODE, :ECR_GED, :ECR_CODE_MDB, "
                                         ":ECR_CODE_TEMP, :ECR_BRIVOLA, :ECR_THREADID)")
                        : QStringLiteral("INSERT INTO ECRITURE (ECR_ANNEE, ECR_MOIS, ECR_MON, ECR_EXT, ECR_REF, JNL_CODE, "
                                         "ECR_GED, ECR_CODE_MDB, ECR_CODE_TEMP, ECR_THREADID) VALUES(:ECR_ANNEE, :ECR_MOIS, "
                                         ":ECR_MON, :ECR_EXT, :ECR_REF, :JNL_CODE, :ECR_GED, :ECR_CODE_MDB, :ECR_CODE_TEMP, "
                                         ":ECR_THREADID)"));
    ValeursEntete(r, Ecriture);
    r.Marqueur(QStringLiteral("ECR_CODE_MDB"), tmsCodeEcriture, Ecriture.ECR_CODE)
        .Entier(QStringLiteral("ECR_CODE_TEMP"), Ecriture.ECR_CODE);
    if (AvecDateBrivola)
        r.Date(QStringLiteral("ECR_BRIVOLA"), Ecriture.ECR_BRIVOLA);
    r.Marqueur(QStringLiteral("ECR_THREADID"), tmsThread);
    ListeEcritureSelvoASynchro.push_back(TEcritureSelvo{Ecriture.ECR_CODE, std::move(r)});
}

void TGenererEcritureLocale::PreparerUpdateEcritureSelvo(const TEcriture& Ecriture)
{
    TRequeteSelvo r(QStringLiteral("UPDATE ECRITURE SET ECR_ANNEE = :ECR_ANNEE, ECR_MOIS = :ECR_MOIS, ECR_MON = :ECR_MON, "
                                   "ECR_EXT = :ECR_EXT, ECR_REF = :ECR_REF, JNL_CODE = :JNL_CODE, ECR_GED = :ECR_GED "
                                   "WHERE (ECR_CODE_MDB = :ECR_CODE_MDB)"));
    ValeursEntete(r, Ecriture);
    r.Marqueur(QStringLiteral("ECR_CODE_MDB"), tmsCodeEcriture, Ecriture.ECR_CODE);
    ListeEcritureSelvoASynchro.push_back(TEcritureSelvo{Ecriture.ECR_CODE, std::move(r)});
}

void TGenererEcritureLocale::PreparerLigneEcritureSelvo(const TLigneEcriture& Ligne, Currency DebPiv, Currency CrePiv)
{
    // The entry's code: still temporary for the entry being built, else the copy's own code.
    const bool ecrTemp = FEcriture.ECR_CODE == EcrCodeMinimum;
    const int ecrCode = ecrTemp ? FEcriture.ECR_CODE : FEcriture.ECR_CODE_MYSQL;
    const int leCode = Ligne.LE_CODE == KCodeVide ? LeCodeMinimum : Ligne.LE_CODE;
    auto codeEcriture = [&](TRequeteSelvo& R) {
        if (ecrTemp)
            R.Marqueur(QStringLiteral("ECR_CODE"), tmsCodeEcriture, ecrCode);
        else
            R.Entier(QStringLiteral("ECR_CODE"), ecrCode);
    };
    // The copy gets the line whether it had it or not: an update, then an insert when absent.
    TRequeteSelvo maj(TexteMajLigneSelvo());
    ValeursLigne(maj, Ligne, DebPiv, CrePiv, true);
    maj.Marqueur(QStringLiteral("LE_CODE_MDB"), tmsCodeLigne, leCode);
    TRequeteSelvo ins(TexteInsertionLigneSelvo());
    ValeursLigne(ins, Ligne, DebPiv, CrePiv, false);
    ins.Marqueur(QStringLiteral("LE_CODE_MDB"), tmsCodeLigne, leCode);
    codeEcriture(ins);
    ins.Marqueur(QStringLiteral("LE_CODE_MDB_EXISTANT"), tmsCodeLigne, leCode);
    ListeLigneEcritureSelvoASynchro.push_back(TLigneEcritureSelvo{ecrCode, std::move(maj)});
    ListeLigneEcritureSelvoASynchro.push_back(TLigneEcritureSelvo{ecrCode, std::move(ins)});
}

void TGenererEcritureLocale::PreparerCompteSelvo(const QString& CptCode)
{
    TKWETable* t = DataModuleBDDCompta()->TableCOMPTE();
    KWEBdd::BloquerTables({t});
    struct Liberer {
        TKWETable* T;
        ~Liberer() { KWEBdd::DebloquerTables({T}); }
    } liberer{t};
    if (!t->Locate(QStringLiteral("CPT_CODE"), Variant(CptCode), {}))
        return;
    auto f = [t](const char* n) { return t->FieldByName(QString::fromLatin1(n)); };
    const bool poste = t->FindField(QStringLiteral("CPT_POSTE_LIB")) && t->FindField(QStringLiteral("CPT_POSTE_NOTE"));
    TRequeteSelvo r(QStringLiteral("INSERT IGNORE INTO COMPTE (CPT_CODE, CPT_CATEG, CPT_LIB, CPT_LETTRABLE, CPT_JNL_CENTR, "
                                   "CPT_COL, CPT_ACT, TVA_CODE, CPT_COMPTE_REF, CPT_ECR_TYPE, CPT_HT_AUTO, CPT_ANA, CR_CODE, "
                                   "CPT_INTRA_COMM%1) VALUES (:CPT_CODE, :CPT_CATEG, :CPT_LIB, :CPT_LETTRABLE, "
                                   ":CPT_JNL_CENTR, :CPT_COL, :CPT_ACT, :TVA_CODE, :CPT_COMPTE_REF, :CPT_ECR_TYPE, "
                                   ":CPT_HT_AUTO, :CPT_ANA, :CR_CODE, :CPT_INTRA_COMM%2)")
                        .arg(poste ? QStringLiteral(", CPT_POSTE_LIB, CPT_POSTE_NOTE") : QString(),
                             poste ? QStringLiteral(", :CPT_POSTE_LIB, :CPT_POSTE_NOTE") : QString()));
    r.Texte(QStringLiteral("CPT_CODE"), f("CPT_CODE")->AsString())
        .Texte(QStringLiteral("CPT_CATEG"), f("CPT_CATEG")->AsString())
        .Texte(QStringLiteral("CPT_LIB"), f("CPT_LIB")->AsString())
        .Texte(QStringLiteral("CPT_LETTRABLE"), f("CPT_LETTRABLE")->AsString())
        .Texte(QStringLiteral("CPT_JNL_CENTR"), f("CPT_JNL_CENTR")->AsString())
        .Entier(QStringLiteral("CPT_COL"), 0)
        .Texte(QStringLiteral("CPT_ACT"), QStringLiteral("N"))
        .Texte(QStringLiteral("TVA_CODE"), f("TVA_CODE")->AsString())
        .Texte(QStringLiteral("CPT_COMPTE_REF"), f("CPT_COMPTE_REF")->AsString())
        .Texte(QStringLiteral("CPT_ECR_TYPE"), f("CPT_ECR_TYPE")->AsString())
        .Booleen(QStringLiteral("CPT_HT_AUTO"), f("CPT_HT_AUTO")->AsBoolean())
        .Texte(QStringLiteral("CPT_ANA"), f("CPT_ANA")->AsString())
        .Texte(QStringLiteral("CR_CODE"), f("CR_CODE")->AsString())
        .Booleen(QStringLiteral("CPT_INTRA_COMM"), f("CPT_INTRA_COMM")->AsBoolean());
    if (poste)
        r.Texte(QStringLiteral("CPT_POSTE_LIB"), f("CPT_POSTE_LIB")->AsString())
            .Texte(QStringLiteral("CPT_POSTE_NOTE"), KWEMemo::Formater(f("CPT_POSTE_NOTE")->AsString()));
    // The last statement prepared for an account replaces the earlier one.
    DictionnaireCompteSelvo[CptCode] = std::move(r);
}

void TGenererEcritureLocale::PreparerLienSelvo(bool DeLigne, const QString& Champ, const QString& Texte, int Code,
                                               int EcrCode)
{
    const QString table = DeLigne ? QStringLiteral("LIGNE_ECRITURE") : QStringLiteral("ECRITURE");
    const QString cle = DeLigne ? QStringLiteral("LE_CODE_MDB") : QStringLiteral("ECR_CODE_MDB");
    TRequeteSelvo r(QStringLiteral("UPDATE %1 SET %2 = :TEXTE WHERE (%3 = :CODE)").arg(table, Champ, cle));
    r.Texte(QStringLiteral("TEXTE"), Texte).Marqueur(QStringLiteral("CODE"), DeLigne ? tmsCodeLigne : tmsCodeEcriture, Code);
    if (DeLigne)
        ListeLigneEcritureSelvoASynchro.push_back(TLigneEcritureSelvo{EcrCode, std::move(r)});
    else
        ListeEcritureSelvoASynchro.push_back(TEcritureSelvo{EcrCode, std::move(r)});
}

void TGenererEcritureLocale::CopierEnteteEnLigne()
{
    PreparerInsertEcritureSelvo(FEcriture, true);
    FEcrBrivolaExiste = true;
}

void TGenererEcritureLocale::CopierLigneEnLigne(const TLigneEcriture& Copie)
{
    PreparerCompteSelvo(Copie.CPT_CODE);
    PreparerLigneEcritureSelvo(Copie, Copie.LE_DEB_ORG, Copie.LE_CRE_ORG);
}
