// The readers of outside text the accounting dossier update steps use: the target version of the
// dossier accounting base in its update script, and the groups of a calculation memo of an account.
#pragma once
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// The target version "D_COMPTA=" of the update script lines (blanks removed, upper case): the
// integer after the first "=" of the first line holding it. EGestion "Fichier script de mise à
// jour corrompu !" without such a line; EConvertError when it is no integer.
int VersionCibleScriptCompta(const QStringList& Lignes);
// The (text, formula) of each group of four TAB-separated elements of a calculation memo (the
// second and third of the four), read until what is left is blank.
std::vector<std::pair<QString, QString>> GroupesCalculNotes(const QString& Calcul);
