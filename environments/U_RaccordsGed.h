// The document-management driver's and the listings' connection points to the running environment.
#pragma once

// Gives the driver the program's installation folder of the environment's settings, the company
// chooser, and the dossier opening of the environment; gives the listings the collaborator's rights
// on the open dossier.
void RaccorderGedEnvironnement();
