// Layouts of listing states built with the components themselves and written with the system's
// writer, and the rows they print, for the report engine's tests and benchmark.
#pragma once
#include "platform/db/Field.h"
#include "platform/db/KWEMemTable.h"
#include "printing/miseenpage/U_CreationComposants.h"
#include "printing/miseenpage/U_CreationComposants_Fichier.h"

#include <QFile>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace etatslisting {

struct TBandeDecrite {
    TTypeBande Type;
    QString Nom;
    int Hauteur;
    QString Champ;          // break bands: the break field
    TColor Couleur = clBlanc;
    // Children placed left to right: texts (caption), merge fields ("=" + column), running sums
    // ("+" + code + ":" + formula), system fields ("#" + code).
    std::vector<QString> Textes;
    bool NouvellePage = false;   // break bands
    bool Lecture = false;
};

// A layout: the bands stacked from the top of the page, each with its children.
class TEtatDecrit {
public:
    TEnregHeader Header;
    std::vector<TBandeDecrite> Bandes;
    int LargeurColonne = 90;

    void Ecrire(const QString& Fichier) const
    {
        QFile f(Fichier);
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error("layout file");
        TFichierCDE fichier(f);
        EcrireHeaderCDE(fichier, Header);
        std::vector<std::shared_ptr<TCComposant>> enfants;
        int top = 0;
        for (const TBandeDecrite& d : Bandes) {
            std::shared_ptr<TCBande> b;
            if (d.Type == tbDebutRupture) {
                auto r = std::make_shared<TCRupture>();
                r->Champ = d.Champ;
                r->NouvellePage = d.NouvellePage;
                r->Lecture = d.Lecture;
                b = r;
            } else {
                b = std::make_shared<TCBande>();
            }
            b->SetTypeBande(d.Type);
            b->SetBounds(0, top, 748, d.Hauteur);
            b->Color = d.Couleur;
            b->Nom = d.Nom;
            b->Ecrire(fichier);
            int x = 10;
            for (const QString& t : d.Textes) {
                std::shared_ptr<TCLabel> l;
                if (t.startsWith(QLatin1Char('+'))) {
                    // A running sum: "+CODE:FORMULA".
                    auto c = std::make_shared<TCCalcul>();
                    c->SetCode(t.mid(1).section(QLatin1Char(':'), 0, 0));
                    c->SetRegle(t.section(QLatin1Char(':'), 1));
                    c->TypeCalcul = tcSomme;
                    c->TypeChamp = c->TypeChampOrg = tcMonnetaire;
                    l = c;
                } else if (t.startsWith(QLatin1Char('#'))) {
                    auto c = std::make_shared<TCSysteme>();
                    c->SetCode(t.mid(1));
                    c->TypeChamp = c->TypeChampOrg = tcAlphaNum;
                    l = c;
                } else if (t.startsWith(QLatin1Char('='))) {
                    auto r = std::make_shared<TCRubrique>();
                    r->SetCode(t.mid(1));
                    r->TypeChamp = r->TypeChampOrg = tcAlphaNum;
                    l = r;
                } else {
                    l = std::make_shared<TCLabel>();
                    l->Caption = t;
                }
                l->Font.Name = QStringLiteral("DejaVu Sans");
                l->Font.Size = 8;
                l->Transparent = true;
                l->SetBounds(x, top + 1, LargeurColonne - 4, std::min(14, d.Hauteur - 2));
                enfants.push_back(l);
                x += LargeurColonne;
            }
            top += d.Hauteur;
        }
        for (const auto& c : enfants)
            c->Ecrire(fichier);
    }
};

// Three break levels on F1, F2, F3 over detail rows showing the columns given.
inline TEtatDecrit EtatTroisNiveaux(const std::vector<QString>& Colonnes, int HauteurDetail = 15)
{
    TEtatDecrit e;
    e.Header._TypeAcces = taNormal;
    e.Header._NomEtat = QStringLiteral("Listing");
    e.Bandes = {
        {tbHautDePage, QStringLiteral("ENTETE"), 40, {}, 0xF0E0D0, {QStringLiteral("Listing à trois niveaux")}},
        {tbDebutRupture, QStringLiteral("D1"), 20, QStringLiteral("F1"), 0xE0FFE0, {QStringLiteral("Société"), QStringLiteral("=F1")}},
        {tbDebutRupture, QStringLiteral("D2"), 18, QStringLiteral("F2"), clBlanc, {QStringLiteral("Service"), QStringLiteral("=F2")}},
        {tbDebutRupture, QStringLiteral("D3"), 18, QStringLiteral("F3"), clBlanc, {QStringLiteral("Compte"), QStringLiteral("=F3")}},
        {tbDetail, QStringLiteral("DETAIL"), HauteurDetail, {}, clBlanc, Colonnes},
        {tbFinRupture, QStringLiteral("F3"), 14, {}, clBlanc, {QStringLiteral("Fin compte")}},
        {tbFinRupture, QStringLiteral("F2"), 14, {}, clBlanc, {QStringLiteral("Fin service")}},
        {tbFinRupture, QStringLiteral("F1"), 16, {}, 0xE0FFE0, {QStringLiteral("Fin société")}},
        {tbBasDePage, QStringLiteral("PIED"), 30, {}, clBlanc, {QStringLiteral("Bas de page")}},
    };
    return e;
}

// A table of rows F1, F2, F3, then the other columns, filled by the generator.
inline void RemplirTable(TKWEMemTable& Table, const std::vector<QString>& AutresColonnes, int Lignes,
                         const std::function<QString(int Ligne, int Colonne)>& Valeur)
{
    for (const char* c : {"F1", "F2", "F3"})
        Table.FieldDefs().Add(QString::fromLatin1(c), ftString, 20);
    for (const QString& c : AutresColonnes)
        Table.FieldDefs().Add(c, ftString, 30);
    Table.Open();
    const int n = 3 + int(AutresColonnes.size());
    Table.BeginBulkLoad();
    for (int i = 0; i < Lignes; ++i) {
        std::vector<TFieldValue> v;
        for (int c = 0; c < n; ++c)
            v.emplace_back(Valeur(i, c));
        Table.AppendRecord(v);
    }
    Table.EndBulkLoad();
    Table.First();
}

}   // namespace etatslisting
