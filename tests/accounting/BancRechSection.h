// The analytic dossier open with sections written in its base, and the driving of a modal
// section picker: the actions run once the picker is the active modal window; the scenario's guard
// fails the test and closes a picker left open, so that a failing test never hangs.
#pragma once
#include "BancAnalytique.h"
#include "BancCompta.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "data/noyau/U_KWETable.h"
#include "platform/ui/Form.h"
#include "tests/fixtures/ScenarioX.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace kwecompta {

class TBancRechSection {
public:
    TBancRechSection() : FBanc(DescriptionComptaCabinetCycles(), DescriptionDossierAnalytique())
    {
        FBanc.OuvrirDossierCompta();
    }
    ~TBancRechSection() { DataModuleBDDCompta()->TableSECTION_ANA()->Close(); }

    void Sql(const QString& Texte)
    {
        TBancCompta::Executer(FBanc.BaseDossier(), Texte);
        for (TKWETable* t : {DataModuleBDDCompta()->TablePARAMETRE(), DataModuleBDDCompta()->TableSECTION_ANA()}) {
            t->Close();
            t->Open();
        }
    }
    void Section(const QString& N1, const QString& N2, const QString& N3, const QString& Lib)
    {
        Sql(QStringLiteral("INSERT INTO SECTION_ANA (SEC_N1, SEC_N2, SEC_N3, SEC_LIB) VALUES ('%1', '%2', '%3', '%4')")
                .arg(N1, N2, N3, Lib));
    }
    void Niveaux(int Nb, bool Hierarchique)
    {
        Sql(QStringLiteral("UPDATE PARAMETRE SET PAR_NIV_ANA = %1, PAR_ANA_NON_HIERARCHIQUE = %2")
                .arg(Nb)
                .arg(Hierarchique ? QStringLiteral("False") : QStringLiteral("True")));
    }
    // Another logical name of the dossier base (read through statements by the pickers).
    QString AutreBase()
    {
        const QString nom = QStringLiteral("DB_BANC_") + FBanc.BaseDossier().Description().Nom;
        if (!FAutre)
            FAutre = FBanc.BaseDossier().Ouvrir(nom);
        return nom;
    }

    // Runs Actions on the window of type T once it is the active modal window (the caller then
    // opens it), through the shared scenario runner: a window that the actions leave open fails
    // the test and is closed 20 s later, and a window that never opens fails it too.
    template <class T> void QuandOuverte(std::function<void(T&)> Actions)
    {
        FScenario.reset();
        FScenario = std::make_unique<kwetest::TScenarioX>(
            QStringLiteral("rech-section"), std::vector<kwetest::TEtapeX>{kwetest::QuandModale<T>(QStringLiteral("the section picker"), [Actions](T& f) {
                f.activateWindow();
                QApplication::setActiveWindow(&f);
                QTest::qWaitForWindowActive(&f);
                Actions(f);
            })});
    }

    TBancCompta FBanc;
    std::unique_ptr<TKWEDataBase> FAutre;
    std::unique_ptr<kwetest::TScenarioX> FScenario;
};

}  // namespace kwecompta
