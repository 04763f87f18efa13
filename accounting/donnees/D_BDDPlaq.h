// The statement data module: the maker's reference statement definitions C_PLAQZX.DB (an SQLite
// file, used through a per-user copy) and the firm's personal ones C_PLAQ<radical>.MDB among the
// common bases, the radical chosen per workstation (setting PymPlaquette\Radical, "PERS" when
// absent). A state, grouping or control is found in the personal base first, else in the
// reference one. One module per process, reached through DataModuleBDDPlaq() (created on first
// call, opening nothing). Main thread only.
#pragma once
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWETable.h"

#include <QString>
#include <memory>

class TAttente;

class TDataModuleBDDPlaq {
public:
    TDataModuleBDDPlaq();
    ~TDataModuleBDDPlaq();
    TDataModuleBDDPlaq(const TDataModuleBDDPlaq&) = delete;
    TDataModuleBDDPlaq& operator=(const TDataModuleBDDPlaq&) = delete;

    TKWEDataBase* DatabaseC_PLAQPERS() const { return FDatabaseC_PLAQPERS.get(); }
    TKWEDataBase* DatabaseC_PLAQZX() const { return FDatabaseC_PLAQZX.get(); }
    TKWETable* TableRegroupementZX() const { return FTableRegroupementZX.get(); }
    TKWETable* TableRegroupementPers() const { return FTableRegroupementPers.get(); }
    TKWETable* TableEtatZX() const { return FTableEtatZX.get(); }
    TKWETable* TableEtatPers() const { return FTableEtatPers.get(); }
    TKWETable* TableControlePers() const { return FTableControlePers.get(); }
    TKWETable* TableControleZX() const { return FTableControleZX.get(); }
    TAttente* AttenteOuvrirCommun() const { return FAttenteOuvrirCommun.get(); }

    // The radical of the personal base.
    const QString& Radical() const { return FRadical; }
    // Binds the personal base of that radical. A radical that is not 1 to 20 of "A" to "Z", "0"
    // to "9" and "_" is refused with a log line and "PERS" taken instead, so that the file name
    // stays in the commons folder. A personal base that cannot be bound or opened is reported by
    // a warning; the reference definitions keep working.
    void SetRadical(const QString& Value);
    // The per-user copy of the reference base bound in its place; empty when none.
    QString CheminBasePlaqZX;

    // Reads the radical (writing "PERS" when the setting is empty), binds the reference base
    // without schema update, opens its tables in fast mode, then binds the personal base. With
    // GestionAttente the work runs under the waiting window "Ouverture des résidents (plaquette)...".
    void OuvrirCommun(bool GestionAttente);
    void AttenteOuvrirCommunSurTraitement(QObject* Sender);
    // Closes both bases and deletes the per-user copy of the reference base.
    void FermerCommun();

    // The table positioned on the definition: the personal one when it holds the code, else the
    // reference one, else null. TrouverTableRegroupement looks a ranked code up in its template
    // form and opens the bases first when neither grouping table is open.
    TKWETable* TrouverTableEtat(const QString& EtaCode);
    TKWETable* TrouverTableRegroupement(const QString& RegCode);
    TKWETable* TrouverTableControle(const QString& ConCode);
    // False for an unknown state or one without detail; else whether its detail has no level-0
    // grouping yet.
    bool EtatDetailModifiable(const QString& EtaCode);
    // The comment of the report-layout file's header: the state's tax-form code.
    QString CodeEtatTDFC(const QString& Fichier);

private:
    void ExecuterOuvertureCommun();

    std::unique_ptr<TKWEDataBase> FDatabaseC_PLAQPERS, FDatabaseC_PLAQZX;
    std::unique_ptr<TKWETable> FTableRegroupementZX, FTableRegroupementPers, FTableEtatZX, FTableEtatPers,
        FTableControlePers, FTableControleZX;
    std::unique_ptr<TAttente> FAttenteOuvrirCommun;
    QString FRadical;
};

TDataModuleBDDPlaq* DataModuleBDDPlaq();
void LibererDataModuleBDDPlaq();
bool DataModuleBDDPlaqExiste();

// The template form of a ranked code: its "°" and the three rank characters after it become one "#".
QString CodeModelePlaquette(const QString& Code);
// The folder of the current radical's templates: the reports folder, then the radical.
QString RepertoireRadicalPlaquette();
