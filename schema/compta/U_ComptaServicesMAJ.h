// What the accounting dossier update steps need of the accounting subsystem, reached through this
// seam: the origin of an entry as stored in ECR_STATUT / HE_STATUT, and the wait between two
// probes of a column the update script has just added (one second; a test hands its own).
#pragma once
#include <functional>

// The origin of an entry, stored as its ordinal.
enum class TEcrStatut { tesDefaut = 0, tesImport = 1, tesTul = 2, tesKWEBanque = 3, tesOxa = 4, tesNorvik = 5, tesPaniere = 6, tesRobot = 7 };

// The ordinal stored for an entry origin.
constexpr int OrdinalEcrStatut(TEcrStatut Statut) { return static_cast<int>(Statut); }

// The wait between the probes of the accounting steps: by default the thread sleeps.
using TAttenteSondeMAJCompta = std::function<void(int Millisecondes)>;
void DefinirAttenteSondeMAJCompta(TAttenteSondeMAJCompta Attente);
const TAttenteSondeMAJCompta& AttenteSondeMAJCompta();
void AttendreSondeMAJCompta(int Millisecondes);
