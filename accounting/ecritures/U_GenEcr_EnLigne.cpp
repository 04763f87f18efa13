// The direct entry builder's mirror on the online copy of a published dossier: the header inserted
// (its online code read back on the same connection) or changed, a line inserted or changed (its
// columns listed by the base); an insert finding the copy's row of the same local code changes it
// instead; the steps of the copy back to the online copy; the entry's one transaction of the copy.
// Every text goes as a bound value, so that a quote or a backslash in a label reaches the copy as
// it was typed and can never change the statement.
#include "accounting/routines/U_UtilsAnalytique.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/donnees/U_RaccordsCompta.h"
#include "accounting/ecritures/U_CopieBrivola.h"
#include "accounting/ecritures/U_GenEcr.h"
#include "platform/rtl/DateTime.h"
#include "common/D_BDDCommun.h"
#include "accounting/ecritures/U_EcrituresDuesEnLigne.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"

#include <QStringList>
#include <algorithm>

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

TKWETable* Ouverte(TKWETable* T)
{
    if (!T->Active())
        T->Open();
    return T;
}

// Those of Comptes the copy's COMPTE lacks (read by slices of bound codes).
std::vector<QString> ComptesAbsents(const std::set<QString>& Comptes)
{
    constexpr size_t KParLecture = 100;
    std::vector<QString> absents;
    const std::vector<QString> codes(Comptes.begin(), Comptes.end());
    for (size_t debut = 0; debut < codes.size(); debut += KParLecture) {
        const size_t fin = std::min(codes.size(), debut + KParLecture);
        QStringList marques;
        for (size_t i = debut; i < fin; ++i)
            marques << QStringLiteral(":C%1").arg(i - debut);
        auto q = KWEBdd::CreerRequete(&EnLigne(),
                                      QStringLiteral("SELECT CPT_CODE FROM COMPTE WHERE CPT_CODE IN (%1)")
                                          .arg(marques.join(QStringLiteral(", "))),
                                      false);
        for (size_t i = debut; i < fin; ++i)
            q->ParamByName(QStringLiteral("C%1").arg(i - debut)).SetAsString(codes[i]);
        q->Open();
        std::set<QString> presents;
        for (; !q->Eof(); q->Next())
            presents.insert(q->Fields()[0]->AsString().toUpper());
        for (size_t i = debut; i < fin; ++i)
            if (!presents.count(codes[i].toUpper()))
                absents.push_back(codes[i]);
    }
    return absents;
}

// The accounts of the movements Lignes noted owed to the copy (a failure to note them logged).
void NoterBalancesDues(const std::vector<TLigneBalanceEnLigne>& Lignes, int EcrCode)
{
    std::set<QString> comptes;
    for (const TLigneBalanceEnLigne& l : Lignes)
        comptes.insert(l.CptCode);
    if (comptes.empty())
        return;
    try {
        NoterBalancesDuesEnLigne(*DataModuleBDDCompta()->DatabaseD_COMPTA(), comptes);
    } catch (const std::exception& e) {
        KWELog::Signaler(QStringLiteral("Copie en ligne : les balances dues de l'écriture %1 n'ont pas pu être notées : %2")
                             .arg(EcrCode)
                             .arg(QString::fromUtf8(e.what())));
    }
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
    AjouterLigneEnLigne(Ligne, DebPiv, CrePiv);
}

void TGenererEcriture::AjouterLigneEnLigne(const TLigneEcriture& Ligne, Currency DebPiv, Currency CrePiv)
{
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

bool TGenererEcriture::NouvelleLigneExisteEnLigne(int LeCode)
{
    if (!FEcritureEnLigneOuverte)
        return LigneExisteEnLigne(LeCode);
    // The dossier gives the entry's new lines increasing codes, and nobody else writes it while
    // the entry's transaction holds it: the copy's rows of these codes are there from the first.
    if (!FLignesEnLigneExistantes) {
        auto q = KWEBdd::CreerRequete(&genecr_enligne::EnLigne(),
                                      QStringLiteral("SELECT LE_CODE_MDB FROM LIGNE_ECRITURE WHERE (LE_CODE_MDB >= :MDB)"), false);
        q->ParamByName(QStringLiteral("MDB")).SetAsInteger(LeCode);
        q->Open();
        FLignesEnLigneExistantes.emplace();
        for (; !q->Eof(); q->Next())
            FLignesEnLigneExistantes->insert(q->Fields()[0]->AsInteger());
    }
    return FLignesEnLigneExistantes->count(LeCode) != 0;
}

// ---- The entry's transaction of the copy ----

void TGenererEcriture::OuvrirEcritureEnLigne()
{
    FTransactionEnLigne.reset();
    FBalancesEnLigne.clear();
    FComptesEnLigneVus.clear();
    FLignesEnLigneExistantes.reset();
    FTravauxApresEnLigne.clear();
    FEcritureDueEnLigne = false;
    FEcritureNoteeDue = false;
    FEcritureEnLigneOuverte = DossierPublieWeb(false);
    // The entries before, committed on the copy, no longer owed (with this entry's commit).
    SolderEcrituresEnLigne();
    // The balance movements of the entry wait for its end.
    if (FEcritureEnLigneOuverte)
        DataModuleBDDCompta()->RetenirBalancesEnLigne(&FBalancesEnLigne);
}

// The copy's writes do not make the person wait for the copy's server: what the copy cannot take
// now is owed to it and sent again later, the entry going on meanwhile.
void TGenererEcriture::EcrireEnLigne(const std::function<void()>& Travail)
{
    const TMySQLConnexion::TSansAttenteServeur sansAttente;
    if (!FEcritureEnLigneOuverte) {
        try {
            Travail();
        } catch (const std::exception& e) {
            NoterEcritureDueEnLigne(FEcriture.ECR_CODE, QString::fromUtf8(e.what()));
            throw;
        }
        return;
    }
    // The entry is owed already: the copy gets it whole later.
    if (FEcritureDueEnLigne)
        return;
    try {
        OuvrirTransactionEnLigne();
        Travail();
    } catch (const std::exception& e) {
        RefusEnLigne(QString::fromUtf8(e.what()));
        throw;
    }
}

void TGenererEcriture::OuvrirTransactionEnLigne()
{
    if (FTransactionEnLigne)
        return;
    if (!FEcritureNoteeDue && FEcriture.ECR_CODE > 0) {
        try {
            NoterEcritureDueEnLigne(*DataModuleBDDCompta()->DatabaseD_COMPTA(), FEcriture.ECR_CODE);
            FEcritureNoteeDue = true;
        } catch (const std::exception& e) {
            KWELog::Signaler(QStringLiteral("Copie en ligne : l'écriture %1 n'a pas pu être notée due avant son envoi : %2")
                                 .arg(FEcriture.ECR_CODE)
                                 .arg(QString::fromUtf8(e.what())));
        }
    }
    FTransactionEnLigne = std::make_unique<TTransactionBase>(genecr_enligne::EnLigne());
}

void TGenererEcriture::SolderEcrituresEnLigne()
{
    TKWEDataBase* dossier = FEcrituresEnLigneASolder.empty() || !DataModuleBDDCompta() ? nullptr
                                                                                       : DataModuleBDDCompta()->DatabaseD_COMPTA();
    if (!dossier || !dossier->Connected()) {
        FEcrituresEnLigneASolder.clear();
        return;
    }
    while (!FEcrituresEnLigneASolder.empty()) {
        const int code = FEcrituresEnLigneASolder.back();
        try {
            SolderEcritureDueEnLigne(*dossier, code);
        } catch (const std::exception& e) {
            // Left owed: sent again, the copy's rows are changed, never doubled.
            KWELog::Signaler(QStringLiteral("Copie en ligne : l'écriture %1 reste notée due : %2")
                                 .arg(code)
                                 .arg(QString::fromUtf8(e.what())));
        }
        FEcrituresEnLigneASolder.pop_back();
    }
}

void TGenererEcriture::RefusEnLigne(const QString& Cause)
{
    if (FTransactionEnLigne)
        FTransactionEnLigne->Annuler();
    FTransactionEnLigne.reset();
    FEcritureDueEnLigne = true;
    FTravauxApresEnLigne.clear();
    if (FEcritureNoteeDue)
        KWELog::Signaler(QStringLiteral("Copie en ligne : l'écriture %1 lui est due : %2").arg(FEcriture.ECR_CODE).arg(Cause));
    else
        NoterEcritureDueEnLigne(FEcriture.ECR_CODE, Cause);
}

void TGenererEcriture::TerminerEcritureEnLigne()
{
    const TMySQLConnexion::TSansAttenteServeur sansAttente;
    if (!FEcritureEnLigneOuverte)
        return;
    DataModuleBDDCompta()->RetenirBalancesEnLigne(nullptr);
    if (!FEcritureDueEnLigne && (!FBalancesEnLigne.empty() || !FComptesEnLigneVus.empty())) {
        try {
            OuvrirTransactionEnLigne();
            // The accounts of the lines the copy lacks, added before their balances.
            for (const QString& compte : genecr_enligne::ComptesAbsents(FComptesEnLigneVus))
                AjouterCompteEnLigne(*genecr_enligne::Ouverte(DataModuleBDDCompta()->TableCOMPTE()), compte);
            DataModuleBDDCompta()->MAJBalancesMySQL(FBalancesEnLigne);
        } catch (const std::exception& e) {
            RefusEnLigne(QString::fromUtf8(e.what()));
        }
    }
    // What the copy did not receive goes with the entry's commit.
    if (FEcritureDueEnLigne)
        genecr_enligne::NoterBalancesDues(FBalancesEnLigne, FEcriture.ECR_CODE);
}

void TGenererEcriture::ValiderEcritureEnLigne()
{
    const TMySQLConnexion::TSansAttenteServeur sansAttente;
    if (!FEcritureEnLigneOuverte)
        return;
    FEcritureEnLigneOuverte = false;
    const std::unique_ptr<TTransactionBase> t = std::move(FTransactionEnLigne);
    std::vector<std::function<void()>> travaux = std::move(FTravauxApresEnLigne);
    FTravauxApresEnLigne.clear();
    if (t && !FEcritureDueEnLigne) {
        try {
            t->Valider();
            if (FEcritureNoteeDue)
                FEcrituresEnLigneASolder.push_back(FEcriture.ECR_CODE);
        } catch (const std::exception& e) {
            // The dossier holds the entry: the copy owes it whole, its balances with it.
            RefusEnLigne(QString::fromUtf8(e.what()));
            genecr_enligne::NoterBalancesDues(FBalancesEnLigne, FEcriture.ECR_CODE);
        }
    }
    FBalancesEnLigne.clear();
    if (FEcritureDueEnLigne)
        travaux.clear();
    for (auto& travail : travaux)
        DataModuleBDDCompta()->AjouterTravailDossier(std::move(travail));
}

void TGenererEcriture::AnnulerEcritureEnLigne()
{
    const TMySQLConnexion::TSansAttenteServeur sansAttente;
    if (!FEcritureEnLigneOuverte)
        return;
    FEcritureEnLigneOuverte = false;
    DataModuleBDDCompta()->RetenirBalancesEnLigne(nullptr);
    if (FTransactionEnLigne)
        FTransactionEnLigne->Annuler();
    FTransactionEnLigne.reset();
    FBalancesEnLigne.clear();
    FTravauxApresEnLigne.clear();
}

void TGenererEcriture::ApresEcritureEnLigne(std::function<void()> Travail)
{
    if (FEcritureEnLigneOuverte)
        FTravauxApresEnLigne.push_back(std::move(Travail));
    else
        DataModuleBDDCompta()->AjouterTravailDossier(std::move(Travail));
}
