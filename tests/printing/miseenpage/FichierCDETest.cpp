// The layout file read and written byte for byte: files built by the fixture builder from the
// record tables, every kind, the older records, the field-type renumbering and damaged files.
#include "core/U_KWEException.h"
#include "printing/miseenpage/U_CreationComposants.h"
#include "printing/miseenpage/U_CreationComposants_Fichier.h"
#include "printing/miseenpage/U_FichiersEditeur.h"
#include "printing/miseenpage/U_UtilsEditeur.h"
#include "tests/fixtures/FabriqueCDE.h"
#include "tests/fixtures/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <functional>
#include <gtest/gtest.h>
#include <typeinfo>

using namespace fabriquecde;

namespace {
// The folder is created on demand and shared by the tests here, so each file written in it needs a
// name of its own or the same content every time.
QString Dossier()
{
    const QString d = kwetest::OutputDir() + QStringLiteral("/cde");
    QDir().mkpath(d);
    return d;
}

// A small bitmap file and a one-page PDF the picture and document records point to.
QString FichierImage()
{
    // The path is the same on every call, so a record builder and the check that follows can each
    // call this function and compare equal names.
    const QString chemin = Dossier() + QStringLiteral("/logo.bmp");
    QImage image(16, 8, QImage::Format_RGB888);
    image.fill(Qt::white);
    for (int x = 0; x < 8; ++x)
        image.setPixelColor(x, 2, QColor(0, 0, 255));
    image.save(chemin, "BMP");
    return chemin;
}

QString FichierPDF()
{
    const QString chemin = Dossier() + QStringLiteral("/document.pdf");
    QPdfWriter pdf(chemin);
    pdf.setResolution(96);
    // The painter is declared after the writer and so destroyed before it, which ends the painting
    // while the writer still exists; the PDF is complete once the function returns.
    QPainter p(&pdf);
    p.fillRect(QRect(100, 100, 300, 200), QColor(0, 128, 0));
    p.drawText(120, 350, QStringLiteral("Document joint"));
    return chemin;
}

// Reads a whole layout from memory in file order: signature, header, then a type byte and a record
// until the end. Errors reach the caller as they were thrown, without the file name that
// ChargerFichierCDE adds.
std::vector<std::shared_ptr<TCComposant>> LireTout(const QByteArray& Octets, TEnregHeader& Header)
{
    QBuffer b;
    // The bytes must be set before opening, as QBuffer ignores setData on an open buffer.
    b.setData(Octets);
    b.open(QIODevice::ReadOnly);
    TFichierCDE f(b);
    // The version comes first because both the header layout and each record layout depend on it.
    const int version = LireVersionCDE(f);
    LireHeaderCDE(version, f, Header);
    std::vector<std::shared_ptr<TCComposant>> liste;
    while (!f.Fin()) {
        // The type byte is consumed here, so Lire starts on the record body. Ecrire, by contrast,
        // writes the type byte itself.
        auto c = CreerComposant(uint8_t(f.Lire(1)[0]));
        if (!c)
            throw EInOutError(QStringLiteral("type inconnu"));
        c->Lire(version, f);
        liste.push_back(c);
    }
    return liste;
}

// Takes no version: whatever was read, the output has the current signature, header and records.
// That is how the tests convert an older layout to the present one.
QByteArray EcrireTout(const TEnregHeader& Header, const std::vector<std::shared_ptr<TCComposant>>& Liste)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    TFichierCDE f(b);
    EcrireHeaderCDE(f, Header);
    for (const auto& c : Liste)
        c->Ecrire(f);
    // The bytes are taken while the file object is still alive, so this relies on writes reaching
    // the buffer at once.
    return b.data();
}

// Checks the exact class, since dynamic_cast alone would also accept a derived one. If the class
// is unrelated, the cast to a reference throws and the test stops there.
template <class T>
T& Comme(TCComposant& c)
{
    EXPECT_EQ(typeid(c), typeid(T));
    return dynamic_cast<T&>(c);
}

// Checks the part common to the merge-field records. The kinds with extra data, such as TCRubrique
// or TCCalcul, call this first and then test their own fields.
void VerifierDyna(TCChampDynamique& d)
{
    EXPECT_EQ(d.Code(), QStringLiteral("MONTANT"));
    EXPECT_EQ(d.Caption, QStringLiteral("[MONTANT]"));
    EXPECT_EQ(d.TypeChamp, tcMonnetaire);
    EXPECT_EQ(d.TypeChampOrg, tcMonnetaire);
    EXPECT_EQ(d.NiveauTab, ntModif);
    EXPECT_EQ(d.Alignment, taRightJustify);
    EXPECT_EQ(d.AncreStyle, esNombre1);
    EXPECT_EQ(d.BoundsRect(), (TRectangle{20, 500, 220, 520}));
}

// One row per component kind: the type byte, a function building the record, and the checks on the
// component read back. Building is deferred to a function so that the picture and PDF files are
// written when the test runs.
struct CasKind {
    const char* nom;
    uint8_t type;
    std::function<QByteArray()> enreg;
    std::function<void(TCComposant&)> verifier;
};
KWE_CAS_NOMME(CasKind, nom)

const std::vector<CasKind>& CasKinds()
{
    // Built on the first call and then shared by reference.
    static const std::vector<CasKind> cas = {
        {"Label", teLabel, EnregLabel, [](TCComposant& c) {
             auto& l = Comme<TCLabel>(c);
             EXPECT_EQ(l.Caption, QStringLiteral("Société"));
             EXPECT_EQ(l.BoundsRect(), (TRectangle{10, 20, 110, 40}));
             EXPECT_FALSE(l.Transparent);
             EXPECT_TRUE(l.AutoSize);
             EXPECT_EQ(l.Color, 0xDDEEFF);
             EXPECT_EQ(l.Font, (TPolice{QStringLiteral("Arial"), 12, fsGras | fsItalique, 0xFF}));
             EXPECT_EQ(l.Alignment, taCenter);
             EXPECT_EQ(l.AncreStyle, esTitre);
         }},
        {"Shape", teShape, [] { return EnregShape(); }, [](TCComposant& c) {
             auto& s = Comme<TCShape>(c);
             EXPECT_EQ(s.StylePinceau, bsSolid);
             EXPECT_EQ(s.Contour(), 2);
             EXPECT_EQ(s.Color, 0xC0C0C0);
             EXPECT_EQ(s.Shape(), cstEllipse);
             EXPECT_EQ(s.CouleurContour, 0xFF0000);
             EXPECT_EQ(s.AncreStyle, esForme1);
             // Rectangles are given as left, top, right and bottom, so this shape is 200 wide and
             // 80 high.
             EXPECT_EQ(s.BoundsRect(), (TRectangle{0, 300, 200, 380}));
         }},
        {"Image", teImage, [] { return EnregImage(FichierImage().toLatin1()); }, [](TCComposant& c) {
             auto& i = Comme<TCImage>(c);
             EXPECT_EQ(i.NomFichier, FichierImage());
             EXPECT_TRUE(i.Transparence);
             // A fatal assertion leaves only this lambda, which is enough to keep the next line
             // from dereferencing a null image.
             ASSERT_NE(i.Image, nullptr);
             EXPECT_EQ(i.Image->Bitmap.size(), QSize(16, 8));
             EXPECT_TRUE(i.Caption.isEmpty());
         }},
        {"XLabel", teXLabel, EnregXLabel, [](TCComposant& c) {
             auto& x = Comme<TCXLabel>(c);
             EXPECT_EQ(x.Caption, QStringLiteral("Tourné"));
             EXPECT_EQ(x.Angle(), 90);
             EXPECT_EQ(x.Font.Size, 14);
             EXPECT_EQ(x.Font.Style, fsGras);
         }},
        {"Bande", teBande, [] { return EnregBande(100, 50, 0xF0F0F0, tbDetail, "Corps"); }, [](TCComposant& c) {
             auto& b = Comme<TCBande>(c);
             EXPECT_EQ(b.TypeBande(), tbDetail);
             // The record was built with top 100 and height 50, which gives the bottom of 150.
             EXPECT_EQ(b.BoundsRect(), (TRectangle{0, 100, 748, 150}));   // the stored height wins
             EXPECT_EQ(b.Color, 0xF0F0F0);
             EXPECT_EQ(b.CodeEnreg, 7);
             EXPECT_EQ(b.Nom, QStringLiteral("Corps"));
         }},
        {"Rubrique", teRubrique, EnregRubrique, [](TCComposant& c) {
             auto& r = Comme<TCRubrique>(c);
             VerifierDyna(r);
             EXPECT_EQ(r.FormatPerso, QStringLiteral("# ##0,00"));
             EXPECT_EQ(r.TailleChamp, 30);
         }},
        {"Rupture", teRupture, EnregRupture, [](TCComposant& c) {
             auto& r = Comme<TCRupture>(c);
             EXPECT_EQ(r.TypeBande(), tbDebutRupture);
             EXPECT_EQ(r.Nom, QStringLiteral("Groupe"));
             EXPECT_TRUE(r.NouvellePage);
             EXPECT_FALSE(r.Lecture);
             EXPECT_EQ(r.Champ, QStringLiteral("DOS_CODE"));
         }},
        {"Calcul", teCalcul, [] { return EnregCalcul(); }, [](TCComposant& c) {
             auto& k = Comme<TCCalcul>(c);
             VerifierDyna(k);
             EXPECT_EQ(k.TypeCalcul, tcSomme);
             EXPECT_EQ(k.Regle(), QStringLiteral("A+B"));
         }},
        {"Chart", teChart, EnregChart, [](TCComposant& c) {
             auto& g = Comme<TCChart>(c);
             EXPECT_EQ(g.Titre, QStringLiteral("Ventes"));
             EXPECT_EQ(g.Pourcentage3D, 15);
             EXPECT_EQ(g.CouleurVolet, 0xEEEEEE);
             EXPECT_TRUE(g.Legende);
             EXPECT_EQ(g.Buffer(), QStringLiteral("ÿCA;0;V;255;CA\\\"Chiffre\""));
         }},
        {"Systeme", teSysteme, [] { return EnregDyna(); }, [](TCComposant& c) { VerifierDyna(Comme<TCSysteme>(c)); }},
        {"LabelCourt", teLabelCourt, EnregLabelCourt, [](TCComposant& c) {
             auto& l = Comme<TCLabelCourt>(c);
             EXPECT_EQ(l.Caption, QStringLiteral("Court"));
             EXPECT_EQ(l.Font, (TPolice{QStringLiteral("Verdana"), 9, 0, 0x8000}));
             EXPECT_EQ(l.Alignment, taRightJustify);
             EXPECT_EQ(l.AncreStyle, esTexte1);
             EXPECT_TRUE(l.Transparent);
             EXPECT_FALSE(l.AutoSize);
         }},
        {"CalculDyna", teCalculDyna, EnregCalculDyna, [](TCComposant& c) {
             auto& k = Comme<TCCalculDyna>(c);
             VerifierDyna(k);
             EXPECT_EQ(k.Regle(), QStringLiteral("A+B"));
             EXPECT_EQ(k.ChampDeFusion, QStringLiteral("FORMULE"));
         }},
        {"Dyna", teDyna, [] { return EnregDyna(); }, [](TCComposant& c) { VerifierDyna(Comme<TCDyna>(c)); }},
        {"Commentaire", teCommentaire, EnregCommentaire, [](TCComposant& c) {
             auto& m = Comme<TCCommentaire>(c);
             EXPECT_EQ(m.Shape(), cstRectangle);
             EXPECT_EQ(m.Font, (TPolice{QStringLiteral("Courier New"), 10, fsSouligne, 0x123456}));
             EXPECT_EQ(m.Chemin, QStringLiteral("C:\\NOTES"));
             EXPECT_EQ(m.Fichier, QStringLiteral("note.rtf"));
             EXPECT_EQ(m.Alignement, taRightJustify);
         }},
        {"LigneDer", teLigneDer, [] { return EnregShape(cstHBLigne); }, [](TCComposant& c) {
             // The record is a shape record with another form. Under teLigneDer it gives a
             // TCLigneDer, whereas under teShape the same form gives a plain TCShape.
             auto& l = Comme<TCLigneDer>(c);
             EXPECT_EQ(l.Shape(), cstHBLigne);
             EXPECT_EQ(l.BoundsRect(), (TRectangle{0, 300, 200, 380}));
         }},
        {"Bouton", teBouton, EnregBouton, [](TCComposant& c) {
             auto& b = Comme<TCBouton>(c);
             EXPECT_EQ(b.Libelle, QStringLiteral("Calculer"));
             EXPECT_EQ(b.Instructions, QStringLiteral("RECALCULER"));
             EXPECT_EQ(b.BoundsRect(), (TRectangle{600, 10, 675, 35}));
         }},
        {"Ole", teOle, [] { return EnregOle(FichierPDF().toLatin1()); }, [](TCComposant& c) {
             auto& o = Comme<TCOle>(c);
             EXPECT_EQ(o.NomFichier(), FichierPDF());
             EXPECT_FALSE(o.AutoSizeOle);
             // The picture is produced while the record is read, so the PDF has to exist by then;
             // building the record has already written it.
             EXPECT_FALSE(o.Picture.isNull());   // the PDF's first page
             EXPECT_TRUE(o.Caption.isEmpty());
             EXPECT_EQ(o.BoundsRect(), (TRectangle{300, 400, 500, 600}));
         }},
    };
    return cas;
}

class ChaqueKind : public ::testing::TestWithParam<CasKind> {};
}

// Reads one record of each kind, checks its fields, then writes it back. The final byte comparison
// also covers the bytes that no field check looks at, such as fillers.
TEST_P(ChaqueKind, SeLitEtSeReecritOctetPourOctet)
{
    const CasKind& cas = GetParam();
    const QByteArray fichier = Fichier(13, Header(), {{cas.type, cas.enreg()}});
    TEnregHeader h;
    const auto liste = LireTout(fichier, h);
    ASSERT_EQ(liste.size(), 1u);
    EXPECT_EQ(liste[0]->GetTypeEnreg(), cas.type);
    cas.verifier(*liste[0]);
    EXPECT_EQ(EcrireTout(h, liste), fichier);
}

// Google Test requires these names to be unique and made of letters, digits and underscores, which
// limits what can be put in nom.
INSTANTIATE_TEST_SUITE_P(Kinds, ChaqueKind, ::testing::ValuesIn(CasKinds()),
                         [](const auto& info) { return std::string(info.param.nom); });

TEST(FichierCDE, HeaderLuChampParChamp)
{
    TEnregHeader h;
    // With nothing after the header, the reading loop is never entered and the list stays empty.
    EXPECT_TRUE(LireTout(Fichier(13, Header(), {}), h).empty());   // a layout without components
    EXPECT_EQ(h._TypeAcces, taEnreg);
    EXPECT_TRUE(h._UtiliserMDP);
    EXPECT_EQ(h._NomEtat, QStringLiteral("Bilan annuel"));
    EXPECT_EQ(h._Auteur, QStringLiteral("Comptable"));
    EXPECT_EQ(h._MDP, QStringLiteral("secret"));
    EXPECT_EQ(h._Alias, QStringLiteral("DB_D_COMPTA"));
    EXPECT_EQ(h._Table, QStringLiteral("ECRITURE"));
    EXPECT_EQ(h._CheminCom, QStringLiteral("C:\\COM"));
    EXPECT_EQ(h._FichierCom, QStringLiteral("bilan.cmt"));
    EXPECT_EQ(h._Orientation, 1);
    EXPECT_EQ(h._TailleGrille, 8);
}

TEST(FichierCDE, HeaderAncienConvertiOuRefuse)
{
    TEnregHeader h;
    // Filled with a non-zero pattern beforehand, so the zeros expected below prove that reading an
    // old header overwrites the filler and does not leave the caller's bytes in place.
    h._Filler = QByteArray(42, '\x11');
    LireTout(Fichier(4, HeaderAncien(10), {}), h);
    EXPECT_EQ(h._TailleGrille, 10);
    EXPECT_EQ(h._Orientation, 0);
    EXPECT_EQ(h._Filler, QByteArray(42, '\0'));
    EXPECT_EQ(h._NomEtat, QStringLiteral("Bilan annuel"));
    // Written back, the header is the current one.
    EXPECT_EQ(EcrireTout(h, {}).size(), 5 + 1522);

    // Read directly, the out-of-range grid size surfaces as ERangeError; the loader reports the
    // same file as damaged, as the grille_ancienne_hors_borne case shows.
    EXPECT_THROW(LireTout(Fichier(4, HeaderAncien(70000), {}), h), ERangeError);
}

TEST(FichierCDE, VersionEtSignature)
{
    struct Cas { const char* nom; QByteArray octets; int version; };
    // The literal is split after \x03 because C, D and E are hexadecimal digits and would
    // otherwise be taken into the escape. The explicit lengths make the four-byte case exactly one
    // byte short of a signature.
    const Cas cas[] = {
        {"courant", Signature(13), 13},
        {"ancien", Signature(4), 4},
        {"quatre_octets", QByteArray("\x03" "CDE", 4), -1},
        {"vide", QByteArray(), -1},
        {"autre_signature", QByteArray("\x03" "CDF\x0D", 5), -1},
    };
    for (const Cas& c : cas) {
        QBuffer b;
        b.setData(c.octets);
        b.open(QIODevice::ReadOnly);
        TFichierCDE f(b);
        // An unusable signature, even an empty file, gives -1 and not an exception, so the caller
        // has to test the result.
        EXPECT_EQ(LireVersionCDE(f), c.version) << c.nom;
    }
}

// ---------------------------------------------------------------------------------------------
namespace {
// Like CasKind, with the file version added, since the same type byte has a different record
// layout in older files.
struct CasAncien {
    const char* nom;
    int version;
    uint8_t type;
    std::function<QByteArray()> enreg;
    std::function<void(TCComposant&)> verifier;
};
KWE_CAS_NOMME(CasAncien, nom)

class RecordAncien : public ::testing::TestWithParam<CasAncien> {};
}

// Reads an old record, checks how its missing fields were filled in, then converts it by writing
// and reading it again.
TEST_P(RecordAncien, LuCommeLeRecordCourant)
{
    const CasAncien& cas = GetParam();
    TEnregHeader h;
    const auto liste = LireTout(Fichier(uint8_t(cas.version), Header(), {{cas.type, cas.enreg()}}), h);
    ASSERT_EQ(liste.size(), 1u);
    cas.verifier(*liste[0]);
    // Written back in the current version, it reads back to the same record.
    const QByteArray reecrit = EcrireTout(h, liste);
    TEnregHeader h2;
    const auto relu = LireTout(reecrit, h2);
    ASSERT_EQ(relu.size(), 1u);
    // Copier packs a component in the current layout, so comparing the two results compares every
    // stored field without naming them.
    EXPECT_EQ(relu[0]->Copier(), liste[0]->Copier());
}

// Each case pairs a version with the layout it used. The two Commentaire cases frame a change:
// version 5 still has the old record, version 6 already the current one, and both must pack to the
// same bytes.
INSTANTIATE_TEST_SUITE_P(
    Versions, RecordAncien,
    ::testing::Values(
        CasAncien{"Commentaire_v5", 5, teCommentaire, EnregCommentaireV5,
                  [](TCComposant& c) { EXPECT_EQ(c.Copier(), EnregCommentaire()); }},
        CasAncien{"Commentaire_v6_courant", 6, teCommentaire, EnregCommentaire,
                  [](TCComposant& c) { EXPECT_EQ(c.Copier(), EnregCommentaire()); }},
        CasAncien{"Image_v7", 7, teImage, [] { return EnregImageV7(FichierImage().toLatin1()); },
                  [](TCComposant& c) {
                      auto& i = dynamic_cast<TCImage&>(c);
                      // The old picture record yields no anchor style, so the component must come
                      // out with esAucun. It then packs to the same bytes as a current record for
                      // that picture.
                      EXPECT_EQ(i.AncreStyle, esAucun);
                      EXPECT_TRUE(i.Transparence);
                      EXPECT_EQ(c.Copier(), EnregImage(FichierImage().toLatin1()));
                  }},
        CasAncien{"Bande_v12", 12, teBande, [] { return EnregBandeV12(100, 64, tbDetail); },
                  [](TCComposant& c) { EXPECT_EQ(c.Copier(), EnregBande(100, 64, 0xFFFFFF, tbDetail, "")); }},
        CasAncien{"Rupture_v12", 12, teRupture, EnregRuptureV12,
                  [](TCComposant& c) {
                      auto& r = dynamic_cast<TCRupture&>(c);
                      // A version 12 break gives an empty name, while the page break flag and the
                      // field are still recovered from the old layout.
                      EXPECT_TRUE(r.Nom.isEmpty());
                      EXPECT_TRUE(r.NouvellePage);
                      EXPECT_EQ(r.Champ, QStringLiteral("DOS_CODE"));
                      EXPECT_EQ(r.BoundsRect(), (TRectangle{0, 200, 748, 296}));
                  }},
        CasAncien{"Dyna_v9", 9, teDyna, [] { return EnregDynaV9(2); },
                  [](TCComposant& c) {
                      auto& d = dynamic_cast<TCChampDynamique&>(c);
                      EXPECT_EQ(d.Code(), QStringLiteral("MONTANT"));
                      EXPECT_TRUE(d.FormatPerso.isEmpty());
                      EXPECT_EQ(d.NiveauTab, ntModif);
                      // At version 9 the stored 2 keeps its meaning; in a version 8 file the same
                      // 2 becomes tcMonnetaireCpt.
                      EXPECT_EQ(d.TypeChamp, tcMonnetaire);
                  }},
        CasAncien{"Rubrique_v9", 9, teRubrique, EnregRubriqueV9,
                  [](TCComposant& c) {
                      auto& r = dynamic_cast<TCRubrique&>(c);
                      EXPECT_EQ(r.TailleChamp, 30);
                      EXPECT_EQ(r.NiveauTab, ntModif);
                  }},
        CasAncien{"Calcul_v9", 9, teCalcul, EnregCalculV9,
                  [](TCComposant& c) {
                      auto& k = dynamic_cast<TCCalcul&>(c);
                      EXPECT_EQ(k.TypeCalcul, tcSomme);
                      EXPECT_EQ(k.Regle(), QStringLiteral("A+B"));
                  }},
        CasAncien{"CalculDyna_v9", 9, teCalculDyna, EnregCalculDynaV9,
                  [](TCComposant& c) {
                      auto& k = dynamic_cast<TCCalculDyna&>(c);
                      // The formula and the merge field both have to be found in the older layout,
                      // where the common part ahead of them differs from the current one.
                      EXPECT_EQ(k.Regle(), QStringLiteral("A+B"));
                      EXPECT_EQ(k.ChampDeFusion, QStringLiteral("FORMULE"));
                      EXPECT_EQ(k.Code(), QStringLiteral("MONTANT"));
                  }}),
    [](const auto& info) { return std::string(info.param.nom); });

// ---------------------------------------------------------------------------------------------
namespace {
// A field-type number as stored in a file of the given version, with the number expected in memory
// after conversion.
struct CasTypeChamp {
    const char* nom;
    int version;
    uint8_t lu;
    int attendu;   // -1: refused
};
KWE_CAS_NOMME(CasTypeChamp, nom)

class Renumerotation : public ::testing::TestWithParam<CasTypeChamp> {};
}

TEST_P(Renumerotation, TypeChampDesVersionsAnciennes)
{
    const CasTypeChamp& cas = GetParam();
    // The record layout changes at version 10, so older versions need the old builder even where
    // only the type number is under test.
    const QByteArray enreg = cas.version < 10 ? EnregDynaV9(cas.lu) : EnregDyna(cas.lu);
    const QByteArray fichier = Fichier(uint8_t(cas.version), Header(), {{teDyna, enreg}});
    TEnregHeader h;
    if (cas.attendu < 0) {
        EXPECT_ANY_THROW(LireTout(fichier, h));
        try {
            // The file is read a second time because EXPECT_ANY_THROW swallows the exception and
            // its kind still has to be checked.
            LireTout(fichier, h);
        } catch (const EMoteurImpression& e) {
            // Files of versions 8 and 9 must end here, since the other handler accepts version 13
            // alone.
            EXPECT_EQ(e.CodeErreur(), ceMauvaisFormat);
        } catch (const EInOutError&) {
            EXPECT_EQ(cas.version, 13);   // the current record refuses a value it cannot hold
        }
        return;
    }
    const auto liste = LireTout(fichier, h);
    auto& d = dynamic_cast<TCChampDynamique&>(*liste[0]);
    EXPECT_EQ(int(d.TypeChamp), cas.attendu);
    // The original type follows the conversion too, so it does not keep the number found in the
    // old file.
    EXPECT_EQ(d.TypeChampOrg, d.TypeChamp);
}

// The cases sit on both sides of each change. A stored 12 becomes 13 in version 9 but stays 12 in
// version 10. A 6 stays 6 in version 8, yet in version 5 it ends as tcPersonnalise, the type that
// 8 gives in version 8.
INSTANTIATE_TEST_SUITE_P(
    Versions, Renumerotation,
    ::testing::Values(CasTypeChamp{"v8_monetaire_devient_cpt", 8, 2, tcMonnetaireCpt},
                      CasTypeChamp{"v8_4", 8, 4, tcMonnetaireSansZeroEtCtsCpt},
                      CasTypeChamp{"v8_5", 8, 5, tcMonnetaireSansZeroCpt},
                      CasTypeChamp{"v8_7", 8, 7, tcMonnetaireSansCtsCpt},
                      CasTypeChamp{"v8_8_personnalise", 8, 8, tcPersonnalise},
                      CasTypeChamp{"v8_9_date", 8, 9, tcDate1},
                      CasTypeChamp{"v8_3_reste", 8, 3, 3},
                      CasTypeChamp{"v8_6_reste", 8, 6, 6},
                      CasTypeChamp{"v9_12_devient_13", 9, 12, 13},
                      CasTypeChamp{"v9_11_reste", 9, 11, 11},
                      CasTypeChamp{"v5_6_monte_deux_fois", 5, 6, tcPersonnalise},
                      CasTypeChamp{"v5_5", 5, 5, tcMonnetaireSansZeroCpt},
                      CasTypeChamp{"v10_12_reste", 10, 12, 12},
                      CasTypeChamp{"v8_10_refuse", 8, 10, -1},
                      CasTypeChamp{"v9_17_hors_type_refuse", 9, 17, -1},
                      CasTypeChamp{"v13_18_hors_type_refuse", 13, 18, -1}),
    [](const auto& info) { return std::string(info.param.nom); });

// ---------------------------------------------------------------------------------------------
TEST(FichierCDE, FormuleDe512CaracteresSansZeroFinal)
{
    TCCalcul c;
    c.SetRegle(QString(512, QLatin1Char('a')));
    const QByteArray enreg = c.Copier();
    // The formula field starts at byte 487 and is filled to its last byte, which leaves no room
    // for a terminating zero.
    EXPECT_EQ(enreg.mid(487, 512), QByteArray(512, 'A'));
    TCCalcul lu;
    lu.Coller(enreg);
    // Reading therefore has to stop at the 512 byte limit by itself; looking for a zero would run
    // past the formula.
    EXPECT_EQ(lu.Regle(), QString(512, QLatin1Char('A')));

    // SetRegle takes the 513th character without complaint; the limit is applied when the record
    // is packed.
    c.SetRegle(QString(513, QLatin1Char('a')));
    try {
        c.Copier();
        ADD_FAILURE() << "formule trop longue acceptée";
    } catch (const EMoteurImpression& e) {
        EXPECT_EQ(e.CodeErreur(), ceAutreErreur);
        // The message names the field by its code, and AUCUN_CODE stands in here because none was
        // set.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Formule mathématique trop longue [AUCUN_CODE]")));
    }
}

TEST(FichierCDE, TexteTropLongOuCoupe)
{
    TCLabel l;
    // One more than a short string can hold, its length being kept in a single byte with a maximum
    // of 255.
    l.Caption = QString(256, QLatin1Char('x'));
    try {
        l.Copier();
        ADD_FAILURE() << "texte de 256 caractères accepté";
    } catch (const EKWEException& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral(".ConvertirEnShortString()")));
        EXPECT_TRUE(e.Message().contains(QStringLiteral("La chaine ne peut pas être convertie car elle dépasse les 255 caractères.")));
    }
    TCLabelCourt court;
    // The short label behaves differently: a caption over its 64 characters is cut without an
    // error, so 100 characters come back as 64.
    court.Caption = QString(100, QLatin1Char('y'));
    TCLabelCourt lu;
    lu.Coller(court.Copier());
    EXPECT_EQ(lu.Caption, QString(64, QLatin1Char('y')));
}

// Neither class has a kind of its own in the file. They are stored as a shape and a rotated label,
// so reading gives those classes back, with the form and the angle preserved.
TEST(FichierCDE, LigneBasseEtTamponReviennentCommeShapeEtXLabel)
{
    auto ligne = std::make_shared<TCHBLigne>();
    auto tampon = std::make_shared<TCTampon>();
    tampon->Temporaire = true;
    tampon->SetAngle(45);
    TEnregHeader h;
    // Using the same header twice works because the bytes are complete before LireTout starts to
    // overwrite it.
    const auto relu = LireTout(EcrireTout(h, {ligne, tampon}), h);
    ASSERT_EQ(relu.size(), 2u);
    EXPECT_EQ(typeid(*relu[0]), typeid(TCShape));
    EXPECT_EQ(dynamic_cast<TCShape&>(*relu[0]).Shape(), cstHBLigne);
    EXPECT_EQ(typeid(*relu[1]), typeid(TCXLabel));
    EXPECT_EQ(dynamic_cast<TCXLabel&>(*relu[1]).Angle(), 45);
}

TEST(FichierCDE, TailleMinimaleApresLecture)
{
    Enreg e(31);
    // Starts from a valid shape record and replaces just its bounds, so nothing else in the record
    // can cause a difference.
    e.zone(0, EnregShape()).rect(0, 10, 10, 12, 10);   // 2 wide, 0 high
    TEnregHeader h;
    const auto liste = LireTout(Fichier(13, Header(), {{teShape, e.b}}), h);
    // Sizes of 2 and 0 are both raised to 5, so a component cannot come back with no visible area.
    EXPECT_EQ(liste[0]->Width, 5);
    EXPECT_EQ(liste[0]->Height, 5);

    // Bounds whose width does not fit in 32 bits are brought back within the page's reach.
    Enreg extreme(31);
    // The width would be 1869108073 + 939524096 = 2808632169, above the 32-bit signed maximum of
    // 2147483647, so subtracting the edges directly would overflow.
    extreme.zone(0, EnregShape()).rect(0, -939524096, 0, 1869108073, INT32_MAX);
    const auto lus = LireTout(Fichier(13, Header(), {{teShape, extreme.b}}), h);
    // The left edge is held at -536870912, and the width and height at 536870912 each, values that
    // can still be added without overflow.
    EXPECT_EQ(lus[0]->Left, -(1 << 29));
    EXPECT_EQ(lus[0]->Width, 1 << 29);
    EXPECT_EQ(lus[0]->Height, 1 << 29);
    EXPECT_EQ(lus[0]->Copier().size(), 31);
}

// ---------------------------------------------------------------------------------------------
// Damaged files through the loader: the failure names the file; what was read before stays.
namespace {
// Besides the error code, each case says how many bands must have been read before the failure.
struct CasEndommage {
    const char* nom;
    QByteArray octets;
    TCodeErreur code;
    int bandesLues;
};
KWE_CAS_NOMME(CasEndommage, nom)

class FichierEndommage : public ::testing::TestWithParam<CasEndommage> {};

// Puts a valid page band ahead of the damaged bytes, so a failure in them happens after one
// successful read. The added bytes must begin with their own type byte.
QByteArray AvecBande(uint8_t version, const QByteArray& suite)
{
    return Fichier(version, Header(), {{teBande, EnregBande(0, 1078, 0xFFFFFF, tbFDP, "Page")}}) + suite;
}
}

TEST_P(FichierEndommage, RefuseAvecLeNomDuFichier)
{
    const CasEndommage& cas = GetParam();
    // Each case writes to its own file, which keeps the cases independent and makes the path in
    // the error message specific to one of them.
    const QString chemin = Dossier() + QStringLiteral("/endommage_%1.cde").arg(QString::fromLatin1(cas.nom));
    kwetest::WriteFile(chemin, cas.octets);
    TListeBandes bandes;
    TListeComposants composants;
    TEnregHeader h;
    try {
        ChargerFichierCDE(chemin, h, bandes, composants);
        ADD_FAILURE() << "fichier accepté";
    } catch (const EMoteurImpression& e) {
        EXPECT_EQ(e.CodeErreur(), cas.code);
        EXPECT_TRUE(e.Message().contains(chemin)) << e.Message().toStdString();
    }
    // The lists belong to the caller and are not emptied on failure, so a caller that catches the
    // error still has to clear them, as done just below.
    EXPECT_EQ(bandes.NbComposants(), cas.bandesLues);
    bandes.DetruireComposants();
    composants.DetruireComposants();
}

// A bad signature gives ceMauvaisFormat; once the signature is accepted, later trouble gives
// ceFichierEndommage. Versions 3 and 14 fall in the second group and bracket the accepted range of
// 4 to 13. The length case claims 200 characters in a caption that holds 64.
INSTANTIATE_TEST_SUITE_P(
    Loader, FichierEndommage,
    ::testing::Values(
        CasEndommage{"pas_de_signature", QByteArray("PDF-1.4 et la suite"), ceMauvaisFormat, 0},
        CasEndommage{"quatre_octets", QByteArray("\x03" "CDE", 4), ceMauvaisFormat, 0},
        CasEndommage{"header_tronque", Signature(13) + Header().left(900), ceFichierEndommage, 0},
        CasEndommage{"record_tronque", AvecBande(13, char(teLabel) + EnregLabel().left(100)), ceFichierEndommage, 1},
        CasEndommage{"type_inconnu", AvecBande(13, QByteArray(1, char(18)) + EnregLabel()), ceFichierEndommage, 1},
        CasEndommage{"type_zero", AvecBande(13, QByteArray(1, char(0))), ceFichierEndommage, 1},
        CasEndommage{"longueur_hors_champ",
                     AvecBande(13, char(teLabelCourt) + Enreg(131).zone(0, EnregLabelCourt()).u8(16, 200).b),
                     ceFichierEndommage, 1},
        CasEndommage{"alignement_hors_enum",
                     AvecBande(13, char(teLabel) + Enreg(322).zone(0, EnregLabel()).u8(320, 3).b),
                     ceFichierEndommage, 1},
        CasEndommage{"version_3", Fichier(3, HeaderAncien(8), {{teShape, EnregShape()}}), ceFichierEndommage, 0},
        CasEndommage{"version_14", Fichier(14, Header(), {{teShape, EnregShape()}}), ceFichierEndommage, 0},
        CasEndommage{"grille_ancienne_hors_borne", Fichier(4, HeaderAncien(70000), {}), ceFichierEndommage, 0}),
    [](const auto& info) { return std::string(info.param.nom); });

TEST(FichierCDE, CouleurSystemeNegative)
{
    Enreg e(322);
    // Replaces the colour at byte 274. The high bit marks a system colour and makes the signed
    // value negative, so code that treats negative colours as invalid would break it.
    e.zone(0, EnregLabel()).i32(274, int32_t(0x8000000F));   // the button-face system colour
    const QByteArray fichier = Fichier(13, Header(), {{teLabel, e.b}});
    TEnregHeader h;
    const auto liste = LireTout(fichier, h);
    EXPECT_EQ(liste[0]->Color, int32_t(0x8000000F));
    EXPECT_LT(liste[0]->Color, 0);
    // The system colour is turned into a real one only when it is converted for drawing; the
    // component keeps the original number, which lets the file be written back unchanged.
    EXPECT_EQ(CouleurVersQColor(liste[0]->Color), QColor(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(EcrireTout(h, liste), fichier);
}
