// The technical tables of a server schema: created when the schema lacks them, after a check
// through INFORMATION_SCHEMA, on databases whose engine is the MySQL engine only.
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEGestionBdd.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/rtl/StringList.h"
#include <QFileInfo>

namespace {

const QString KLigne = QStringLiteral("\r\n");

// The MySQL engine of the database; EGestion with the message of the table otherwise.
TKWEMoteurMySQL& MoteurMySQL(TKWEDataBase* Base, const QString& Message)
{
    auto* m = Base ? dynamic_cast<TKWEMoteurMySQL*>(Base->Moteur()) : nullptr;
    if (!m)
        throw EGestion(Message);
    return *m;
}

QString MessageMoteur(const QString& Table, const QString& Suite = QString())
{
    return QStringLiteral("Création de la table \"%1\" impossible !").arg(Table) + KLigne
           + QStringLiteral("Le moteur ne correspond pas à un moteur SQL%1.").arg(Suite);
}

// Whether the schema of the engine has the table. The names reach the statement only once checked.
bool TableExiste(TKWEDataBase& Base, TKWEMoteurMySQL& Moteur, const QString& Table)
{
    const QString schema = Moteur.NomBaseDeDonnees();
    KWEBdd::VerifierIdentifiant(schema);
    KWEBdd::VerifierIdentifiant(Table);
    return Base.Executer(QStringLiteral("SELECT * FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_SCHEMA = \"%1\" AND "
                                        "TABLE_NAME = \"%2\"")
                             .arg(schema, Table))
           != 0;
}

// Sends a statement through the engine (which writes it in the server's dialect).
void Envoyer(TKWEMoteurMySQL& Moteur, const QString& Requete)
{
    Moteur.EnvoyerRequete(Requete);
}

// Creates the table when missing; true when it was created.
bool Creer(TKWEDataBase* Base, const QString& Table, const QString& Message, const QString& Creation)
{
    TKWEMoteurMySQL& moteur = MoteurMySQL(Base, Message);
    if (TableExiste(*Base, moteur, Table))
        return false;
    KWELog::Ecrire(QStringLiteral("KWEGestionBddSQL"), QStringLiteral("Création de la table ") + Table);
    Envoyer(moteur, Creation);
    return true;
}

}   // namespace

void KWEGestionBddSQL::CreerTableDescription(TKWEDataBase* KWEDataBase, const QString& FichierDescription)
{
    TKWEMoteurMySQL& moteur = MoteurMySQL(
        KWEDataBase, MessageMoteur(QStringLiteral("description"), QStringLiteral(" (%1)").arg(FichierDescription)));
    const QString chemin = QString(FichierDescription).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!QFileInfo(chemin).isFile())
        throw EGestion(QStringLiteral("Fichier \"%1\" non trouvé !").arg(FichierDescription));
    if (!Creer(KWEDataBase, QStringLiteral("description"),
               MessageMoteur(QStringLiteral("description"), QStringLiteral(" (%1)").arg(FichierDescription)),
               SQLCreationDescription()))
        return;
    TStringList lignes;
    lignes.LoadFromFile(chemin);
    QString texte;
    for (int i = 0; i < lignes.Count(); ++i)
        texte += lignes[i] + KLigne;
    // The text goes as a literal of the data layer (quotes doubled, then escaped by the engine for
    // the server): a quote or a backslash of the file stays a character. The connection speaks
    // UTF-8 while the blob keeps the file's ANSI bytes, as the schema's readers expect: the
    // server converts the text to latin1 (its name for Windows-1252) before storing it.
    Envoyer(moteur, SQLInsertionDescription(texte));
}

QString KWEGestionBddSQL::SQLInsertionDescription(const QString& Texte)
{
    return QStringLiteral("INSERT INTO description (DESC_BLOB) VALUES (CONVERT(%1 USING latin1))")
        .arg(KWEValSQLJet::Dialecte().Texte(Texte));
}

void KWEGestionBddSQL::CreerTableParametre(TKWEDataBase* KWEDataBase)
{
    Creer(KWEDataBase, QStringLiteral("parametre"), MessageMoteur(QStringLiteral("parametre")), SQLCreationParametre());
}

void KWEGestionBddSQL::CreerTableModeleParam(TKWEDataBase* KWEDataBase)
{
    Creer(KWEDataBase, QStringLiteral("modele_param"), MessageMoteur(QStringLiteral("modele_param")),
          SQLCreationModeleParam());
}

void KWEGestionBddSQL::CreerTableVersion(TKWEDataBase* KWEDataBase, const QString& NomTableVersion)
{
    Creer(KWEDataBase, NomTableVersion, MessageMoteur(NomTableVersion), SQLCreationVersion(NomTableVersion));
}
