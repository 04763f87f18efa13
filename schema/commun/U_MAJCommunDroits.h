// The update steps of the first series that touch the common base's collaborators, function
// rights and document masks, the program folder, or a dossier base as a file (compaction). Each
// is created by its class name from a script line "EXE=", Param holding the path of the base the
// script updates; the common-base steps bind their own database to the common data folder's file.
#pragma once
#include "core/U_Executer.h"

// Copies the dossier base Param to "<name>.AOK", then compacts it (with the dossier-file password
// when the dossier has a password).
class TCompacterDatabase : public TExecuter {
public:
    void Executer() override;
};
// Gives the rights of a collaborator that carry no firm code the firm of the collaborator.
class TMajCollaborateur : public TExecuter {
public:
    void Executer() override;
};
// Deletes the obsolete package and program files of the program folder (setting RepProgramme);
// a file that cannot be deleted (or is absent) gives one log line.
class TNettoyerRepExe : public TExecuter {
public:
    void Executer() override;
};
// Rewrites every collaborator password in the scrambled form the collaborator login reads.
class TMajMDPCrypter : public TExecuter {
public:
    void Executer() override;
};
// Renames the function "EASS" to "CASS" (deletes it when "CASS" exists already).
class TModifFctVadUV : public TExecuter {
public:
    void Executer() override;
};
// Grants "TGED" to every profile of SECURITE_FONCTION but "ADMI" and "RIEN".
class TAjouterFonctionTGED : public TExecuter {
public:
    void Executer() override;
};
// Writes the default document name mask of each known function into PLAN_CLASSEMENT.
class TMajCodeMasque : public TExecuter {
public:
    void Executer() override;
};

// The mask table of TMajCodeMasque: function code and mask, in the order they are written.
struct TMasqueFonctionMAJ {
    const char* Code;
    const char* Masque;
};
extern const TMasqueFonctionMAJ KMasquesFonctionsMAJ[];
extern const int KNbMasquesFonctionsMAJ;
