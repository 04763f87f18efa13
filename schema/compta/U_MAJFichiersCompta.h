// The update steps whose work is on files of an accounting dossier: the detail files of the tax
// forms in the dossier's folder (written from the extra-accounting values, brought to the columns
// of their templates in the report layouts folder, given new headers, purged of rows), obsolete
// report layouts, the compaction of the base and the archive of the copy it leaves, and the
// additional-menu files moved to the commons folder. The dossier folder is the folder of Param.
#pragma once
#include "core/U_Executer.h"
#include "schema/U_MAJBase_Outils.h"

#include <QString>

// The two 2010 detail files of form 2036 (partners, expenses) written from EXTRA_COMPTABLE when
// they do not exist yet.
class TMaj2036DET : public TExecuter {
public:
    void Executer() override;
};
// Four 2011 detail files of form 2072 brought to the columns of their templates.
class TMaj2072DET : public TExecuter {
public:
    void Executer() override;
};
// The 2008 layout OG56_DET3-1 removed and the dossier's DET3-1 file become its DET2-1 file.
class TMajCdeOG56 : public TExecuter {
public:
    void Executer() override;
};
// The two layouts of the detailed final pay statement removed.
class TMajSupFdpage : public TExecuter {
public:
    void Executer() override;
};

// The base copied to its ".AOK" name and compacted, with the base's own password.
class TMajCompacterBase : public TExecuterDB {
public:
    void Executer() override;
};
// The header of the 2017 detail file of form 2053.
class TMaj2053DET : public TExecuter {
public:
    void Executer() override;
};
// The headers of the two 2017 detail files of form 2035-A.
class TMaj2035A : public TExecuter {
public:
    void Executer() override;
};
// "complementcompta.kwe" and "ComplementPaie.kwe" moved from the program folder to the commons folder.
class TMajMenuComplementaire : public TExecuter {
public:
    void Executer() override;
};
// The ".AOK" copy of the base archived into a new zip of the same name with the extension ".SAVKWE".
class TMajSauvegarderAOK : public TExecuterDB {
public:
    void Executer() override;
};
// The headers of the 2072C3 and 2072S3 detail files of 2016 to 2018.
class TMajChangeNomChamp2072C3_DET : public TExecuterDB {
public:
    void Executer() override;
};
// The headers of the 2083M3, 2083M4 and 2083M5 detail files of 2016 to 2019.
class TMajGestionMotsReserves_DET : public TExecuterDB {
public:
    void Executer() override;
};
// The rows "AUT-Réintégrations diverses" removed from the 2033B_DET2-1 files of 2018 to 2020.
class TMaj2033B_DET2_1 : public TExecuterDB {
public:
    void Executer() override;
};

// Brings one detail file (its name whatever its case) to the columns of its template
// RepEtat/<year>/<form>_DET<n>-1.det; nothing when the file or the template is missing. EGestion
// "Le fichier "<path>" comporte trop de différence pour être mis à jour !", the file unchanged,
// when its records match neither header.
void MettreAJourColonnesDetail(const QString& Fichier);

// The headers the steps write.
enum class TEnteteDetailMAJ { H2053, H2035A1, H2035A2, H2072C, H2072S, H2083M3, H2083M4, H2083M5, H2036Associes, H2036Depenses };
const QString& EnteteDetailMAJ(TEnteteDetailMAJ Entete);
