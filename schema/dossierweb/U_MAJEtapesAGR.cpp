// The agricultural roots, the additional menu and the obsolete files. Texts are written into the
// statements as Jet literals.
#include "schema/dossierweb/U_MAJEtapesAGR.h"

#include "common/U_UtilsGestion.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/rtl/Exception.h"
#include "schema/dossierweb/U_LectureFichiersReference.h"

#include <QFile>

namespace {

// Builds a path in the commons folder without checking that the file exists. Callers that can do
// without a file test for it themselves.
QString FichierCommunAGR(const QString& Nom) { return ParametrageCommun().RepCommun + QLatin1Char('/') + Nom; }
// Labels such as "Stocks provenant d'immobilisations" hold an apostrophe, so texts go through the
// Jet dialect to be quoted instead of being pasted between quotes by hand.
QString TexteAGR(const QString& Valeur) { return KWEValSQLJet::Dialecte().Texte(Valeur); }

// Runs Travail inside a transaction block of the base; a failure drops the block's work.
template <class TTravail> void DansBlocAGR(TKWEDataBase& Base, TTravail Travail)
{
    // The block is opened before the try, so a failure to open it is not followed by the
    // cancelling of a block that was never started.
    Base.DebutBlocTransactionnel(true);
    try {
        Travail();
    } catch (...) {
        // The cancelling comes before the bare throw, which passes the original exception on
        // unchanged. The caller therefore learns of the failure once the block's work has been
        // dropped.
        Base.AnnulerBlocTransactionnel();
        throw;
    }
    Base.FinBlocTransactionnel();
}

// One relabelling. Racine and Ancien together select the row, and Nouveau only replaces its label,
// so a root whose label differs from Ancien keeps it.
struct TLibelleAGR {
    const char* Racine;
    const char* Ancien;
    const char* Nouveau;
};
// Each root appears once and its new label differs from its old one, so the order of the rows does
// not matter and a second run finds nothing left to change. The old labels must stay letter for
// letter as they are, "annexex" included: they are compared with RR_LIB, and a corrected spelling
// would no longer match the rows that hold it.
const TLibelleAGR KLibellesAGR[] = {
    {"217", "Amélioration du fonds", "Améliorations des sols et des milieux"},
    {"241", "Animaux reproducteurs adultes", "Animaux reproducteurs"},
    {"242", "Animaux reproducteurs jeunes", "Animaux reproducteurs"},
    {"2817", "Amts Amélioration du fonds", "Amts Améliorations des sols et des milieux"},
    {"2917", "Prov Amélioration du fonds", "Prov Améliorations des sols et des milieux"},
    {"32", "Animaux Cycle court", "Autres approvisionnements"},
    {"35", "En cours prod B&S Long", "Stocks de produits"},
    {"36", "En cours prod B&S Court", "Stocks provenant d'immobilisations"},
    {"37", "Produits", "Stocks de marchandises"},
    {"391", "Prov Animaux long", "Prov matières premières"},
    {"392", "Prov Animaux court", "Prov autres approvisionnements"},
    {"393", "Prov Végétaux long", "Prov en-cours de production de biens"},
    {"394", "Prov Végétaux court", "Prov en-cours de production de services"},
    {"395", "Prov en cours prod long", "Prov stocks de produits"},
    {"396", "Prov en cours prod court", "Prov stocks provenant d'immobilisations"},
    {"397", "Prov Produits", "Prov stocks de marchandises"},
    {"601", "Achats approvisionnement", "Achats matières premières et fournitures"},
    {"6031", "Var stocks appros", "Var stocks matières premières et fournitures"},
    {"604", "Achats d'animaux", "Achats d'études et prestations de services"},
    {"605", "Achat travaux services / prod", "Achats de matériel, équipements et travaux"},
    {"6091", "RRR achats appro", "RRR achats matières premières"},
    {"6094", "RRR achats animaux", "RRR études et prestations de services"},
    {"6095", "RRR achats trx services", "RRR matériel, équipements et travaux"},
    {"656", "Val comptables cession actifs", "Pertes de change sur créances commerciales"},
    {"657", "Val. comptables cession actif", "Valeur comptable biens vivants immobilisés"},
    {"702", "Vente produits animaux", "Ventes de produits intermédiaires"},
    {"703", "Vente produits transformés", "Ventes de produits résiduels"},
    {"704", "Vente animaux", "Travaux"},
    {"705", "Vente produits résiduels", "Etudes"},
    {"706", "Travaux à façon", "Prestations des services"},
    {"708", "Produits activités annexex", "Produits activités annexes"},
    {"7098", "RRR activités annexex", "RRR activités annexes"},
    {"7092", "RRR produits animaux", "RRR produits intermédiaires"},
    {"7093", "RRR produits transformés", "RRR produits résiduels"},
    {"7094", "RRR ventes animaux", "RRR travaux"},
    {"7095", "RRR vente produits résiduels", "RRR études"},
    {"7096", "RRR travaux à façon", "RRR prestations des services"},
    {"713", "Var invent autres", "Variation des stocks"},
    {"724", "Prod immo Immo corpor BV", "Prod immo Biens vivants immobilisés"},
    {"742", "Indemnités assurance exploit", "Indemnités liées à la production agricole"},
    {"743", "Indem Fonds gar calamités agri", "Subventions aux produits"},
    {"744", "Autres indemn exploitation", "Subventions aux structures"},
    {"745", "Subventions exploitation", "Subventions au revenu"},
};

// Already written as quoted literals, because the list goes as it stands between the parentheses
// of an IN clause. It must keep "207", the root whose presence triggers the deletion: once that
// root is gone, later runs skip the statement. No root relabelled above or added below appears
// here.
const char* const KRacinesSupprimeesAGR =
    "\"207\", \"301\", \"302\", \"307\", \"31\", \"33\", \"34\", \"390\", \"431\", \"5186\", \"5187\", \"701\", \"7091\", "
    "\"712\", \"722\", \"726\", \"731\", \"739\"";

// Several entries split a root deleted above into finer ones: 431 gives way to 4310 and 4311, and
// 722 to 7221 and 7222. The list must keep "2070", because its absence is what triggers the
// insertion. Without it, each run would try to insert the whole list again.
const std::pair<const char*, const char*> KRacinesAjouteesAGR[] = {
    {"2070", "Fonds commercial"},
    {"2071", "Fonds agricole résiduel"},
    {"3111", "Approvisionnements"},
    {"3112", "Animaux Cycle long"},
    {"3113", "Animaux Cycle court"},
    {"3114", "Végétaux Cycle long"},
    {"3115", "Végétaux Cycle court"},
    {"3311", "Activité agricole - Cycle long"},
    {"3312", "Activité agricole - Cycle court"},
    {"3351", "Travaux en cours - Cycle long"},
    {"3352", "Travaux en cours - Cycle court"},
    {"3411", "Etudes en cours - Cycle long"},
    {"3412", "Etudes en cours - Cycle court"},
    {"3451", "Prestations de services - Cycle long"},
    {"3452", "Prestations de services - Cycle court"},
    {"4310", "Sécurité sociale"},
    {"4311", "Mutualité sociale agricole"},
    {"497", "Caisse de péréquation des prix"},
    {"5181", "Int courus à payer"},
    {"5188", "Int courus à recevoir"},
    {"7010", "Ventes de produits finis"},
    {"7011", "Ventes de produits végétaux"},
    {"7012", "Ventes de produits animaux"},
    {"7013", "Ventes de produits transformés"},
    {"7014", "Ventes d'animaux"},
    {"70910", "RRR produits finis"},
    {"70911", "RRR produits végétaux"},
    {"70912", "RRR produits animaux"},
    {"70913", "RRR produits transformés"},
    {"70914", "RRR animaux"},
    {"7221", "Prod immo Immo cor HBV"},
    {"7222", "Prod immo Immo cor BV"},
    {"73", "Production autoconsommée"},
    {"748", "Autres subventions d'exploitation"},
};

// Answers from whether the query is already at its end just after its creation. The root is
// compared whole, so "207" does not find "2070", and the same root under another chart does not
// count.
bool RacineAGRExiste(TKWEDataBase& Base, const QString& Racine)
{
    return !KWEBdd::CreerRequete(&Base,
                                 QStringLiteral("SELECT RR_RAC FROM RACINE_REFERENCE WHERE (PR_CODE = \"AGR\") AND (RR_RAC = %1)")
                                     .arg(TexteAGR(Racine)),
                                 true)
                ->Eof();
}

}   // namespace

// Three passes run in a fixed order on the common base: relabel, delete, insert. Each has its own
// condition, so a base where one pass is already done can still receive the others.
void TMajRacineRefAGR::Executer()
{
    ExecuterEtapeSurBase(QStringLiteral("C_COMMUN"), FichierCommunAGR(QStringLiteral("C_COMMUN.MDB")), TLiaisonEtapeMAJ::Commune,
                         [](TKWEDataBase& Base) {
                             // The relabellings share one block, so a failure on one of them also
                             // drops those made before it.
                             DansBlocAGR(Base, [&] {
                                 // For the entry 706, the row labelled "Travaux à façon" becomes
                                 // "Prestations des services". If its label has been changed to
                                 // something else, the WHERE clause matches no row and the
                                 // statement has no effect.
                                 for (const TLibelleAGR& l : KLibellesAGR)
                                     KWEBdd::ExecuterSQL(&Base, QStringLiteral("UPDATE RACINE_REFERENCE SET RR_LIB = %1 WHERE (RR_RAC = %2 AND "
                                                                               "RR_LIB = %3 AND PR_CODE = \"AGR\")")
                                                                    .arg(TexteAGR(QString::fromUtf8(l.Nouveau)),
                                                                         TexteAGR(QString::fromUtf8(l.Racine)),
                                                                         TexteAGR(QString::fromUtf8(l.Ancien))));
                             });
                             // Root 207 stands for the whole list: when it is absent, the other
                             // roots of the list are not looked for, even if some remain.
                             if (RacineAGRExiste(Base, QStringLiteral("207")))
                                 KWEBdd::ExecuterSQL(&Base, QStringLiteral("DELETE * FROM RACINE_REFERENCE WHERE RR_RAC IN (%1) AND PR_CODE = \"AGR\"")
                                                                .arg(QLatin1String(KRacinesSupprimeesAGR)));
                             // Tested after the deletion and independently of it, so the new roots
                             // are also added to a base that never held 207.
                             if (!RacineAGRExiste(Base, QStringLiteral("2070")))
                                 for (const auto& [racine, libelle] : KRacinesAjouteesAGR)
                                     KWEBdd::ExecuterSQL(&Base, QStringLiteral("INSERT INTO RACINE_REFERENCE (RR_RAC, RR_LIB, PR_CODE) VALUES "
                                                                               "(%1, %2, \"AGR\")")
                                                                    .arg(TexteAGR(QString::fromUtf8(racine)),
                                                                         TexteAGR(QString::fromUtf8(libelle))));
                         });
}

void TMajSupprFicKWE::Executer()
{
    // These are plain files, so the step opens no base.
    for (const QString& nom : {QStringLiteral("Jet.kwe"), QStringLiteral("AccessZX.kwe")}) {
        const QString fichier = FichierCommunAGR(nom);
        // A file that is already absent is passed over, which lets the step run again without
        // effect.
        if (QFile::exists(fichier))
            QFile::remove(fichier);
    }
}

void TMajMenuComplementaireNivCommun::Executer()
{
    // The lambda captures this because the import is a member function of the step.
    ExecuterEtapeSurBase(QStringLiteral("C_COMMUN"), FichierCommunAGR(QStringLiteral("C_COMMUN.MDB")), TLiaisonEtapeMAJ::Commune,
                         [this](TKWEDataBase& Base) {
                             // A single existing row stops the step, so the menu entries are not
                             // imported twice. The test comes before both imports: made between
                             // them, it would let the rows of the first file block the second.
                             if (!KWEBdd::CreerRequete(&Base, QStringLiteral("SELECT MCOMP_CODE FROM MENU_COMPLEMENTAIRE"), true)->Eof())
                                 return;
                             // Either file may be missing, in which case the other is still
                             // imported. The last argument marks the origin of the rows in
                             // MCOMP_COMPTA: true for this file, false for the payroll one.
                             const QString compta = FichierCommunAGR(QStringLiteral("complementcompta.kwe"));
                             if (QFile::exists(compta))
                                 ImporterFichierComplement(Base, compta, true);
                             const QString paie = FichierCommunAGR(QStringLiteral("ComplementPaie.kwe"));
                             if (QFile::exists(paie))
                                 ImporterFichierComplement(Base, paie, false);
                         });
}

// Parses the whole file, then inserts its entries in lots of at most 1000, each lot in its own
// block. A file of 2500 entries goes out as 1000, 1000 and 500.
void TMajMenuComplementaireNivCommun::ImporterFichierComplement(TKWEDataBase& Base, const QString& Fichier, bool Compta)
{
    QFile f(Fichier);
    // Unlike a missing file, which the caller skips, a file that exists but cannot be opened stops
    // the step before any of its rows is written.
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Impossible d'ouvrir le fichier \"%1\" !").arg(Fichier));
    const std::vector<TEntreeMenuComplementaire> entrees = AnalyserFichierComplement(f.readAll());
    const KWEValSQLJet& jet = KWEValSQLJet::Dialecte();
    QStringList lot;
    // Sends the pending statements and empties the list for the next lot. With nothing pending it
    // returns at once, so no empty block is opened for a file without entries or after an exact
    // multiple of 1000.
    const auto envoyer = [&] {
        if (lot.isEmpty())
            return;
        // A failure drops only the lot in progress; the lots sent before it have already been
        // closed.
        DansBlocAGR(Base, [&] {
            for (const QString& r : lot)
                KWEBdd::ExecuterSQL(&Base, r);
        });
        lot.clear();
    };
    for (const TEntreeMenuComplementaire& e : entrees) {
        // The order fills %1 first, then a single call fills %2 to %5. Since Qt replaces those
        // four in one pass, a label containing "%3" is not mistaken for a marker.
        lot << QStringLiteral("INSERT INTO MENU_COMPLEMENTAIRE (MCOMP_ORDRE, MCOMP_LIBELLE, MCOMP_COMMANDE, MCOMP_ACTIF, "
                              "MCOMP_COMPTA)VALUES (%1, %2, %3, %4, %5)")
                   .arg(e.Ordre)
                   .arg(jet.Texte(e.Libelle), jet.Texte(e.Commande), jet.Booleen(e.Actif), jet.Booleen(Compta));
        if (lot.size() >= 1000)
            envoyer();
    }
    // Sends the last, incomplete lot, which the test in the loop never reaches.
    envoyer();
}
