/*
 * Holds the one registered environment manager and hands out a fallback object as long as the
 * stored pointer is null, so callers get a reference they can use without a test. Registering a
 * null pointer brings the fallback back, and a registered object must outlive the calls made
 * through it.
 */
#include "common/U_EnvironnementContrat.h"

#include "core/U_EGestion.h"

namespace {

// No environment manager: no environment exists.
class TOperationsEnvironnementAbsentes : public IOperationsEnvironnement {
public:
    int ObtenirNumeroEnvParDefaut(bool) override { return -1; }
    TKWEEnvironnement RecupererEnvironnement(const QString&) override { return TKWEEnvironnement(); }
    bool EnvironnementCommunsSQL() override { return false; }
    bool EstExisteDansOxa(const QString&, TKWEEnvironnement& EnvironnementOxa) override
    {
        EnvironnementOxa = TKWEEnvironnement();
        return false;
    }
    void AffecterEnvironnementOXA(const TKWEEnvironnement&, bool) override {}
    void ActiverEnvironnement(int NumConfig) override
    {
        // -1, the fallback's own default number, passes without effect, whereas 0 already raises.
        if (NumConfig >= 0)
            throw EGestion(QStringLiteral("L'environnement n°%1 n'existe pas !").arg(NumConfig));
    }
};

IOperationsEnvironnement*& OperationsEnregistrees()
{
    static IOperationsEnvironnement* operations = nullptr;
    return operations;
}

}   // namespace

void DefinirOperationsEnvironnement(IOperationsEnvironnement* Operations) { OperationsEnregistrees() = Operations; }

IOperationsEnvironnement& OperationsEnvironnement()
{
    static TOperationsEnvironnementAbsentes absentes;
    IOperationsEnvironnement* o = OperationsEnregistrees();
    return o ? *o : absentes;
}
