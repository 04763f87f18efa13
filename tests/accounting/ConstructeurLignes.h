// The period builder of the balance tests: per account of the ranges, the sum of the entry lines
// dated (entry's year and month, line's day) in each period asked (a period with a null start stays zero). It keeps what it was asked.
#pragma once
#include "accounting/U_Comptabilite.h"
#include "common/U_TableMemBalArc.h"
#include "core/U_EGestion.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/db/Field.h"

#include <algorithm>
#include <memory>

namespace kwecompta {

class TConstructeurLignes : public IConstructeurBalancePeriodes {
public:
    std::unique_ptr<TTableMemBalArc> Construire(const TParametresBalancePeriodes& Parametres) override
    {
        ++Appels;
        Demande = Parametres;
        if (!Echec.isEmpty())
            throw EGestion(Echec);
        auto t = std::make_unique<TTableMemBalArc>();
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                      QStringLiteral("SELECT LIGNE_ECRITURE.CPT_CODE, DATESERIAL(ECR_ANNEE, ECR_MOIS, LE_JOUR) AS LE_DATE, "
                                                     "LE_DEB_PIV, LE_CRE_PIV FROM ECRITURE INNER JOIN LIGNE_ECRITURE ON "
                                                     "ECRITURE.ECR_CODE = LIGNE_ECRITURE.ECR_CODE"));
        for (q->First(); !q->Eof(); q->Next()) {
            const QString code = q->Fields()[0]->AsString();
            const bool dansFourchette = std::any_of(Parametres.Fourchettes.begin(), Parametres.Fourchettes.end(),
                                                    [&](const TFourchette& f) { return code >= f.Deb && code <= f.Fin; });
            if (!dansFourchette)
                continue;
            const TDateTime date = q->Fields()[1]->AsDateTime();
            const int i = t->Ajouter(code);
            for (int p = 0; p < 5; ++p) {
                const TPeriode& periode = Parametres.Periodes[size_t(p)];
                if (periode.Deb == TDateTime(0) || date < periode.Deb || date > periode.Fin)
                    continue;
                t->Ecrire(i, p, t->Lire(i, p, cdcDebit) + q->Fields()[2]->AsCurrency(), cdcDebit);
                t->Ecrire(i, p, t->Lire(i, p, cdcCredit) + q->Fields()[3]->AsCurrency(), cdcCredit);
            }
        }
        return t;
    }
    int Appels = 0;
    TParametresBalancePeriodes Demande;
    QString Echec;
};


}   // namespace kwecompta
