// Work file of payroll variables: 5,000 activities x 120 variable columns (establishment mode).
// Times the load, the write, a duplicate and a 10 % variation on one column and a full sort,
// beside the lower bound of reading, decoding, splitting into fields and writing back with no
// table. Each figure is the median of several runs. Then a wide file (few activities, thousands
// of columns), whose load time grows with the column count only if finding a field by its name
// does. Arguments (optional): activities, columns, runs, columns of the wide file; a small file
// under valgrind's callgrind shows where the time goes. Then the whole program run as a process
// (load, validate, write back, quit) on the same file and on a file of 4 lines, whose processor
// time has a budget of 120 ms (the program's start), and the processor time of the start-up steps
// the program takes from the management layer (the workstation checks, the look-up of a client
// service), each on its first call in this process as in the program.
#include "core/U_KWEDemarrage.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FichierSur.h"
#ifndef KWE_BORNE_PROCESSUS
#include "forms/U_Test.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/Currency.h"
#include "varentry/F_SaisieRapideVariablesAutonome.h"
#include "varentry/U_FichierTravail.h"
#endif
#ifdef KWE_DEMARRAGE_GESTION
#include "common/U_Programme.h"
#include "common/U_UtilsGestionGeneral.h"
#include "common/U_UtilsGestion_Demarrage.h"

#include <QPrinterInfo>
#include <ctime>
#endif

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

#ifndef KWE_BORNE_PROCESSUS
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

#ifdef KWE_DEMARRAGE_GESTION
// Processor time of this process so far (user + system), in ms.
double ProcesseurMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
#endif

double Mediane(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

int Argument(int argc, char** argv, int i, int defaut)
{
    return argc > i ? std::max(1, std::atoi(argv[i])) : defaut;
}

#ifdef KWE_PROGRAMME_SAISIE
// One run of the whole program in its own folder: a copy of the executable beside the work file
// (the file it opens) and a script that validates, which writes the file back and closes the
// window (or the plain Qt bound program on that file). Wall time and the child's processor time (user + system), in ms; false when it failed.
struct TProcessusSaisie {
    double Mur = 0, Processeur = 0;
    bool Reussi = false;
};

TProcessusSaisie LancerProgrammeSaisie(const QString& dossier, const QString& borne = QString())
{
    TProcessusSaisie r;
    const QByteArray programme = borne.isEmpty()
        ? QFile::encodeName(QDir(dossier).filePath(QStringLiteral("SaisieVariables")))
        : QFile::encodeName(borne);
    const QByteArray macro = borne.isEmpty()
        ? "/MACRO=" + QFile::encodeName(QDir(dossier).filePath(QStringLiteral("s.mac")))
        : QFile::encodeName(QDir(dossier).filePath(QStringLiteral("variables.csv")));
    char* args[] = {const_cast<char*>(programme.constData()), const_cast<char*>(macro.constData()), nullptr};
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, programme.constData(), nullptr, nullptr, args, environ) != 0)
        return r;
    int etat = 0;
    struct rusage usage {};
    if (wait4(pid, &etat, 0, &usage) != pid)
        return r;
    r.Mur = Ms(t);
    r.Processeur = (double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3) +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    r.Reussi = WIFEXITED(etat) && WEXITSTATUS(etat) == 0;
    return r;
}

// Prepares the folder of a whole-program run on a file of that many activities and columns.
bool PreparerProgrammeSaisie(const QString& dossier, int nbActivites, int nbColonnes)
{
    QDir().mkpath(dossier);
    const QString copie = QDir(dossier).filePath(QStringLiteral("SaisieVariables"));
    QFile::remove(copie);
    // KWE_BENCH_PROGRAMME_SAISIE: another build of the program, to compare.
    if (!QFile::copy(qEnvironmentVariable("KWE_BENCH_PROGRAMME_SAISIE", QStringLiteral(KWE_PROGRAMME_SAISIE)), copie))
        return false;
    QFile f(QDir(dossier).filePath(QStringLiteral("variables.csv")));
    QFile s(QDir(dossier).filePath(QStringLiteral("s.mac")));
    return f.open(QIODevice::WriteOnly) && f.write(Generer(nbActivites, nbColonnes)) >= 0 &&
           s.open(QIODevice::WriteOnly) &&
           s.write("#FORMSAISIERAPIDEVARIABLESAUTONOME\r\nBITBTNVALIDER CLIQUER\r\n") > 0;
}
#endif

}   // namespace

#endif

#ifdef KWE_BORNE_PROCESSUS
// The plain Qt bound of the whole program: a Qt application with one window, the work file read,
// decoded, split, joined, encoded and written back.
int main(int argc, char** argv)
{
    InitialiserTasProcessus();
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QWidget fenetre;
    fenetre.show();
    QApplication::processEvents();
    const QString fichier = QFile::decodeName(argv[1]);
    QFile f(fichier);
    if (!f.open(QIODevice::ReadOnly))
        return 1;
    const QString texte = AnsiToString(f.readAll());
    f.close();
    QString sortie;
    sortie.reserve(texte.size());
    for (QStringView ligne : QStringView(texte).split(u'\n')) {
        for (QStringView champ : ligne.split(u';'))
            sortie += champ, sortie += u';';
        sortie += u'\n';
    }
    int erreur = 0;
    return TFichierSur::Enregistrer(fichier + QStringLiteral(".borne"), StringToAnsi(sortie), erreur) ? 0 : 1;
}
#else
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

#ifdef KWE_DEMARRAGE_GESTION
    // The program's start-up steps of the management layer, each once as the program runs them:
    // the printer list first (its first call loads the print system's plug-in), then the other
    // workstation checks (date format, screen, formats, globals), then the look-up of a client
    // service beside the program. Their lower bound: reading the screen's width, nothing loaded.
    {
        double t0 = ProcesseurMs();
        const int largeur = LargeurEcranPrincipal();
        const double borneEcran = ProcesseurMs() - t0;
        t0 = ProcesseurMs();
        ControlerImprimantes([] { return QPrinterInfo::availablePrinterNames(); });
        const double imprimantes = ProcesseurMs() - t0;
        t0 = ProcesseurMs();
        InitialiserUtilsGestion();
        const double controles = ProcesseurMs() - t0;
        t0 = ProcesseurMs();
        const bool serviceClient = !ChoisirModuleOxaClientCOM(KWEProgramme::RepertoireExecutable()).isEmpty();
        const double recherche = ProcesseurMs() - t0;
        std::printf("Start-up steps of the program, first call, processor time (screen %d pixels wide)\n", largeur);
        std::printf("lower bound (screen width read):       %8.2f ms\n", borneEcran);
        std::printf("printer list:                          %8.2f ms\n", imprimantes);
        std::printf("the other workstation checks:          %8.2f ms\n", controles);
        std::printf("client service look-up (%s):     %8.2f ms\n", serviceClient ? "found" : " none", recherche);
    }
#endif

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
            // Saved as the system saves its files (TFichierSur: checked writes, fsync, rename).
            int erreur = 0;
            TFichierSur::Enregistrer(QDir(dossier.path()).filePath(QStringLiteral("borne.csv")), StringToAnsi(sortie), erreur);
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

#ifdef KWE_PROGRAMME_SAISIE
    // The whole program, started as a user starts it (settings and temporary files in the
    // bench's folder): on the same file, then on a file of 4 lines (its fixed start).
    qputenv("KWE_REGISTRE", QFile::encodeName(QDir(dossier.path()).filePath(QStringLiteral("registre"))));
    qputenv("TMPDIR", QFile::encodeName(dossier.path()));
    struct TCasProcessus {
        const char* Nom;
        int Activites;
        std::vector<double> Murs, Processeurs, BornesMurs, BornesProcesseurs;
        bool Reussi = true;
    };
    TCasProcessus casProcessus[] = {{"Whole program, same file", nbActivites, {}, {}, {}, {}},
                                    {"Whole program, 4-line file", 3, {}, {}, {}, {}}};
    for (TCasProcessus& c : casProcessus) {
        const QString sous = QDir(dossier.path()).filePath(QString::fromLatin1(c.Activites == 3 ? "p4" : "pn"));
        for (int essai = 0; essai < nbEssais; ++essai) {
            // The file is written back by each run: start again from the same one.
            if (!PreparerProgrammeSaisie(sous, c.Activites, nbColonnes)) {
                c.Reussi = false;
                break;
            }
            const TProcessusSaisie b = LancerProgrammeSaisie(sous, QStringLiteral(KWE_BORNE_SAISIE));
            const TProcessusSaisie r = LancerProgrammeSaisie(sous);
            c.Reussi = c.Reussi && r.Reussi && b.Reussi;
            c.Murs.push_back(r.Mur);
            c.Processeurs.push_back(r.Processeur);
            c.BornesMurs.push_back(b.Mur);
            c.BornesProcesseurs.push_back(b.Processeur);
        }
        std::printf("%s %s\n", c.Nom, c.Reussi ? "(ok)" : "(FAILED)");
        std::printf("  lower bound (plain Qt process):      %8.1f ms wall, %8.1f ms CPU\n", Mediane(c.BornesMurs),
                    Mediane(c.BornesProcesseurs));
        std::printf("  program:                             %8.1f ms wall, %8.1f ms CPU, CPU / bound %5.2f x\n",
                    Mediane(c.Murs), Mediane(c.Processeurs),
                    Mediane(c.Processeurs) / std::max(1e-3, Mediane(c.BornesProcesseurs)));
        // The start of the program: a file of 4 lines costs it nearly nothing.
        if (c.Activites == 3) {
            constexpr double Budget = 120;
            std::printf("  start budget:                        %8.1f ms CPU, %s (best run %.1f ms)\n", Budget,
                        Mediane(c.Processeurs) <= Budget ? "within" : "OVER",
                        *std::min_element(c.Processeurs.begin(), c.Processeurs.end()));
        }
    }
#endif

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
#endif
