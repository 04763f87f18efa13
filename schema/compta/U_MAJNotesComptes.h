// The migration of the review notes and calculations of accounts, from the columns of COMPTE and
// the nine-year archive ARCHIVAGE_NOTES into the row-per-note tables NOTES_COMPTE and
// NOTES_CAL_COMPTE, while both are empty.
#pragma once
#include "core/U_Executer.h"
#include "schema/compta/U_LectureMAJCompta.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class TKWEDataBase;

class TMajNotesComptes : public TExecuter {
public:
    void Executer() override;
};

// Every statement of the migration, in order (reads only).
QStringList InstructionsNotesComptes(TKWEDataBase& Base);
