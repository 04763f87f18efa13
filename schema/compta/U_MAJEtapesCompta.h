// The update steps of the accounting dossier bases (tax-form data, bank statements, base migrations,
// corrections, account notes): each registers its class under its name, so that the script command
// EXE= creates it.
#pragma once
#include <QStringList>

void DeclarerEtapesMAJCompta();
// The class names DeclarerEtapesMAJCompta registers.
QStringList NomsEtapesMAJCompta();
