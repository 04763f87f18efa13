#include "data/mysql/U_CompteRestreintMySQL.h"

#include "core/U_KWELog.h"
#include "core/U_KWERegistre.h"
#include "data/mysql/U_KWEMoteurMySQL.h"

#include <QRegularExpression>

namespace {

const QString KCleComptes = QStringLiteral("Software\\MERIL-TASKA\\Global\\ComptesRestreintsMySQL\\");
const QString KValeurUtilisateur = QStringLiteral("Utilisateur");
const QString KValeurMotDePasse = QStringLiteral("MotDePasse");

bool NomPermis(const QString& Nom, int LongueurMax)
{
    static const QRegularExpression nom(QStringLiteral("^[A-Za-z0-9_]+$"));
    return !Nom.isEmpty() && Nom.size() <= LongueurMax && nom.match(Nom).hasMatch();
}

}   // namespace

QString CleCompteRestreintMySQL(const QString& Schema)
{
    return KCleComptes + Schema.trimmed().toLower();
}

TCompteRestreintMySQL LireCompteRestreintMySQL(const QString& Schema)
{
    TCompteRestreintMySQL compte;
    if (Schema.trimmed().isEmpty())
        return compte;
    const QString cle = CleCompteRestreintMySQL(Schema);
    try {
        compte.Utilisateur = KWERegistre::Lire(HKEY_CURRENT_USER, cle, KValeurUtilisateur).trimmed();
        if (compte.Defini()) {
            compte.MotDePasse = KWERegistre::Lire(HKEY_CURRENT_USER, cle, KValeurMotDePasse);
            return compte;
        }
    } catch (const std::exception& e) {
        // The failure only, never a value.
        KWELog::Signaler(QStringLiteral("Lecture du compte restreint de la base \"%1\" impossible : %2")
                             .arg(Schema, QString::fromUtf8(e.what())));
    }
    return TCompteRestreintMySQL();
}

void EnregistrerCompteRestreintMySQL(const QString& Schema, const TCompteRestreintMySQL& Compte)
{
    const QString cle = CleCompteRestreintMySQL(Schema);
    KWERegistre::Ecrire(HKEY_CURRENT_USER, cle, KValeurUtilisateur, Compte.Utilisateur);
    KWERegistre::Ecrire(HKEY_CURRENT_USER, cle, KValeurMotDePasse, Compte.MotDePasse);
}

void CreerCompteRestreintMySQL(TMySQLConnexion& Admin, const QString& Schema, const TCompteRestreintMySQL& Compte)
{
    if (!NomPermis(Schema, 64))
        throw EMySQL(QStringLiteral("Nom de base \"%1\" non admis pour un compte restreint !").arg(Schema));
    if (!NomPermis(Compte.Utilisateur, 32))
        throw EMySQL(QStringLiteral("Nom de compte \"%1\" non admis pour un compte restreint !").arg(Compte.Utilisateur));
    std::lock_guard<std::recursive_mutex> l(Admin.Section());
    const QString compte = QStringLiteral("'%1'@'%'").arg(Compte.Utilisateur);
    Admin.Executer(QStringLiteral("DROP USER IF EXISTS ") + compte);
    // The password goes as a literal of the connection (never into a log).
    Admin.Executer(QStringLiteral("CREATE USER %1 IDENTIFIED BY %2").arg(compte, Admin.Litteral(Compte.MotDePasse)));
    Admin.Executer(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON `%1`.* TO %2").arg(Schema, compte));
}
