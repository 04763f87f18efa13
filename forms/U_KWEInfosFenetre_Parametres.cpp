// KWEInfosFenetre: the settings of a window class kept in the table INFOS_FENETRE.
#include "forms/U_KWEInfosFenetre.h"

#include "core/U_KWEException.h"
#include "core/U_KWEType.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/rtl/StringList.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {

const QString KClasse = QStringLiteral("KWEInfosFenetre");
const QString KTableInfosFenetre = QStringLiteral("INFOS_FENETRE");

// Gives the origin passed to EKWEException: "EcrireInfosFenetre" becomes
// "KWEInfosFenetre.EcrireInfosFenetre()".
QString Fonction(const QString& Etape)
{
    return KClasse + QLatin1Char('.') + Etape + QStringLiteral("()");
}

// The callers paste the result into their SQL without adding quotes, so every text value of a
// query here has to go through this function first.
QString Texte(const QString& Valeur)
{
    return KWEValSQL::ValeurChamp(ftString, Valeur);
}

// The settings as a list: the stored ";" are the comma text's separators.
void LireListe(const QString& Info, TStringList& Liste)
{
    // The replacement works on a copy because replace() changes its string in place. "A=1;B=2"
    // becomes "A=1,B=2" and gives two entries.
    Liste.SetCommaText(QString(Info).replace(QLatin1Char(';'), QLatin1Char(',')));
}

// Writing needs the table: a base without it is refused with a message that says so.
void VerifierTable(const QString& Base)
{
    if (!KWEBdd::ExisteTable(Base, KTableInfosFenetre))
        throw EKWEException(Fonction(QStringLiteral("EcrireInfosFenetre")),
                            QStringLiteral("La base \"%1\" ne possede pas de table \"%2\"").arg(Base, KTableInfosFenetre), 1);
}

QString EcrireListe(const TStringList& Liste)
{
    // The reverse of LireListe: the entries "A=1" and "B=2" are stored as "A=1;B=2". Both must use
    // the same separator or the stored rows no longer split.
    return Liste.CommaText().replace(QLatin1Char(','), QLatin1Char(';'));
}

}   // namespace

// The name returned is the key IF_FENETRE of the table, so renaming a window class, or moving it
// to another namespace, cuts it off from the settings already stored. A null window gives an empty
// name.
QString KWEInfosFenetre::NomClasse(const QWidget* Fenetre)
{
    if (!Fenetre)
        return QString();
    // The C++ class of the window, whether or not it declares its own meta-object.
    int etat = 0;
    // typeid on the dereferenced pointer gives the class of the actual object, not QWidget.
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter.
    const std::unique_ptr<char, decltype(&std::free)> nom(
        abi::__cxa_demangle(typeid(*Fenetre).name(), nullptr, nullptr, &etat), &std::free);
    // When demangling fails, the meta-object names the nearest class that declares Q_OBJECT, which
    // may be a base of the real one.
    return etat == 0 && nom ? QString::fromUtf8(nom.get()) : QString::fromLatin1(Fenetre->metaObject()->className());
}

// Returns false when the class has no row and then leaves Info and InfoSupp as they were;
// SauverValeurParam counts on this to start from empty texts.
bool KWEInfosFenetre::LireInfosFenetre(const QString& Base, QWidget* Fenetre, QString& Info, QString& InfoSupp)
{
    if (!Fenetre)
        throw EKWEException(Fonction(QStringLiteral("LireInfosFenetre")),
                            QStringLiteral("La fenêtre donnée n'est pas instanciée"), 0);
    auto q = KWEBdd::CreerRequete(Base,
                                  QStringLiteral("SELECT IF_INFO, IF_INFO_SUPP FROM INFOS_FENETRE WHERE IF_FENETRE = ") +
                                      Texte(NomClasse(Fenetre)),
                                  true, true, false, false, false);
    if (q->IsEmpty())
        return false;
    Info = q->FieldByName(QStringLiteral("IF_INFO"))->AsString();
    InfoSupp = q->FieldByName(QStringLiteral("IF_INFO_SUPP"))->AsString();
    return true;
}

// Replaces both columns at once: a caller that changes only one must read the other first and hand
// it back, as SauverValeurParam does with supp.
void KWEInfosFenetre::EcrireInfosFenetre(const QString& Base, QWidget* Fenetre, const QString& Info,
                                         const QString& InfoSupp)
{
    if (!Fenetre)
        throw EKWEException(Fonction(QStringLiteral("EcrireInfosFenetre")),
                            QStringLiteral("La fenêtre donnée n'est pas instanciée"), 0);
    VerifierTable(Base);
    // An empty Info is written as the bare keyword NULL, which must not pass through Texte or it
    // would become a string.
    const QString info = Info.isEmpty() ? QStringLiteral("NULL") : Texte(Info);
    const QString supp = Texte(InfoSupp);
    const QString classe = Texte(NomClasse(Fenetre));
    QString requete;
    // A row already there for the class is updated, otherwise one is inserted. The three values go
    // in one arg() call, which replaces the markers in a single pass: a "%2" inside a setting is
    // left alone, whereas chained calls would fill it in. The order of the values differs between
    // the two statements.
    if (KWEBdd::CompterNbEnregRequete(Base, QStringLiteral("SELECT IF_CODE FROM INFOS_FENETRE WHERE IF_FENETRE = ") +
                                                classe) > 0)
        requete = QStringLiteral("UPDATE INFOS_FENETRE SET IF_INFO = %1, IF_INFO_SUPP = %2 WHERE IF_FENETRE = %3")
                      .arg(info, supp, classe);
    else
        requete = QStringLiteral("INSERT INTO INFOS_FENETRE(IF_FENETRE, IF_INFO, IF_INFO_SUPP) VALUES(%1, %2, %3)")
                      .arg(classe, info, supp);
    KWEBdd::Executer(Base, requete);
}

// False means either no row for the window or no such parameter in it; Valeur is then untouched,
// so a caller can put a default in it beforehand.
bool KWEInfosFenetre::RecupererValeurParam(const QString& Base, QWidget* Fenetre, const QString& Parametre,
                                           QString& Valeur)
{
    QString info, supp;
    if (!LireInfosFenetre(Base, Fenetre, info, supp))
        return false;
    TStringList liste;
    LireListe(info, liste);
    // Tested apart from the value so that a parameter stored empty is not mistaken for an absent
    // one.
    if (liste.IndexOfName(Parametre) < 0)
        return false;
    Valeur = liste.Values(Parametre);
    return true;
}

// Reads the whole list, changes one entry and writes the list back. From "A=1;B=2", saving 3 under
// B gives "A=1;B=3" and saving 4 under C gives "A=1;B=2;C=4". A null window skips the table check
// and is refused by LireInfosFenetre.
void KWEInfosFenetre::SauverValeurParam(const QString& Base, QWidget* Fenetre, const QString& Parametre,
                                        const QString& Valeur)
{
    if (Fenetre)
        VerifierTable(Base);   // before the read, which would fail on the missing table
    QString info, supp;
    // The result is not tested: without a row both texts stay empty, the list starts empty and the
    // write below inserts the row.
    LireInfosFenetre(Base, Fenetre, info, supp);
    TStringList liste;
    LireListe(info, liste);
    const int i = liste.IndexOfName(Parametre);
    if (i >= 0)
        liste.SetValueFromIndex(i, Valeur);
    else
        liste.Add(Parametre + QLatin1Char('=') + Valeur);
    const QString nouveau = EcrireListe(liste);
    // Saving a value that is already stored costs no write.
    if (nouveau != info)
        EcrireInfosFenetre(Base, Fenetre, nouveau, supp);
}

// The casts accept derived classes too. QPlainTextEdit does not inherit from QTextEdit, so each
// needs its own test. Another kind of control raises an error that names its class.
QString KWEInfosFenetre::ObtenirValeurControle(QWidget* Controle)
{
    if (auto* e = qobject_cast<QLineEdit*>(Controle))
        return e->text();
    if (auto* m = qobject_cast<QPlainTextEdit*>(Controle))
        return m->toPlainText();
    if (auto* m = qobject_cast<QTextEdit*>(Controle))
        return m->toPlainText();
    if (auto* c = qobject_cast<QCheckBox*>(Controle))
        return KWEBooleen::ConvertirEnChaine(c->isChecked());
    throw EKWEException(Fonction(QStringLiteral("ObtenirValeurControle")),
                        QStringLiteral("Type de controle %1 non géré").arg(NomClasse(Controle)), 0);
}

// The counterpart of ObtenirValeurControle: a new kind of control needs a branch in both, with a
// text form that one writes and the other can read back.
void KWEInfosFenetre::AttribuerValeurControle(QWidget* Controle, const QString& Valeur)
{
    if (auto* e = qobject_cast<QLineEdit*>(Controle))
        e->setText(Valeur);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(Controle))
        m->setPlainText(Valeur);
    else if (auto* m = qobject_cast<QTextEdit*>(Controle))
        m->setPlainText(Valeur);
    else if (auto* c = qobject_cast<QCheckBox*>(Controle))
        c->setChecked(KWEBooleen::ObtenirDepuisChaine(Valeur));
    else
        throw EKWEException(Fonction(QStringLiteral("AttribuerValeurControle")),
                            QStringLiteral("Type de controle %1 non géré").arg(NomClasse(Controle)), 0);
}

void KWEInfosFenetre::SauverValeurControle(const QString& Base, QWidget* Controle)
{
    if (!Controle)
        throw EKWEException(Fonction(QStringLiteral("SauverValeurControle")),
                            QStringLiteral("Le contrôle donné n'est pas instancié"), 0);
    // The object name serves as the parameter name, so two controls of one window with the same
    // name would share one entry.
    SauverValeurParam(Base, FenetreDuControle(Controle), Controle->objectName(), ObtenirValeurControle(Controle));
}

void KWEInfosFenetre::SauverValeursControles(const QString& Base, const QList<QWidget*>& Controles)
{
    // Each control makes its own read and write of the row. An exception ends the loop, and the
    // controls after it are not saved.
    for (QWidget* c : Controles)
        SauverValeurControle(Base, c);
}

bool KWEInfosFenetre::RestaurerValeurControle(const QString& Base, QWidget* Controle)
{
    if (!Controle)
        throw EKWEException(Fonction(QStringLiteral("RestaurerValeurControle")),
                            QStringLiteral("Le contrôle donné n'est pas instancié"), 0);
    QString valeur;
    // Nothing stored: the control keeps its present content.
    if (!RecupererValeurParam(Base, FenetreDuControle(Controle), Controle->objectName(), valeur))
        return false;
    AttribuerValeurControle(Controle, valeur);
    return true;
}

bool KWEInfosFenetre::RestaurerValeursControles(const QString& Base, const QList<QWidget*>& Controles)
{
    bool tous = true;
    // The call stands to the left of && so that it runs for every control; the other way round,
    // the first one without a stored value would stop the rest from being restored. An empty list
    // gives true.
    for (QWidget* c : Controles)
        tous = RestaurerValeurControle(Base, c) && tous;
    return tous;
}
