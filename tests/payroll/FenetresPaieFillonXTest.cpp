// The payroll windows as a user meets them on a real X server with a window manager
// (QT_QPA_PLATFORM=xcb, DISPLAY set, xdotool installed): the 2012 Fillon window shown, "&Edition"
// opening the preview, Escape pressing "&Annuler", "Recalculer les bulletins" reached with Tab and
// pressed with the space bar, and a question of the holiday manager answered "&Oui" with its
// accelerator. Screenshots go to the test output folder. Skipped on the offscreen platform.
#include "data/noyau/U_KWEDataBase.h"
#include "forms/U_KweMessageDlg.h"
#include "forms/mdBUTTONS.h"
#include "payroll/fenetres/F_MajFillon2011.h"
#include "payroll/routines/U_GestJourFerie.h"
#include "printing/apercu/F_PrevisuGen.h"
#include "tests/fixtures/BasesPaieOuvertes.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

bool ServeurXDisponible()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") && !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

// xdotool with a time-out; the events go to the window that has the focus.
void Xdotool(const QStringList& Arguments)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), Arguments);
    if (!p.waitForFinished(10000))
        p.kill();
}

void Capture(const QString& Nom)
{
    QProcess p;
    p.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), kwetest::OutputDir() + QLatin1Char('/') + Nom});
    if (!p.waitForFinished(20000))
        p.kill();
}

// Steps run one after the other from the event loop of the modal windows: each waits for its
// condition (at most 20 s), then acts.
class TScenarioX {
public:
    struct TEtape {
        std::function<bool()> Condition;
        std::function<void()> Action;
    };
    explicit TScenarioX(std::vector<TEtape> Etapes) : FEtapes(std::move(Etapes))
    {
        FMinuterie.setInterval(100);
        QObject::connect(&FMinuterie, &QTimer::timeout, [this] { Avancer(); });
        FChrono.start();
        FMinuterie.start();
    }
    size_t Faites = 0;
    bool Expire = false;

private:
    void Avancer()
    {
        if (Faites >= FEtapes.size())
            return FMinuterie.stop();
        if (FChrono.elapsed() > 20000) {
            Expire = true;
            FMinuterie.stop();
            // Whatever is left open is closed so that the test ends.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                    d->reject();
            return;
        }
        if (!FEtapes[Faites].Condition())
            return;
        FEtapes[Faites].Action();
        ++Faites;
        FChrono.restart();
    }
    std::vector<TEtape> FEtapes;
    QTimer FMinuterie;
    QElapsedTimer FChrono;
};

template <class T>
T* FenetreVisible()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<T*>(w); f && f->isVisible())
            return f;
    return nullptr;
}

std::vector<kwebases::TLigneBase> LignesX()
{
    using kwepaie::LignePaie;
    return {LignePaie(QStringLiteral("SALARIE"), {{QStringLiteral("SAL_CODE"), QStringLiteral("S3")}, {QStringLiteral("SAL_PRE"), QStringLiteral("Luc")},
                                                  {QStringLiteral("SAL_NOM_MAR"), QStringLiteral("Petit")}}),
            LignePaie(QStringLiteral("ACTIVITE"), {{QStringLiteral("ACT_CODE"), 3}, {QStringLiteral("SAL_CODE"), QStringLiteral("S3")},
                                                   {QStringLiteral("ETA_CODE"), QStringLiteral("E1")}, {QStringLiteral("ACT_DATE_ENT"), QDate(2012, 1, 10)}}),
            kwepaie::LigneEtablissementPaie(QStringLiteral("E1"), {{QStringLiteral("ETA_AVANC"), QStringLiteral("012012")}})};
}

TEST(FenetresPaieFillonX, TheFillonWindowDrivenFromTheKeyboardAndTheMouseOfARealServer)
{
    if (!ServeurXDisponible())
        GTEST_SKIP() << "needs a real X server (QT_QPA_PLATFORM=xcb) and xdotool";
    kwepaie::TBancModulePaie banc;
    const QString base = banc.BaseAnnee(2012, LignesX());
    QPointer<TFormPrevisuGen> apercu;
    TQRTexte::EnregistrerApercu([&apercu](std::shared_ptr<TRapport> Rapport) { apercu = OuvrirPrevisuGen(std::move(Rapport)); });
    const QString titre = QStringLiteral("Réduction Fillon annualisée 2012");
    auto activer = [titre] { Xdotool({QStringLiteral("search"), QStringLiteral("--name"), titre, QStringLiteral("windowactivate")}); };

    // "&Edition" with its accelerator opens the preview; Escape presses "&Annuler".
    {
        TFormMajFillon2011 f;
        f.FCheminBase = base;
        TScenarioX scenario({
            {[&f] { return f.isVisible() && f.isActiveWindow(); },
             [] {
                 Capture(QStringLiteral("fillon2011.png"));
                 Xdotool({QStringLiteral("key"), QStringLiteral("alt+e")});
             }},
            // The preview opens in front of the modal window and takes the keyboard.
            {[&apercu] { return apercu && apercu->isVisible() && apercu->isActiveWindow(); }, [] { QTest::qWait(800); }},
            {[] { return true; },
             [&apercu] {
                 Capture(QStringLiteral("fillon2011-edition.png"));
                 apercu->close();
             }},
            {[] { return true; }, activer},
            {[&f] { return f.isActiveWindow(); }, [] { Xdotool({QStringLiteral("key"), QStringLiteral("Escape")}); }},
        });
        f.AfficherFeuille();
        EXPECT_FALSE(scenario.Expire);
        EXPECT_EQ(scenario.Faites, 5u);
        EXPECT_EQ(f.ModalResult(), mrCancel);
        EXPECT_EQ(banc.Lire(base, QStringLiteral("SELECT ETA_AVANC FROM ETABLISSEMENT")), QStringList{QStringLiteral("012012")});
    }
    TQRTexte::EnregistrerApercu(nullptr);

    // "Recalculer les bulletins" reached with Tab and pressed with the space bar.
    {
        TFormMajFillon2011 f;
        f.FCheminBase = base;
        int tabulations = 0;
        TScenarioX scenario({
            {[&f] { return f.isVisible() && f.isActiveWindow(); }, [] {}},
            {[&f, &tabulations] {
                 if (QApplication::focusWidget() == f.BitBtnRecalculer)
                     return true;
                 if (++tabulations < 20)
                     Xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
                 return false;
             },
             [] { Xdotool({QStringLiteral("key"), QStringLiteral("space")}); }},
        });
        f.AfficherFeuille();
        EXPECT_FALSE(scenario.Expire);
        EXPECT_EQ(f.ModalResult(), mrOk);
        EXPECT_EQ(banc.Lire(base, QStringLiteral("SELECT ETA_AVANC FROM ETABLISSEMENT")), QStringList{QStringLiteral("XX2012")});
    }
}

TEST(FenetresPaieFillonX, AHolidayQuestionAnsweredWithTheKeyboard)
{
    if (!ServeurXDisponible())
        GTEST_SKIP() << "needs a real X server (QT_QPA_PLATFORM=xcb) and xdotool";
    kwepaie::TBancModulePaie banc;
    banc.Executer(banc.FichierPaieCommun(), QStringLiteral("INSERT INTO JOUR_FERIE (JF_ANNEE, JF_MOIS, JF_JOUR, JF_LIBELLE, JF_ACTIF) "
                                                            "VALUES (2025, 9, 1, \"Rentrée\", TRUE)"));
    // The two common bases under the names the holiday manager reaches.
    auto ouvrir = [&banc](const QString& Nom, const QString& Fichier, const QString& Structure) {
        auto b = std::make_unique<TKWEDataBase>();
        b->SetDatabaseName(Nom);
        b->SetRepertoireStructure(banc.RepBase());
        b->SetNomFichierStruct(Structure);
        b->CreerMoteur(tmkJet, Fichier);
        b->Open();
        return b;
    };
    auto reference = ouvrir(QStringLiteral("DB_C_PAIEZX"), banc.FichierPaieReference(), kwepaie::DescriptionPaieReference().FichierStructure());
    auto commun = ouvrir(QStringLiteral("DB_C_PAIE"), banc.FichierPaieCommun(), kwepaie::DescriptionPaieCommun().FichierStructure());
    TGestJourFerie g(2025);
    g.SetVue(vjfPerso);
    QString question;
    TScenarioX scenario({
        {[&question] {
             for (QWidget* w : QApplication::topLevelWidgets())
                 if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible() && b->isActiveWindow()) {
                     question = b->text();
                     return true;
                 }
             return false;
         },
         [] {
             Capture(QStringLiteral("jour-ferie-question.png"));
             Xdotool({QStringLiteral("key"), QStringLiteral("alt+o")});
         }},
    });
    EXPECT_TRUE(g.ValiderJour(EncodeDate(2025, 9, 1), QStringLiteral("Rentrée des classes"), false, true));
    EXPECT_FALSE(scenario.Expire);
    EXPECT_TRUE(question.startsWith(QStringLiteral("Vous êtes sur le point de mettre à jour \"Rentrée des classes\"")));
    EXPECT_EQ(banc.Lire(banc.FichierPaieCommun(), QStringLiteral("SELECT JF_LIBELLE FROM JOUR_FERIE")),
              QStringList{QStringLiteral("Rentrée des classes")});
}

}   // namespace
