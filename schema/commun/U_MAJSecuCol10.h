// The step that widens the collaborator and security-profile codes of the common base to text
// fields of 10 characters: the key columns of the four rights tables are rebuilt with their
// indexes and relations, inside a backup of the base file copied back when anything fails. Its
// failure (EErreurMajSecuCol10) stops the update of the base.
#pragma once
#include "schema/U_MAJBase_Outils.h"

class TMajSecuCol10 : public TExecuterDB {
public:
    void Executer() override;

private:
    void SupprimerIndexSecu(const QString& Table, const QString& Index);
    void RenommerChampSecu(const QString& Table, const QString& Ancien, const QString& Nouveau);
    void AjouterChampSecu(const QString& Table, const QString& Champ);
    void CreerIndexSecu(const QString& Table, const QString& Index, const QString& Champs, bool Primaire);
    void CreerRelationSecu(const QString& Relation, const QString& Table, const QString& TableEtrangere, const QString& Champ,
                           const QString& ChampEtranger);
    void SupprimerRelationsSecu();
    void MigrerSchemaSecu();
    void TerminerSecu();
    int CompterCollaborateursSecu(const QString& Code);
};
