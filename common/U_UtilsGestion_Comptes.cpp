/*
 * Classifies account codes by their leading characters, converts stored settings and filter
 * values, and wraps access to the common bases. The tests and conversions work on their arguments
 * alone; the other functions reach a database or the shared common settings.
 * ExecuterSQLCommunOrigine asks EstModeReplica first, since it may cut the replica folders off the
 * commons path only when they are there. Database errors pass to the caller, except in
 * InitBDDOuQuitter, which reports them and ends the program.
 */
#include "common/U_UtilsGestion_Comptes.h"

#include "common/D_BDDCommun.h"
#include "common/U_DialogueOxaClientContrat.h"
#include "common/U_EnvironnementContrat.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestionGeneral.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_InitBDD.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "forms/U_KweMessageDlg.h"

#include <QStringList>
#include <exception>
#include <memory>

bool EstCompteTVA(const QString& CodeCompte)
{
    // A prefix test: "445" and "4457100" pass, "44" does not.
    return CodeCompte.startsWith(QStringLiteral("445"));
}

bool EstCompteProduit(const QString& CodeCompte)
{
    return CodeCompte.startsWith(QLatin1Char('7'));
}

bool EstCompteCharge(const QString& CodeCompte)
{
    return CodeCompte.startsWith(QLatin1Char('6'));
}

bool EstCompteBilan(const QString& CodeCompte)
{
    // An empty code has no first character for at(0) to read, so it must leave here.
    if (CodeCompte.isEmpty())
        return false;
    const QChar c = CodeCompte.at(0);
    // Only the first character counts: "512000" gives true, "607000" and a code starting with a
    // letter give false.
    return c >= QLatin1Char('1') && c <= QLatin1Char('5');
}

bool CompteDansListeRacines(const QString& CodeCompte, const QString& Racines)
{
    // The roots are not trimmed: "60; 61" gives "60" and " 61", the blank being part of the second
    // root.
    const QStringList liste = Racines.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& racine : liste)
        if (CompteCorrespondRacine(racine, CodeCompte))
            return true;
    return false;
}

int ModeRapprochementBancaire(const QString& ValeurRappBq)
{
    const QString v = ValeurRappBq.trimmed();
    if (v == QStringLiteral("J"))
        return 1;
    if (v == QStringLiteral("C"))
        return 0;
    if (v == QStringLiteral("M"))
        return 2;
    // An empty value or a lower-case letter also ends here, with the same mode as "J".
    return 1;
}

void CritereComparaison(const QString& Valeur, QString& Critere)
{
    // "%" and "_" do not count as wildcards here, so "A_1" is compared with "=".
    const bool generique = Valeur.contains(QLatin1Char('*')) || Valeur.contains(QLatin1Char('?'))
                           || Valeur.contains(QLatin1Char('[')) || Valeur.contains(QLatin1Char(']'));
    QString litteral = Valeur;
    litteral.replace(QLatin1Char('\''), QStringLiteral("''"));
    // For example "L'A*" gives LIKE 'L''A*'. Critere is written last, from a copy of Valeur, so
    // one string may serve as both arguments.
    Critere = (generique ? QStringLiteral("LIKE '%1'") : QStringLiteral("= '%1'")).arg(litteral);
}

void InitBDDOuQuitter(TKWEDataBase* Base, const QString& Fichier, bool MettreAJour)
{
    if (!Base)
        return;
    try {
        InitBDD(Base, Fichier, MettreAJour);
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        // Logged before the boxes, so the trace exists even while they wait for the user.
        KWELog::Signaler(message);
        KweMessageDlg::Afficher(
            QStringLiteral("Erreur lors de la connexion à la base de données !\r\nFichier : \"%1\"").arg(Fichier), mtError,
            TMsgDlgButtons{mbOK});
        KweMessageDlg::Afficher(message, mtError, TMsgDlgButtons{mbOK});
        KWEProgramme::Arreter(1);
    }
}

QString CodeDossierCabinet(const QString& CodeCabinet)
{
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_COMPTA"),
                                  QStringLiteral("SELECT CAB_DOS_CODE FROM CABINET_PARAMETRE WHERE CAB_CODE = :CAB_CODE"), false);
    q->ParamByName(QStringLiteral("CAB_CODE")).SetAsString(CodeCabinet);
    q->Open();
    return q->Eof() ? QString() : q->FieldByName(QStringLiteral("CAB_DOS_CODE"))->AsString();
}

// Code is output only: its earlier content is replaced, by an empty string when the firm has no
// row.
void CodeDossierCabinet(QString& Code) { Code = CodeDossierCabinet(CodeCabinetEnCours()); }

namespace {

// The commons folder with "/" for every separator.
QString RepCommunSepareParBarres() { return QString(ParametrageCommun().RepCommun).replace(QLatin1Char('\\'), QLatin1Char('/')); }

}   // namespace

bool EstModeReplica()
{
    // The slashes on both sides make REPLICAS match a whole folder name with something below it:
    // "D:\Replicas\RCommun" matches, "D:\MesReplicas\RCommun" does not.
    return EstCommunsLocaux() && RepCommunSepareParBarres().toUpper().contains(QStringLiteral("/REPLICAS/"));
}

void ExecuterSQLCommunOrigine(const QString& Alias, const QString& Requete, bool DejaExecutee)
{
    // DejaExecutee spares only this first run; on a replica the origin base still receives the
    // request below.
    if (!DejaExecutee)
        KWEBdd::ExecuterSQL(Alias, Requete);
    if (!EstModeReplica())
        return;
    QString fichier;
    if (Alias.compare(QStringLiteral("DB_C_COMMUN"), Qt::CaseInsensitive) == 0)
        fichier = QStringLiteral("C_COMMUN.MDB");
    else if (Alias.compare(QStringLiteral("DB_C_COMPTA"), Qt::CaseInsensitive) == 0)
        fichier = QStringLiteral("C_COMPTA.MDB");
    else
        return;
    // The commons folder less its last 17 characters ("/Replicas/RCommun").
    const QString commun = RepCommunSepareParBarres();
    // "D:/Appli/Replicas/RCommun" has 25 characters, so 8 are kept: "D:/Appli". The path must end
    // exactly with those two folders. The lower bound of 0 matters because left() returns the
    // whole string for a negative count.
    const QString origine = commun.left(std::max<qsizetype>(0, commun.size() - 17));
    auto base = std::make_unique<TKWEDataBase>();
    base->SetDatabaseName(QStringLiteral("DB_COMMUN_ORIGINE"));
    // Bound through a temporary base object of its own, so the replica's connection under Alias is
    // not redirected.
    InitBDD(base.get(), origine + QLatin1Char('/') + fichier, false);
    KWEBdd::ExecuterSQL(base.get(), Requete);
    base->Close();
}

bool ForcerCodeCabinetGed(const QString& CodeCabinet, const QString& CodeDossier)
{
    if (CodeCabinet.isEmpty() || CodeDossier.isEmpty())
        return false;
    auto q = KWEBdd::CreerRequete(DataModuleBDDCommun()->DatabaseC_COMMUN(),
                                  QStringLiteral("SELECT DOS_FORCER_CAB_CODE FROM DOSSIER WHERE CAB_CODE = :CAB_CODE AND "
                                                 "DOS_CODE = :DOS_CODE"),
                                  false);
    q->ParamByName(QStringLiteral("CAB_CODE")).SetAsString(CodeCabinet);
    q->ParamByName(QStringLiteral("DOS_CODE")).SetAsString(CodeDossier);
    q->Open();
    if (q->Eof())
        throw EGestionErreur(QStringLiteral("Code cabinet ou code dossier incorrect(s) !"));
    const QString valeur = q->FieldByName(QStringLiteral("DOS_FORCER_CAB_CODE"))->AsString();
    // An empty value begins with neither "O" nor "C" and so falls through to false.
    if (valeur.startsWith(QLatin1Char('O')))
        return true;
    if (valeur.startsWith(QLatin1Char('C')))
        return OperationsEnvironnement().ForcerCodeCabinetEnvironnement();
    return false;
}
