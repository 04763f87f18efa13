#include "accounting/donnees/U_NumerotationComptes.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"

TKWEDataBase* BaseDossierComptaConnectee()
{
    if (!DataModuleBDDComptaExiste())
        return nullptr;
    TKWEDataBase* b = DataModuleBDDCompta()->DatabaseD_COMPTA();
    return b && b->Connected() ? b : nullptr;
}

QString ParametreCabinetCompta(const QString& Colonne)
{
    if (!DataModuleBDDComptaExiste())
        return {};
    TKWEDataBase* c = DataModuleBDDCompta()->DatabaseC_COMPTA();
    if (!c || !c->Connected())
        return {};
    auto q = KWEBdd::CreerRequete(c, QStringLiteral("SELECT * FROM CABINET_PARAMETRE WHERE (CAB_CODE = :CAB_CODE)"), false);
    q->ParamByName(QStringLiteral("CAB_CODE")).SetAsString(CodeCabinetEnCours());
    q->Open();
    if (q->Eof())
        return {};
    TField* f = q->FindField(Colonne);
    return f ? f->AsString() : QString();
}

int LongueurCompteDossier()
{
    TKWEDataBase* b = BaseDossierComptaConnectee();
    if (!b)
        return -1;
    auto p = KWEBdd::CreerRequete(b, QStringLiteral("SELECT * FROM PARAMETRE"));
    if (p->Eof())
        return 12;
    auto d = KWEBdd::CreerRequete(QStringLiteral("DB_C_COMMUN"), QStringLiteral("SELECT COUNT(*) AS NB FROM DOSSIER"));
    if (d->Eof() || d->Fields()[0]->AsInteger() == 0)
        return 12;
    if (TField* f = p->FindField(QStringLiteral("PAR_LONG_CPT")); f && f->AsInteger() > 0)
        return f->AsInteger();
    const QString cab = ParametreCabinetCompta(QStringLiteral("CAB_LONG_CPT"));
    bool ok = false;
    const int l = cab.toInt(&ok);
    return ok && l > 0 ? l : -1;
}

TDateTime DateRevisionDossier()
{
    TKWEDataBase* b = BaseDossierComptaConnectee();
    if (!b)
        return 0;
    auto p = KWEBdd::CreerRequete(b, QStringLiteral("SELECT PAR_REV_DATE FROM PARAMETRE"));
    if (p->Eof() || p->Fields()[0]->IsNull())
        return 0;
    return p->Fields()[0]->AsDateTime();
}

QString CompleterCompteZeros(const QString& Code)
{
    const int l = LongueurCompteDossier();
    if (l == -1 || Code.length() >= l)
        return Code;
    return Code + QString(l - Code.length(), QLatin1Char('0'));
}
