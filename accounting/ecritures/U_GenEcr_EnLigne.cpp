// The direct entry builder's mirror on the online copy of a published dossier: the header inserted
// (its online code read back on the same connection) or changed, a line inserted or changed; an
// insert finding the copy's row of the same local code changes it instead.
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

// The columns of a line, in the order of the online statements, with their placeholders.
const char* const KColonnesLigne[] = {
    "LE_JOUR", "LE_PIECE", "LE_LIB", "LE_LET", "LE_LETP1", "LE_ANC", "LE_RAPP", "LE_DEB_ORG", "LE_CRE_ORG",
    "LE_DEB_PIV", "LE_CRE_PIV", "LE_VAL_ECR", "LE_FOLIO", "LE_BQE_DOSSIER", "LE_BQE_TIERS", "LE_REGL", "LE_ORDRE",
    "LE_QTE", "UN_CODE", "LE_CPT_TRF", "CPT_CODE", "TVA_CODE", "LE_GED", "LE_LET_PARTIEL", "LE_QTE2", "UN_CODE2",
    "LE_DATE_LET", "LE_FACTURE"};

void LierLigne(TKWERequeteRepetee& Q, const TLigneEcriture& L, Currency DebPiv, Currency CrePiv)
{
    auto p = [&Q](const char* Nom) -> TParam& { return Q.ParamByName(QString::fromLatin1(Nom)); };
    p("LE_JOUR").SetAsInteger(L.LE_JOUR);
    p("LE_PIECE").SetAsString(L.LE_PIECE);
    p("LE_LIB").SetAsString(L.LE_LIB);
    p("LE_LET").SetAsString(L.LE_LET);
    p("LE_LETP1").SetAsInteger(L.LE_LETP1 ? 1 : 0);
    p("LE_ANC").SetAsDate(L.LE_ANC);
    p("LE_RAPP").SetAsDate(L.LE_RAPP);
    p("LE_DEB_ORG").SetAsCurrency(L.LE_DEB_ORG);
    p("LE_CRE_ORG").SetAsCurrency(L.LE_CRE_ORG);
    p("LE_DEB_PIV").SetAsCurrency(DebPiv);
    p("LE_CRE_PIV").SetAsCurrency(CrePiv);
    p("LE_VAL_ECR").SetAsInteger(L.LE_VAL_ECR);
    p("LE_FOLIO").SetAsInteger(L.LE_FOLIO);
    p("LE_BQE_DOSSIER").SetAsInteger(L.LE_BQE_DOSSIER);
    p("LE_BQE_TIERS").SetAsInteger(L.LE_BQE_TIERS);
    p("LE_REGL").SetAsString(Caractere(L.LE_REGL));
    p("LE_ORDRE").SetAsInteger(L.LE_ORDRE);
    p("LE_QTE").SetAsCurrency(L.LE_QTE);
    p("UN_CODE").SetAsString(L.UN_CODE);
    p("LE_CPT_TRF").SetAsString(L.LE_CPT_TRF);
    p("CPT_CODE").SetAsString(L.CPT_CODE);
    p("TVA_CODE").SetAsString(L.TVA_CODE);
    p("LE_GED").SetAsString(L.LE_GED);
    p("LE_LET_PARTIEL").SetAsInteger(L.LE_LET_PARTIEL ? 1 : 0);
    p("LE_QTE2").SetAsCurrency(L.LE_QTE2);
    p("UN_CODE2").SetAsString(L.UN_CODE2);
    p("LE_DATE_LET").SetAsDate(L.LE_DATE_LET);
    p("LE_FACTURE").SetAsString(L.LE_FACTURE);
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
        for (const char* c : genecr_enligne::KColonnesLigne) {
            colonnes += QString::fromLatin1(c) + QStringLiteral(", ");
            valeurs += QStringLiteral(":") + QString::fromLatin1(c) + QStringLiteral(", ");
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
    for (const char* c : genecr_enligne::KColonnesLigne)
        affectations += QString::fromLatin1(c) + QStringLiteral(" = :") + QString::fromLatin1(c) + QStringLiteral(", ");
    affectations.chop(2);
    TKWERequeteRepetee q(genecr_enligne::EnLigne(), QStringLiteral("UPDATE LIGNE_ECRITURE SET %1 WHERE (LE_CODE_MDB = :MDB)")
                                        .arg(affectations));
    genecr_enligne::LierLigne(q, Ligne, DebPiv, CrePiv);
    q.ParamByName(QStringLiteral("MDB")).SetAsInteger(Ligne.LE_CODE);
    q.Executer();
}

void TGenererEcriture::CopierDansBrivola()
{
    TCopieBrivola::Controler(FEcriture.ECR_CODE, FEcriture.JNL_CODE, [this] { return EcrBrivolaExiste(); });
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    FEcriture.ECR_CODE_MYSQL = InsererEcritureEnLigne(true);
    FInitBrivola = true;
    FEcrBrivolaExiste = true;
    FEcrBrivolaSupprime = false;
    bool lettrage = false;
    for (const auto& l : LE) {
        if (!KWEBdd::ExisteValeur(&genecr_enligne::EnLigne(), QStringLiteral("COMPTE"), QStringLiteral("CPT_CODE"),
                                  l->CPT_CODE)) {
            TKWETable& comptes = *dm->TableCOMPTE();
            if (!comptes.Active())
                comptes.Open();
            AjouterCompteEnLigne(comptes, l->CPT_CODE);
        }
        TLigneEcriture copie = *l;
        if (!copie.LE_LET.isEmpty()) {
            copie.LE_LET.clear();
            lettrage = true;
        }
        InsererLigneEnLigne(copie, copie.LE_DEB_ORG, copie.LE_CRE_ORG);
        TCopieBrivola::MajBalanceEnLigne(l->CPT_CODE, l->LE_DEB_ORG, l->LE_CRE_ORG,
                                         EncodeDate(FEcriture.ECR_ANNEE, FEcriture.ECR_MOIS, l->LE_JOUR));
    }
    TCopieBrivola::CreerTache(FEcriture.ECR_CODE, lettrage);
}
