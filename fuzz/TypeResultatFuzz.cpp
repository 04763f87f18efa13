// Typing of expression columns: the select list and FROM clause read from a statement. Every
// expression and the FROM clause are pieces of the statement, and the type rules answer for
// any expression.
#include "data/noyau/U_KWETypeResultat.h"
#include "fuzz/FuzzSupport.h"
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwefuzz::Preparer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t vues = data[0];
    const QString requete = kwefuzz::Texte(data + 1, size - 1);
    const auto liste = KWETypeResultat::ListeSelection(requete);
    for (const KWETypeResultat::TExpression& e : liste) {
        if (!requete.contains(e.Texte) || (!e.Argument.isEmpty() && !e.Texte.contains(e.Argument)))
            std::abort();
        KWETypeResultat::TValeursVues v;
        v.Entier = vues & 1;
        v.Reel = vues & 2;
        v.Texte = vues & 4;
        v.Binaire = vues & 8;
        const TFieldType argument = static_cast<TFieldType>((vues >> 4) % (int(ftWideMemo) + 1));
        (void)KWETypeResultat::TypeColonne(&e, argument, v);
    }
    (void)KWETypeResultat::ExpressionsParColonne(requete, int(liste.size()));
    const QString from = KWETypeResultat::ClauseFrom(requete);
    if (!from.isEmpty() && (!requete.contains(from) || !from.startsWith(QLatin1String("FROM"), Qt::CaseInsensitive)))
        std::abort();
    return 0;
}
