// The direct entry builder's mirror on the online copy of a published dossier: the header inserted
// (its online code read back on the same connection) or changed, a line inserted or changed (its
// columns listed by the base); an insert finding the copy's row of the same local code changes it
// instead; the steps of the copy back to the online copy.
// Every text goes as a bound value, so that a quote or a backslash in a label reaches the copy as
// it was typed and can never change the statement.
#include "accounting/analytique/U_UtilsAnalytique.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/donnees/U_RaccordsCompta.h"
#include "accounting/ecritures/U_CopieBrivola.h"
#include "accounting/ecritures/U_GenEcr.h"
#include "platform/rtl/DateTime.h"
#include "common/D_BDDCommun.h"
#include "core/U_EGestion.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"

namespace genecr_enligne {

TKWEDataBase& EnLigne() { return *DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(); }

QString Caractere(QChar C) { return C.isNull() ? QString() : QString(C); }

// Binds a line's columns (see ParcourirColonnesLigneEnLigne) to the statement's placeholders.
void LierLigne(TKWERequeteRepetee& Q, const TLigneEcriture& L, Currency DebPiv, Currency CrePiv)
{
    struct TLieur {
        TKWERequeteRepetee& Q;
        TParam& P(const char* Nom) { return Q.ParamByName(QString::fromLatin1(Nom)); }
        void operator()(const char* Nom, int V) { P(Nom).SetAsInteger(V); }
        void operator()(const char* Nom, bool V) { P(Nom).SetAsInteger(V ? 1 : 0); }
        void operator()(const char* Nom, const QString& V) { P(Nom).SetAsString(V); }
        void operator()(const char* Nom, Currency V) { P(Nom).SetAsCurrency(V); }
        void operator()(const char* Nom, TDateEnLigne V) { P(Nom).SetAsDate(V.Valeur); }
    };
    ParcourirColonnesLigneEnLigne(L, DebPiv, CrePiv, true, true, TLieur{Q});
}

}  // namespace genecr_enligne

int TGenererEcriture::InsererEcritureEnLigne(bool AvecDateBrivola)
{
    const bool client = AvecDateBrivola || DataModuleBDDCommun()->ModeAccesClient();
    // A row of the copy already carrying this entry's code (left by an earlier attempt) is the
    // entry's own: it takes the header, and the entry is never doubled online.
    {
        auto existant = KWEBdd::CreerRequete(&genecr_enligne::EnLigne(),
                                             QStringLiteral("SELECT ECR_CODE FROM ECRITURE WHERE (ECR_CODE_MDB = :MDB)"), false);
        existant->ParamByName(QStringLiteral("MDB")).SetAsInteger(FEcriture.ECR_CODE);
        existant->Open();
        if (!existant->Eof()) {
            const int code = existant->FieldByName(QStringLiteral("ECR_CODE"))->AsInteger();
            ModifierEcritureEnLigne();
            if (client) {
                TKWERequeteRepetee date(genecr_enligne::EnLigne(),
                                        QStringLiteral("UPDATE ECRITURE SET ECR_BRIVOLA = :BRIVOLA WHERE (ECR_CODE = :CODE)"));
                date.ParamByName(QStringLiteral("BRIVOLA")).SetAsDate(FEcriture.ECR_BRIVOLA);
                date.ParamByName(QStringLiteral("CODE")).SetAsInteger(code);
                date.Executer();
            }
            return code;
        }
    }
    TKWERequeteRepetee q(genecr_enligne::EnLigne(),
                         client ? QStringLiteral("INSERT INTO ECRITURE (ECR_ANNEE, ECR_MOIS, ECR_MON, ECR_EXT, ECR_REF, "
                                                 "JNL_CODE, ECR_GED, ECR_CODE_MDB, ECR_BRIVOLA) VALUES(:A, :M, :MON, "
                                                 ":EXT, :REF, :JNL, :GED, :MDB, :BRIVOLA)")
                                : QStringLiteral("INSERT INTO ECRITURE (ECR_ANNEE, ECR_MOIS, ECR_MON, ECR_EXT, ECR_REF, "
                                                 "JNL_CODE, ECR_GED, ECR_CODE_MDB) VALUES(:A, :M, :MON, :EXT, :REF, "
                                                 ":JNL, :GED, :MDB)"));
    q.ParamByName(QStringLiteral("A")).SetAsInteger(FEcriture.ECR_ANNEE);
    q.ParamByName(QStringLiteral("M")).SetAsInteger(FEcriture.ECR_MOIS);
    q.ParamByName(QStringLiteral("MON")).SetAsString(genecr_enligne::Caractere(FEcriture.ECR_MON));
    q.ParamByName(QStringLiteral("EXT")).SetAsInteger(FEcriture.ECR_EXT ? 1 : 0);
    q.ParamByName(QStringLiteral("REF")).SetAsString(FEcriture.ECR_REF);
    q.ParamByName(QStringLiteral("JNL")).SetAsString(FEcriture.JNL_CODE);
    q.ParamByName(QStringLiteral("GED")).SetAsString(FEcriture.ECR_GED);
    q.ParamByName(QStringLiteral("MDB")).SetAsInteger(FEcriture.ECR_CODE);
    if (client)
        q.ParamByName(QStringLiteral("BRIVOLA")).SetAsDate(FEcriture.ECR_BRIVOLA);
    q.Executer();
    auto code = KWEBdd::CreerRequete(&genecr_enligne::EnLigne(), QStringLiteral("SELECT LAST_INSERT_ID() AS CODE"));
    return code->Eof() ? 0 : code->FieldByName(QStringLiteral("CODE"))->AsInteger();
}

void TGenererEcriture::ModifierEcritureEnLigne()
{
    TKWERequeteRepetee q(genecr_enligne::EnLigne(), QStringLiteral("UPDATE ECRITURE SET ECR_ANNEE = :A, ECR_MOIS = :M, ECR_MON = :MON, "
                                                   "ECR_EXT = :EXT, ECR_REF = :REF, JNL_CODE = :JNL, ECR_GED = :GED "
                                                   "WHERE (ECR_CODE_MDB = :MDB)"));
    q.ParamByName(QStringLiteral("A")).SetAsInteger(FEcriture.ECR_ANNEE);
    q.ParamByName(QStringLiteral("M")).SetAsInteger(FEcriture.ECR_MOIS);
    q.ParamByName(QStringLiteral("MON")).SetAsString(genecr_enligne::Caractere(FEcriture.ECR_MON));
    q.ParamByName(QStringLiteral("EXT")).SetAsInteger(FEcriture.ECR_EXT ? 1 : 0);
    q.ParamByName(QStringLiteral("REF")).SetAsString(FEcriture.ECR_REF);
    q.ParamByName(QStringLiteral("JNL")).SetAsString(FEcriture.JNL_CODE);
    q.ParamByName(QStringLiteral("GED")).SetAsString(FEcriture.ECR_GED);
    q.ParamByName(QStringLiteral("MDB")).SetAsInteger(FEcriture.ECR_CODE);
    q.Executer();
}

bool TGenererEcriture::LigneExisteEnLigne(int LeCode)
{
    return KWEBdd::ExisteClause(&genecr_enligne::EnLigne(), QStringLiteral("LIGNE_ECRITURE"),
                                QString::asprintf("WHERE (LE_CODE_MDB = %d)", LeCode));
}

void TGenererEcriture::InsererLigneEnLigne(const TLigneEcriture& Ligne, Currency DebPiv, Currency CrePiv)
{
    // A line of the copy already carrying this line's code is the line's own: changed, and put
    // under the entry's online code, never doubled.
    if (LigneExisteEnLigne(Ligne.LE_CODE)) {
        ModifierLigneEnLigne(Ligne, DebPiv, CrePiv);
        TKWERequeteRepetee entete(genecr_enligne::EnLigne(),
                                  QStringLiteral("UPDATE LIGNE_ECRITURE SET ECR_CODE = :ECR WHERE (LE_CODE_MDB = :MDB)"));
        entete.ParamByName(QStringLiteral("ECR")).SetAsInteger(FEcriture.ECR_CODE_MYSQL);
        entete.ParamByName(QStringLiteral("MDB")).SetAsInteger(Ligne.LE_CODE);
        entete.Executer();
        if (CompteAvecAnalytique(Ligne.CPT_CODE))
            MajAnalytiqueServeur(Ligne.LE_CODE);
        return;
    }
    if (!FInsertionLigneEnLigne || FBaseInsertionLigneEnLigne != &genecr_enligne::EnLigne()) {
        QString colonnes, valeurs;
        for (const QString& c : ColonnesLigneEnLigne(true, true)) {
            colonnes += c + QStringLiteral(", ");
            valeurs += QStringLiteral(":") + c + QStringLiteral(", ");
        }
        FInsertionLigneEnLigne = std::make_unique<TKWERequeteRepetee>(
            genecr_enligne::EnLigne(),
            QStringLiteral("INSERT INTO LIGNE_ECRITURE (%1LE_CODE_MDB, ECR_CODE) VALUES(%2:MDB, :ECR)").arg(colonnes, valeurs));
        FBaseInsertionLigneEnLigne = &genecr_enligne::EnLigne();
    }
    TKWERequeteRepetee& q = *FInsertionLigneEnLigne;
    // Every value is set again for each line.
    genecr_enligne::LierLigne(q, Ligne, DebPiv, CrePiv);
    q.ParamByName(QStringLiteral("MDB")).SetAsInteger(Ligne.LE_CODE);
    q.ParamByName(QStringLiteral("ECR")).SetAsInteger(FEcriture.ECR_CODE_MYSQL);
    q.Executer();
    if (CompteAvecAnalytique(Ligne.CPT_CODE))
        MajAnalytiqueServeur(Ligne.LE_CODE);
}

void TGenererEcriture::ModifierLigneEnLigne(const TLigneEcriture& Ligne, Currency DebPiv, Currency CrePiv)
{
    QString affectations;
    for (const QString& c : ColonnesLigneEnLigne(true, true))
        affectations += c + QStringLiteral(" = :") + c + QStringLiteral(", ");
    affectations.chop(2);
    TKWERequeteRepetee q(genecr_enligne::EnLigne(), QStringLiteral("UPDATE LIGNE_ECRITURE SET %1 WHERE (LE_CODE_MDB = :MDB)")
                                        .arg(affectations));
    genecr_enligne::LierLigne(q, Ligne, DebPiv, CrePiv);
    q.ParamByName(QStringLiteral("MDB")).SetAsInteger(Ligne.LE_CODE);
    q.Executer();
}

void TGenererEcriture::CopierEnteteEnLigne()
{
    FEcriture.ECR_CODE_MYSQL = InsererEcritureEnLigne(true);
    FInitBrivola = true;
    FEcrBrivolaExiste = true;
    FEcrBrivolaSupprime = false;
}

void TGenererEcriture::CopierLigneEnLigne(const TLigneEcriture& Copie)
{
    if (!KWEBdd::ExisteValeur(&genecr_enligne::EnLigne(), QStringLiteral("COMPTE"), QStringLiteral("CPT_CODE"),
                              Copie.CPT_CODE)) {
        TKWETable& comptes = *DataModuleBDDCompta()->TableCOMPTE();
        if (!comptes.Active())
            comptes.Open();
        AjouterCompteEnLigne(comptes, Copie.CPT_CODE);
    }
    InsererLigneEnLigne(Copie, Copie.LE_DEB_ORG, Copie.LE_CRE_ORG);
}
