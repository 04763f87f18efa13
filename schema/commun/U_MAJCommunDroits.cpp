/*
 * Holds update steps of two kinds. Five of them correct rows of C_COMMUN.MDB: each passes a lambda
 * to ExecuterSurBaseCommuneMAJ, which supplies the base to work on. The other two handle files:
 * one copies and compacts the base named by Param(), one deletes obsolete program modules. Steps
 * that loop over query results first read them into a list and free the query, then write. Several
 * test for a row before writing it, so that running them again adds no duplicate.
 */
#include "schema/commun/U_MAJCommunDroits.h"

#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion.h"
#include "core/U_KWELog.h"
#include "core/U_UtilsDivers.h"
#include "data/jet/U_KWEBddJet.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "environments/U_DroitsFonction.h"
#include "platform/rtl/FichierSur.h"
#include "platform/rtl/Format.h"
#include "schema/U_MAJBase_Outils.h"
#include "schema/commun/U_MAJCommunOutils.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

constexpr uint8_t KCleMDPCollaborateurMAJ = 0xA7;

// The log stays silent while it lives: the engines trace their statements with their values,
// and a password (even scrambled) never reaches the log.
class TJournalMuetMDPCrypter {
public:
    TJournalMuetMDPCrypter() : FActif(KWELog::EstActive()) { KWELog::DefinirSiActive(false); }
    // Puts back the state found at construction instead of switching the log on, so a log that was
    // already off stays off. It runs on an exception too.
    ~TJournalMuetMDPCrypter() { KWELog::DefinirSiActive(FActif); }
    // A copy would restore the log at its own destruction, while the original still has to keep it
    // silent.
    TJournalMuetMDPCrypter(const TJournalMuetMDPCrypter&) = delete;
    TJournalMuetMDPCrypter& operator=(const TJournalMuetMDPCrypter&) = delete;

private:
    bool FActif;
};

const char* const KFichiersObsoletesRepExe[] = {
    "PYMAnalytique.bpl", "PYMAssCompta.bpl", "PYMAssPlaq.bpl", "PYMBalance.bpl", "PYMBordereau.bpl",
    "PYMControleBal.bpl", "PYMEDILiasse.bpl", "PYMExport.bpl", "PYMGuideRev.bpl", "PYMGuideRevision.bpl",
    "PYMImmobilisation.bpl", "PYMImport.bpl", "PYMListesCompta.bpl", "PYMMatricielle.bpl", "PYMParamCompta.bpl",
    "PYMPlaq.bpl", "PYMRappBqe.bpl", "PYMRelances.bpl", "PYMReportANouveau.bpl", "PYMRevision.bpl",
    "PYMSaisie.bpl", "PYMBulletin.bpl", "PYMDADSU.bpl", "PYMDUCS.bpl", "PYMEtatsPaie.bpl",
    "PYMImportPaie.bpl", "PYMListesPaie.bpl", "PYMParamPaie.bpl", "PYMTrfComptable.bpl", "PYMValidation.bpl",
    "PYMVirSalaire.bpl", "PYMArchivage.bpl", "PYMRTF.bpl", "PYMZip.bpl", "PYMGestion.bpl",
    "PYMDivers.bpl", "PYMEditeur.bpl", "PYMPDF.bpl", "PYMXP.bpl", "PYMIFB.exe",
    "PYMConvNumLet.dll",
};

QString ChampTexteMAJCommun(const TKWEQuery& Requete, const char* Champ)
{
    return Requete.FieldByName(QLatin1String(Champ))->AsString();
}

}   // namespace

void TCompacterDatabase::Executer()
{
    QString cabinet, dossier;
    // The codes come from the folder that holds the base: "AB 001" gives AB and 001, while "1001",
    // without a blank, gives 1 and 001. They decide whether the compaction needs the password.
    ExtraireCabinetDossier(Param(), cabinet, dossier);
    // The dossier-file password is the binding's own setting, never a text of the step.
    const QString mdp = DossierAvecMDP(cabinet, dossier) ? MotDePasseBaseDossier() : QString();
    const QFileInfo info(Param());
    // Only the last suffix is replaced and the copy stays in the same folder: D_COMPTA.mdb gives
    // D_COMPTA.AOK.
    const QString copie = info.dir().filePath(info.completeBaseName() + QStringLiteral(".AOK"));
    // A failed copy is not an error of the step: the compaction keeps its own safety copy. The
    // copy replaces the earlier one only once complete, never through a link, with the base's mode.
    int erreur = 0;
    if (!TFichierSur::Copier(Param(), copie, erreur))
        KWELog::Signaler(Format(QStringLiteral("Copie de \"%s\" vers \"%s\" non effectuée. %s"), {Param(), copie, TFichierSur::Cause(erreur)}));
    KWEBddJet::CompacterBase(Param(), mdp);
}

void TMajCollaborateur::Executer()
{
    ExecuterSurBaseCommuneMAJ(QStringLiteral("COL"), QStringLiteral("C_COMMUN.MDB"), [](TKWEDataBase& Base) {
        auto q = KWEBdd::CreerRequete(&Base, QStringLiteral("SELECT CAB_CODE, COL_CODE FROM COLLABORATEUR"));
        // The pairs are held in memory so that the query can be freed before the updates run on
        // the same base.
        QList<QPair<QString, QString>> collaborateurs;
        for (; !q->Eof(); q->Next())
            collaborateurs.append({ChampTexteMAJCommun(*q, "CAB_CODE"), ChampTexteMAJCommun(*q, "COL_CODE")});
        q.reset();
        for (const auto& c : collaborateurs)
            KWEBdd::ExecuterSQL(&Base, Format(QStringLiteral("UPDATE DOSSIER_COLLABORATEUR_SECURITE SET CAB_CODE = %s WHERE ((COL_CODE = %s) AND (CAB_CODE = NULL))"),
                                              {LitteralMAJCommun(c.first), LitteralMAJCommun(c.second)}));
    });
}

void TNettoyerRepExe::Executer()
{
    // Without a program folder nothing is deleted (never names taken from the current folder or
    // the root): each name is reported as not deleted.
    const QString rep = ParametrageCommun().RepProgramme;
    for (const char* nom : KFichiersObsoletesRepExe) {
        // With an empty folder the bare name serves only for the message, since the test below
        // then short-circuits before QFile::remove. A file that is already absent also makes
        // remove answer false and is logged; the loop goes on in both cases.
        const QString fichier = rep.isEmpty() ? QLatin1String(nom) : JoindreCheminMAJCommun(rep, QLatin1String(nom));
        if (rep.isEmpty() || !QFile::remove(fichier))
            KWELog::Signaler(Format(QStringLiteral("Impossible d'effacer \"%s\" !"), {fichier}));
    }
}

void TMajMDPCrypter::Executer()
{
    ExecuterSurBaseCommuneMAJ(QStringLiteral("SERIE"), QStringLiteral("C_COMMUN.MDB"), [](TKWEDataBase& Base) {
        // Must be a named local, as a temporary would die at the end of its statement. Being
        // declared before the queries, it is destroyed after them, so the log is still silent
        // while they are released.
        TJournalMuetMDPCrypter silence;
        auto q = KWEBdd::CreerRequete(&Base, QStringLiteral("SELECT COL_CODE, COL_MDP FROM COLLABORATEUR ORDER BY COL_CODE"));
        QList<QPair<QString, QString>> collaborateurs;
        for (; !q->Eof(); q->Next())
            collaborateurs.append({ChampTexteMAJCommun(*q, "COL_CODE"), ChampTexteMAJCommun(*q, "COL_MDP")});
        q.reset();
        for (const auto& c : collaborateurs) {
            // Decrypts and encrypts again with the same key, so the password stays the same and
            // only its stored form can change. A value that comes out identical is not written.
            const QString stocke = CrypterMDP(DecrypterMDP(c.second, KCleMDPCollaborateurMAJ), KCleMDPCollaborateurMAJ, false);
            if (stocke == c.second)
                continue;
            // The password is a bound value: it is not part of the statement's text.
            auto maj = KWEBdd::CreerRequete(&Base, QStringLiteral("UPDATE COLLABORATEUR SET COL_MDP = :COL_MDP WHERE COL_CODE = :COL_CODE"),
                                            false);
            maj->ParamByName(QStringLiteral("COL_MDP")).SetAsString(stocke);
            maj->ParamByName(QStringLiteral("COL_CODE")).SetAsString(c.first);
            maj->ExecSQL();
        }
    });
}

void TModifFctVadUV::Executer()
{
    ExecuterSurBaseCommuneMAJ(QStringLiteral("VADUV"), QStringLiteral("C_COMMUN.MDB"), [](TKWEDataBase& Base) {
        if (!KWEBdd::ExisteValeur(&Base, QStringLiteral("FONCTION"), QStringLiteral("FONC_CODE"), QStringLiteral("EASS")))
            return;
        // Renaming EASS while CASS exists would leave two rows with the same code, so EASS is
        // deleted instead. With EASS alone the row becomes CASS; without EASS the step has already
        // returned.
        if (KWEBdd::ExisteValeur(&Base, QStringLiteral("FONCTION"), QStringLiteral("FONC_CODE"), QStringLiteral("CASS")))
            KWEBdd::ExecuterSQL(&Base, QStringLiteral("DELETE FROM FONCTION WHERE (FONC_CODE = \"EASS\")"));
        else
            KWEBdd::ExecuterSQL(&Base, QStringLiteral("UPDATE FONCTION SET FONC_CODE = \"CASS\" WHERE (FONC_CODE = \"EASS\")"));
    });
}

void TAjouterFonctionTGED::Executer()
{
    ExecuterSurBaseCommuneMAJ(QStringLiteral("GED"), QStringLiteral("C_COMMUN.MDB"), [](TKWEDataBase& Base) {
        // Profiles are found through the functions they already hold, so one without a row in
        // SECURITE_FONCTION gets nothing. ADMI and RIEN are left as they are.
        auto q = KWEBdd::CreerRequete(
            &Base, QStringLiteral("SELECT DISTINCT (SECU_CODE) FROM SECURITE_FONCTION WHERE ((SECU_CODE <> \"ADMI\") AND (SECU_CODE <> \"RIEN\")) "));
        QStringList profils;
        for (; !q->Eof(); q->Next())
            profils << q->Fields().Fields(0)->AsString();
        q.reset();
        for (const QString& profil : profils) {
            // Counted per profile so that TGED is inserted only where it is absent: a count of 1
            // skips the profile, 0 adds one row.
            auto n = KWEBdd::CreerRequete(
                &Base, Format(QStringLiteral("SELECT COUNT (SECU_CODE) as NBEnreg FROM SECURITE_FONCTION WHERE ((SECU_CODE = %s) AND (FONC_CODE = \"TGED\"))"),
                              {LitteralMAJCommun(profil)}));
            const int nombre = n->FieldByName(QStringLiteral("NBEnreg"))->AsInteger();
            n.reset();
            if (nombre == 0)
                KWEBdd::ExecuterSQL(&Base, Format(QStringLiteral("INSERT INTO SECURITE_FONCTION (SECU_CODE, FONC_CODE) VALUES(%s, \"TGED\")"),
                                                  {LitteralMAJCommun(profil)}));
        }
    });
}

void TMajCodeMasque::Executer()
{
    ExecuterSurBaseCommuneMAJ(QStringLiteral("MASQUE"), QStringLiteral("C_Commun.mdb"), [](TKWEDataBase& Base) {
        // KNbMasquesFonctionsMAJ must not exceed the number of entries in KMasquesFonctionsMAJ,
        // which is indexed without any other bound.
        for (int i = 0; i < KNbMasquesFonctionsMAJ; ++i) {
            const QString code = QString::fromUtf8(KMasquesFonctionsMAJ[i].Code);
            const QString masque = QString::fromUtf8(KMasquesFonctionsMAJ[i].Masque);
            // A code unknown to FONCTION is passed over, so no PLAN_CLASSEMENT row is created for
            // a function this base does not have.
            if (!KWEBdd::ExisteValeur(&Base, QStringLiteral("FONCTION"), QStringLiteral("FONC_CODE"), code))
                continue;
            // An existing PC_MASQUE is overwritten whatever it held, in each row with that code; a
            // row is inserted only when there is none.
            if (KWEBdd::ExisteValeur(&Base, QStringLiteral("PLAN_CLASSEMENT"), QStringLiteral("FONC_CODE"), code))
                KWEBdd::ExecuterSQL(&Base, Format(QStringLiteral("UPDATE PLAN_CLASSEMENT SET PC_MASQUE = %s WHERE FONC_CODE = %s"),
                                                  {LitteralMAJCommun(masque), LitteralMAJCommun(code)}));
            else
                KWEBdd::ExecuterSQL(&Base, Format(QStringLiteral("INSERT INTO PLAN_CLASSEMENT (FONC_CODE, PC_MASQUE) VALUES (%s, %s)"),
                                                  {LitteralMAJCommun(code), LitteralMAJCommun(masque)}));
        }
    });
}
