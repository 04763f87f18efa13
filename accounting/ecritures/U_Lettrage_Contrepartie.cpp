// Lettering: the automatic counter-entry of a group's remainder, built through the entry-builder
// interface on a builder writing to the dossier base, whose stored line joins the group.
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_IGenererEcriture.h"
#include "accounting/ecritures/U_Lettrage.h"
#include "accounting/ecritures/U_Lettrage_Interne.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"

namespace {

TCreateurGenerateurContrepartie& CreateurContrepartie()
{
    static TCreateurGenerateurContrepartie createur;
    return createur;
}

const QString KLibelleContrepartie = QStringLiteral("Contrepartie lettrage automatique");

}   // namespace

void DefinirCreateurGenerateurContrepartie(TCreateurGenerateurContrepartie Createur)
{
    CreateurContrepartie() = std::move(Createur);
}

void TLettrage::Contrepartie(TDictionnaireLeCodeDate& DictionaryLeCodeDateLet, Currency Somme)
{
    if (FBaseDossier)
        throw EGestion(QStringLiteral("La contrepartie automatique du lettrage n'est pas disponible pendant une "
                                      "synchronisation !"));
    if (!CreateurContrepartie())
        throw EGestion(QStringLiteral("Aucun générateur d'écriture n'est disponible pour la contrepartie du lettrage !"));
    TDataModuleBDDCompta& m = lettrage::Module();
    TKWEDataBase& dossier = *m.DatabaseD_COMPTA();
    // The builder opens and ends its own block when it validates.
    const bool blocOuvert = dossier.Moteur() && dossier.Moteur()->BlocTransactionnelActif();
    if (blocOuvert)
        dossier.FinBlocTransactionnel();
    auto reprendre = [&] {
        if (blocOuvert && !dossier.Moteur()->BlocTransactionnelActif())
            dossier.DebutBlocTransactionnel(false);
    };
    try {
        // The date, before the counter line exists.
        const TDateTime date = DateLettrageGroupe(DictionaryLeCodeDateLet);
        int annee = 0, mois = 0, jour = 0;
        DecodeDate(date, annee, mois, jour);
        // A builder of an entry on the counter journal of the dossier's settings.
        TKWETable& parametre = lettrage::TableOuverte(m.TablePARAMETRE());
        auto valeur = [&](const char* Colonne) { return parametre.FieldByName(QString::fromLatin1(Colonne))->AsString(); };
        std::shared_ptr<IGenererEcriture> generateur = CreateurContrepartie()();
        generateur->InitEcriture(annee, uint8_t(mois), QLatin1Char('E'), valeur("PAR_CONTR_JNL"), false, QString(), QString(),
                                 TEcrStatut::tesDefaut, -1, 0);
        // The account's line first, the gap account's second.
        const bool credit = Somme > Currency();
        const Currency montant = credit ? Somme : Currency() - Somme;
        const QString compteEcart = valeur(credit ? "PAR_CPT_ECART_DEB" : "PAR_CPT_ECART_CRE");
        const int indexLigne = std::max(0, generateur->NbLignes());
        auto ligne = [&](const QString& Compte, Currency Debit, Currency Credit) {
            generateur->_AjouterLigne(uint8_t(jour), QString(), QString(), KLibelleContrepartie, Debit, Credit, Compte,
                                      QString(), 1.0, 0, QLatin1Char('R'), Currency(), QString(), QString(), QString(),
                                      false, Currency(), QString(), QString());
        };
        ligne(FCptCode, credit ? Currency() : montant, credit ? montant : Currency());
        ligne(compteEcart, credit ? montant : Currency(), credit ? Currency() : montant);
        // Validated with the automatic update of the author; the builder's own controls and
        // messages apply.
        generateur->Valider(true);
        // The stored counter line joins the group; a line the builder did not store does not.
        if (indexLigne < generateur->NbLignes()) {
            const int code = generateur->Lignes(indexLigne).LE_CODE;
            if (code > 0) {
                DictionaryLeCodeDateLet[code] = EncodeDate(annee, mois, jour);
                FCodeContrepartie = code;
            } else
                KWELog::Signaler(QStringLiteral("TLettrage.Contrepartie : la contrepartie du compte %1 n'a pas été "
                                                "enregistrée")
                                     .arg(FCptCode));
        }
    } catch (...) {
        reprendre();
        throw;
    }
    reprendre();
}
