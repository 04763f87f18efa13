// The document-management driver on the stand-in program, with the fixture bases: firm 01 (which
// learns classification plans) and its dossier 0042 open, the client code "010042".
#pragma once
#include "common/U_ListeAppli.h"
#include "tests/clientservice/ged/BancGedorim.h"
#include "tests/fixtures/BasesCommunesOuvertes.h"
#include "tests/fixtures/BasesCommunes_Descriptions.h"

#include <utility>

namespace ged {

struct TDescriptionsDocumentsGed {
    kwebases::TDescriptionBase Commun = kwebases::DescriptionCommun();
    kwebases::TDescriptionBase Cabinet = kwebases::DescriptionComptaCabinet();
    kwebases::TDescriptionBase Dossier = kwebases::DescriptionComptaDossier();
    // AvecCycles false: the firm's accounting base has no PLAN_CLASSEMENT_CYCLE table.
    explicit TDescriptionsDocumentsGed(bool AvecCycles = true)
    {
        kwebases::AjouterFichesGed(Commun, Cabinet, Dossier);
        // The firm learns classification plans; the function "TBIL" exists.
        for (kwebases::TTableBase& t : Commun.Tables)
            if (t.Nom == QStringLiteral("CABINET"))
                t.Colonnes += QStringLiteral(" CAB_GED_APPRENT_AUTO:B");
        for (kwebases::TLigneBase& l : Commun.Lignes)
            if (l.Table == QStringLiteral("CABINET"))
                l.Valeurs.emplace_back(QStringLiteral("CAB_GED_APPRENT_AUTO"), true);
        Commun.Lignes.push_back({QStringLiteral("FONCTION"), {{QStringLiteral("FONC_CODE"), QStringLiteral("TBIL")},
                                                              {QStringLiteral("FONC_LIB"), QStringLiteral("Bilan")}}});
        // The review cycles of plan nodes 12 (A1 and C) and 13 (B), stored out of their order.
        if (!AvecCycles)
            return;
        Cabinet.Tables.push_back({QStringLiteral("PLAN_CLASSEMENT_CYCLE"), QStringLiteral("the documents' review cycles"),
                                  QStringLiteral("ARBOGED_ID;CYC_CODE"), QStringLiteral("ARBOGED_ID:L CYC_CODE:T10")});
        for (const auto& [noeud, cycle] : {std::pair{13, "B"}, std::pair{12, "C"}, std::pair{12, "A1"}})
            Cabinet.Lignes.push_back({QStringLiteral("PLAN_CLASSEMENT_CYCLE"),
                                      {{QStringLiteral("ARBOGED_ID"), noeud}, {QStringLiteral("CYC_CODE"), QString::fromLatin1(cycle)}}});
    }
};

// Firm 01 and its dossier 0042 open on the fixture bases, a driver on the stand-in program whose
// client code is "010042".
class BancDocumentsGed : public BancGedorimTest {
public:
    explicit BancDocumentsGed(bool AvecCycles = true)
        : FDescriptions(AvecCycles), FBases(kwebases::TMoteurBase::Jet, std::nullopt, FDescriptions.Commun, FDescriptions.Dossier, FDescriptions.Cabinet)
    {
        DefinirApplisEnCours({aCompta, aPaie});
        kwebases::TBasesCommunesOuvertes::OuvrirDossier(QStringLiteral("01"), QStringLiteral("0042"));
        Ged.CodeDossier = QStringLiteral("0042");
        Ged.CodeJointForce = true;
        Ged.CodeSocieteOxa = QStringLiteral("SOC1");
        Ged.LstErreurIgnore << QStringLiteral("000103");
    }
    // The requests the program received, in order.
    QByteArray Demande(int Rang) const { return kwetest::ReadFile(Chemin(QStringLiteral("journal/Demande_%1.xml").arg(Rang))); }

private:
    TDescriptionsDocumentsGed FDescriptions;
    kwebases::TBasesCommunesOuvertes FBases;
};

} // namespace ged
