// Dynamic fields: formatted and numeric values, system fields, merge fields and their write-back,
// formulas with their cached result and operands, formulas read from the data.
#include "printing/miseenpage/U_CreationComposants.h"

#include "core/U_Evaluateur.h"
#include "core/U_KWEFormater.h"
#include "core/U_KWELog.h"
#include "core/U_UtilsDivers.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

#include <QPainter>

namespace {
const QString kDPZ = QStringLiteral("#DPZ");
const QString kCalcul = QStringLiteral("#CALCUL");
const QString kChamp = QStringLiteral("#CHAMP");

// A plain std::exception carries bytes, which are read here as UTF-8; the platform's own Exception
// already holds its message as a QString.
QString MessageErreur(const std::exception& e)
{
    if (const auto* x = dynamic_cast<const Exception*>(&e))
        return x->Message();
    return QString::fromUtf8(e.what());
}

// The data row of a merge: located by key when there is one, else the current row.
void LocaliserLigne(TDataSet* Donnees, const QString& Cle)
{
    // Both refusals are raised as exceptions: the Fusion methods catch and log them, while the
    // MAJDonnees methods let them reach their caller.
    if (!Donnees)
        throw EDatabaseError(QStringLiteral("Objet d'accès aux données non reconnu"));
    if (!Cle.isEmpty() && !TrouverCle(*Donnees, Cle))
        throw EDatabaseError(QStringLiteral("Clé de fusion non trouvée !"));
}

// Writes Valeur into the column when it differs; a refused write is cancelled.
void EcrireColonne(TDataSet& Donnees, const QString& Colonne, const QString& Valeur)
{
    // The lookup stands outside the try, so an exception from it reaches the caller, whereas a
    // refused Edit, assignment or Post is only logged.
    TField* champ = Donnees.FieldByName(Colonne);
    if (champ->AsString() == Valeur)
        return;
    try {
        // A row already being edited or inserted keeps its mode, so a pending insertion stays one;
        // Post then sends the whole row, not just this column.
        if (Donnees.State() != dsEdit && Donnees.State() != dsInsert)
            Donnees.Edit();
        champ->SetAsString(Valeur);
        Donnees.Post();
    } catch (const std::exception& e) {
        KWELog::Signaler(MessageErreur(e));
        try {
            Donnees.Cancel();
        } catch (const std::exception&) {
        }
    }
}

// Marks a formula field while it computes, so that a formula that needs itself fails instead of
// recursing without end.
class TGardeCalcul {
public:
    explicit TGardeCalcul(bool& Drapeau) : FDrapeau(Drapeau) { FDrapeau = true; }
    // The destructor lowers the flag even when the evaluation throws; otherwise one failed formula
    // would look as if it were still computing.
    ~TGardeCalcul() { FDrapeau = false; }
    TGardeCalcul(const TGardeCalcul&) = delete;
    TGardeCalcul& operator=(const TGardeCalcul&) = delete;

private:
    bool& FDrapeau;
};
}

// ---------------------------------------------------------------------------------------------
QString TCChampDynamique::EnChaineFormatee() const
{
    try {
        if (TypeChamp == tcAlphaNum)
            return FValeur;
        // The format travels behind the value in one string: the value 12 with the format 0.00 is
        // passed as "12;0.00".
        if (TypeChamp == tcPersonnalise)
            return KWEFormater::Chaine(FValeur + QLatin1Char(';') + FormatPerso, atcPersonnalise);
        // The cast holds only while both enumerations give the same number to the same type.
        return KWEFormater::Chaine(FValeur, TKWETypeChamp(TypeChamp));
    } catch (const std::exception&) {
        return QStringLiteral("#VALEUR");
    }
}

double TCChampDynamique::EnDecimal() const
{
    // This test must come before StrToFloat, which would report the marker as a bad number.
    // Raising EZeroDivide again lets a formula that reads this field end in #DPZ rather than
    // #CALCUL.
    if (FValeur == kDPZ)
        throw EZeroDivide(QStringLiteral("Divisé par zéro !"));
    return StrToFloat(FValeur);
}

void TCChampDynamique::SetEnDecimal(double Valeur)
{
    SetEnChaine(FloatToStr(Valeur));
}

TRectangle TCChampDynamique::Imprime(TDestinationImpression DestImp)
{
    if (SurAvantImpression)
        SurAvantImpression(this);
    TRectangle r;
    // In design mode the label itself is borrowed to print the field's code in small type,
    // left-aligned. Size, alignment and the bracketed caption are put back on both the normal and
    // the exception path, so a failed print does not leave the editor's view altered.
    if (ModeConception()) {
        const int taille = Font.Size;
        const TAlignment alignement = Alignment;
        Caption = FCode;
        Font.Size = 6;
        Alignment = taLeftJustify;
        try {
            r = TCLabel::Imprime(DestImp);
        } catch (...) {
            Font.Size = taille;
            Alignment = alignement;
            Caption = QLatin1Char('[') + FCode + QLatin1Char(']');
            throw;
        }
        Font.Size = taille;
        Alignment = alignement;
        Caption = QLatin1Char('[') + FCode + QLatin1Char(']');
    } else {
        r = TCLabel::Imprime(DestImp);
    }
    if (SurApresImpression)
        SurApresImpression(this);
    return r;
}

void TCDyna::Evaluer()
{
    // The value comes from the handler; without one, the field keeps what it had.
    if (SurEvaluer)
        SurEvaluer(this);
}

// ---------------------------------------------------------------------------------------------
TCSysteme::TCSysteme()
{
    SetCode(QStringLiteral("DATE"));
}

void TCSysteme::Evaluer()
{
    const QString code = Code();
    int64_t page = 0;
    if (code == QLatin1String("DATE")) {
        SetEnChaine(DateToStr(Now()));
        return;
    }
    if (code == QLatin1String("HEURE")) {
        SetEnChaine(TimeToStr(Now()));
        return;
    }
    // The global number adds the pages printed before: 12 earlier pages and local page 3 give 15.
    // The sum is made in 64 bits so that it cannot overflow an int.
    if (code == QLatin1String("PAGE(L)"))
        page = NumeroDePageLocal;
    else if (code == QLatin1String("PAGE(G)"))
        page = int64_t(NbPagesAvant) + NumeroDePageLocal;
    else
        return;
    if (page <= 0) {
        SetEnChaine(QString());
        Caption.clear();   // no page: nothing shows, whatever the type
    } else {
        SetEnChaine(QString::number(page));
    }
}

// ---------------------------------------------------------------------------------------------
void TCRubrique::SetChampDeFusion(const QString& Valeur)
{
    // Column and key live together in the code, so changing one recomposes it with the other as it
    // stands; each part is cut to 64 characters.
    SetCode(ComposerChampCle(Valeur.left(64), CleDeFusion()));
}

void TCRubrique::SetCleDeFusion(const QString& Valeur)
{
    SetCode(ComposerChampCle(ChampDeFusion(), Valeur.left(64)));
}

void TCRubrique::Fusion()
{
    try {
        LocaliserLigne(Donnees, CleDeFusion());
        SetEnChaine(Donnees->FieldByName(ChampDeFusion())->AsString());
    } catch (const std::exception& e) {
        // A failed merge does not throw: it shows in the caption, which TCCommentaire tests after
        // calling this method.
        KWELog::Signaler(QStringLiteral("Fusion de la rubrique \"%1\" impossible (%2)").arg(Code(), MessageErreur(e)));
        Caption = kChamp;
    }
}

void TCRubrique::MAJDonnees()
{
    // The key is looked up again because the data set may have moved to another row since the
    // merge.
    LocaliserLigne(Donnees, CleDeFusion());
    EcrireColonne(*Donnees, ChampDeFusion(), EnChaine());
}

void TCRubrique::AnnulerSaisie()
{
    SetEnChaine(EstNumerique(EnChaine(), false) ? QStringLiteral("0") : QString());
    // SetModifie returns at once when the state does not change, so raising the flag first
    // guarantees that the second call resets the colour. The first call may also mark the parent
    // band as modified.
    SetModifie(true);
    SetModifie(false);
}

void TCRubrique::SetModifie(bool Valeur)
{
    if (Valeur == FModifie)
        return;
    FModifie = Valeur;
    // The band's flag is raised here but not lowered when the field goes back to unmodified.
    if (Valeur && GetBandeMere())
        GetBandeMere()->Modifie = true;
    if (CouleurModif != -1)
        Color = Valeur ? CouleurModif : TColor(0xBFD3AD);
}

// ---------------------------------------------------------------------------------------------
TCCalcul::TCCalcul() : FCalculateur(std::make_unique<TEvaluateur>())
{
    // The evaluator calls back with text it cannot convert to a number, and ValeurOperande
    // resolves it. The lambda keeps this object's address, so the object must stay where it is.
    FCalculateur->SurErreurConversion = [this](const QString& Valeur) { return ValeurOperande(Valeur); };
}

// Defined where TEvaluateur is a complete type, which unique_ptr needs in order to delete it.
TCCalcul::~TCCalcul() = default;

void TCCalcul::SetRegle(const QString& Valeur)
{
    FRegle = Valeur.toUpper();
}

void TCCalcul::SetBandeMere(TCBande* Bande)
{
    TCChampDynamique::SetBandeMere(Bande);
    if (Bande && !ListeComposants)
        ListeComposants = &Bande->ComposantsEnfants();
}

void TCCalcul::Calculer(bool Forcer)
{
    if (Forcer)
        InvaliderResultat();
    // A cached result is restored without evaluating again. This matters for running totals: 100
    // plus a result of 20 gives 120, and a second unforced call still gives 120, while a forced
    // one gives 140.
    if (!ResultatCalcul.IsEmpty()) {
        SetEnDecimal(ResultatCalcul.ToDouble());
    } else if (!FRegle.isEmpty()) {
        try {
            if (FEnCalcul)
                throw EMoteurImpression(ceAutreErreur,
                                        QStringLiteral("Formule \"%1\" dépendant d'elle-même").arg(Code()));
            double r;
            {
                // The guard's block ends before the result is stored, so the flag is already down
                // when SurCalculer runs.
                TGardeCalcul garde(FEnCalcul);
                FCalculateur->SetFormule(FRegle);
                r = FCalculateur->Calculer();
            }
            switch (TypeCalcul) {
            case tcAucun: SetEnDecimal(r); break;
            // Sum and difference start from the field's current value, so that value must be
            // numeric; a field left at #DPZ throws again here.
            case tcSomme: SetEnDecimal(EnDecimal() + r); break;
            case tcDifference: SetEnDecimal(EnDecimal() - r); break;
            }
            // The cache is filled last: after a failure it stays empty and the next call evaluates
            // again.
            ResultatCalcul = Currency::FromDouble(EnDecimal());
        } catch (const EZeroDivide&) {
            SetEnChaine(kDPZ);
        } catch (const std::exception& e) {
            KWELog::Signaler(QStringLiteral("Calcul de \"%1\" impossible (%2)").arg(Code(), MessageErreur(e)));
            SetEnChaine(kCalcul);
        }
    }
    // The handler runs after a cached, a fresh or a failed calculation alike.
    if (SurCalculer)
        SurCalculer(this);
}

double TCCalcul::ValeurOperande(const QString& Valeur)
{
    if (Valeur.isEmpty())
        throw ERangeError(QStringLiteral("Opérande vide dans %1").arg(Code()));
    const QString absente = QStringLiteral("Opérande \"%1\" non trouvée dans %2");
    if (Valeur.startsWith(QLatin1Char('['))) {
        // Brackets mark a field of the list: "[TOTAL]" has 7 characters, and the 5 from position 1
        // give TOTAL.
        const QString code = Valeur.mid(1, Valeur.size() - 2);
        TCChampDynamique* champ = ListeComposants ? ListeComposants->Champ(code) : nullptr;
        if (!champ) {
            KWELog::Signaler(absente.arg(code, Code()));
            if (OperandeObligatoire)
                throw EMoteurImpression(ceRubriqueNonTrouvee, absente.arg(code, Code()));
            return 0;
        }
        if (auto* calcul = dynamic_cast<TCCalcul*>(champ)) {
            // If A needs B and B needs A, B finds A still marked while A computes and stops here
            // instead of starting A again.
            if (calcul->EnCalcul())
                throw EMoteurImpression(ceAutreErreur,
                                        QStringLiteral("Formule \"%1\" dépendant d'elle-même").arg(calcul->Code()));
            // Operands are computed on demand, so the order of fields in the list does not matter;
            // one already computed answers from its cache.
            calcul->Calculer(false);
        }
        // An empty operand counts as 0, but an error marker goes through EnDecimal and throws.
        return champ->EnChaine().isEmpty() ? 0 : champ->EnDecimal();
    }
    if (SurRefNonTrouvee)
        return SurRefNonTrouvee(Valeur);
    KWELog::Signaler(absente.arg(Valeur, Code()));
    throw EMoteurImpression(ceRubriqueNonTrouvee, absente.arg(Valeur, Code()));
}

// ---------------------------------------------------------------------------------------------
TCCalculDyna::TCCalculDyna()
{
    OperandeObligatoire = false;
}

void TCCalculDyna::SetChampDeReponse(const QString& Valeur)
{
    SetCode(ComposerChampCle(Valeur.left(64), CleDeFusion()));
}

void TCCalculDyna::SetCleDeFusion(const QString& Valeur)
{
    SetCode(ComposerChampCle(ChampDeReponse(), Valeur.left(64)));
}

void TCCalculDyna::Fusion()
{
    // The cached result belongs to the previous formula; Calculer(false) would return it if it
    // were kept.
    InvaliderResultat();
    try {
        LocaliserLigne(Donnees, CleDeFusion());
        SetRegle(FormaterMemo(Donnees->FieldByName(ChampDeFusion)->AsString()));
        // This word in the formula column means that the formula is to be read from the response
        // column. SetRegle has put the text in capitals, so its case in the data does not matter.
        if (Regle() == QLatin1String("#CHAMP_DESTINATION"))
            SetRegle(Donnees->FieldByName(ChampDeReponse())->AsString());
    } catch (const std::exception& e) {
        KWELog::Signaler(QStringLiteral("Fusion de la rubrique \"%1\" impossible (%2)").arg(Code(), MessageErreur(e)));
        // With an empty rule and no cached result, Calculer leaves the value alone, so the #CHAMP
        // caption survives the calculation that follows.
        SetRegle(QString());
        Caption = kChamp;
    }
}

void TCCalculDyna::MAJDonnees()
{
    LocaliserLigne(Donnees, CleDeFusion());
    EcrireColonne(*Donnees, ChampDeReponse(), EnChaine());
}

void TCCalculDyna::Evaluer()
{
    Fusion();
    Calculer(false);
}

void TCCalculDyna::Paint(QPainter& Canvas)
{
    TCCalcul::Paint(Canvas);
    if (!ModeConception())
        return;
    Canvas.save();
    Canvas.setPen(CouleurVersQColor(0x0000FF));
    Canvas.setBrush(Qt::NoBrush);
    Canvas.drawRect(QRect(1, 1, Width - 3, Height - 3));
    Canvas.restore();
}
