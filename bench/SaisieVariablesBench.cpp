// Work file of payroll variables: 5,000 activities x 120 variable columns (establishment mode).
// Times the load, the write, a duplicate and a 10 % variation on one column and a full sort,
// beside the lower bound of reading, decoding, splitting into fields and writing back with no
// table. Each figure is the median of several runs. Then a wide file (few activities, thousands
// of columns), whose load time grows with the column count only if finding a field by its name
// does. Arguments (optional): activities, columns, runs, columns of the wide file; a small file
// under valgrind's callgrind shows where the time goes.
#include "forms/U_Test.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Currency.h"
#include "varentry/F_SaisieRapideVariablesAutonome.h"
#include "varentry/U_FichierTravail.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

QByteArray Generer(int nbActivites, int nbColonnes)
{
    QString t = QStringLiteral("Code établissement;Code salarié;Nom;Prénom;Date ent.;Plan de paie;");
    for (int c = 0; c < nbColonnes; ++c)
        t += QStringLiteral("%1_%2(Variable n°%3);").arg(1000 + c).arg(c % 6 + 1).arg(c);
    t += QStringLiteral("\r\n");
    for (int a = 0; a < nbActivites; ++a) {
        t += QStringLiteral("#E%1;#%2;Nom%3é;Prénom%3;01/03/2019;#01;").arg(a % 7).arg(100000 + (a * 7919) % 900000).arg(a);
        for (int c = 0; c < nbColonnes; ++c)
            t += (a + c) % 5 == 0 ? QStringLiteral(";") : QStringLiteral("%1,%2;").arg((a * 31 + c) % 5000).arg(c % 100);
        t += QStringLiteral("\r\n");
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
    const int nbActivites = Argument(argc, argv, 1, 5000);
    const int nbColonnes = Argument(argc, argv, 2, 120);
    const int nbEssais = Argument(argc, argv, 3, 5);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dossier;
    const QString fichier = QDir(dossier.path()).filePath(QStringLiteral("variables.csv"));
    {
        QFile f(fichier);
        f.open(QIODevice::WriteOnly);
        f.write(Generer(nbActivites, nbColonnes));
    }
    // Messages would wait for a click: a script in progress takes them.
    const QString script = QDir(dossier.path()).filePath(QStringLiteral("s.mac"));
    {
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        f.write("#RIEN\r\n");
    }
    ChargerMacros(script);

    std::vector<double> bornes, chargements, ecritures, duplications, variations, tris;
    bool charge = true, ecrit = true;
    for (int essai = 0; essai < nbEssais; ++essai) {
        QElapsedTimer t;
        // Lower bound: read, decode, split, join, encode, write.
        t.start();
        {
            QFile f(fichier);
            f.open(QIODevice::ReadOnly);
            const QString texte = AnsiToString(f.readAll());
            QString sortie;
            sortie.reserve(texte.size());
            for (QStringView ligne : QStringView(texte).split(u'\n')) {
                for (QStringView champ : ligne.split(u';'))
                    sortie += champ, sortie += u';';
                sortie += u'\n';
            }
            QSaveFile s(QDir(dossier.path()).filePath(QStringLiteral("borne.csv")));
            s.open(QIODevice::WriteOnly);
            s.write(StringToAnsi(sortie));
            s.commit();
        }
        bornes.push_back(Ms(t));

        TKWEMemTable table;
        TFichierTravail travail(table);
        t.restart();
        charge = travail.ChargerFichierTravail(fichier) && charge;
        chargements.push_back(Ms(t));
        table.SetIndexName(QStringLiteral("ETA_SAL_CODE"));
        t.restart();
        ecrit = travail.EnregistrerFichierTravail(QDir(dossier.path()).filePath(QStringLiteral("sortie.csv"))) && ecrit;
        ecritures.push_back(Ms(t));

        TField* f = table.FieldByName(travail.Colonnes()[3 % travail.Colonnes().size()].NomChamp);
        t.restart();
        table.DisableControls();
        for (table.First(); !table.Eof(); table.Next()) {
            table.Edit();
            f->SetAsCurrency(Currency::FromRaw(125000));
            table.Post();
        }
        table.EnableControls();
        duplications.push_back(Ms(t));
        t.restart();
        table.DisableControls();
        for (table.First(); !table.Eof(); table.Next()) {
            if (f->IsNull())
                continue;
            const Currency c = TFormSaisieRapideVariablesAutonome::Varier(f->AsCurrency(), 1, Currency(10));
            table.Edit();
            f->SetAsCurrency(c);
            table.Post();
        }
        table.EnableControls();
        variations.push_back(Ms(t));
        t.restart();
        table.SetIndexName(QStringLiteral("SAL_NOM_PRE"));
        table.First();
        tris.push_back(Ms(t));
    }

    const double borne = Mediane(bornes), chargement = Mediane(chargements), ecriture = Mediane(ecritures);
    std::printf("Work file %d activities x %d columns (%s, %s), median of %d runs\n", nbActivites, nbColonnes,
                charge ? "loaded" : "LOAD FAILED", ecrit ? "written" : "WRITE FAILED", nbEssais);
    std::printf("lower bound (read+decode+split+write): %8.1f ms\n", borne);
    std::printf("load:                                  %8.1f ms\n", chargement);
    std::printf("write:                                 %8.1f ms\n", ecriture);
    std::printf("load+write / lower bound:              %8.2f x\n", (chargement + ecriture) / borne);
    std::printf("duplicate on one column:               %8.1f ms\n", Mediane(duplications));
    std::printf("10 %% variation on one column:          %8.1f ms\n", Mediane(variations));
    std::printf("full sort (name index):                %8.1f ms\n", Mediane(tris));

    // Wide file: its lower bound is the same reading and splitting.
    const int nbColonnesLarge = Argument(argc, argv, 4, 4000);
    const QString large = QDir(dossier.path()).filePath(QStringLiteral("large.csv"));
    {
        QFile f(large);
        f.open(QIODevice::WriteOnly);
        f.write(Generer(2, nbColonnesLarge));
    }
    std::vector<double> bornesLarge, chargementsLarge;
    bool chargeLarge = true;
    for (int essai = 0; essai < nbEssais; ++essai) {
        QElapsedTimer t;
        t.start();
        {
            QFile f(large);
            f.open(QIODevice::ReadOnly);
            const QString texte = AnsiToString(f.readAll());
            qsizetype champs = 0;
            for (QStringView ligne : QStringView(texte).split(u'\n'))
                champs += ligne.split(u';').size();
            if (champs == 0)
                std::printf("empty wide file\n");
        }
        bornesLarge.push_back(Ms(t));
        TKWEMemTable table;
        TFichierTravail travail(table);
        t.restart();
        chargeLarge = travail.ChargerFichierTravail(large) && chargeLarge;
        chargementsLarge.push_back(Ms(t));
    }
    std::printf("Wide work file 2 activities x %d columns (%s), median of %d runs\n", nbColonnesLarge,
                chargeLarge ? "loaded" : "LOAD FAILED", nbEssais);
    std::printf("lower bound (read+decode+split):       %8.1f ms\n", Mediane(bornesLarge));
    std::printf("load:                                  %8.1f ms\n", Mediane(chargementsLarge));
    return 0;
}
