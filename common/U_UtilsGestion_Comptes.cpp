#include "common/U_UtilsGestion_Comptes.h"

#include "common/U_Programme.h"
#include "common/U_UtilsGestionGeneral.h"
#include "common/U_UtilsGestion_InitBDD.h"
#include "core/U_KWELog.h"
#include "forms/U_KweMessageDlg.h"

#include <QStringList>
#include <exception>

bool EstCompteTVA(const QString& CodeCompte)
{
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
    if (CodeCompte.isEmpty())
        return false;
    const QChar c = CodeCompte.at(0);
    return c >= QLatin1Char('1') && c <= QLatin1Char('5');
}

bool CompteDansListeRacines(const QString& CodeCompte, const QString& Racines)
{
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
    return 1;
}

void CritereComparaison(const QString& Valeur, QString& Critere)
{
    const bool generique = Valeur.contains(QLatin1Char('*')) || Valeur.contains(QLatin1Char('?'))
                           || Valeur.contains(QLatin1Char('[')) || Valeur.contains(QLatin1Char(']'));
    QString litteral = Valeur;
    litteral.replace(QLatin1Char('\''), QStringLiteral("''"));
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
        KWELog::Signaler(message);
        KweMessageDlg::Afficher(
            QStringLiteral("Erreur lors de la connexion à la base de données !\r\nFichier : \"%1\"").arg(Fichier), mtError,
            TMsgDlgButtons{mbOK});
        KweMessageDlg::Afficher(message, mtError, TMsgDlgButtons{mbOK});
        KWEProgramme::Arreter(1);
    }
}
