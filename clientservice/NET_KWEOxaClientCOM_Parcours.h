// Walks the catalogue of remote classes once with the row macros the includer defined: each of
// KWE_CLASSE, KWE_FIN, KWE_CONSTRUCTEUR, KWE_METHODE, KWE_LECTURE, KWE_LECTURE_ECRITURE,
// KWE_ECRITURE and KWE_EVENEMENT left undefined expands to nothing, and all eight are undefined
// afterwards.
// No include guard: included once per walk.
#ifndef KWE_CLASSE
#define KWE_CLASSE(C, NomType, Base)
#endif
#ifndef KWE_FIN
#define KWE_FIN(C)
#endif
#ifndef KWE_CONSTRUCTEUR
#define KWE_CONSTRUCTEUR(C, ...)
#endif
#ifndef KWE_METHODE
#define KWE_METHODE(C, Nom, Distant, R, ...)
#endif
#ifndef KWE_LECTURE
#define KWE_LECTURE(C, Nom, Distant, T)
#endif
#ifndef KWE_LECTURE_ECRITURE
#define KWE_LECTURE_ECRITURE(C, Nom, Distant, T)
#endif
#ifndef KWE_ECRITURE
#define KWE_ECRITURE(C, Nom, Distant, T)
#endif
#ifndef KWE_EVENEMENT
#define KWE_EVENEMENT(C, Nom, Distant)
#endif
#include "clientservice/NET_KWEOxaClientCOM_Catalogue.h"
#undef KWE_CLASSE
#undef KWE_FIN
#undef KWE_CONSTRUCTEUR
#undef KWE_METHODE
#undef KWE_LECTURE
#undef KWE_LECTURE_ECRITURE
#undef KWE_ECRITURE
#undef KWE_EVENEMENT
