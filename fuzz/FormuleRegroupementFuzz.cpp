// The grouping formula language of the statements: a formula read through the evaluator, whose
// statement tokens (R, D, C references, F account ranges with their kinds, @ functions) are
// answered over a small balance, then its text steps (normalisation, validity clause, display
// form, column shift, range form of each F token) and the model form of the text read as a ranked
// code. The first byte chooses the column (bits 0-2) and the validity clause removed (bit 3); the
// rest is the formula, as UTF-8.
#include "accounting/etats/U_GenPlaq.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/Exception.h"

#include <QRegularExpression>
#include <cstdlib>

namespace {

class TGenerationFuzz : public TGeneration {
public:
    TGenerationFuzz()
    {
        const char* cles[] = {"40", "4010#401000", "401000", "41", "411000", "512000", "602_1", "706000"};
        int n = 1;
        for (const char* c : cles) {
            const int i = Balance.Ajouter(QString::fromLatin1(c));
            for (int p = 0; p < 5; ++p) {
                Balance.Ecrire(i, p, Currency(n * (p + 1)), cdcDebit);
                Balance.Ecrire(i, p, Currency((n * 7) % 11), cdcCredit);
            }
            ++n;
        }
        Millesime = 2024;
    }
    Currency CalcFonction(const QString& FctCode) override
    {
        // The functions that read the open dossier are left out: none is open here.
        if (FctCode.startsWith(QLatin1String("@VALIDE")) || FctCode == QLatin1String("@MILLESIMECERFAS"))
            return CalculerFonctionFormule(FctCode, Millesime);
        return Currency(int(FctCode.size()));
    }
    Currency CalcFourchette(int Periode, const QString& De, const QString& A, bool Negatif, int TypeSolde) override
    {
        return CalculerFourchetteBalance(Balance, 3, Periode, De, A, Negatif, TypeSolde);
    }
    Currency CalcRegroupement(int Colonne, const QString& RegCode) override
    {
        if (Colonne < 0 || Colonne > 9)
            std::abort();   // a column is one digit
        return Currency(int(RegCode.size()) - Colonne);
    }
    TTableMemBalArc Balance;
};

}   // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwefuzz::Preparer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 4096)
        return 0;
    const int colonne = data[0] & 7;
    const bool retirerValidite = data[0] & 8;
    const QString texte = kwefuzz::Texte(data + 1, size - 1);
    TGenerationFuzz g;
    QString formule = TGeneration::NormaliserFormule(texte);
    // A normalised formula is never blank and never holds "...".
    if (formule.trimmed().isEmpty() || formule.contains(QLatin1String("...")))
        std::abort();
    if (retirerValidite) {
        const QString clause = TGeneration::RetirerClauseValidite(formule);
        if (!clause.isEmpty() && formule.contains(clause))
            std::abort();
    }
    try {
        // Without a reference the display form is the text as written, braces included.
        const QString affichage = TGeneration::FormuleAffichage(formule);
        if (!formule.contains(QLatin1Char('[')) && affichage != formule)
            std::abort();
    } catch (const Exception&) {
    }
    // The model form of the text read as a ranked code: one "#" for its first "°" and the three
    // characters after it, nothing else changed.
    QString modele = texte;
    ConvertirEnCodeModele(modele);
    const int degre = texte.indexOf(QChar(0x00B0));
    if (degre < 0 ? modele != texte : (modele.left(degre) != texte.left(degre) || modele.at(degre) != QLatin1Char('#')
                                       || modele.mid(degre + 1) != texte.mid(degre + 4)))
        std::abort();
    // Every F token of the text, as the token resolution receives it, in its range form.
    static const QRegularExpression KJetonF(QStringLiteral("F\\d\\[[^\\]]*\\]"));
    for (auto it = KJetonF.globalMatch(formule); it.hasNext();) {
        const QString f = TGeneration::FormeFourchette(it.next().captured());
        if (!f.contains(QLatin1Char(':')))
            std::abort();
    }
    g.Evaluateur().SetFormule(TGeneration::FormuleColonne(formule, colonne));
    try {
        g.Evaluateur().Calculer();
    } catch (const Exception&) {
    }
    return 0;
}
