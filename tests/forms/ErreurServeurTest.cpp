// The connection-problem dialog under real events, offscreen: the countdown that retries by
// itself (its one-second timer made short), the tries counter, "Annuler" and the close box with
// their confirmation, and the retry loop of a client whose server first fails.
#include "core/U_WebPostService.h"
#include "core/U_WebPostService_ErreurServeur.h"
#include "forms/F_ErreurServeur.h"
#include "forms/mdBUTTONS.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

#include <httplib.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace {

const QString kConfirmation = QStringLiteral("Etes-vous sûr de vouloir fermer l'application ?");

// Answers the next confirmation box with a click on its button ("Oui" or "Non"), after
// pendantLaQuestion has looked at the dialog while the box is open (a scenario of the shared
// runner, armed before the action that opens the box).
class Repondeur {
public:
    Repondeur(QString bouton, std::function<void()> pendantLaQuestion = {})
        : FScenario(QStringLiteral("confirmation-") + bouton,
                    {kwetest::QuandBoite(QStringLiteral("the confirmation, answered ") + bouton,
                                         [this, bouton, pendant = std::move(pendantLaQuestion)](QMessageBox& boite) {
                                             ++FQuestions;
                                             FTexte = boite.text();
                                             if (pendant)
                                                 pendant();
                                             auto* b = boite.findChild<QAbstractButton*>(QStringLiteral("Bouton") + bouton);
                                             ASSERT_NE(b, nullptr);
                                             QTest::mouseClick(b, Qt::LeftButton);
                                         })})
    {
    }
    int Questions() const { return FQuestions; }
    QString Texte() const { return FTexte; }

private:
    int FQuestions = 0;
    QString FTexte;
    kwetest::TScenarioX FScenario;
};

// Runs action once the dialog is on screen.
[[nodiscard]] std::unique_ptr<kwetest::TScenarioX> QuandAffiche(TFormErreurServeur& form, std::function<void()> action)
{
    return std::make_unique<kwetest::TScenarioX>(
        QStringLiteral("erreur-serveur"), std::vector<kwetest::TEtapeX>{kwetest::QuandVisible(QStringLiteral("the dialog"), form, std::move(action))});
}

// The countdown made short: its ticks come every few milliseconds instead of every second.
void Accelerer(TFormErreurServeur& form)
{
    auto* timer = FindComponentAs<QTimer>(&form, QStringLiteral("timer"));
    ASSERT_NE(timer, nullptr);
    timer->setInterval(2);
}

TEST(FormErreurServeur, ComposantsApresCreation)
{
    TFormErreurServeur form;
    EXPECT_EQ(form.Caption(), "Problème de connexion");
    EXPECT_EQ(form.NbEssai(), 1);
    EXPECT_EQ(form.MaxEssais(), 5);
    EXPECT_FALSE(form.Timer()->isActive());
    EXPECT_EQ(form.Timer()->interval(), 1000);
    auto* label = FindComponentAs<QLabel>(&form, QStringLiteral("Label1"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Patientez quelques secondes avant de réessayer.");
    EXPECT_EQ(form.XPBitBtnReessayer()->Caption(), "Réessayer [30]");
    EXPECT_EQ(form.XPBitBtnAnnuler()->Caption(), "Annuler");
    EXPECT_EQ(ButtonModalResult(form.XPBitBtnAnnuler()), mrAbort);
}

// Nobody touches the dialog: 30 ticks count "Réessayer [29]" down to "Réessayer [0]", then it
// retries by itself with the result "cancel" and the tries counter grows.
TEST(FormErreurServeur, LeCompteAReboursRelanceSeul)
{
    TFormErreurServeur form;
    Accelerer(form);
    QStringList libelles;
    QString titre;
    QObject::connect(form.Timer(), &QTimer::timeout, &form,
                     [&] { libelles << form.XPBitBtnReessayer()->Caption(); });
    auto scenario = QuandAffiche(form, [&] {
        titre = form.Caption();
        form.grab().save(kwetest::OutputDir() + QStringLiteral("/FormErreurServeur.png"));
    });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_EQ(titre, "Problème de connexion (1/5)");
    ASSERT_EQ(libelles.size(), 30);
    EXPECT_EQ(libelles.first(), "Réessayer [29]");
    EXPECT_EQ(libelles.last(), "Réessayer [0]");
    EXPECT_EQ(form.NbEssai(), 2);
    EXPECT_FALSE(form.Timer()->isActive());
    EXPECT_FALSE(form.isVisible());

    // Shown again for the next failure: the counter in the caption, a new countdown.
    form.SetMaxEssais(3);
    libelles.clear();
    scenario = QuandAffiche(form, [&] { titre = form.Caption(); });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_EQ(titre, "Problème de connexion (2/3)");
    EXPECT_EQ(libelles.first(), "Réessayer [29]");
    EXPECT_EQ(form.NbEssai(), 3);
    form.Reinitialiser();
    EXPECT_EQ(form.NbEssai(), 1);
}

TEST(FormErreurServeur, ReessayerAuClic)
{
    TFormErreurServeur form;
    const auto scenario = QuandAffiche(form, [&] { QTest::mouseClick(form.XPBitBtnReessayer(), Qt::LeftButton); });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_EQ(form.NbEssai(), 2);
    EXPECT_EQ(form.TempsRestant(), 30);
}

// "Annuler", the close box and Escape all ask first; "Non" keeps the dialog and its countdown
// (paused while the question is open), "Oui" ends it with "abort" and no retry counted.
TEST(FormErreurServeur, FermetureConfirmee)
{
    struct Cas {
        const char* nom;
        std::function<void(TFormErreurServeur&)> fermer;
    };
    const std::vector<Cas> cas = {
        {"Annuler", [](TFormErreurServeur& f) { QTest::mouseClick(f.XPBitBtnAnnuler(), Qt::LeftButton); }},
        {"case de fermeture", [](TFormErreurServeur& f) { f.close(); }},
        {"Echap", [](TFormErreurServeur& f) { QTest::keyClick(f.XPBitBtnReessayer(), Qt::Key_Escape); }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        TFormErreurServeur form;
        form.Timer()->setInterval(20);
        bool arretPendantLaQuestion = false;
        int tempsAvant = 0;
        int tempsApres = 0;
        std::unique_ptr<Repondeur> non;
        std::unique_ptr<Repondeur> oui;
        const auto scenario = QuandAffiche(form, [&] {
            non = std::make_unique<Repondeur>(QStringLiteral("Non"), [&] {
                arretPendantLaQuestion = !form.Timer()->isActive();
                tempsAvant = form.TempsRestant();
                QTest::qWait(100);   // five ticks' worth: none may come
                tempsApres = form.TempsRestant();
            });
            c.fermer(form);
            // Still open after "Non", counting again.
            EXPECT_TRUE(form.isVisible());
            EXPECT_TRUE(form.Timer()->isActive());
            oui = std::make_unique<Repondeur>(QStringLiteral("Oui"));
            c.fermer(form);
        });
        EXPECT_EQ(form.ShowModal(), mrAbort);
        ASSERT_TRUE(non && oui);
        EXPECT_EQ(non->Questions(), 1);
        EXPECT_EQ(non->Texte(), kConfirmation);
        EXPECT_EQ(oui->Questions(), 1);
        EXPECT_TRUE(arretPendantLaQuestion);
        EXPECT_EQ(tempsAvant, tempsApres);
        EXPECT_EQ(form.NbEssai(), 1);
        EXPECT_FALSE(form.Timer()->isActive());
    }
}

// What the web-service engine does: a failed exchange, the dialog from the core's hook, its
// countdown, then the same request again, which the server now accepts.
TEST(FormErreurServeur, RelanceDUnEchangeApresLeCompteARebours)
{
    EnregistrerFormErreurServeur(nullptr);
    EXPECT_EQ(CreerFormErreurServeur(), nullptr);
    TFormErreurServeur::Enregistrer();

    for (const char* v : {"http_proxy", "HTTP_PROXY", "ALL_PROXY", "all_proxy"})
        qunsetenv(v);
    std::atomic<int> appels{0};
    httplib::Server serveur;
    serveur.Post("/comptabilite/Select", [&](const httplib::Request&, httplib::Response& res) {
        res.set_header("Connection", "close");   // the peer can then stop at once
        if (appels++ == 0) {
            res.status = 503;
            res.set_header("KWEError", "Serveur sature");
            res.set_content("Réessayez", "text/plain; charset=utf-8");
        } else {
            res.set_content("[{\"N\":1}]", "application/json");
        }
    });
    const int port = serveur.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread fil([&] { serveur.listen_after_bind(); });
    while (!serveur.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    TWebPostService client;
    client.SetServer(QStringLiteral("127.0.0.1:%1").arg(port));
    client.SetAction(QStringLiteral("comptabilite/Select"));
    client.SetHeader(QStringLiteral("Content-Type: application/json"));
    client.SetBody(QStringLiteral("{}"));
    std::unique_ptr<IFormErreurServeur> dialogue = CreerFormErreurServeur();
    ASSERT_NE(dialogue, nullptr);
    auto* form = dynamic_cast<TFormErreurServeur*>(dialogue.get());
    ASSERT_NE(form, nullptr);
    Accelerer(*form);

    int reponse = 0;
    QString erreur;
    for (;;) {
        try {
            client.Execute();
            break;
        } catch (const EWebPostService&) {
            erreur = client.KWEError();
            reponse = dialogue->ShowModal();
            if (reponse != mrCancel)
                break;
        }
    }
    serveur.stop();
    fil.join();
    EnregistrerFormErreurServeur(nullptr);

    EXPECT_EQ(reponse, mrCancel);
    EXPECT_EQ(erreur, "KWEError: Serveur sature");
    EXPECT_EQ(appels.load(), 2);
    EXPECT_EQ(dialogue->NbEssai(), 2);
    EXPECT_FALSE(client.PostErreur());
    EXPECT_EQ(client.PostResult(), "[{\"N\":1}]");
}

}   // namespace
