// Lettering: the unit routines, the construction of TLettrage, the account's codes, the clauses
// and the operations that call the writing of U_Lettrage_Ecriture.cpp.
#include "accounting/ecritures/U_Lettrage.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_Lettrage_Interne.h"
#include "data/noyau/U_TourEcritureBase.h"
#include "data/noyau/U_TransactionBase.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDAL.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/Exception.h"

#include <optional>

// ---- Helpers shared with the writing ----

namespace lettrage {

QString Litteral(const QString& Valeur) { return KWEValSQLJet::Dialecte().Texte(Valeur); }

QString DateSerial(TDateTime Date)
{
    int a = 0, m = 0, j = 0;
    DecodeDate(Date, a, m, j);
    return QStringLiteral("DATESERIAL(%1, %2, %3)").arg(a).arg(m).arg(j);
}

std::vector<QString> Lots(const TDictionnaireLeCodeDate& Groupe, const QString& Colonne)
{
    std::vector<QString> lots;
    QStringList conditions;
    for (const auto& [code, date] : Groupe) {
        conditions << QStringLiteral("(%1 = %2)").arg(Colonne).arg(code);
        if (conditions.size() == KCodesParLot) {
            lots.push_back(conditions.join(QStringLiteral(" OR ")));
            conditions.clear();
        }
    }
    if (!conditions.isEmpty())
        lots.push_back(conditions.join(QStringLiteral(" OR ")));
    return lots;
}

TDateTime LireDate(const TField& Champ)
{
    if (Champ.IsNull())
        return 0;
    switch (Champ.DataType()) {
    case ftDate:
    case ftTime:
    case ftDateTime:
        return Champ.AsDateTime();
    default:
        return Champ.AsFloat();
    }
}

std::unique_ptr<TKWEQuery> Lire(const QString& Sql) { return KWEBdd::CreerRequete(KBaseDossier, Sql); }

void SignalerEchecCopie(const QString& Contexte, const std::exception& e)
{
    KWELog::Signaler(QStringLiteral("%1 : échec sur la copie en ligne du dossier : %2")
                         .arg(Contexte, QString::fromUtf8(e.what())));
}

TDataModuleBDDCompta& Module() { return *DataModuleBDDCompta(); }

TKWETable& TableOuverte(TKWETable* Table)
{
    if (!Table->Active())
        Table->Open();
    return *Table;
}

namespace {

void Rafraichir(TKWETable* Table, const QString& Nom)
{
    try {
        KWEBdd::RafraichirTables({Table});
    } catch (const std::exception& e) {
        KWELog::Signaler(QStringLiteral("TLettrage : rafraîchissement de %1 : %2").arg(Nom, QString::fromUtf8(e.what())));
    }
}

}   // namespace

void RafraichirLignes() { Rafraichir(Module().TableLIGNE_ECRITURE(), QStringLiteral("LIGNE_ECRITURE")); }

void RafraichirComptes()
{
    // A table not open holds no record to refresh.
    if (Module().TableCOMPTE()->Active())
        Rafraichir(Module().TableCOMPTE(), QStringLiteral("COMPTE"));
}

}   // namespace lettrage

// ---- The transactions of one call ----

class TLettrage::TTransactions {
public:
    explicit TTransactions(bool Copie)
        : FObjet(QStringLiteral("Lettrage")),
          FDossier(*lettrage::Module().DatabaseD_COMPTA()),
          FCopie(Copie ? std::make_unique<TTransactionBase>(*lettrage::Module().MySQLDataBaseDB_D_COMPTA()) : nullptr)
    {
    }
    // The dossier first: a failing commit there rolls the copy back as well.
    void Valider()
    {
        FDossier.Valider();
        if (FCopie) {
            try {
                FCopie->Valider();
            } catch (const std::exception& e) {
                lettrage::SignalerEchecCopie(QStringLiteral("TLettrage (validation)"), e);
                throw;
            }
        }
    }
    void Annuler() noexcept
    {
        if (FCopie)
            FCopie->Annuler();
        FDossier.Annuler();
    }

private:
    // The writer's name while the dossier's transaction begins (see TTourEcritureBase).
    TTourEcritureBase::TObjet FObjet;
    TTransactionBase FDossier;
    std::unique_ptr<TTransactionBase> FCopie;
};

void TLettrage::TravaillerSurBases(TKWEDataBase* Dossier, TKWEDataBase* Copie)
{
    FBaseDossier = Dossier;
    FBaseCopie = Dossier ? Copie : nullptr;
}

std::unique_ptr<TKWEQuery> TLettrage::Lire(const QString& Sql) const
{
    return FBaseDossier ? KWEBdd::CreerRequete(FBaseDossier, Sql) : lettrage::Lire(Sql);
}

bool TLettrage::AvecCopie() const { return FBaseDossier ? FBaseCopie != nullptr : DossierPublieWeb(false); }

void TLettrage::EnTransaction(bool Copie, const std::function<void()>& Travail)
{
    // Inside the transaction of this call, or of the caller that lent its connections.
    if (FTransactions || FBaseDossier) {
        Travail();
        return;
    }
    // Kept statements of the copy are the caller's to send: no transaction of the copy here.
    TTransactions transactions(Copie && !FCopieDifferee);
    FTransactions = &transactions;
    FLignesARafraichir = false;
    FCompteARafraichir = false;
    // The lines, and the account's record when its code moved, are read again once the
    // transactions are over, whatever happened.
    auto rafraichir = [this](bool Compte) {
        FTransactions = nullptr;
        if (std::exchange(FLignesARafraichir, false))
            lettrage::RafraichirLignes();
        if (std::exchange(FCompteARafraichir, false) || Compte)
            lettrage::RafraichirComptes();
    };
    try {
        Travail();
        FTransactions = nullptr;
        transactions.Valider();
        rafraichir(false);
    } catch (...) {
        transactions.Annuler();
        // The account's record as the base holds it again.
        rafraichir(true);
        throw;
    }
}

void TLettrage::ExecuterSurDossier(const QString& Requete)
{
    if (FBaseDossier) {
        // The lent connection takes the text as it stands: SQLite's gets it in its own dialect
        // (dates, functions), as its queries do; the other engines rewrite it themselves.
        QString texte = Requete;
        TKWEDAL* moteur = FBaseDossier->Moteur();
        if (moteur && moteur->NomMoteur() == QLatin1String("SQLite"))
            moteur->AdapterRequeteAction(texte);
        KWEBdd::ExecuterSQL(FBaseDossier, texte);
    } else
        KWEBdd::ExecuterSQL(lettrage::KBaseDossier, Requete, false);
}

void TLettrage::ExecuterSurCopie(const QString& Requete)
{
    if (FCopieDifferee) {
        FCopieDifferee->append(Requete);
        return;
    }
    try {
        KWEBdd::ExecuterSQL(FBaseCopie ? FBaseCopie : lettrage::Module().MySQLDataBaseDB_D_COMPTA(), Requete);
    } catch (const std::exception& e) {
        lettrage::SignalerEchecCopie(QStringLiteral("TLettrage"), e);
        throw;
    }
}

void EnvoyerCopieLettrageDifferee(const QStringList& Requetes)
{
    if (Requetes.isEmpty())
        return;
    TKWEDataBase& copie = *lettrage::Module().MySQLDataBaseDB_D_COMPTA();
    TTransactionBase transaction(copie);
    for (const QString& r : Requetes)
        KWEBdd::ExecuterSQL(&copie, r);
    transaction.Valider();
}

// ---- Unit routines ----

bool LettragePartielAutorise()
{
    TDataModuleBDDCompta& m = lettrage::Module();
    const QString dossier = lettrage::TableOuverte(m.TablePARAMETRE()).FieldByName(QStringLiteral("PAR_LET_PARTIEL"))->AsString();
    if (dossier == QStringLiteral("C"))
        return lettrage::TableOuverte(m.TableCABINET_PARAMETRE()).FieldByName(QStringLiteral("CAB_LET_PARTIEL"))->AsString()
               == QStringLiteral("O");
    return dossier == QStringLiteral("O");
}

void SupprimerLettragesPartiels()
{
    TDataModuleBDDCompta& m = lettrage::Module();
    const bool copie = DossierPublieWeb(true);
    std::optional<TTransactionBase> dossier;
    {
        const TTourEcritureBase::TObjet objet(QStringLiteral("Suppression des lettrages partiels"));
        dossier.emplace(*m.DatabaseD_COMPTA());
    }
    std::unique_ptr<TTransactionBase> enLigne = copie ? std::make_unique<TTransactionBase>(*m.MySQLDataBaseDB_D_COMPTA())
                                                      : nullptr;
    KWEBdd::ExecuterSQL(lettrage::KBaseDossier,
                        QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_LET = \"\", LE_LET_PARTIEL = FALSE, LE_LETP1 = FALSE "
                                       "WHERE (LE_LET_PARTIEL = TRUE)"),
                        false);
    if (enLigne) {
        try {
            KWEBdd::ExecuterSQL(m.MySQLDataBaseDB_D_COMPTA(),
                                QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_LET = \"\", LE_LET_PARTIEL = %1, LE_LETP1 = %2 "
                                               "WHERE (LE_LET_PARTIEL = %3)")
                                    .arg(0)
                                    .arg(0)
                                    .arg(1));
        } catch (const std::exception& e) {
            lettrage::SignalerEchecCopie(QStringLiteral("SupprimerLettragesPartiels"), e);
            throw;
        }
    }
    dossier->Valider();
    if (enLigne) {
        try {
            enLigne->Valider();
        } catch (const std::exception& e) {
            lettrage::SignalerEchecCopie(QStringLiteral("SupprimerLettragesPartiels (validation)"), e);
            throw;
        }
    }
}

QString IncrementerCodeLettrage(const QString& Code)
{
    if (Code.size() >= 5)
        throw EGestion(QStringLiteral("Le numéro de lettrage doit avoir entre 0 et 4 caractères !"));
    QString c = Code.toUpper();
    if (c.isEmpty() || c == QStringLiteral("ZZZZ"))
        return QStringLiteral("A");
    const QChar z = QLatin1Char('Z');
    if (c.back() != z) {
        c.back() = QChar(char16_t(c.back().unicode() + 1));
        return c;
    }
    if (c == QStringLiteral("Z"))
        return QStringLiteral("AA");
    if (c == QStringLiteral("ZZ"))
        return QStringLiteral("AAA");
    if (c == QStringLiteral("ZZZ"))
        return QStringLiteral("AAAA");
    // Each trailing "Z" becomes "A" and the first character to their left goes up by one.
    qsizetype i = c.size() - 1;
    while (i >= 0 && c[i] == z) {
        c[i] = QLatin1Char('A');
        --i;
    }
    c[i] = QChar(char16_t(c[i].unicode() + 1));
    return c;
}

TDateTime DateLettrageGroupe(const TDictionnaireLeCodeDate& DictionaryLeCodeDateLet)
{
    const TDateTime aujourdhui = Date();
    const QString contrDate =
        lettrage::TableOuverte(lettrage::Module().TablePARAMETRE()).FieldByName(QStringLiteral("PAR_CONTR_DATE"))->AsString();
    if (contrDate == QStringLiteral("J") && aujourdhui <= IncDay(DateFinExerciceDecalee(1), 1))
        return aujourdhui;
    TDateTime resultat = 0;
    QStringList codes;
    auto lire = [&] {
        auto q = lettrage::Lire(QStringLiteral("SELECT MAX(DATESERIAL(ECR_ANNEE, ECR_MOIS, LE_JOUR)) AS DATE_LET FROM ECRITURE "
                                     "INNER JOIN LIGNE_ECRITURE ON ECRITURE.ECR_CODE = LIGNE_ECRITURE.ECR_CODE "
                                     "WHERE LE_CODE IN (%1)")
                          .arg(codes.join(QLatin1Char(','))));
        if (!q->Eof())
            resultat = std::max(resultat, lettrage::LireDate(*q->FieldByName(QStringLiteral("DATE_LET"))));
        codes.clear();
    };
    for (const auto& [code, date] : DictionaryLeCodeDateLet) {
        codes << QString::number(code);
        if (codes.size() == lettrage::KCodesParLot)
            lire();
    }
    if (!codes.isEmpty())
        lire();
    return resultat;
}

// ---- Construction ----

TLettrage::TLettrage(const QString& Compte, Currency SeuilTolerance, int CodeContrep, TDateTime DateFinLettrage)
    : FCptCode(Compte)
{
    Initialiser(SeuilTolerance, CodeContrep, DateFinLettrage);
}

TLettrage::TLettrage(const TFourchettes& FourCompte, Currency SeuilTolerance, int CodeContrep, TDateTime DateFinLettrage)
    : FFourchetteDeComptes(true), FFourchettes(FourCompte)
{
    Initialiser(SeuilTolerance, CodeContrep, DateFinLettrage);
    FListeLettrage = std::make_unique<std::vector<std::pair<QString, std::unique_ptr<TListeALettrer>>>>();
    ChargerListeLE_NP1();
}

TLettrage::TLettrage(TStringList* ListeComptes, const TFourchettes& FourCompte, Currency SeuilTolerance, int CodeContrep,
                     TDateTime DateFinLettrage)
    : FFourchettes(FourCompte), ListeCompte(ListeComptes)
{
    Initialiser(SeuilTolerance, CodeContrep, DateFinLettrage);
    FListeLettrage = std::make_unique<std::vector<std::pair<QString, std::unique_ptr<TListeALettrer>>>>();
    FFourchetteDeComptes = std::any_of(FFourchettes.begin(), FFourchettes.end(),
                                       [](const TFourchette& f) { return !f.Deb.isEmpty(); });
    if (FFourchetteDeComptes)
        ChargerListeLE_NP1();
}

TLettrage::~TLettrage() = default;

void TLettrage::Initialiser(Currency SeuilTolerance, int CodeContrep, TDateTime DateFinLettrage)
{
    FSeuil = SeuilTolerance;
    FCodeContrepartie = CodeContrep;
    DateFin = DateFinLettrage;
}

void TLettrage::ChargerListeLE_NP1()
{
    ListeLE_NP1 = std::make_unique<std::set<int>>();
    auto q = Lire(QStringLiteral("SELECT LIGNE_ECRITURE.LE_CODE FROM COMPTE INNER JOIN (ECRITURE INNER JOIN LIGNE_ECRITURE "
                                 "ON ECRITURE.ECR_CODE = LIGNE_ECRITURE.ECR_CODE) ON COMPTE.CPT_CODE = LIGNE_ECRITURE.CPT_CODE "
                                 "WHERE (COMPTE.CPT_LETTRABLE <> \"N\") AND (DATESERIAL(ECR_ANNEE, ECR_MOIS, LE_JOUR) > %1) %2")
                      .arg(lettrage::DateSerial(DateFinExerciceEnCours()), ClauseDateFin()));
    for (; !q->Eof(); q->Next())
        ListeLE_NP1->insert(q->Fields()[0]->AsInteger());
}

bool TLettrage::AffecterTVAEncDec()
{
    if (FAffecterTVAEncDec && !FkbmMemTableTVAEncDec)
        CreerTableTVAEncDec();
    return FAffecterTVAEncDec;
}

void TLettrage::CreerTableTVAEncDec()
{
    auto t = std::make_unique<TKWEMemTable>();
    t->FieldDefs().Add(QStringLiteral("LECODE"), ftString, 20, false);
    t->FieldDefs().Add(QStringLiteral("CPTCODE"), ftString, 13, false);
    t->FieldDefs().Add(QStringLiteral("JNLNATURE"), ftInteger, 0, false);
    t->FieldDefs().Add(QStringLiteral("LECODEFACTURE"), ftString, 255, false);
    t->FieldDefs().Add(QStringLiteral("MULTIREGLT"), ftBoolean, 0, false);
    t->IndexDefs().Add(QStringLiteral("PrimaryKey"), QStringLiteral("LECODE"), TIndexOptions(ixPrimary));
    t->Open();
    t->SetIndexName(QStringLiteral("PrimaryKey"));
    FkbmMemTableTVAEncDec = std::move(t);
}

// ---- The account's codes ----

namespace {

TKWETable& CompteTrouve(const QString& CptCode)
{
    TKWETable& comptes = lettrage::TableOuverte(lettrage::Module().TableCOMPTE());
    if (!comptes.FindKey({Variant(CptCode)}, true))
        throw EGestion(QStringLiteral("Compte \"%1\" non trouvé !").arg(CptCode));
    return comptes;
}

}   // namespace

QString TLettrage::DernierLettrage()
{
    if (FBaseDossier || FTransactions)
        return DernierLettrageEnBase();
    return CompteTrouve(FCptCode).FieldByName(QStringLiteral("CPT_DER_LET"))->AsString();
}

QString TLettrage::DernierLettrageEnBase() const
{
    auto q = Lire(QStringLiteral("SELECT CPT_DER_LET FROM COMPTE WHERE (CPT_CODE = %1)").arg(lettrage::Litteral(FCptCode)));
    if (q->Eof())
        throw EGestion(QStringLiteral("Compte \"%1\" non trouvé !").arg(FCptCode));
    return q->Fields()[0]->AsString();
}

QString TLettrage::IncDernierLettrage()
{
    // Read and moved by statement inside the transaction of the call (or of the caller that lent
    // its connections), never from the data module's record, which another workstation may have
    // moved since it was read. The account's row is written first: that takes its lock (the
    // file's write lock on the file engines, the row's on a server) before the code is read, so
    // that a second workstation lettering the same account waits for this one's commit and then
    // reads the code it gave.
    QString suivant;
    EnTransaction(AvecCopie(), [&] {
        const QString compte = lettrage::Litteral(FCptCode);
        ExecuterSurDossier(QStringLiteral("UPDATE COMPTE SET CPT_NIV_REL = 0 WHERE (CPT_CODE = %1)").arg(compte));
        suivant = IncrementerCodeLettrage(DernierLettrageEnBase());
        ExecuterSurDossier(QStringLiteral("UPDATE COMPTE SET CPT_DER_LET = %1, CPT_NIV_REL = 0 WHERE (CPT_CODE = %2)")
                               .arg(lettrage::Litteral(suivant), compte));
        // The data module's record is read again once the transaction is over.
        FCompteARafraichir = !FBaseDossier;
    });
    return suivant;
}

// ---- Clauses ----

QString TLettrage::ClauseDateFin() const
{
    if (DateFin == TDateTime(0))
        return QString();
    return QStringLiteral("AND (DATESERIAL(ECR_ANNEE, ECR_MOIS, LE_JOUR) <= %1)").arg(lettrage::DateSerial(DateFin));
}

QString TLettrage::ClauseComptes(const QString& Prefixe) const
{
    const QString p = Prefixe.isEmpty() ? QString() : Prefixe + QLatin1Char('.');
    if (FFourchetteDeComptes) {
        QStringList intervalles;
        for (const TFourchette& f : FFourchettes)
            intervalles << QStringLiteral("(%1CPT_CODE BETWEEN %2 AND %3)").arg(p, lettrage::Litteral(f.Deb), lettrage::Litteral(f.Fin));
        return QLatin1Char('(') + intervalles.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    if (FCptCode.isEmpty())
        throw Exception(QStringLiteral("Aucun compte n'a été indiqué !"));
    return QStringLiteral("(%1CPT_CODE = %2)").arg(p, lettrage::Litteral(FCptCode));
}

QString TLettrage::ClauseGroupes(const QString& Groupe)
{
    // The codes before each ";" (a text after the last one included, nothing after a final one).
    QStringList codes;
    QString reste = Groupe;
    while (!reste.isEmpty()) {
        const qsizetype p = reste.indexOf(QLatin1Char(';'));
        codes << lettrage::Litteral(p < 0 ? reste : reste.left(p));
        reste = p < 0 ? QString() : reste.mid(p + 1);
    }
    return QStringLiteral("(LE_LET IN (%1))").arg(codes.join(QLatin1Char(',')));
}

// ---- Operations ----

void TLettrage::LettrerLignes(TDictionnaireLeCodeDate& DictionaryLeCodeDateLet, Currency SommeContrepartie)
{
    if (DictionaryLeCodeDateLet.empty())
        return;
    // The counter-entry is an entry of its own, validated in the builder's own transaction.
    if (SommeContrepartie != Currency())
        Contrepartie(DictionaryLeCodeDateLet, SommeContrepartie);
    EnTransaction(AvecCopie(), [&] {
        const QString code = IncDernierLettrage();
        EcrireLettrage(DictionaryLeCodeDateLet, code, false, false);
    });
}

void TLettrage::LettrerLignesPartiel(const TDictionnaireLeCodeDate& DictionaryLeCodeDateLet, const QString& CodeLettre)
{
    if (DictionaryLeCodeDateLet.empty())
        return;
    EnTransaction(AvecCopie(), [&] {
        if (!CodeLettre.isEmpty())
            EcrireLettrage(DictionaryLeCodeDateLet, CodeLettre, true, true);
        else
            EcrireLettrage(DictionaryLeCodeDateLet, IncDernierLettrage(), true, false);
    });
}

void TLettrage::DelettrerLignes(const TDictionnaireLeCodeDate& DictionaryLeCodeDateLet)
{
    EcrireLettrage(DictionaryLeCodeDateLet, QString(), false, false);
}

void TLettrage::DelettrerLignePartiel(int CodeLE)
{
    const TDictionnaireLeCodeDate groupe{{CodeLE, TDateTime(0)}};
    DelettrerLignes(groupe);
}

void TLettrage::Lettrage()
{
    if (FCptCode.isEmpty())
        return;
    TKWETable& comptes = lettrage::TableOuverte(lettrage::Module().TableCOMPTE());
    if (!comptes.FindKey({Variant(FCptCode)}, true)
        || comptes.FieldByName(QStringLiteral("CPT_LETTRABLE"))->AsString() == QStringLiteral("N"))
        throw EGestion(QStringLiteral("Compte %1 non trouvé ou non lettrable").arg(FCptCode));
}

void TLettrage::LettrageContinu()
{
    if (!FListeLettrage)
        return;
    for (;;) {
        auto it = std::find_if(FListeLettrage->begin(), FListeLettrage->end(),
                               [&](const auto& e) { return e.first == FCptCode; });
        if (it == FListeLettrage->end())
            return;
        std::unique_ptr<TListeALettrer> groupe = std::move(it->second);
        FListeLettrage->erase(it);
        if (groupe->FLettragePartiel)
            LettrerLignesPartiel(groupe->FDictionaryLeCodeDate, groupe->FLettrePartielActuelle);
        else
            LettrerLignes(groupe->FDictionaryLeCodeDate, groupe->FValeur);
    }
}

void TLettrage::DelettrerGroupe(const QString& Groupe, bool RafraichirTableLigneEcriture)
{
    if (Groupe.trimmed().isEmpty())
        return;
    const QString codes = ClauseGroupes(Groupe);
    const bool avecListe = ListeCompte && ListeCompte->Count() > 0;
    // Without list, account or ranges, ClauseComptes says that no account was given.
    const QString clauseCompte = (!avecListe || FFourchetteDeComptes || !FCptCode.isEmpty()) ? ClauseComptes(QString())
                                                                                                : QString();
    const bool copie = AvecCopie();
    EnTransaction(copie, [&] {
        if (avecListe)
            for (int debut = 0; debut < ListeCompte->Count(); debut += lettrage::KComptesParListe) {
                QStringList comptes;
                for (int i = debut; i < std::min(ListeCompte->Count(), debut + lettrage::KComptesParListe); ++i)
                    comptes << lettrage::Litteral((*ListeCompte)[i]);
                EffacerGroupes(QStringLiteral("(CPT_CODE IN (%1))").arg(comptes.join(QLatin1Char(','))), codes, copie);
            }
        if (!clauseCompte.isEmpty())
            EffacerGroupes(clauseCompte, codes, copie);
    });
    if (RafraichirTableLigneEcriture && !FBaseDossier)
        lettrage::RafraichirLignes();
}

void TLettrage::EffacerGroupes(const QString& ClauseCompte, const QString& ClauseCodes, bool Copie)
{
    ExecuterSurDossier(QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_LET = \"\", LE_LET_PARTIEL = FALSE, LE_LETP1 = FALSE, "
                                      "LE_DATE_LET = 0 WHERE %1 AND %2")
                           .arg(ClauseCompte, ClauseCodes));
    if (Copie)
        ExecuterSurCopie(QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_LET = \"\", LE_LET_PARTIEL = FALSE, LE_LETP1 = 0 , "
                                        "LE_DATE_LET = 0 WHERE %1 AND %2")
                             .arg(ClauseCompte, ClauseCodes));
}
