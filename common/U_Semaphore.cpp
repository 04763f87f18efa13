#include "common/U_Semaphore.h"

#include "common/U_UtilsGestion_Accesseurs.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/rtl/Exception.h"

#include <QThread>

namespace {

const QString KBaseSemaphore = QStringLiteral("DB_D_COMPTA");

// Runs an action statement on the dossier base with its parameters bound by name.
void ExecuterSemaphore(const QString& Requete, const QList<std::pair<QString, QString>>& Valeurs, bool Synchrone,
                       const QString& Base = QString())
{
    auto q = KWEBdd::CreerRequete(Base.isEmpty() ? KBaseSemaphore : Base, Requete, false, true, false, Synchrone);
    for (const auto& [nom, valeur] : Valeurs)
        q->ParamByName(nom).SetAsString(valeur);
    q->ExecSQL();
}

}   // namespace

bool TSemaphore::ActiverSemaphore(const QString& Nom, const QString& Valeur, int Delai, int Occurences,
                                  const QString& Base)
{
    for (int essai = 0; essai < Occurences; ++essai) {
        try {
            ExecuterSemaphore(QStringLiteral("INSERT INTO SEMAPHORE(SE_CODE, SE_VAL) VALUES(:SE_CODE, :SE_VAL)"),
                              {{QStringLiteral("SE_CODE"), Nom}, {QStringLiteral("SE_VAL"), Valeur}}, true, Base);
            return true;
        } catch (const std::exception&) {
            // Any failure means that someone holds the name.
        }
        if (Delai < 0)
            throw ERangeError(QStringLiteral("Erreur de vérification d'étendue"));
        QThread::msleep(static_cast<unsigned long>(Delai));
        KWELog::Signaler(QStringLiteral("le semaphore \"%1\" existe déjà !").arg(Nom));
    }
    return false;
}

void TSemaphore::DesactiverSemaphore(const QString& Nom, const QString& Valeur, const QString& Base)
{
    ExecuterSemaphore(QStringLiteral("DELETE * FROM SEMAPHORE WHERE SE_CODE = :SE_CODE AND SE_VAL = :SE_VAL"),
                      {{QStringLiteral("SE_CODE"), Nom}, {QStringLiteral("SE_VAL"), Valeur}}, false, Base);
}

void TSemaphore::ModifierSemaphore(const QString& Nom, const QString& Valeur)
{
    ExecuterSemaphore(QStringLiteral("UPDATE SEMAPHORE SET SE_VAL = :SE_VAL WHERE SE_CODE = :SE_CODE"),
                      {{QStringLiteral("SE_VAL"), Valeur}, {QStringLiteral("SE_CODE"), Nom}}, false);
}

void TSemaphore::SupprimerSemaphoreCollaborateur()
{
    const QString collaborateur = CodeCollaborateurEnCours();
    if (collaborateur.isEmpty())
        return;
    ExecuterSemaphore(QStringLiteral("DELETE * FROM SEMAPHORE WHERE SE_VAL = :SE_VAL"),
                      {{QStringLiteral("SE_VAL"), collaborateur}}, false);
}

QString TSemaphore::ValeurSemaphore(const QString& Nom)
{
    auto q = KWEBdd::CreerRequete(KBaseSemaphore, QStringLiteral("SELECT SE_VAL FROM SEMAPHORE WHERE SE_CODE = :SE_CODE"),
                                  false, true, false, false, true);
    q->ParamByName(QStringLiteral("SE_CODE")).SetAsString(Nom);
    q->Open();
    return q->Eof() ? QString() : q->FieldByName(QStringLiteral("SE_VAL"))->AsString();
}

TSemaphore* Semaphore()
{
    static TSemaphore instance;
    return &instance;
}
