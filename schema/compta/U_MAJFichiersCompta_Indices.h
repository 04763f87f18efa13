// The update steps of the accounting dossier base that follow the changes of the tax forms'
// figures: the index after "°" of the extra-accounting codes and of the detail file names widened
// to three digits, the codes of form 2902 given that index, two rate columns added to the 2014
// detail files of the management centres, and the 2069-RCI figures of 2016 regrouped into the
// obligation and scheme sections. The dossier folder is the accounting data folder followed by
// the firm and dossier codes.
#pragma once
#include "core/U_Executer.h"

#include <QString>

// Every code and detail file name holding "°" gets a "0" after it, once (marker "VERSION#164").
class TMajFormatIndice : public TExecuter {
public:
    void Executer() override;
};
// The same for the codes of form A15, while no code begins with "A15°001".
class TMajFormatIndiceA15 : public TExecuter {
public:
    void Executer() override;
};
// "S2902" + i + j becomes "S2902°001" + the hexadecimal digit of i + j; the page count row is added.
class TMaj2902 : public TExecuter {
public:
    void Executer() override;
};
// The rate columns AUT3 and AUT4 added to the 2014 detail files of the management centres.
class TMajOG_DET : public TExecuter {
public:
    void Executer() override;
};
// The 2069-RCI carried-over and result rows regrouped under RCI_OBL and RCI_DIS.
class TMajRecup2069RCI_2016 : public TExecuter {
public:
    void Executer() override;
};

// A name with "0" inserted after its first "°" (the name itself when it has none).
QString NomIndiceElargi(const QString& Nom);
