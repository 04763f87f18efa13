// Printout of the entry ("Etat préparatoire"): 20,000 activities with 10 amount columns (two
// lines each) and a label. Times the preparation as "Impression..." runs it (the print table
// built from the work table, then the report's pages), beside the lower bound of a plain
// QPainter loop that draws the same texts, in the same fonts and at the same places, on as many
// recorded pages. Each figure is the median of several runs. Arguments (optional): activities,
// runs.
#include "core/U_KWEDemarrage.h"
#include "forms/U_Test.h"
#include "platform/db/KWEMemTable.h"
#include "platform/report/Rapport.h"
#include "platform/report/Rapport_MiseEnPage.h"
#include "platform/rtl/CodePage.h"
#include "varentry/F_EditionSaisieRapideVariableAutonome.h"
#include "varentry/U_FichierTravail.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPicture>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int NbColonnes = 10;

QByteArray Generer(int nbActivites)
{
    QString t = QStringLiteral("Code salarié;Nom;Prénom;Date ent.;Plan de paie;");
    for (int c = 0; c < NbColonnes; ++c)
        t += QStringLiteral("%1_%2(Prime exceptionnelle n°%3);").arg(100 + c).arg(c % 6 + 1).arg(c);
    t += QStringLiteral("0_0T(Pied);\r\n");
    for (int a = 0; a < nbActivites; ++a) {
        t += QStringLiteral("#%1;Nom%2;Prénom%2;01/03/2019;#01;").arg(100000 + (a * 7919) % 900000).arg(a);
        for (int c = 0; c < NbColonnes; ++c)
            t += (a + c) % 7 == 0 ? QStringLiteral("$L$Texte de vingt car;") : QStringLiteral("%1,%2;").arg((a * 31 + c) % 5000).arg(c % 100);
        t += a % 3 == 0 ? QStringLiteral("Ligne un£¤Ligne deux;\r\n") : QStringLiteral(";\r\n");
    }
    return StringToAnsi(t);
}

double Ms(QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

double Mediane(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

int Argument(int argc, char** argv, int i, int defaut)
{
    return argc > i ? std::max(1, std::atoi(argv[i])) : defaut;
}

}   // namespace

int main(int argc, char** argv)
{
    InitialiserTasProcessus();
    const int nbActivites = Argument(argc, argv, 1, 20000);
    const int nbEssais = Argument(argc, argv, 2, 3);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dossier;
    const QString fichier = QDir(dossier.path()).filePath(QStringLiteral("variables.csv"));
    {
        QFile f(fichier);
        f.open(QIODevice::WriteOnly);
        f.write(Generer(nbActivites));
    }
    const QString script = QDir(dossier.path()).filePath(QStringLiteral("s.mac"));
    {
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        f.write("#RIEN\r\n");
    }
    ChargerMacros(script);

    TKWEMemTable table;
    TFichierTravail travail(table);
    if (!travail.ChargerFichierTravail(fichier)) {
        std::fprintf(stderr, "load failed\n");
        return 1;
    }
    TFormEditionSaisieRapideVariableAutonome edition;
    edition.CodeEtab = fichier;
    edition.kbmMemTableDEP = &table;
    edition.Colonnes = &travail.Colonnes();
    for (const TColonneVariable& c : travail.Colonnes())
        if (c.EstMontant()) {
            edition.ListeCol << c.Titre;
            edition.ListeChp << c.NomChamp;
        }
    TRapport& rapport = *edition.QuickRep();

    std::vector<double> tables, pages, bornes;
    int nbPages = 0;
    size_t nbTextes = 0;
    for (int essai = 0; essai < nbEssais; ++essai) {
        QElapsedTimer t;
        t.start();
        edition.ConstruireTableImpression();
        tables.push_back(Ms(t));
        t.restart();
        rapport.Prepare();
        pages.push_back(Ms(t));
        nbPages = rapport.Pages().NombrePages();

        // Lower bound: the same texts drawn with a plain QPainter on as many recorded pages, in
        // the report's internal units, one font for all (the detail's 8 points).
        const std::vector<std::vector<TTexteEnregistre>> textes = rapport.Pages().Textes;
        QFont police(QStringLiteral("DejaVu Sans"), 8);
        const QFont interne = MesureRapport::PoliceInterne(police);
        nbTextes = 0;
        t.restart();
        std::vector<QPicture> images(textes.size());
        for (size_t p = 0; p < textes.size(); ++p) {
            QPainter peintre(&images[p]);
            peintre.setFont(interne);
            for (const TTexteEnregistre& texte : textes[p])
                peintre.drawText(QPointF(texte.X * 10.0, texte.Y * 10.0), texte.Texte);
            nbTextes += textes[p].size();
        }
        bornes.push_back(Ms(t));
    }
    const double table_ = Mediane(tables), pages_ = Mediane(pages), borne = Mediane(bornes);
    std::printf("Etat préparatoire: %d activities x %d amount columns, %d pages, %zu texts (median of %d runs)\n",
                nbActivites, NbColonnes, nbPages, nbTextes, nbEssais);
    std::printf("  print table built        %9.1f ms\n", table_);
    std::printf("  report pages prepared    %9.1f ms\n", pages_);
    std::printf("  whole preparation        %9.1f ms\n", table_ + pages_);
    std::printf("  lower bound (QPainter)   %9.1f ms\n", borne);
    std::printf("  ratio                    %9.2f\n", borne > 0 ? (table_ + pages_) / borne : 0.0);
    return 0;
}
