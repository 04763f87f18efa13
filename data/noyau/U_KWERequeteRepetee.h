// An action statement run many times with other values (a queue filled row by row, a step that
// writes a row per record read). Its text, in the data layer's dialect, names each value by a
// ":NAME" placeholder; the values are set through its parameters before each run. The engine
// binds them typed on a statement it prepared once for the text. While a trace is running, on an
// engine without that path, or for a value without a plain form (a time alone, bytes, a
// date-time before 30/12/1899), the run goes as the base's queries go: the text with each value
// written as its literal (numbers, TRUE or FALSE, "texts", DATESERIAL(y, m, d), plus
// TIMESERIAL(h, n, s) for a date-time with a time), which stores the same values.
#pragma once
#include "data/noyau/U_KWEDAL.h"
#include "platform/db/Params.h"

#include <QString>
#include <cstdint>
#include <vector>

class TField;
class TKWEDataBase;

class TKWERequeteRepetee {
public:
    // Raises when the text names no table the data layer can read.
    TKWERequeteRepetee(TKWEDataBase& Base, const QString& Texte);

    TParams& Params() { return FParams; }
    TParam& ParamByName(const QString& Nom) { return FParams.ParamByName(Nom); }
    // Gives the parameter the field's type and its value (null when the field is).
    void AffecterChamp(const QString& Nom, const TField& Champ) { AffecterChamp(ParamByName(Nom), Champ); }
    static void AffecterChamp(TParam& P, const TField& Champ);

    // Runs the statement with the parameters' values. A parameter without a type raises "Le
    // type de paramètre du champ "NOM" n'est pas affecté !".
    void Executer();
    // The statement as its literal text, with the parameters' values.
    QString TexteLitteral() const;
    // The runs whose values went bound (the others went as the literal text).
    int NbLiees() const { return FNbLiees; }
    // The counter value the last run generated, when it went bound and the engine says it (its
    // first row's for an INSERT of several rows); 0 otherwise.
    int64_t DernierId() const { return FDernierId; }

    // Runs an INSERT whose values are all plain literals of the layer's dialect (numbers of at
    // most 15 digits, "texts", NULL, TRUE, FALSE, DATESERIAL(y, m, d) of a year from 100) with
    // those values bound, as the engine takes such a text from EnvoyerRequete (no rewriting): one
    // statement prepared by the engine serves every row of that shape. False when the text is
    // not of that shape, a trace is running, or the engine did not run it: nothing was written,
    // and the caller sends the text.
    static bool ExecuterInsertionLitterale(TKWEDataBase& Base, const QString& Texte);

private:
    void VerifierTypes() const;

    TKWEDataBase& FBase;
    TParams FParams;
    QString FTexte;
    QString FTexteMarque;           // each placeholder replaced by the marker of its rank
    std::vector<int> FOrdre;        // the parameter of each marker, in order
    QString FTable;                 // the tables written, for the base's caches
    std::vector<TValeurInseree> FValeurs;
    int FNbLiees = 0;
    int64_t FDernierId = 0;
};
