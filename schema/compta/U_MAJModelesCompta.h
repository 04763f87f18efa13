// The report models of the accounting dossier base brought up to date with the yearly tax forms
// (selection lines of INFOS_MODELE added, replaced, removed and relabelled from the statements'
// reference base), and the default home-screen tiles of the accounting and payroll dossiers.
#pragma once
#include "core/U_Executer.h"

#include <QStringList>

class TMajModel2013 : public TExecuter {
public:
    void Executer() override;
};
class TMajModel2014 : public TExecuter {
public:
    void Executer() override;
};
class TMajModel2015 : public TExecuter {
public:
    void Executer() override;
};
class TMajModel2016 : public TExecuter {
public:
    void Executer() override;
};

// Gives a dossier without any tile the listed tiles, in order from 0 (base DB_MAJ_TUILE bound to
// Param); a dossier that already has tiles keeps them. Not a step of its own: each kind of dossier
// base derives from it with its list.
class TAjouterTuileParDefaut : public TExecuter {
public:
    void Executer() override = 0;

protected:
    void AjouterTuiles(const QStringList& Actions);
};
class TAjouterTuileParDefautD_Compta : public TAjouterTuileParDefaut {
public:
    void Executer() override;
};
class TAjouterTuileParDefautD_Paie : public TAjouterTuileParDefaut {
public:
    void Executer() override;
};
