// The update steps of the common base (collaborators, firm codes, dossier passwords, grants, masks, legal statuses): each registers
// its class under its name, so that the script command EXE= creates it.
#pragma once
#include <QStringList>

void DeclarerEtapesMAJCommun();
// The class names DeclarerEtapesMAJCommun registers.
QStringList NomsEtapesMAJCommun();
