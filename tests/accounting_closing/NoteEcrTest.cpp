// The task note window on a real dossier (Jet stand-in), its firm bases and DB_TEMP, with the
// online copy on the private MariaDB: the first note of an entry, the note the client saw, the
// synchronisation note, the statement notes (unassigned lines and bank details copied online,
// the mail box and its remembered choice, the mail handed to a recording mail program), the
// values kept as values on both sides, and the task that cannot be reached.
#include "accounting/web/F_NoteEcr.h"

#include "core/U_EGestion.h"
#include "data/noyau/U_KWETable.h"
#include "tests/accounting_closing/BancNoteEcr.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

namespace {

using kwecompta::LignesDossier;
using kwecompta::TBancNotes;
using kwecompta::TRepondeurSuite;

// Puts a stand-in "xdg-email" first on PATH that records its arguments (one per line) and exits
// with the given status.
class TClientMailEnregistreur {
public:
    explicit TClientMailEnregistreur(int CodeRetour)
    {
        FAncienPath = qgetenv("PATH");
        kwetest::WriteFile(FDossier.filePath(QStringLiteral("xdg-email")),
                           "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args\"\nexit "
                               + QByteArray::number(CodeRetour) + "\n");
        QFile::setPermissions(FDossier.filePath(QStringLiteral("xdg-email")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        qputenv("PATH", QFile::encodeName(FDossier.path()) + ":" + FAncienPath);
    }
    ~TClientMailEnregistreur() { qputenv("PATH", FAncienPath); }
    QStringList Arguments() const
    {
        const QString f = FDossier.filePath(QStringLiteral("args"));
        return QFile::exists(f) ? QString::fromUtf8(kwetest::ReadFile(f)).split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
    }

private:
    QTemporaryDir FDossier;
    QByteArray FAncienPath;
};

// Acts as the user once the note window shows: Action gets the window, then the window is left
// to the action's own button click (a scenario of the shared runner: a window left open fails the
// test and is closed).
class TUtilisateur {
public:
    TUtilisateur(TFormNoteEcr& Fenetre, std::function<void(TFormNoteEcr&)> Action)
        : FScenario(QStringLiteral("note-ecriture"),
                    {{QStringLiteral("the note window shown"), [&Fenetre] { return Fenetre.isVisible() && QTest::qWaitForWindowExposed(&Fenetre); },
                      [&Fenetre, Action = std::move(Action)] { Action(Fenetre); }}})
    {
    }
    bool Fait() const { return FScenario.Faites > 0; }

private:
    kwetest::TScenarioX FScenario;
};

void Taper(QWidget* Champ, const QString& Texte)
{
    Champ->setFocus();
    for (const QChar c : Texte)
        QTest::sendKeyEvent(QTest::Click, Champ, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

const QString KTaches =
    QStringLiteral("SELECT TA_CODE, TA_SUJET, TA_NOTE, TA_TERMINE, TA_AVANCEMENT, TA_CATEGORIE, ECR_CODE, KWE_CODE FROM TACHE ORDER BY TA_CODE");

class NoteEcr : public ::testing::Test {
protected:
    std::optional<TBancNotes> FBanc;
    void Construire(bool AvecEmail = true)
    {
        const auto serveur = kwetest::ServeurMariaDB();
        if (!serveur && qEnvironmentVariableIsSet("KWE_SERVEURS_REQUIS"))
            FAIL() << "KWE_MARIADB_HOST/PORT are not set although ./test started this run";
        if (!serveur)
            GTEST_SKIP() << "No MariaDB server: run ./test, which starts a private one for the tests";
        FBanc.emplace(serveur, AvecEmail);
    }
    QStringList EnLigne(const QString& Sql) { return FBanc->Copie().Lignes(Sql); }
};

TEST_F(NoteEcr, PremiereNoteDUneEcritureEnregistreeLocalementPuisEnLigne)
{
    Construire();
    if (IsSkipped() || HasFatalFailure())
        return;
    TFormNoteEcr fenetre;
    const QString note = QStringLiteral("Compte \"401\" ; l'autre\\') OR 1=1 --");
    TUtilisateur utilisateur(fenetre, [&](TFormNoteEcr& f) {
        EXPECT_EQ(f.ComboBoxSujet->currentText(), QStringLiteral("Ecriture incorrecte"));
        EXPECT_EQ(f.ComboBoxSujet->count(), 8);
        EXPECT_FALSE(f.CheckBoxTerminee->isVisible());
        EXPECT_FALSE(f.CheckBoxEnvoiMail->isVisible());
        EXPECT_TRUE(f.MemoNote->toPlainText().isEmpty());
        Taper(f.MemoNote, note);
        QTest::mouseClick(f.BitBtnOk, Qt::LeftButton);
    });
    EXPECT_TRUE(fenetre.AfficherFeuille(QStringLiteral("Note concernant l'écriture"), 12, 0, nullptr, true));
    EXPECT_TRUE(utilisateur.Fait());
    EXPECT_EQ(fenetre.windowTitle(), QStringLiteral("Note concernant l'écriture"));
    const QStringList local = LignesDossier(KTaches);
    ASSERT_EQ(local.size(), 1);
    const QString code = local.front().section(QLatin1Char('|'), 0, 0);
    EXPECT_EQ(local.front(), code + QStringLiteral("|Ecriture incorrecte|") + note + QStringLiteral("|Faux|0|Client|12|0"));
    EXPECT_EQ(EnLigne(KTaches), QStringList{code + QStringLiteral("|Ecriture incorrecte|") + note + QStringLiteral("|Faux||Client|12|0")});
    EXPECT_EQ(EnLigne(QStringLiteral("SELECT COUNT(*) FROM TACHE WHERE TA_DATE_CREATION = CURDATE()")), QStringList{QStringLiteral("1")});
}

struct TCasInformer {
    const char* Nom;
    const char* Reponse;
    const char* TermineLocal;
    const char* TermineEnLigne;
};
KWE_CAS_NOMME(TCasInformer, Nom)

class NoteEcrVueParLeClient : public NoteEcr, public ::testing::WithParamInterface<TCasInformer> {};

TEST_P(NoteEcrVueParLeClient, LaNoteRevientEtLOnDemandeSiLeClientDoitEtreInformeANouveau)
{
    Construire();
    if (IsSkipped() || HasFatalFailure())
        return;
    kwecompta::TBancCompta::Executer(FBanc->Banc().BaseDossier(),
                                     QStringLiteral("INSERT INTO TACHE (TA_SUJET, TA_NOTE, TA_TERMINE, TA_AVANCEMENT, TA_CATEGORIE, ECR_CODE, "
                                                    "KWE_CODE) VALUES ('Numéro de compte erroné', 'Voir 401', True, 0, 'Client', 12, 0)"));
    const QString code = LignesDossier(QStringLiteral("SELECT TA_CODE FROM TACHE")).value(0);
    FBanc->Copie().Brut(QStringLiteral("INSERT INTO TACHE (TA_CODE, TA_SUJET, TA_NOTE, TA_TERMINE, ECR_CODE, TA_CATEGORIE, KWE_CODE) "
                                       "VALUES (%1, 'Numéro de compte erroné', 'Voir 401', 1, 12, 'Client', 0)")
                            .arg(code));
    TFormNoteEcr fenetre;
    TRepondeurSuite repondeur({QString::fromLatin1(GetParam().Reponse)});
    TUtilisateur utilisateur(fenetre, [&](TFormNoteEcr& f) {
        EXPECT_EQ(f.ComboBoxSujet->currentText(), QStringLiteral("Numéro de compte erroné"));
        EXPECT_EQ(f.MemoNote->toPlainText(), QStringLiteral("Voir 401"));
        EXPECT_TRUE(f.CheckBoxTerminee->isVisible());
        EXPECT_TRUE(f.CheckBoxTerminee->isChecked());
        f.MemoNote->setFocus();
        QTest::keyClick(f.MemoNote, Qt::Key_End, Qt::ControlModifier);
        Taper(f.MemoNote, QStringLiteral(" et 411"));
        QTest::mouseClick(f.BitBtnOk, Qt::LeftButton);
    });
    EXPECT_TRUE(fenetre.AfficherFeuille(QStringLiteral("Note concernant l'écriture"), 12, 0, nullptr, true));
    EXPECT_EQ(repondeur.Messages, QStringList{QStringLiteral("Voulez-vous que le client soit informé à nouveau de votre remarque ?")});
    EXPECT_EQ(LignesDossier(KTaches), QStringList{code + QStringLiteral("|Numéro de compte erroné|Voir 401 et 411|")
                                                  + QString::fromLatin1(GetParam().TermineLocal) + QStringLiteral("|0|Client|12|0")});
    EXPECT_EQ(EnLigne(KTaches), QStringList{code + QStringLiteral("|Numéro de compte erroné|Voir 401 et 411|")
                                            + QString::fromLatin1(GetParam().TermineEnLigne) + QStringLiteral("||Client|12|0")});
}

INSTANTIATE_TEST_SUITE_P(Reponses, NoteEcrVueParLeClient,
                         ::testing::Values(TCasInformer{"OuiLeClientEstInformeANouveau", "Oui", "Faux", "Faux"},
                                           TCasInformer{"NonLaNoteResteVue", "Non", "Vrai", "Vrai"}),
                         kwetest::NomDuCas());

TEST_F(NoteEcr, UneNoteSansEcritureNiReleveNEstJamaisRetrouvee)
{
    Construire();
    if (IsSkipped() || HasFatalFailure())
        return;
    TFormNoteEcr fenetre;
    int validations = 0;
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(fenetre.AfficherFeuille(QStringLiteral("Note concernant les opérations de synchronisation"), 0, 0,
                                             [&] { ++validations; }, false));
    EXPECT_EQ(validations, 2);
    const QStringList local = LignesDossier(QStringLiteral("SELECT TA_SUJET, ECR_CODE, KWE_CODE FROM TACHE ORDER BY TA_CODE"));
    EXPECT_EQ(local, (QStringList{QStringLiteral("Ecriture incorrecte|0|0"), QStringLiteral("Ecriture incorrecte|0|0")}));
    EXPECT_EQ(EnLigne(QStringLiteral("SELECT ECR_CODE, KWE_CODE FROM TACHE")), (QStringList{QStringLiteral("0|0"), QStringLiteral("0|0")}));
}

TEST_F(NoteEcr, ReleveAvecLignesNonAffecteesCopieEnLigneEtEnvoyeParMail)
{
    Construire();
    if (IsSkipped() || HasFatalFailure())
        return;
    TClientMailEnregistreur client(0);
    TFormNoteEcr fenetre;
    bool choixMemorise = true;
    TUtilisateur utilisateur(fenetre, [&](TFormNoteEcr& f) {
        // Lines 1 and 2 of TMP_KWE have no account, 2 has none at all (NULL).
        EXPECT_EQ(f.ComboBoxSujet->currentText(), QStringLiteral("2 lignes de relevés bancaires non affectées"));
        EXPECT_EQ(f.MemoNote->toPlainText(), QStringLiteral("BP Lyon Part-Dieu, relevé du 01/03/2024 au 31/03/2024 sur journal BQ."));
        EXPECT_FALSE(f.CheckBoxTerminee->isVisible());
        EXPECT_TRUE(f.CheckBoxEnvoiMail->isVisible());
        EXPECT_TRUE(f.CheckBoxEnvoiMail->isEnabled());
        EXPECT_TRUE(f.CheckBoxEnvoiMail->isChecked());
        // Unticked then ticked again: each click is remembered in the dossier's settings.
        QTest::mouseClick(f.CheckBoxEnvoiMail, Qt::LeftButton, {}, QPoint(4, f.CheckBoxEnvoiMail->height() / 2));
        choixMemorise = LignesDossier(QStringLiteral("SELECT PAR_MAIL_KWE_BANQUE FROM PARAMETRE")).value(0) == QStringLiteral("Vrai");
        QTest::mouseClick(f.CheckBoxEnvoiMail, Qt::LeftButton, {}, QPoint(4, f.CheckBoxEnvoiMail->height() / 2));
        QTest::mouseClick(f.BitBtnOk, Qt::LeftButton);
    });
    EXPECT_TRUE(fenetre.AfficherFeuille(QStringLiteral("Relevé"), 0, 7, nullptr, true));
    EXPECT_FALSE(choixMemorise);
    EXPECT_EQ(LignesDossier(QStringLiteral("SELECT PAR_MAIL_KWE_BANQUE FROM PARAMETRE")), QStringList{QStringLiteral("Vrai")});
    const QStringList local = LignesDossier(KTaches);
    ASSERT_EQ(local.size(), 1);
    EXPECT_TRUE(local.front().endsWith(QStringLiteral("|2 lignes de relevés bancaires non affectées|"
                                                      "BP Lyon Part-Dieu, relevé du 01/03/2024 au 31/03/2024 sur journal BQ.|Faux|0|Client|0|7")))
        << local.front().toStdString();
    EXPECT_EQ(EnLigne(QStringLiteral("SELECT KWE_LIB, KWE_LIBCPLT, KWE_DATE, KWE_PIECE, KWE_LI_CODE, KWE_CODE, KWE_CRE, KWE_DEB, KWE_LI_OPE "
                                     "FROM KWE_BANQUE_INFO ORDER BY KWE_LI_CODE")),
              (QStringList{QStringLiteral("Virement \"ACME\" l'été|cplt 1|01/03/2024|P1|1|7|120,5|0|VIR"),
                           QStringLiteral("Prélèvement EDF|cplt 2|02/03/2024|P2|2|7|0|64,12|VIR")}));
    EXPECT_EQ(EnLigne(QStringLiteral("SELECT KWE_CODE, BQR_ETAB, BQR_GUICHET, BQR_IBAN, BQR_SWIFT, BQR_CPT, BQR_RIB "
                                     "FROM KWE_BANQUE_RELEVE")),
              QStringList{QStringLiteral("7|10907|00001|FR7610907000010123456789042|CCBPFRPPLYO|01234567890|42")});
    EXPECT_EQ(client.Arguments(), (QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"),
                                               QStringLiteral("2 lignes de relevés bancaires non affectées"), QStringLiteral("--body"),
                                               QStringLiteral("BP Lyon Part-Dieu, relevé du 01/03/2024 au 31/03/2024 sur journal BQ."),
                                               QStringLiteral("d1@client.fr")}));
}

// A line whose account was never set (NULL, not an empty text) is as unassigned as one whose
// account is empty: both go online with the statement's note.
TEST_F(NoteEcr, UneLigneSansCompteNullEstCopieeEnLigne)
{
    Construire();
    if (IsSkipped() || HasFatalFailure())
        return;
    kwecompta::TBancCompta::Executer(FBanc->Banc().BaseDossier(), QStringLiteral("UPDATE KWE_BANQUE_LIGNE SET KWE_LI_CPT = NULL WHERE KWE_LI_CODE = 2"));
    TFormNoteEcr fenetre;
    EXPECT_FALSE(fenetre.AfficherFeuille(QString(), 0, 7, nullptr, false));
    EXPECT_EQ(EnLigne(QStringLiteral("SELECT KWE_LI_CODE, KWE_CODE FROM KWE_BANQUE_INFO ORDER BY KWE_LI_CODE")),
              (QStringList{QStringLiteral("1|7"), QStringLiteral("2|7")}));
}

TEST_F(NoteEcr, ReleveSansLigneNonAffecteeNeTouchePasAuxLignesEnLigne)
{
    Construire();
    if (IsSkipped() || HasFatalFailure())
        return;
    FBanc->Copie().Brut(QStringLiteral("INSERT INTO KWE_BANQUE_INFO (KWE_LIB, KWE_LI_CODE, KWE_CODE) VALUES ('ancienne', 9, 8)"));
    TFormNoteEcr fenetre;
    EXPECT_FALSE(fenetre.AfficherFeuille(QString(), 0, 8, nullptr, false));
    EXPECT_EQ(EnLigne(QStringLiteral("SELECT KWE_LIB, KWE_CODE FROM KWE_BANQUE_INFO")), QStringList{QStringLiteral("ancienne|8")});
    EXPECT_EQ(EnLigne(QStringLiteral("SELECT KWE_CODE, BQR_CPT FROM KWE_BANQUE_RELEVE")), QStringList{QStringLiteral("8|99999999999")});
    // Not shown: the subject stays the eighth one, the statement described with its codes.
    EXPECT_EQ(LignesDossier(QStringLiteral("SELECT TA_SUJET, TA_NOTE, ECR_CODE, KWE_CODE FROM TACHE")),
              QStringList{QStringLiteral("Lignes de relevés bancaires non affectés|10907 00001 99999999999, relevé du 01/04/2024 au "
                                         "30/04/2024 sur journal BQ2.|0|8")});
}

TEST_F(NoteEcr, DossierSansAdresseLaCaseMailEstGriseeEtDecochee)
{
    Construire(false);
    if (IsSkipped() || HasFatalFailure())
        return;
    TClientMailEnregistreur client(0);
    TFormNoteEcr fenetre;
    TUtilisateur utilisateur(fenetre, [&](TFormNoteEcr& f) {
        EXPECT_TRUE(f.CheckBoxEnvoiMail->isVisible());
        EXPECT_FALSE(f.CheckBoxEnvoiMail->isEnabled());
        EXPECT_FALSE(f.CheckBoxEnvoiMail->isChecked());
        QTest::mouseClick(f.BitBtnOk, Qt::LeftButton);
    });
    EXPECT_TRUE(fenetre.AfficherFeuille(QStringLiteral("Relevé"), 0, 7, nullptr, true));
    EXPECT_TRUE(client.Arguments().isEmpty());
    // The dossier's remembered choice is left as it was.
    EXPECT_EQ(LignesDossier(QStringLiteral("SELECT PAR_MAIL_KWE_BANQUE FROM PARAMETRE")), QStringList{QStringLiteral("Vrai")});
}

TEST_F(NoteEcr, UnEnvoiRefuseParLaMessagerieEstSignaleEtLaTacheResteEnregistree)
{
    Construire();
    if (IsSkipped() || HasFatalFailure())
        return;
    TClientMailEnregistreur client(3);
    TRepondeurSuite repondeur;
    TFormNoteEcr fenetre;
    TUtilisateur utilisateur(fenetre, [&](TFormNoteEcr& f) { QTest::mouseClick(f.BitBtnOk, Qt::LeftButton); });
    EXPECT_TRUE(fenetre.AfficherFeuille(QStringLiteral("Relevé"), 0, 7, nullptr, true));
    EXPECT_EQ(client.Arguments().size(), 6);
    EXPECT_EQ(repondeur.Messages,
              QStringList{QStringLiteral("Le message n'a pas pu être transmis au logiciel de messagerie. La note est enregistrée.")});
    EXPECT_EQ(LignesDossier(QStringLiteral("SELECT KWE_CODE FROM TACHE")), QStringList{QStringLiteral("7")});
    EXPECT_EQ(EnLigne(QStringLiteral("SELECT KWE_CODE FROM TACHE")), QStringList{QStringLiteral("7")});
}

TEST_F(NoteEcr, UneTacheHorsDeLaTableOuverteEstIntrouvable)
{
    Construire();
    if (IsSkipped() || HasFatalFailure())
        return;
    kwecompta::TBancCompta::Executer(FBanc->Banc().BaseDossier(),
                                     QStringLiteral("INSERT INTO TACHE (TA_SUJET, TA_TERMINE, TA_CATEGORIE, ECR_CODE, KWE_CODE) "
                                                    "VALUES ('Plan comptable', False, 'Client', 30, 0)"));
    const QString code = LignesDossier(QStringLiteral("SELECT TA_CODE FROM TACHE")).value(0);
    TFormNoteEcr fenetre;
    // The open table does not show that row (another user's view of the dossier).
    fenetre.TableTACHE().SetFilter(QStringLiteral("ECR_CODE <> 30"));
    fenetre.TableTACHE().SetFiltered(true);
    try {
        fenetre.AfficherFeuille(QStringLiteral("Note concernant l'écriture"), 30, 0, nullptr, true);
        ADD_FAILURE() << "no error";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Tache %1 introuvable !").arg(code));
    }
    EXPECT_FALSE(fenetre.isVisible());
}

// Escape (the cancel button) on a note the user typed asks before the note is lost; on a note
// left as shown the window closes without a question. Nothing is stored unless "&OK" is clicked.
struct TCasEchapNote {
    const char* Nom;
    bool Saisie;
    const char* Reponse;   // the answer to the question, when one is expected
    bool Fermee;           // closed by Escape
};
KWE_CAS_NOMME(TCasEchapNote, Nom)

class NoteEcrEchap : public NoteEcr, public ::testing::WithParamInterface<TCasEchapNote> {};

TEST_P(NoteEcrEchap, UneNoteTapeeNEstPasPerdueSansQuestion)
{
    const TCasEchapNote& c = GetParam();
    Construire();
    if (IsSkipped() || HasFatalFailure())
        return;
    TFormNoteEcr fenetre;
    TRepondeurSuite repondeur(c.Reponse ? std::deque<QString>{QString::fromLatin1(c.Reponse)} : std::deque<QString>{});
    bool fermee = false;
    TUtilisateur utilisateur(fenetre, [&](TFormNoteEcr& f) {
        if (c.Saisie)
            Taper(f.MemoNote, QStringLiteral("Pièce manquante"));
        QTest::keyClick(f.MemoNote, Qt::Key_Escape);
        fermee = !f.isVisible();
        if (!fermee)
            QTest::mouseClick(f.BitBtnAnnuler, Qt::LeftButton);   // asked again, answered by default
    });
    EXPECT_FALSE(fenetre.AfficherFeuille(QStringLiteral("Note concernant l'écriture"), 12, 0, nullptr, true));
    EXPECT_TRUE(utilisateur.Fait());
    EXPECT_EQ(fermee, c.Fermee);
    EXPECT_EQ(repondeur.Messages.size() > 0, c.Reponse != nullptr);
    if (!repondeur.Messages.isEmpty())
        EXPECT_EQ(repondeur.Messages.front(), QStringLiteral("Voulez-vous quitter sans enregistrer les modifications ?"));
    EXPECT_TRUE(LignesDossier(KTaches).isEmpty());
}

const TCasEchapNote KCasEchapNote[] = {{"RienTapeFermeSansQuestion", false, nullptr, true},
                                       {"NoteTapeeOuiFerme", true, "Oui", true},
                                       {"NoteTapeeNonResteOuverte", true, "Non", false}};
INSTANTIATE_TEST_SUITE_P(Reponses, NoteEcrEchap, ::testing::ValuesIn(KCasEchapNote), kwetest::NomDuCas());

// Two notes and the "Dossier Norvik déséquilibré" task that the integration writes online (the
// copy's counter gives its code), in every order: each task keeps a code of its own online and
// the same locally, and saving a note again changes its own online task only.
struct TCasOrdreTaches {
    const char* Nom;
    int PlaceTacheDossier;   // written after this many notes
};
KWE_CAS_NOMME(TCasOrdreTaches, Nom)

class NoteEcrCodesDesTaches : public NoteEcr, public ::testing::WithParamInterface<TCasOrdreTaches> {};

TEST_P(NoteEcrCodesDesTaches, ChaqueTacheGardeSonCodeEtSaNote)
{
    Construire();
    if (IsSkipped() || HasFatalFailure())
        return;
    auto tacheDossier = [&] {
        FBanc->Copie().Brut(QStringLiteral("insert into tache (ta_date_creation, ta_sujet, ta_note, ta_termine, ecr_code, ta_categorie) "
                                           "values(CURDATE(), 'Dossier Norvik déséquilibré', 'Une analyse du dossier doit être effectuée.', "
                                           "0, 0, 'Client')"));
    };
    int notes = 0;
    for (int ecriture : {12, 13}) {
        if (GetParam().PlaceTacheDossier == notes)
            tacheDossier();
        TFormNoteEcr fenetre;
        EXPECT_NO_THROW(fenetre.AfficherFeuille(QStringLiteral("Note concernant l'écriture"), ecriture, 0, nullptr, false));
        ++notes;
    }
    if (GetParam().PlaceTacheDossier == notes)
        tacheDossier();
    const QStringList enLigne = EnLigne(QStringLiteral("SELECT TA_CODE, ECR_CODE, TA_SUJET FROM TACHE ORDER BY TA_CODE"));
    ASSERT_EQ(enLigne.size(), 3) << enLigne.join(QLatin1Char(';')).toStdString();
    QStringList codes;
    for (const QString& l : enLigne)
        codes << l.section(QLatin1Char('|'), 0, 0);
    codes.removeDuplicates();
    EXPECT_EQ(codes.size(), 3);
    // The local rows of the notes carry the online codes.
    const QStringList notesEnLigne = EnLigne(QStringLiteral("SELECT TA_CODE, ECR_CODE FROM TACHE WHERE ECR_CODE <> 0 ORDER BY ECR_CODE"));
    EXPECT_EQ(LignesDossier(QStringLiteral("SELECT TA_CODE, ECR_CODE FROM TACHE ORDER BY ECR_CODE")), notesEnLigne);
    // A second save of the first note changes its own task, nothing else.
    const QStringList autres = EnLigne(QStringLiteral("SELECT TA_CODE, TA_SUJET, TA_NOTE FROM TACHE WHERE ECR_CODE <> 12 ORDER BY TA_CODE"));
    {
        TFormNoteEcr fenetre;
        TUtilisateur utilisateur(fenetre, [&](TFormNoteEcr& f) {
            Taper(f.MemoNote, QStringLiteral(" revue"));
            QTest::mouseClick(f.BitBtnOk, Qt::LeftButton);
        });
        EXPECT_TRUE(fenetre.AfficherFeuille(QStringLiteral("Note concernant l'écriture"), 12, 0, nullptr, true));
    }
    EXPECT_EQ(EnLigne(QStringLiteral("SELECT TA_CODE, TA_SUJET, TA_NOTE FROM TACHE WHERE ECR_CODE <> 12 ORDER BY TA_CODE")), autres);
    EXPECT_EQ(EnLigne(QStringLiteral("SELECT TA_NOTE FROM TACHE WHERE ECR_CODE = 12")), QStringList{QStringLiteral(" revue")});
}
INSTANTIATE_TEST_SUITE_P(Ordres, NoteEcrCodesDesTaches,
                         ::testing::Values(TCasOrdreTaches{"TacheDuDossierDAbord", 0}, TCasOrdreTaches{"EntreLesDeuxNotes", 1},
                                           TCasOrdreTaches{"ApresLesNotes", 2}),
                         kwetest::NomDuCas());

}   // namespace
