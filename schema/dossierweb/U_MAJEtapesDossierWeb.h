// The update steps of the web dossier copies on MariaDB and the reference data of the common folder: each registers
// its class under its name, so that the script command EXE= creates it.
#pragma once

void DeclarerEtapesMAJDossierWeb();
