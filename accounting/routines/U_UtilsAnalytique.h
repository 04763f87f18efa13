// The analytic questions of the accounting code: the number of levels of a dossier and their
// labels, whether the levels form a hierarchy, whether an account carries analytic, what a
// section is called, and the creation of the missing sections of a chain. Base names a logical
// database ("DB_D_COMPTA" is the open dossier, read through the accounting data module). No
// state: every call reads the current settings. Main thread only; the data layer's errors
// propagate. CompteAvecAnalytique, LibelleSectionAna, CreerSectionsAnaManquantes and
// AjouterSectionAna move the data module's COMPTE or SECTION_ANA table. The entry builders call
// these routines: they sit below them and include no window.
#pragma once
#include <QString>

int NbNiveauxAnalytiques();
int NbNiveauxAnalytiques(const QString& Base);
bool DossierAvecAnalytique();
bool ClasseCompteAvecAnalytique(const QString& Compte);
bool CompteAvecAnalytique(const QString& Compte);
QString LibelleNiveauAna(int Niveau, const QString& Base = QString());
bool AnalytiqueHierarchique(const QString& Base = QString());

// The display text of a section chain; missing labels read "Aucun libellé".
QString LibelleSectionAna(const QString& N1, const QString& N2, const QString& N3, const QString& Base = QString(),
                          bool AvecParentheses = false);

// Creates the missing sections of the chain in the open dossier without asking: the deepest
// level gets Libelle, the levels above a default label; an empty label of an existing section is
// filled, an existing label is never overwritten. Nothing is written to the online copy.
void CreerSectionsAnaManquantes(const QString& Libelle, const QString& N1, const QString& N2, const QString& N3);

// Creates the missing sections of the chain, asking the label of each one; false when the
// dossier has no analytic level or the user cancels (the sections created for the levels above
// stay). Each new section is copied to the online copy of a published dossier after the local
// row is posted; a failure there propagates with the local row kept.
bool AjouterSectionAna(const QString& N1, const QString& N2, const QString& N3);

// Copies the analytic rows of local line LeCode, in ANA_CODE order, over those of its online
// line (found by le_code_mdb) in one transaction of the online copy; nothing when the line is not
// there. Errors propagate.
void MajAnalytiqueServeur(int LeCode);
