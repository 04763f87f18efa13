/*
 * Runs SQL with named parameters on the dossier base or its online copy, the caller supplying the
 * values through a callback. Each call builds its own statement, lets Remplir fill it, then
 * executes it, so a parameter reference must not be kept after the call. ExecuterEnLigne is the
 * wrapper that turns a failure of online work into a log line.
 */
#include "accounting/donnees/U_InstructionsEcriture.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "platform/rtl/Exception.h"

int ExecuterDossier(const QString& Requete, const TRemplirInstruction& Remplir, TModeInstruction Mode)
{
    TKWEDataBase* base = DataModuleBDDCompta()->DatabaseD_COMPTA();
    // Reading the new counter back takes a query object. Executer and Inserer share the
    // repeated-statement path below and return -1.
    if (Mode == TModeInstruction::InsererAutoInc) {
        auto q = KWEBdd::CreerRequete(base, Requete, false);
        TParametresInstruction p([&](const QString& Nom) -> TParam& { return q->ParamByName(Nom); });
        Remplir(p);
        return q->ExecSQLInsert(true);
    }
    TKWERequeteRepetee r(*base, Requete);
    TParametresInstruction p([&](const QString& Nom) -> TParam& { return r.ParamByName(Nom); });
    Remplir(p);
    r.Executer();
    return -1;
}

void ExecuterCopie(const QString& Requete, const TRemplirInstruction& Remplir)
{
    auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), Requete, false);
    TParametresInstruction p([&](const QString& Nom) -> TParam& { return q->ParamByName(Nom); });
    Remplir(p);
    q->ExecSQL();
}

void ExecuterEnLigne(const std::function<void()>& Travail)
{
    try {
        Travail();
    } catch (const Exception& e) {
        KWELog::Signaler(QStringLiteral("Copie en ligne de la comptabilité : ") + e.Message());
    }
}

int LigneEnLigneUnique(int LeCode)
{
    auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(),
                                  QStringLiteral("SELECT LE_CODE FROM LIGNE_ECRITURE WHERE (LE_CODE_MDB = :LE_CODE_MDB)"),
                                  false);
    q->ParamByName(QStringLiteral("LE_CODE_MDB")).SetAsInteger(LeCode);
    q->Open();
    if (q->Eof())
        return 0;
    const int code = q->FieldByName(QStringLiteral("LE_CODE"))->AsInteger();
    q->Next();
    return q->Eof() ? code : 0;
}
