#include "varentry/F_EditionSaisieRapideVariableAutonome.h"

#include "core/U_KWEFormater.h"
#include "core/U_UtilsDivers.h"
#include "forms/F_Attente.h"
#include "platform/db/KWEMemTable.h"
#include "platform/report/Rapport.h"
#include "platform/report/Rapport_MiseEnPage.h"

#include <QRegularExpression>
#include <algorithm>
#include <vector>

namespace {

constexpr int NbColonnesLigne = 8;
const QString CRLF = QStringLiteral("\r\n");

// Horizontal layout of the page (mm from the left margin), A4 landscape.
constexpr double XNom = 0, LNom = 42;
constexpr double XPrenom = 43, LPrenom = 36;
constexpr double XDate = 80, LDate = 21;
constexpr double XCode = 102, LCode = 15;
// Eight columns 18.6 mm wide, 1.15 mm apart (a gap that shows between two titles or two
// amounts); the last one ends at 274.85 mm, inside the 277 mm usable width.
constexpr double XCol1 = 118, LCol = 18.6, PasCol = 19.75;
constexpr double EcartCol = PasCol - LCol, FinCol = 277;
// Font sizes (points) of the titles and values of the columns: the usual one, and the smallest
// one a text may shrink to so that it fits its column.
constexpr double TaillePoliceColonne = 8, TailleMinTitre = 5, TailleMinValeur = 5;
// Height (mm) of a value of the columns.
constexpr double HauteurValeur = 4.5;
// Shown in place of an amount that is too wide for its column even in the smallest font.
const QString NombreIllisible = QStringLiteral("###");

double LargeurImprimee(const QString& texte, const QFont& police)
{
    return MesureRapport::Metriques(police).Largeur(texte) / MesureRapport::DpParMm;
}

// Height (mm) of a font's glyphs above their baseline.
double MontantAuDessusLigne(const QFont& police)
{
    return MesureRapport::Metriques(police).Fm.ascent() / MesureRapport::DpParMm;
}

// A number as the printout writes it (sign, digits, blanks between thousands, decimals).
bool EstNombreImprime(const QString& texte)
{
    static const QRegularExpression nombre(QStringLiteral("^[-+]?[0-9][0-9 \\x{00A0}\\x{202F}]*([.,][0-9]+)?$"));
    return nombre.match(texte.trimmed()).hasMatch();
}

// The largest size from the usual one down to minimum, by half points, at which every one of
// the texts fits in largeur millimetres; minimum when none does.
double TailleQuiTient(const QStringList& textes, QFont police, double largeur, double minimum)
{
    for (double taille = TaillePoliceColonne; taille >= minimum; taille -= 0.5) {
        police.setPointSizeF(taille);
        if (std::all_of(textes.begin(), textes.end(),
                        [&](const QString& t) { return LargeurImprimee(t, police) <= largeur; }))
            return taille;
    }
    return minimum;
}

TEtiquetteRapport* Etiquette(TBande* bande, const QString& nom, double x, double largeur,
                             const QString& texte = QString(), bool gras = false)
{
    auto* e = bande->Ajouter<TEtiquetteRapport>(nom);
    e->Gauche = x;
    e->Largeur = largeur;
    e->Hauteur = 4.5;
    e->Texte = texte;
    e->Police.setPointSize(8);
    e->Police.setBold(gras);
    return e;
}

TEtiquetteRapport* EtiquetteChamp(TBande* bande, const QString& nom, const QString& champ, double x,
                                  double largeur, TAlignementTexte alignement = TAlignementTexte::Gauche)
{
    auto* e = Etiquette(bande, nom, x, largeur);
    e->Source = TEtiquetteRapport::TSource::Champ;
    e->Champ = champ;
    e->Alignement = alignement;
    // A value wider than its column (a 20-character text in an amount column) ends with "…"
    // rather than running over its neighbour.
    e->Elider = true;
    return e;
}

}   // namespace

TFormEditionSaisieRapideVariableAutonome::TFormEditionSaisieRapideVariableAutonome(QWidget* parent)
    : TFicheBDD(parent), FTableES(std::make_unique<TKWEMemTable>())
{
    setObjectName(QStringLiteral("FormEditionSaisieRapideVariableAutonome"));
    SetCaption(QStringLiteral("Edition de la saisie rapide de variable"));
    FTableES->SetName(QStringLiteral("kbmMemTableES"));
    AttenteChargImpresSaisie = new TAttente(this);
    AttenteChargImpresSaisie->setObjectName(QStringLiteral("AttenteChargImpresSaisie"));
    AttenteChargImpresSaisie->SetTitre(QStringLiteral("Patientez"));
    AttenteChargImpresSaisie->SetTexte(QStringLiteral("Traitement en cours..."));
    // The print table, then the report's pages: the whole preparation runs in the waiting
    // window, and the preview shows pages ready.
    AttenteChargImpresSaisie->SurTraitement = [this](QObject*) {
        ConstruireTableImpression();
        TRapport& rapport = *QuickRep();
        const auto precedent = rapport.SurProgression;
        rapport.SurProgression = [this, precedent](int Pourcentage) {
            if (precedent)
                precedent(Pourcentage);
            AttenteChargImpresSaisie->SetPosition(Pourcentage);
        };
        struct TRemettre {
            TRapport& Rapport;
            std::function<void(int)> Precedent;
            ~TRemettre() { Rapport.SurProgression = Precedent; }
        } remettre{rapport, precedent};
        rapport.Prepare();
    };
    // The print table is rebuilt at each print: it stays open between them.
    DeclarerKbmMemTable(*FTableES, -2);
    DeclarerQuickRep(std::make_shared<TRapport>());
    ConstruireRapport();
}

TFormEditionSaisieRapideVariableAutonome::~TFormEditionSaisieRapideVariableAutonome() = default;

void TFormEditionSaisieRapideVariableAutonome::ConstruireRapport()
{
    TRapport& r = *QuickRep();
    r.Nom = QStringLiteral("QuickRep");
    r.Titre = QStringLiteral("Etat préparatoire");
    r.Paysage = true;
    r.DataSet = FTableES.get();
    r.ImprimerSiVide = true;
    r.AvantRapport = [this] { NumLigPcd = 0; };

    TBande* titre = r.AjouterBande(TTypeBandeRapport::HautDePage, QStringLiteral("QRBandTitre"));
    titre->Hauteur = 27;
    auto* t = Etiquette(titre, QStringLiteral("QRLabelTitre"), 0, 120, QStringLiteral("Etat préparatoire"), true);
    t->Police.setPointSize(14);
    t->Hauteur = 7;
    Etiquette(titre, QStringLiteral("QRLabelFichier"), 0, 180)->Haut = 9;
    // Beside the file line: left empty, nothing is known of the dossier here.
    Etiquette(titre, QStringLiteral("QRLabelLibDossier"), 185, 60)->Haut = 9;
    auto* page = titre->Ajouter<TDonneeSystemeRapport>(QStringLiteral("QRSysDataPage"));
    page->Donnee = TDonneeSystemeRapport::TDonnee::NumeroPage;
    page->Texte = QStringLiteral("Page:");
    page->Gauche = 247;
    page->Largeur = 30;
    page->Alignement = TAlignementTexte::Droite;
    page->Police.setPointSize(8);
    const double yTitres = 18;
    Etiquette(titre, QStringLiteral("QRLabelNom"), XNom, LNom, QStringLiteral("Nom"), true)->Haut = yTitres;
    Etiquette(titre, QStringLiteral("QRLabelPrenom"), XPrenom, LPrenom, QStringLiteral("Prénom"), true)->Haut = yTitres;
    Etiquette(titre, QStringLiteral("QRLabelDate"), XDate, LDate, QStringLiteral("Date entrée"), true)->Haut = yTitres;
    Etiquette(titre, QStringLiteral("QRLabelCode"), XCode, LCode, QStringLiteral("Code"), true)->Haut = yTitres;
    for (int i = 1; i <= NbColonnesLigne; ++i) {
        auto* e = Etiquette(titre, QStringLiteral("QRLabelCol%1").arg(i), XCol1 + (i - 1) * PasCol, LCol,
                            QString(), true);
        e->Haut = yTitres;
        e->Hauteur = 8;
        // A long title takes as many lines as it needs (the header grows with it), broken between
        // words: every title is printed whole inside its column.
        e->RetourALaLigne = true;
        e->AutoEtirer = true;
        e->Alignement = TAlignementTexte::Droite;
    }
    titre->CadreBas = true;
    titre->AvantImpression = [this](TBande& bande, bool&) {
        bande.Rapport().Trouver<TEtiquetteRapport>(QStringLiteral("QRLabelFichier"))->Texte =
            QStringLiteral("Fichier : ") + CodeEtab;
        // The titles of the columns that the coming detail line prints.
        const TField* num = FTableES->Active() ? FTableES->FindField(QStringLiteral("NUM_LIGNE")) : nullptr;
        const int n = num && !FTableES->IsEmpty() && !FTableES->Eof() ? num->AsInteger() : 1;
        for (int i = 1; i <= NbColonnesLigne; ++i) {
            const int k = n * NbColonnesLigne - NbColonnesLigne + i - 1;
            auto* e = bande.Rapport().Trouver<TEtiquetteRapport>(QStringLiteral("QRLabelCol%1").arg(i));
            e->Texte = k >= 0 && k < ListeCol.size() ? ListeCol.at(k) : QString();
            // A word wider than the column makes the title smaller, so that it breaks between
            // words; only a word still too wide in the smallest size is cut.
            e->Police.setPointSizeF(
                TailleQuiTient(e->Texte.split(u' ', Qt::SkipEmptyParts), e->Police, e->Largeur, TailleMinTitre));
        }
    };

    TBande* detail = r.AjouterBande(TTypeBandeRapport::Detail, QStringLiteral("QRBandDetail"));
    detail->Hauteur = 5;
    EtiquetteChamp(detail, QStringLiteral("QRDBTextNom"), QStringLiteral("SAL_NOM"), XNom, LNom);
    EtiquetteChamp(detail, QStringLiteral("QRDBTextPrenom"), QStringLiteral("SAL_PRENOM"), XPrenom, LPrenom);
    EtiquetteChamp(detail, QStringLiteral("QRDBTextDate"), QStringLiteral("SAL_DATE_ENT"), XDate, LDate);
    EtiquetteChamp(detail, QStringLiteral("QRDBTextCode"), QStringLiteral("SAL_CODE"), XCode, LCode);
    std::vector<TEtiquetteRapport*> valeurs;
    QStringList champsValeurs;
    for (int i = 1; i <= NbColonnesLigne; ++i) {
        // Filled for each line (below): an amount is never cut.
        auto* e = Etiquette(detail, QStringLiteral("QRLabelVCol%1").arg(i), XCol1 + (i - 1) * PasCol, LCol);
        e->Alignement = TAlignementTexte::Droite;
        e->Elider = true;
        valeurs.push_back(e);
        champsValeurs << QStringLiteral("COL_%1").arg(i);
    }
    detail->AvantImpression = [this, valeurs, champsValeurs](TBande& bande, bool&) {
        // All the first lines of the activities, then on a new page all the second lines...
        const int n = FTableES->FieldByName(QStringLiteral("NUM_LIGNE"))->AsInteger();
        if (NumLigPcd != 0 && NumLigPcd != n)
            bande.Rapport().NouvellePage();
        NumLigPcd = n;
        // An amount wider than its column (widened first as far as the page allows, see
        // AjusterLargeurColonnes) is printed smaller, down to the smallest size that
        // fits; one that fits in no size prints as "###". A text standing for an amount that is
        // too wide ends with a visible "…".
        for (int i = 1; i <= NbColonnesLigne; ++i) {
            TEtiquetteRapport* e = valeurs[size_t(i - 1)];
            const QString texte = FTableES->FieldByName(champsValeurs.at(i - 1))->AsString();
            e->Texte = texte;
            e->Police.setPointSizeF(TaillePoliceColonne);
            e->Haut = 0;
            e->Hauteur = HauteurValeur;
            if (LargeurImprimee(texte, e->Police) <= e->Largeur || !EstNombreImprime(texte))
                continue;
            const double taille = TailleQuiTient({texte}, e->Police, e->Largeur, TailleMinValeur);
            QFont police = e->Police;
            police.setPointSizeF(taille);
            if (LargeurImprimee(texte, police) <= e->Largeur) {
                // On the line's baseline, the band as high as for the other lines.
                e->Haut = MontantAuDessusLigne(e->Police) - MontantAuDessusLigne(police);
                e->Hauteur = HauteurValeur - e->Haut;
                e->Police = police;
            } else
                e->Texte = NombreIllisible;
        }
    };

    TBande* libelles = r.AjouterBande(TTypeBandeRapport::Enfant, QStringLiteral("ChildBandLibPiedBulletin"));
    libelles->Hauteur = 4.5;
    auto* memo = libelles->Ajouter<TMemoRapport>(QStringLiteral("QRMemoLibLigne"));
    memo->Champ = QStringLiteral("LIB_LIGNE");
    memo->Gauche = XPrenom;
    memo->Largeur = 277 - XPrenom;
    memo->Hauteur = 4.5;
    memo->Police.setPointSize(8);
    memo->Police.setItalic(true);
    libelles->AvantImpression = [this](TBande&, bool& Imprimer) {
        Imprimer = !FTableES->FieldByName(QStringLiteral("LIB_LIGNE"))->AsString().isEmpty();
    };
    detail->Enfant = libelles;
    // An activity's labels never start a page without its line.
    detail->GarderAvecEnfant = true;

    TBande* pied = r.AjouterBande(TTypeBandeRapport::BasDePage, QStringLiteral("QRBandPied"));
    pied->Hauteur = 6;
    auto* date = pied->Ajouter<TDonneeSystemeRapport>(QStringLiteral("QRSysDataDateHeure"));
    date->Donnee = TDonneeSystemeRapport::TDonnee::DateHeure;
    date->Largeur = 60;
    date->Haut = 1;
    date->Police.setPointSize(7);
}

void TFormEditionSaisieRapideVariableAutonome::ConstruireTableImpression()
{
    TKWEMemTable& es = *FTableES;
    es.Close();
    es.Fields().Clear();
    es.FieldDefs().Clear();
    es.IndexDefs().Clear();
    es.SetIndexName(QString());
    es.AddField(QStringLiteral("NUM_LIGNE"), ftInteger)->SetRequired(true);
    es.AddField(QStringLiteral("ACT_CODE"), ftInteger);
    es.AddField(QStringLiteral("SAL_NOM"), ftString, 30);
    es.AddField(QStringLiteral("SAL_PRENOM"), ftString, 30);
    es.AddField(QStringLiteral("SAL_DATE_ENT"), ftDateTime);
    es.AddField(QStringLiteral("ACT_PP"), ftString, 2);
    es.AddField(QStringLiteral("SAL_CODE"), ftString, 6)->SetRequired(true);
    es.AddField(QStringLiteral("LIB_LIGNE"), ftMemo);
    // Wide enough for any amount written out and for the longest text standing for one, so
    // that nothing printed is cut by the field.
    int tailleCol = 32;
    if (kbmMemTableDEP && Colonnes)
        for (const TColonneVariable& c : *Colonnes)
            if (c.EstMontant())
                for (const QChar ombre : {u'G', u'L'})
                    if (const TField* f = kbmMemTableDEP->FindField(ombre + c.NomChamp))
                        tailleCol = std::max(tailleCol, f->Size());
    for (int i = 1; i <= NbColonnesLigne; ++i)
        es.AddField(QStringLiteral("COL_%1").arg(i), ftString, tailleCol);
    es.IndexDefs().Add(QStringLiteral("PrimaryKey"), QStringLiteral("NUM_LIGNE;SAL_CODE;ACT_CODE"),
                       ixPrimary | ixUnique);
    es.Open();
    es.SetIndexName(QStringLiteral("PrimaryKey"));
    if (!kbmMemTableDEP || !Colonnes)
        return;

    TKWEMemTable& dep = *kbmMemTableDEP;
    std::vector<const TColonneVariable*> montants;
    for (const TColonneVariable& c : *Colonnes)
        if (c.EstMontant())
            montants.push_back(&c);

    dep.DisableControls();
    es.DisableControls();
    const TBookmark position = dep.GetBookmark();
    // Fields found once, not on every row.
    TField* const esNum = es.FieldByName(QStringLiteral("NUM_LIGNE"));
    TField* const esAct = es.FieldByName(QStringLiteral("ACT_CODE"));
    TField* const esNom = es.FieldByName(QStringLiteral("SAL_NOM"));
    TField* const esPrenom = es.FieldByName(QStringLiteral("SAL_PRENOM"));
    TField* const esDate = es.FieldByName(QStringLiteral("SAL_DATE_ENT"));
    TField* const esPP = es.FieldByName(QStringLiteral("ACT_PP"));
    TField* const esCode = es.FieldByName(QStringLiteral("SAL_CODE"));
    TField* const esLib = es.FieldByName(QStringLiteral("LIB_LIGNE"));
    std::vector<TField*> esCols;
    for (int i = 1; i <= NbColonnesLigne; ++i)
        esCols.push_back(es.FieldByName(QStringLiteral("COL_%1").arg(i)));
    // Fields of the work table, found with its first row (a missing one fails as it always has,
    // only when there is a row to print).
    TField *depAct = nullptr, *depNom = nullptr, *depPrenom = nullptr, *depDate = nullptr, *depPP = nullptr,
           *depCode = nullptr;
    std::vector<std::pair<QString, TField*>> textes;
    struct TChampsMontant {
        TField* G;
        TField* L;
        TField* Montant;
        TKWETypeChamp Format;   // a rate keeps the four decimals of the file
    };
    std::vector<TChampsMontant> champsMontants;
    auto trouverChamps = [&] {
        depAct = dep.FieldByName(QStringLiteral("ACT_CODE"));
        depNom = dep.FieldByName(QStringLiteral("SAL_NOM"));
        depPrenom = dep.FieldByName(QStringLiteral("SAL_PRE"));
        depDate = dep.FieldByName(QStringLiteral("ACT_DATE_ENT"));
        depPP = dep.FieldByName(QStringLiteral("PP_CODE"));
        depCode = dep.FieldByName(QStringLiteral("SAL_CODE"));
        // Columns that are not amounts: their name and field, for the labels of the line.
        for (const TColonneVariable& c : *Colonnes)
            if (!c.EstMontant())
                textes.emplace_back(c.NomChamp, dep.FieldByName(c.NomChamp));
        // Amounts: the text shown in place of the amount (G, then L) and the amount.
        for (const TColonneVariable* c : montants)
            champsMontants.push_back({dep.FieldByName(u'G' + c->NomChamp), dep.FieldByName(u'L' + c->NomChamp),
                                      dep.FieldByName(c->NomChamp),
                                      c->Type == TTypeColonneVariable::Taux ? atc4DecimalesSansZeros
                                                                            : atcMonnetaireSansZero});
    };
    auto nouvelleLigne = [&](int num, const QString& libelles) {
        es.Append();
        esNum->SetAsInteger(num);
        esAct->SetAsInteger(depAct->AsInteger());
        esNom->SetAsString(depNom->AsString());
        esPrenom->SetAsString(depPrenom->AsString());
        // The null date ("0" or nothing in the file) prints nothing.
        if (depDate->IsNull() || depDate->AsDateTime() == 0)
            esDate->Clear();
        else
            esDate->SetAsDateTime(depDate->AsDateTime());
        esPP->SetAsString(depPP->AsString());
        esCode->SetAsString(depCode->AsString());
        esLib->SetAsString(libelles);
    };
    try {
        dep.First();
        if (!dep.Eof())
            trouverChamps();
        for (; !dep.Eof(); dep.Next()) {
            QString libelles;
            for (const auto& [nom, champ] : textes) {
                const QString valeur = champ->AsString();
                if (!valeur.isEmpty())
                    libelles += nom + QStringLiteral(" = ") + valeur + CRLF;
            }
            libelles.replace(QChar(0), CRLF);
            libelles.replace(CRLF + CRLF, QStringLiteral("£¤"));
            libelles.replace(QStringLiteral("£¤"), CRLF);
            int num = 1;
            nouvelleLigne(num, libelles);
            int i = 0;
            for (size_t k = 0; k < champsMontants.size(); ++k) {
                const TChampsMontant& c = champsMontants[k];
                ++i;
                const QString g = c.G->AsString();
                const QString l = g.isEmpty() ? c.L->AsString() : QString();
                const TField* f = c.Montant;
                const QString texte = !g.isEmpty() ? g
                    : !l.isEmpty()                 ? l
                    : FormaterNombre(c.Format, f->IsNull() ? 0.0 : f->AsCurrency().ToDouble());
                esCols[size_t(i - 1)]->SetAsString(texte);
                // Eight amounts to a line; the next ones go to the activity's next line.
                if (i == NbColonnesLigne && k + 1 < champsMontants.size()) {
                    es.Post();
                    nouvelleLigne(++num, QString());
                    i = 0;
                }
            }
            es.Post();
        }
    } catch (...) {
        es.EnableControls();
        dep.EnableControls();
        throw;
    }
    if (dep.BookmarkValid(position))
        dep.GotoBookmark(position);
    AjusterLargeurColonnes(std::min<int>(int(montants.size()), NbColonnesLigne));
    es.EnableControls();
    dep.EnableControls();
    es.First();
}

void TFormEditionSaisieRapideVariableAutonome::AjusterLargeurColonnes(int NbColonnes)
{
    // The width each column's numbers need in the usual size (never below the usual width).
    QFont police;
    police.setPointSizeF(TaillePoliceColonne);
    std::vector<double> besoins(size_t(NbColonnesLigne), LCol);
    TKWEMemTable& es = *FTableES;
    for (es.First(); !es.Eof(); es.Next()) {
        for (int i = 1; i <= NbColonnes; ++i) {
            const QString texte = es.FieldByName(QStringLiteral("COL_%1").arg(i))->AsString();
            if (texte.isEmpty() || !EstNombreImprime(texte))
                continue;
            double& b = besoins[size_t(i - 1)];
            b = std::max(b, LargeurImprimee(texte, police));
        }
    }
    // The columns in use share the width left of the page: each takes what it needs when the
    // page has room, else the room beyond the usual widths is shared in proportion to the needs.
    std::vector<double> largeurs(size_t(NbColonnesLigne), LCol);
    if (NbColonnes > 0) {
        const double disponible = FinCol - XCol1 - (NbColonnes - 1) * EcartCol;
        double total = 0, surplus = 0;
        for (int i = 0; i < NbColonnes; ++i) {
            total += besoins[size_t(i)];
            surplus += besoins[size_t(i)] - LCol;
        }
        const double place = disponible - NbColonnes * LCol;
        for (int i = 0; i < NbColonnes; ++i)
            largeurs[size_t(i)] = total <= disponible || surplus <= 0
                ? besoins[size_t(i)]
                : LCol + (besoins[size_t(i)] - LCol) * place / surplus;
    }
    TRapport& r = *QuickRep();
    double x = XCol1;
    for (int i = 1; i <= NbColonnesLigne; ++i) {
        for (const QString& nom : {QStringLiteral("QRLabelCol%1"), QStringLiteral("QRLabelVCol%1")}) {
            auto* e = r.Trouver<TEtiquetteRapport>(nom.arg(i));
            e->Gauche = x;
            e->Largeur = largeurs[size_t(i - 1)];
        }
        x += largeurs[size_t(i - 1)] + EcartCol;
    }
}

QWidget* TFormEditionSaisieRapideVariableAutonome::PreparerEtAfficher()
{
    AttenteChargImpresSaisie->SetValeurMax(100);
    AttenteChargImpresSaisie->SetPosition(0);
    AttenteChargImpresSaisie->Executer();
    return PrevisualiserQuickRep();
}
