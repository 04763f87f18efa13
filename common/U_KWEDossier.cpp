/*
 * Works out which applications a dossier has, keeps that record in line with the folders on disk,
 * empties PAR_CABDOS in dossier bases and deletes a dossier or one application's data. The letters
 * in DOS_APPLI of the DOSSIER row drive the work: they are turned into a set, and the application
 * decides the folder, lock files and server schemas concerned. Deletion first runs the checks,
 * which answer with a state, then builds the server statements and opens the server, and then
 * removes rows, files and schemas. In a full deletion the DOSSIER row goes last.
 */
#include "common/U_KWEDossier.h"

#include "common/D_BDDCommun.h"
#include "common/U_Utilisateur.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Comptes.h"
#include "common/U_UtilsGestion_Dossier.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_UtilsGestion_InitBDD.h"
#include "core/U_EGestion.h"
#include "core/U_KWEException.h"
#include "core/U_KWEFichier.h"
#include "core/U_KWELog.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWEGestionBdd.h"
#include "data/servicedonnees/U_KWEMoteurWebService.h"
#include "data/sql/U_KWEValSQL.h"
#include "forms/U_KweMessageDlg.h"
#include "forms/U_UtilsDivers_Bdd.h"
#include "platform/win/VerrouFichier.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <type_traits>

namespace kwedossier_detail {

const QString KClasseKWEDossier = QStringLiteral("KWEDossier");
const QString KBaseCommunKWEDossier = QStringLiteral("DB_C_COMMUN");
// IF EXISTS matters because the same schema can be listed twice: "CI" yields one statement for C
// and the same one for I, and the second must pass quietly.
const QString KRequeteSuppressionBase = QStringLiteral("DROP DATABASE IF EXISTS %s;");

// The application codes, in TListeAppli order; the applications without code are left out.
struct TCodeAppliDossier {
    TListeAppli Appli;
    QChar Code;
};
// Two entries share the letter C. A search by letter stops at the first, so C reads back as
// aCompta, while a set holding both aCompta and aPlaq is written "CC". The order of the entries
// therefore matters.
constexpr TCodeAppliDossier KCodesApplisDossier[] = {
    {aCompta, QChar('C')}, {aImmo, QChar('I')}, {aPlaq, QChar('C')}, {aPaie, QChar('P')}, {aORI, QChar('O')}};

QString LitteralKWEDossier(const QString& Valeur) { return KWEValSQLJet::Dialecte().Texte(Valeur); }

// "(CAB_CODE = "01") AND (DOS_CODE = "D1")".
QString ConditionKWEDossier(const QString& CodeCab, const QString& CodeDos)
{
    return QStringLiteral("(CAB_CODE = ") + LitteralKWEDossier(CodeCab) + QStringLiteral(") AND ")
           + QStringLiteral("(DOS_CODE = ") + LitteralKWEDossier(CodeDos) + QLatin1Char(')');
}

QString JoindreKWEDossier(const QString& Dossier, const QString& Nom)
{
    // Backslashes become slashes before the join: "C:\Compta" and "X" give "C:/Compta/X".
    return Dossier.isEmpty() ? Nom : QDir(QString(Dossier).replace(QLatin1Char('\\'), QLatin1Char('/'))).filePath(Nom);
}

// The joined firm and dossier code names one folder inside the root: no separator, not "." or "..".
bool NomRepertoireSurKWEDossier(const QString& Nom)
{
    // An empty name is refused as well: joined to the root it would designate the root itself, and
    // a deletion would then empty the folders of other dossiers.
    return !Nom.trimmed().isEmpty() && !Nom.contains(QLatin1Char('/')) && !Nom.contains(QLatin1Char('\\'))
           && Nom != QStringLiteral(".") && Nom != QStringLiteral("..");
}

// The dossier's folder under Racine; empty without a root or for a code that would name another
// folder than one inside it.
QString RepDossierKWEDossier(const QString& Racine, const QString& CodeCab, const QString& CodeDos)
{
    // Callers take the empty result as "no folder": the existence test answers false, the file
    // list is empty and the deletion of files is skipped.
    const QString nom = ConcatenerCodeCabDos(CodeCab, CodeDos);
    if (Racine.trimmed().isEmpty() || !NomRepertoireSurKWEDossier(nom))
        return QString();
    return JoindreKWEDossier(Racine, nom);
}

QString RepComptaKWEDossier(const QString& CodeCab, const QString& CodeDos)
{
    return RepDossierKWEDossier(ParametrageCommun().RepCompta, CodeCab, CodeDos);
}

QString RepPaieKWEDossier(const QString& CodeCab, const QString& CodeDos)
{
    return RepDossierKWEDossier(ParametrageCommun().RepPaie, CodeCab, CodeDos);
}

bool RepertoireExisteKWEDossier(const QString& Rep) { return !Rep.isEmpty() && QFileInfo(Rep).isDir(); }

// The files of Rep whose names match the wildcard mask (case ignored), in name order; none
// without a folder.
QStringList FichiersKWEDossier(const QString& Rep, const QString& Masque)
{
    // QDir built on an empty path stands for the current directory, so without this test its files
    // would be listed, and lock files found there could be deleted.
    if (Rep.isEmpty())
        return {};
    QDir d(Rep);
    d.setNameFilters({Masque});
    // Hidden and system files are left out by default; they are asked for so that a lock or base
    // file carrying such an attribute is still found.
    d.setFilter(QDir::Files | QDir::Hidden | QDir::System);
    d.setSorting(QDir::Name);
    QStringList r;
    for (const QString& n : d.entryList())
        r << d.filePath(n);
    return r;
}

// The file of Rep whose name is Nom, case ignored (the path with Nom when none).
QString FichierSansCasseKWEDossier(const QString& Rep, const QString& Nom)
{
    // Nom serves as the mask; without wildcards it matches that name in any case, so
    // "D_COMPTA.ldb" also finds "d_compta.LDB" on a file system that distinguishes case.
    const QStringList l = FichiersKWEDossier(Rep, Nom);
    return l.isEmpty() ? QDir(Rep).filePath(Nom) : l.first();
}

bool CommunsJetKWEDossier()
{
    // The engine object tells the storage: true when the open common base runs on the Jet engine,
    // false for another engine or when there is no base.
    TKWEDataBase* c = DataModuleBDDCommun()->DatabaseC_COMMUN();
    return c && dynamic_cast<TKWEMoteurJet*>(c->Moteur()) != nullptr;
}

// The lock file is gone, or has been deleted because nobody holds it.
bool VerrouLibereKWEDossier(const QString& Rep, const QString& Nom)
{
    // This is a test with an effect: a lock file nobody holds is removed on the way. Without a
    // folder there is no lock to wait for, hence true.
    return Rep.isEmpty() || TVerrouFichier::SupprimerSiLibre(FichierSansCasseKWEDossier(Rep, Nom));
}

// Before anything is deleted: a code that would lead the deletion out of the dossier folders
// raises EGestion.
void VerifierRepertoireAppliKWEDossier(const QString& CodeCab, const QString& CodeDos, TListeAppli Appli)
{
    // The root chosen here must stay the one the deletion uses. A blank root raises nothing, since
    // the folder path then comes out empty and no file is touched; the applications outside the
    // condition have no folder of their own here.
    const QString racine = Appli == aPaie ? ParametrageCommun().RepPaie : ParametrageCommun().RepCompta;
    if ((Appli == aCompta || Appli == aImmo || Appli == aPaie) && !racine.trimmed().isEmpty()
        && !NomRepertoireSurKWEDossier(ConcatenerCodeCabDos(CodeCab, CodeDos)))
        throw EGestion(QStringLiteral("Dossier \"%1\" : nom de répertoire invalide !").arg(ConcatenerCodeCabDos(CodeCab, CodeDos)));
}

// The dossier row (positioned on it; Eof when absent).
std::unique_ptr<TKWEQuery> LigneDossierKWEDossier(const QString& CodeCab, const QString& CodeDos)
{
    return KWEBdd::CreerRequete(KBaseCommunKWEDossier,
                                QStringLiteral("SELECT * FROM DOSSIER WHERE ") + ConditionKWEDossier(CodeCab, CodeDos));
}

void RafraichirSiActiveKWEDossier(TKWETable* Table)
{
    // A closed table is left closed; it has no rows in memory to bring up to date.
    if (Table && Table->Active())
        Table->Refresh();
}

// Rewrites the control marker of the rights tables of the common base.
void EcrireMarqueurSecuKWEDossier()
{
    // Deleting before inserting leaves a single row, whatever the table held.
    KWEBdd::ExecuterSQL(KBaseCommunKWEDossier, QStringLiteral("DELETE * FROM CONTROLESECU"));
    KWEBdd::ExecuterSQL(KBaseCommunKWEDossier, QStringLiteral("INSERT INTO CONTROLESECU (SOMME) VALUES (\"123456789\") "));
}

// Deletes the application's folder (every file, then the folder when empty).
void SupprimerFichiersAppliKWEDossier(const QString& CodeCab, const QString& CodeDos, TListeAppli Appli)
{
    // aCompta and aImmo lead to the same accounting folder. For aPlaq and aORI the path stays
    // empty and nothing is deleted.
    QString rep;
    if (Appli == aCompta || Appli == aImmo)
        rep = RepComptaKWEDossier(CodeCab, CodeDos);
    else if (Appli == aPaie)
        rep = RepPaieKWEDossier(CodeCab, CodeDos);
    if (!rep.isEmpty())
        KWEFichier::SupprimerFichiers(rep, QStringLiteral("*"), true);
}

// Empties PAR_CABDOS of the parameter table of a dossier base file; false after a log line when
// the file cannot be opened or written.
bool ViderParCabDosFichierKWEDossier(const QString& Fichier, const QString& Structure, bool AvecMDP,
                                     const QString& Table, const QString& Contexte)
{
    try {
        auto base = KWEBdd::CreerConnexion(Fichier, QStringLiteral("DB_PAR_CABDOS"), false,
                                           AvecMDP ? MotDePasseBaseDossier() : QString(), RepertoireBase(), Structure,
                                           QString());
        // The base must be open before the next step, because with an empty Table the parameter
        // table's name is worked out from this connection.
        base->Open();
        const QString table = Table.isEmpty() ? NomTableParametre(base.get()) : Table;
        KWEBdd::ExecuterSQL(base.get(), QStringLiteral("UPDATE %1 SET PAR_CABDOS = \"\"").arg(table));
        return true;
    } catch (const std::exception& e) {
        // The failure ends here as false, so a caller going through several files carries on with
        // the next one.
        KWELog::Signaler(KClasseKWEDossier + Contexte + QStringLiteral("Exception durant initialisation PAR_CABDOS : ")
                         + QString::fromUtf8(e.what()));
        return false;
    }
}

// While payroll runs, the firm's common accounting base is not kept open: the accounting data
// module opens it for the work on DB_C_COMPTA and closes it afterwards, also when the work raises
// (a failing close is raised in turn). Other programs find it open. Payroll running without a
// registered accounting module raises instead of reading a base that nothing has bound.
template <typename TTravail>
auto AvecCommunComptaKWEDossier(const QString& Fonction, TTravail Travail) -> decltype(Travail())
{
    // Without payroll the work runs directly, with no opening or closing around it.
    if (!ApplisEnCours().Contient(aPaie))
        return Travail();
    TModuleDonneesComptaDossier* module = ModulesDonneesDossier().Compta;
    if (!module)
        throw EKWEException(KClasseKWEDossier + Fonction,
                            QStringLiteral("Le module de données de la comptabilité n'est pas disponible : la base "
                                           "commune de la comptabilité ne peut pas être ouverte"),
                            0);
    module->OuvrirCommun(true);
    // The work's own failure closes the base and is raised; a failing close after a successful
    // work is raised as it is (the base is not closed a second time).
    auto travailler = [&]() -> decltype(Travail()) {
        try {
            return Travail();
        } catch (...) {
            module->FermerCommun();
            throw;
        }
    };
    // A void result cannot be kept in a variable, hence the two branches. Both close the base
    // after the work has succeeded; the second holds the result meanwhile, so it must not depend
    // on the base still being open.
    if constexpr (std::is_void_v<decltype(Travail())>) {
        travailler();
        module->FermerCommun();
    } else {
        auto r = travailler();
        module->FermerCommun();
        return r;
    }
}

// Runs Sql on DB_C_COMPTA with the common accounting base opened around it.
void ExecuterSurComptaCabinetKWEDossier(const QString& Fonction, const QString& Sql)
{
    // While payroll runs, every call opens and closes the base again, so two statements in a row
    // mean two openings.
    AvecCommunComptaKWEDossier(Fonction, [&Sql] { KWEBdd::ExecuterSQL(QStringLiteral("DB_C_COMPTA"), Sql); });
}

}   // namespace kwedossier_detail

using namespace kwedossier_detail;

// ---- Codes and sets ----

TListeAppli KWEDossier::ObtenirAppliDepuisCodeAppli(QChar CodeAppli)
{
    // The comparison respects case: 'c' is not 'C' and ends in the exception.
    for (const TCodeAppliDossier& c : KCodesApplisDossier)
        if (c.Code == CodeAppli)
            return c.Appli;
    throw EKWEException(KClasseKWEDossier + QStringLiteral(".ObtenirAppliDepuisCodeAppli()"),
                        QStringLiteral("Le code application \"") + CodeAppli + QStringLiteral("\" est invalide ou non reconnu"),
                        0);
}

TAppli KWEDossier::ObtenirApplisDepuisChaineApplis(const QString& ChaineApplis)
{
    TAppli r;
    // "CIP" gives {aCompta, aImmo, aPaie}, an empty string gives the empty set, and a repeated
    // letter counts once. A single unknown letter raises, so no partial set is returned.
    for (QChar c : ChaineApplis)
        r.Inclure(ObtenirAppliDepuisCodeAppli(c));
    return r;
}

QString KWEDossier::ObtenirChaineApplisDepuisApplis(TAppli Applis)
{
    QString r;
    // The letters follow the order of the table, not the order in which the set was filled:
    // payroll and accounting give "CP" in either case.
    for (const TCodeAppliDossier& c : KCodesApplisDossier)
        if (Applis.Contient(c.Appli))
            r += c.Code;
    return r;
}

QString KWEDossier::ObtenirChaineApplisDepuisCodeDos(const QString& CodeCab, const QString& CodeDos)
{
    auto q = LigneDossierKWEDossier(CodeCab, CodeDos);
    // An absent row raises, whereas a row with an empty DOS_APPLI gives an empty string; callers
    // can thus tell an unknown dossier from one without applications.
    if (q->Eof())
        throw EGestion(QStringLiteral("Dossier \"%1\" non trouvé !").arg(CodeDos));
    return q->FieldByName(QStringLiteral("DOS_APPLI"))->AsString();
}

TAppli KWEDossier::ObtenirApplisDepuisCodeDos(const QString& CodeCab, const QString& CodeDos)
{
    return ObtenirApplisDepuisChaineApplis(ObtenirChaineApplisDepuisCodeDos(CodeCab, CodeDos));
}

TListeAppli KWEDossier::ObtenirAppliEnCours()
{
    const TAppli enCours = ApplisEnCours();
    // When several applications run, the first in this order wins: accounting and payroll together
    // give aCompta.
    for (TListeAppli a : {aCompta, aImmo, aPlaq, aPaie, aORI})
        if (enCours.Contient(a))
            return a;
    throw EKWEException(KClasseKWEDossier + QStringLiteral(".ObtenirAppliEnCours()"),
                        QStringLiteral("Aucune application en cours référencée !"), 0);
}

bool KWEDossier::PossedeCompta(const QString& CodeCab, const QString& CodeDos)
{
    return ObtenirApplisDepuisCodeDos(CodeCab, CodeDos).Contient(aCompta);
}

bool KWEDossier::PossedePaie(const QString& CodeCab, const QString& CodeDos)
{
    return ObtenirApplisDepuisCodeDos(CodeCab, CodeDos).Contient(aPaie);
}

bool KWEDossier::PossedeCompta() { return PossedeCompta(CodeCabinetEnCours(), CodeDossierEnCours()); }
bool KWEDossier::PossedePaie() { return PossedePaie(CodeCabinetEnCours(), CodeDossierEnCours()); }

bool KWEDossier::EstCodeDossierCabinetComptable(const QString& CodeCab, const QString& CodeDos)
{
    // Testing the application first avoids opening the common accounting base for a dossier that
    // has no accounting. An unknown dossier raises here instead of answering false.
    if (!PossedeCompta(CodeCab, CodeDos))
        return false;
    return AvecCommunComptaKWEDossier(QStringLiteral(".EstCodeDossierCabinetComptable()"),
                                      [&CodeCab, &CodeDos] { return CodeDossierCabinet(CodeCab) == CodeDos; });
}

// ---- Keeping DOS_APPLI in line ----

TAppli ApplisInstallees()
{
    TKWETable* t = DataModuleBDDCommun()->TableFONCTION();
    // FindKey below needs an open table. The table belongs to the data module and stays open
    // afterwards.
    if (!t->Active())
        t->Open();
    struct TFonctionAppli {
        const char* Code;
        TAppli Applis;
    };
    // Each FONCTION code that is present adds its applications. CSAI brings two at once, and
    // either RGUI or RTVA is enough for aORI.
    static const TFonctionAppli fonctions[] = {{"CSAI", TAppli{aCompta, aPlaq}},
                                               {"ISAI", TAppli{aImmo}},
                                               {"PCBU", TAppli{aPaie}},
                                               {"RGUI", TAppli{aORI}},
                                               {"RTVA", TAppli{aORI}}};
    TAppli r;
    // The sets are merged through their bits: with CSAI and PCBU found, the result is {aCompta,
    // aPlaq, aPaie}. No code found gives the empty set.
    for (const TFonctionAppli& f : fonctions)
        if (t->FindKey({Variant(QString::fromLatin1(f.Code))}))
            r = TAppli::DepuisOctet(uint8_t(r.Octet() | f.Applis.Octet()));
    return r;
}

TAppli ApplisDossier(const QString& CodeCabinet, const QString& CodeDossier)
{
    return KWEDossier::ObtenirApplisDepuisCodeDos(CodeCabinet, CodeDossier);
}

void KWEDossier::SynchroniserApplisDossier(const QString& CodeCab, const QString& CodeDos, TAppli ApplisOri)
{
    // The folders and the installed applications decide, not the stored letters. For a stored "CP"
    // with an accounting folder but no payroll folder, and only CSAI and PCBU present, r becomes
    // {aCompta} and "C" is written. aPlaq is not added, so the letter C appears once.
    const TAppli installees = ApplisInstallees();
    TAppli r;
    if (RepertoireExisteKWEDossier(RepComptaKWEDossier(CodeCab, CodeDos)))
        for (TListeAppli a : {aCompta, aImmo, aORI})
            if (installees.Contient(a))
                r.Inclure(a);
    if (RepertoireExisteKWEDossier(RepPaieKWEDossier(CodeCab, CodeDos)) && installees.Contient(aPaie))
        r.Inclure(aPaie);
    // ApplisOri is the caller's view of the row, which is not read again here. An empty result is
    // written even when ApplisOri is empty too.
    if (!(r == ApplisOri) || r.EstVide())
        KWEBdd::ExecuterSQL(KBaseCommunKWEDossier,
                            QStringLiteral("UPDATE DOSSIER SET DOS_APPLI = ") + LitteralKWEDossier(ObtenirChaineApplisDepuisApplis(r))
                                + QStringLiteral(" ") + QStringLiteral("WHERE ") + QStringLiteral("CAB_CODE = ")
                                + LitteralKWEDossier(CodeCab) + QStringLiteral(" AND ") + QStringLiteral("DOS_CODE = ")
                                + LitteralKWEDossier(CodeDos));
}

void KWEDossier::SynchroniserApplisDossiers()
{
    struct TLigneApplis {
        QString Cab, Dos, Applis;
    };
    // All rows are copied and the query is closed by the end of the block before the first UPDATE,
    // so the loop does not walk through a table it is changing.
    std::vector<TLigneApplis> lignes;
    {
        auto q = KWEBdd::CreerRequete(KBaseCommunKWEDossier, QStringLiteral("SELECT CAB_CODE, DOS_CODE, DOS_APPLI FROM DOSSIER"));
        for (; !q->Eof(); q->Next())
            lignes.push_back({q->FieldByName(QStringLiteral("CAB_CODE"))->AsString(),
                              q->FieldByName(QStringLiteral("DOS_CODE"))->AsString(),
                              q->FieldByName(QStringLiteral("DOS_APPLI"))->AsString()});
    }
    // An unknown letter in one row raises and ends the pass there; the rows before it keep their
    // update.
    for (const TLigneApplis& l : lignes)
        SynchroniserApplisDossier(l.Cab, l.Dos, ObtenirApplisDepuisChaineApplis(l.Applis));
}

bool KWEDossier::ReinitialiserDuParCabDos(TAppli AppliEnCours, const QString& CabE, const QString& DosE,
                                          const QString& CabD, const QString& DosD)
{
    // The password flag comes from the row of CabE and DosE, while the folders searched below are
    // those of CabD and DosD. An absent row counts as no password.
    bool avecMDP = false;
    {
        auto q = LigneDossierKWEDossier(CabE, DosE);
        avecMDP = !q->Eof() && !q->FieldByName(QStringLiteral("DOS_MDP"))->AsString().isEmpty();
    }
    bool paie = false, compta = false;
    // The call stands before "|| paie" on purpose: the other way round, the first success would
    // short-circuit the rest and leave PAR_CABDOS filled in the remaining payroll files. One
    // success among the files is enough for true.
    if (AppliEnCours.Contient(aPaie))
        for (const QString& f : FichiersKWEDossier(RepPaieKWEDossier(CabD, DosD), QStringLiteral("D_PAIE*.mdb")))
            paie = ViderParCabDosFichierKWEDossier(f, QStringLiteral("DB_D_PAIE.STRUCT"), avecMDP, QString(),
                                                   QStringLiteral(".ReinitialiserPaie_PARCABDOS(): "))
                   || paie;
    if (AppliEnCours.Contient(aCompta)) {
        const QStringList mdb = FichiersKWEDossier(RepComptaKWEDossier(CabD, DosD), QStringLiteral("D_COMPTA.MDB"));
        if (!mdb.isEmpty())
            compta = ViderParCabDosFichierKWEDossier(mdb.first(), QStringLiteral("DB_D_COMPTA.STRUCT"), avecMDP,
                                                     QStringLiteral("PARAMETRE_COMPTA"),
                                                     QStringLiteral(".ReinitialiserCompta_PARCABDOS(): "));
        // The server base is handled in addition to the file, under a lower-case name: "D1" gives
        // "compta_d1". Unlike a file, a failure here is raised to the caller.
        if (ExisteBaseDossierMySQL(DosE)) {
            auto base = CreerConnexionServeurDossiersMySQL(QStringLiteral("compta_") + DosE.toLower(),
                                                           QStringLiteral("DB_D_COMPTA.STRUCT"), true);
            KWEBdd::ExecuterSQL(base.get(), QStringLiteral("UPDATE PARAMETRE_COMPTA SET PAR_CABDOS = \"\""));
            compta = true;
        }
    }
    // When both applications are requested, the accounting result is the answer and a payroll
    // failure shows in the log. The payroll result counts when accounting is not requested, and
    // with neither the answer is false.
    if (AppliEnCours.Contient(aCompta))
        return compta;
    return AppliEnCours.Contient(aPaie) ? paie : false;
}

// ---- Deletion ----

bool KWEDossier::VerifierVerrousJet(const QString& CodeCab, const QString& CodeDos, TListeAppli Appli)
{
    // Lock files go with Jet bases, so with the commons on another engine none is looked for.
    if (!CommunsJetKWEDossier())
        return true;
    const QString compta = RepComptaKWEDossier(CodeCab, CodeDos);
    switch (Appli) {
    case aCompta:
        // The second lock is tried once the first is free; a held D_COMPTA.ldb leaves
        // D_REVISION.ldb untouched.
        return VerrouLibereKWEDossier(compta, QStringLiteral("D_COMPTA.ldb"))
               && VerrouLibereKWEDossier(compta, QStringLiteral("D_REVISION.ldb"));
    case aImmo: return VerrouLibereKWEDossier(compta, QStringLiteral("D_IMMO.ldb"));
    case aPaie: {
        const QString paie = RepPaieKWEDossier(CodeCab, CodeDos);
        // The mask wants exactly four characters after D_PAIE, as in D_PAIE2024.ldb. The first
        // lock still held ends the search with false; free ones met before it are already deleted.
        for (const QString& f : FichiersKWEDossier(paie, QStringLiteral("D_PAIE????.ldb")))
            if (!TVerrouFichier::SupprimerSiLibre(f))
                return false;
        return VerrouLibereKWEDossier(paie, QStringLiteral("D_DSN.ldb"));
    }
    default: return true;
    }
}

TKWEEtatSupprDossier KWEDossier::ControlerPossibiliteSuppressionDonnees(const QString& CodeCab, const QString& CodeDos,
                                                                        TListeAppli Appli)
{
    // The firm's own dossier is refused whichever application is to be removed, so this test comes
    // before those that depend on Appli.
    if (EstCodeDossierCabinetComptable(CodeCab, CodeDos))
        return aesdErrDosCabinet;
    // The accounting refusals return at once, while the payroll ones are kept in r and still go
    // through the lock check, whose refusal replaces them.
    TKWEEtatSupprDossier r = aesdOk;
    if (Appli == aCompta) {
        auto q = LigneDossierKWEDossier(CodeCab, CodeDos);
        if (!q->Eof() && q->FieldByName(QStringLiteral("DOS_PUBLI_WEB"))->AsBoolean())
            return aesdErrDosPubCompta;
        if (TConnexionDossier::VerifierUtilisateursConnectes(true, false, CodeCab, CodeDos, false, false))
            return aesdAbandonVerouilleCompta;
    } else if (Appli == aPaie) {
        // A published payroll is refused without a question. Otherwise a lock file in the payroll
        // folder makes the user decide, and any answer but 6 abandons the deletion.
        auto q = LigneDossierKWEDossier(CodeCab, CodeDos);
        if (!q->Eof() && q->FieldByName(QStringLiteral("DOS_PUBLI_WEB_PAIE"))->AsBoolean())
            r = aesdErrDosPubPaie;
        else if (!FichiersKWEDossier(RepPaieKWEDossier(CodeCab, CodeDos), QStringLiteral("*.ldb")).isEmpty()
                 && KweMessageDlg::Afficher(QStringLiteral("Dossier actuellement verrouillé par un autre utilisateur en "
                                                           "paie.\r\nVoulez-vous continuer ?"),
                                            mtWarning, mbYesNo)
                        != 6)
            r = aesdAbandonVerouillePaie;
    }
    // Agreeing to continue does not override a lock: on Jet commons, a file still held refuses the
    // deletion here.
    if (!VerifierVerrousJet(CodeCab, CodeDos, Appli))
        return Appli == aPaie ? aesdAbandonVerouillePaie : aesdAbandonVerouilleCompta;
    return r;
}

TKWEEtatSupprDossier KWEDossier::ControlerPossibiliteSuppressionDossier(const QString& CodeCab, const QString& CodeDos)
{
    const TAppli applis = ObtenirApplisDepuisCodeDos(CodeCab, CodeDos);
    // The first refusal is returned and the later applications are not examined. No dossier data
    // is deleted, but the checks may remove free lock files.
    for (TListeAppli a : {aCompta, aImmo, aPlaq, aPaie, aORI})
        if (applis.Contient(a)) {
            const TKWEEtatSupprDossier r = ControlerPossibiliteSuppressionDonnees(CodeCab, CodeDos, a);
            if (r != aesdOk)
                return r;
        }
    return aesdOk;
}

TKWEEtatSupprDossier KWEDossier::Supprimer(const QString& CodeCab, const QString& CodeDos)
{
    QString chaine;
    {
        // The block ends the query on the DOSSIER row before the checks and deletions start.
        auto q = LigneDossierKWEDossier(CodeCab, CodeDos);
        if (q->Eof())
            throw EKWEException(KClasseKWEDossier + QStringLiteral(".Supprimer()"),
                                QStringLiteral("Dossier \"%1\" non trouvé !").arg(CodeDos), 0);
        chaine = q->FieldByName(QStringLiteral("DOS_APPLI"))->AsString();
    }
    const TAppli applis = ObtenirApplisDepuisChaineApplis(chaine);
    // Every letter is checked before the first deletion: for "CP", a refusal on P leaves the
    // accounting data in place as well.
    for (QChar c : chaine) {
        const TKWEEtatSupprDossier r = ControlerPossibiliteSuppressionDonnees(CodeCab, CodeDos, ObtenirAppliDepuisCodeAppli(c));
        if (r != aesdOk)
            return r;
    }
    // The server statements are built (and the code checked) before anything is deleted.
    QStringList requetes;
    for (QChar c : chaine) {
        VerifierRepertoireAppliKWEDossier(CodeCab, CodeDos, ObtenirAppliDepuisCodeAppli(c));
        requetes << RequetesSuppressionSchemas(CodeCab, CodeDos, ObtenirAppliDepuisCodeAppli(c));
    }
    // The dossiers server is reached (key and host) before anything is deleted.
    std::unique_ptr<TKWEDataBase> serveur;
    // A dossier without a server schema needs no connection, so its deletion does not depend on
    // the server being reachable.
    if (!requetes.isEmpty())
        serveur = ConnecterServeurDossiers(CodeDos);
    const QString condition = ConditionKWEDossier(CodeCab, CodeDos);
    KWEBdd::ExecuterSQL(KBaseCommunKWEDossier, QStringLiteral("DELETE * FROM BANQUE WHERE ") + condition);
    // These two tables belong to the common accounting base, which is left alone for a dossier
    // without accounting.
    if (applis.Contient(aCompta)) {
        ExecuterSurComptaCabinetKWEDossier(QStringLiteral(".Supprimer()"), QStringLiteral("DELETE * FROM KWE_BANQUE WHERE ") + condition);
        ExecuterSurComptaCabinetKWEDossier(QStringLiteral(".Supprimer()"),
                                           QStringLiteral("DELETE * FROM MODULE_DECLARATIF_TVA WHERE ") + condition);
    }
    for (QChar c : chaine)
        SupprimerFichiersAppliKWEDossier(CodeCab, CodeDos, ObtenirAppliDepuisCodeAppli(c));
    if (serveur)
        ExecuterRequetesServeurDossiers(*serveur, requetes);
    KWEBdd::ExecuterSQL(KBaseCommunKWEDossier, QStringLiteral("DELETE FROM DOSSIER_COLLABORATEUR_SECURITE WHERE ") + condition);
    KWEBdd::ExecuterSQL(KBaseCommunKWEDossier, QStringLiteral("DELETE FROM DOSSIER_SECU_EVOLUTION WHERE ") + condition);
    // The marker is rewritten once both rights tables have lost their rows, and the rights are
    // loaded into memory after that, so that memory reflects the new state.
    EcrireMarqueurSecuKWEDossier();
    TDataModuleBDDCommun* m = DataModuleBDDCommun();
    RafraichirSiActiveKWEDossier(m->TableDOSSIER_COLLABORATEUR_SECURITE());
    RafraichirSiActiveKWEDossier(m->TableDOSSIER_SECU_EVOLUTION());
    m->ChargerSecuritesEnMemoire();
    // Deleted last, so an exception in an earlier step leaves the row, from which the dossier's
    // applications can still be read.
    KWEBdd::ExecuterSQL(KBaseCommunKWEDossier, QStringLiteral("DELETE FROM DOSSIER WHERE ") + condition);
    RafraichirSiActiveKWEDossier(m->TableDOSSIER());
    return aesdOk;
}

TKWEEtatSupprDossier KWEDossier::SupprimerDonneesAppli(const QString& CodeCab, const QString& CodeDos, TListeAppli Appli)
{
    const TKWEEtatSupprDossier r = ControlerPossibiliteSuppressionDonnees(CodeCab, CodeDos, Appli);
    if (r != aesdOk)
        return r;
    // If Appli is the dossier's sole application, nothing would remain and the whole dossier goes:
    // "P" with aPaie ends in Supprimer. With "CP", just the payroll files and schemas are removed.
    // DOS_APPLI is not rewritten here; SynchroniserApplisDossier derives it from the folders.
    TAppli seule;
    seule.Inclure(Appli);
    if (ObtenirApplisDepuisCodeDos(CodeCab, CodeDos) == seule)
        return Supprimer(CodeCab, CodeDos);
    VerifierRepertoireAppliKWEDossier(CodeCab, CodeDos, Appli);
    // Same order as in Supprimer: the statements and the connection come before the files, so a
    // bad code or an unreachable server stops the call with nothing deleted.
    const QStringList requetes = RequetesSuppressionSchemas(CodeCab, CodeDos, Appli);
    std::unique_ptr<TKWEDataBase> serveur;
    if (!requetes.isEmpty())
        serveur = ConnecterServeurDossiers(CodeDos);
    SupprimerFichiersAppliKWEDossier(CodeCab, CodeDos, Appli);
    if (serveur)
        ExecuterRequetesServeurDossiers(*serveur, requetes);
    return aesdOk;
}

// ---- Server schemas ----

bool KWEDossier::EstCodeDossierValidePourSchema(const QString& CodeDos)
{
    // The code becomes part of a schema name in a DROP statement. "D_1-a" passes; an empty code,
    // "D.1" or one containing a space or a backquote does not.
    static const QRegularExpression code(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return code.match(CodeDos).hasMatch();
}

QStringList KWEDossier::FiltrerSchemasPaie(const QStringList& Schemas, const QString& Prefixe)
{
    // The LIKE search also returns longer names, so the full name is checked. With the prefix
    // "p_d1", "P_D12024" is kept, but "p_d122024" is not: five digits follow the prefix, as they
    // would for a dossier D12. The prefix is escaped so that its characters are taken literally.
    const QRegularExpression exact(QStringLiteral("^") + QRegularExpression::escape(Prefixe) + QStringLiteral("[0-9]{4}$"),
                                   QRegularExpression::CaseInsensitiveOption);
    QStringList r;
    for (const QString& s : Schemas)
        if (exact.match(s).hasMatch())
            r << s;
    return r;
}

QString KWEDossier::MotifLikePrefixe(const QString& Prefixe)
{
    QString r;
    for (QChar c : Prefixe) {
        // In LIKE, "_" stands for one arbitrary character and "%" for any run of them. "p_d1"
        // therefore becomes "p\_d1%"; unescaped, it would also match "pxd1".
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            r += QLatin1Char('\\');
        r += c;
    }
    return r + QLatin1Char('%');
}

QString KWEDossier::RequeteSuppressionSchema(const QString& Schema)
{
    // The backquotes are needed because a valid code may contain a hyphen, which MySQL does not
    // accept in a bare name. A backquote inside the name is doubled, so it cannot end the quoting
    // early.
    return QString(KRequeteSuppressionBase)
        .replace(QStringLiteral("%s"), QLatin1Char('`') + QString(Schema).replace(QLatin1Char('`'), QStringLiteral("``"))
                                           + QLatin1Char('`'));
}

QStringList KWEDossier::RequetesSuppressionSchemas(const QString& CodeCab, const QString& CodeDos, TListeAppli Appli)
{
    QStringList r;
    // Called just where a server schema is concerned, so a dossier kept in files may have a code
    // that would not suit a schema name.
    auto verifierCode = [&CodeDos]() {
        if (!EstCodeDossierValidePourSchema(CodeDos))
            throw EGestion(QStringLiteral("Code dossier \"%1\" invalide pour une base du serveur !").arg(CodeDos));
    };
    if (Appli == aCompta || Appli == aImmo) {
        if (ExisteBaseDossierMySQL(CodeDos)) {
            verifierCode();
            r << RequeteSuppressionSchema(KWEGestionBddSQL::ObtenirNomSchema(QStringLiteral("D_COMPTA"), CodeDos));
        }
    } else if (Appli == aPaie && !CommunsJetKWEDossier() && EstMoteurMySQL(DataModuleBDDCommun()->DatabaseC_COMMUN())) {
        // Only a server holds schemas (commons on SQLite files have none to list).
        verifierCode();
        TKWEDataBase* communs = DataModuleBDDCommun()->DatabaseC_COMMUN();
        const QString prefixe = NomBaseSelonMoteur(communs->Moteur(), QStringLiteral("D_PAIE"), CodeCab, CodeDos);
        // Payroll may have several schemas, one per four-digit ending, so their names are read
        // from the server's catalogue instead of being built.
        auto q = KWEBdd::CreerRequete(communs,
                                      QStringLiteral("SELECT SCHEMA_NAME FROM INFORMATION_SCHEMA.SCHEMATA WHERE SCHEMA_NAME LIKE ")
                                          + LitteralKWEDossier(MotifLikePrefixe(prefixe)));
        QStringList trouves;
        for (; !q->Eof(); q->Next())
            trouves << q->FieldByName(QStringLiteral("SCHEMA_NAME"))->AsString();
        // This filter decides what is dropped; the LIKE result alone is too wide.
        for (const QString& s : FiltrerSchemasPaie(trouves, prefixe))
            r << RequeteSuppressionSchema(s);
    }
    // An empty list tells the callers that no server connection is needed.
    return r;
}

std::unique_ptr<TKWEDataBase> KWEDossier::ConnecterServeurDossiers(const QString& CodeDos)
{
    // The engine follows the address: a web service, else a MySQL server "host[:port]" reached
    // with the system account.
    const QString serveur = ParametrageCommun().AdrSrvDossiers.trimmed();
    // Builds the exception without throwing it, so each place that uses it has to write "throw".
    auto refus = [&serveur, &CodeDos](const QString& Cause) {
        return EGestion(QStringLiteral("Le serveur des dossiers \"%1\" n'a pas pu être joint : le dossier \"%2\" n'a pas été "
                                       "supprimé.\r\n%3")
                            .arg(serveur, CodeDos, Cause));
    };
    std::unique_ptr<TKWEDataBase> base;
    try {
        if (TypeMoteurSelonChemin(serveur) == tmkWebService) {
            // The service's engine sends nothing without the run's connection key.
            const QString cle = CleServiceDonneesSelonUUID();
            if (cle.isEmpty())
                throw refus(QStringLiteral("La clé de connexion de la session (\"/UUID=\") est absente."));
            base = KWEBdd::CreerConnexionWebService(serveur, QStringLiteral("information_schema"), RepertoireBase(), QString(),
                                                    false);
            // The key has to be set before SetConnected, which follows.
            if (auto* ws = dynamic_cast<TKWEMoteurWebService*>(base->Moteur()))
                ws->SetCleEncryptage(cle);
            base->SetConnected(true);
        } else {
            base = CreerConnexionServeurDossiersMySQL(QStringLiteral("information_schema"), QString(), true);
        }
    } catch (const EGestion&) {
        // Passed on unchanged: the refusal for an absent key already has its full text, and the
        // general handler below would wrap it a second time.
        throw;
    } catch (const std::exception& e) {
        throw refus(QString::fromUtf8(e.what()));
    }
    return base;
}

void KWEDossier::ExecuterRequetesServeurDossiers(const QStringList& Requetes)
{
    // Tested before connecting, so an empty list succeeds even when the server cannot be reached.
    if (Requetes.isEmpty())
        return;
    // No dossier code is known here, so a refusal message shows an empty one. The connection lives
    // until the end of the method.
    const std::unique_ptr<TKWEDataBase> base = ConnecterServeurDossiers(QString());
    ExecuterRequetesServeurDossiers(*base, Requetes);
}

void KWEDossier::ExecuterRequetesServeurDossiers(TKWEDataBase& Serveur, const QStringList& Requetes)
{
    // The statements run in list order. An exception stops the loop: databases already dropped
    // stay dropped, and the remaining ones are not attempted.
    for (const QString& r : Requetes)
        KWEBdd::ExecuterSQL(&Serveur, r);
}
