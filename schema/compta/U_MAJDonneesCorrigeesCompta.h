// The data corrections of the accounting dossier base after application changes: report
// selections, free-field account flags, over-long print settings, reciprocal accounts and their
// reconciliation details, the three-state partial lettering setting, the first-year currency, and
// the flags and dates the SQL builder wrote badly on the MySQL copies of the base.
#pragma once
#include "core/U_Executer.h"
#include "schema/U_MAJBase_Outils.h"

#include <QStringList>

class TMajModel2021 : public TExecuter {
public:
    void Executer() override;
};
class TMajCptChampLibre : public TExecuterDB {
public:
    void Executer() override;
};
class TMajDoublonDossierAnnuel : public TExecuterDB {
public:
    void Executer() override;
};
class TMajCabinetReciprocite : public TExecuterDB {
public:
    void Executer() override;
};
class TMajTransfertCRCodeDetailCRPointage : public TExecuter {
public:
    void Executer() override;
};
class TMajGestLettragePartiel : public TExecuter {
public:
    void Executer() override;
};
class TMajControlePAR_MON_EX1 : public TExecuter {
public:
    void Executer() override;
};
// Only on a base held by MySQL (directly or behind the data service).
class TMajCorrectionKWEQueryBuilder : public TExecuter {
public:
    void Executer() override;
};

// The statements marking the accounts of Codes (each a literal) in batches of at most 150.
QStringList InstructionsChampLibreCompta(const QString& Colonne, const QStringList& Codes);
