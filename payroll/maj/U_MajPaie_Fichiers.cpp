// The passes of the update-file converter: export, import, legacy conversion.
#include "clientservice/ged/F_IntErreurs.h"
#include "common/U_UtilsGestion.h"
#include "core/U_EGestion.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "forms/F_Attente.h"
#include "forms/U_KweMessageDlg.h"
#include "payroll/donnees/D_BDDPaie.h"
#include "payroll/maj/U_MajPaie.h"
#include "platform/db/Field.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FichierSur.h"
#include "platform/rtl/Format.h"
#include "platform/ui/Form.h"

#include <QFileInfo>
#include <QListWidget>

namespace mjpfichiers {

// Moves parameter lines between the MAJ_PAIE table of the reference base and ".mjp" text files,
// and converts files of the older MRL format into that same form. The export, import and
// conversion methods share one waiting window: each sets its position, maximum and text, puts the
// work in SurTraitement, then calls Executer. The version and file path they work on are held in
// the object, so the version must be set before an import or a conversion. Small helpers read and
// write the ANSI files, count rows and show the shared error-list window.
const QString KReference = QStringLiteral("DB_C_PAIEZX");

// Paths are built with backslashes, as in FichierMJPParDefaut, and Qt takes only the forward slash
// as separator on every platform. "C:\tmp\SeqRub.mjp" becomes "C:/tmp/SeqRub.mjp". Each helper
// that touches the disk goes through here, so callers may pass either form.
QString CheminLocal(const QString& Chemin) { return QString(Chemin).replace(QLatin1Char('\\'), QLatin1Char('/')); }

// Without the slash conversion, a backslash path could come back whole instead of as its last
// part.
QString NomSeul(const QString& Chemin) { return QFileInfo(CheminLocal(Chemin)).fileName(); }

// The lines of a text file (CR LF or LF), read as ANSI characters; none when it cannot be read.
bool LireLignes(const QString& Chemin, QStringList& Lignes)
{
    QByteArray octets;
    int erreur = 0;
    // On a failed read Lignes is left as the caller passed it, so the result must be tested before
    // the lines are used.
    if (!TFichierSur::Lire(CheminLocal(Chemin), octets, erreur))
        return false;
    QString texte = AnsiToString(octets);
    texte.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Lignes = texte.split(u'\n');
    // The end of the last line yields one empty piece: "A\r\nB\r\n" splits into "A", "B" and "",
    // and the last is dropped. Only one is removed, so blank lines before it still count as lines.
    // An empty file gives an empty list and true.
    if (!Lignes.isEmpty() && Lignes.last().isEmpty())
        Lignes.removeLast();
    return true;
}

// Lines written in the ANSI code page with CR LF ends, through the saving routine.
void EcrireLignes(const QString& Chemin, const QStringList& Lignes)
{
    QByteArray octets;
    // Every line gets its end, the last included, which is what LireLignes expects when it drops
    // the final empty piece. An empty list writes an empty file.
    for (const QString& l : Lignes)
        octets += StringToAnsi(l) + QByteArrayLiteral("\r\n");
    TFichierSur::EnregistrerOuLever(CheminLocal(Chemin), octets);
}

// A directory of that name does not count as the file.
bool Existe(const QString& Chemin)
{
    const QFileInfo f(CheminLocal(Chemin));
    return f.exists() && f.isFile();
}

// The statement must name its count NBENREG, since the result is read by that name. No row at all
// counts as 0.
int Compter(const QString& Requete)
{
    auto q = KWEBdd::CreerRequete(KReference, Requete);
    return q->Eof() ? 0 : q->FieldByName(QStringLiteral("NBENREG"))->AsInteger();
}

// Shows the shared error-list window modally with its caption as print title.
void MontrerRapport(const QString& Legende, const QStringList& Lignes, bool Vider)
{
    // The window is shared, so with Vider false the new lines follow those it already holds, while
    // its title is replaced.
    TFormIntErreurs* f = FormIntErreursGed();
    if (Vider)
        f->ListBoxErreurs()->clear();
    f->setWindowTitle(Legende);
    f->ListBoxErreurs()->addItems(Lignes);
    f->AfficherFeuille();
}

} // namespace mjpfichiers
using namespace mjpfichiers;

// Creating a converter empties the shared error list, whoever filled it, so reports still needed
// must have been shown before.
TImportationSeqRub::TImportationSeqRub()
    : FAttente(std::make_unique<TAttente>())
{
    FormIntErreursGed()->ListBoxErreurs()->clear();
}

// Defined here, where F_Attente.h makes TAttente a complete type, as its deletion requires.
TImportationSeqRub::~TImportationSeqRub() = default;

QString TImportationSeqRub::FichierMJPParDefaut()
{
    return ParametrageCommun().RepTemporaire + QStringLiteral("\\SeqRub.mjp");
}

// Writes the lines above Version, not those equal to it: with 86, the lines of version 87 and
// later go out. True means that such lines existed, even if the filter then kept none of them and
// the file is empty.
bool TImportationSeqRub::ExporterFichierMJP(int Version)
{
    const int nombre = Compter(Format(QStringLiteral("SELECT COUNT(MAJ_CODE) as NBENREG FROM MAJ_PAIE WHERE (MAJ_VERSION > %d)"),
                                      {Version}));
    // Leaves before any path or file is touched: a file from an earlier export stays on disk, so
    // the caller must rely on the result and not on the file being there.
    if (nombre == 0)
        return false;
    FVersionMAJ = Version;
    FFichierMJP = FichierMJPParDefaut();
    FAttente->SetPosition(0);
    FAttente->SetValeurMax(nombre);
    FAttente->SetTexte(QStringLiteral("Creation du fichier..."));
    FAttente->SurTraitement = [this](QObject*) {
        QStringList lignes;
        // The condition is the one counted above, so the bar's maximum matches the rows read. The
        // order by version, then MAJ_ORDRE, then MAJ_CODE becomes the order of lines in the file,
        // and so the order in which they are later applied.
        auto q = KWEBdd::CreerRequete(
            KReference, Format(QStringLiteral("SELECT MAJ_DOMAINE, MAJ_COMMANDE, MAJ_CLE, MAJ_OPTIONS, MAJ_VALEUR, MAJ_LIB, "
                                              "MAJ_VERSION FROM MAJ_PAIE WHERE (MAJ_VERSION > %d) ORDER BY MAJ_VERSION, "
                                              "MAJ_ORDRE, MAJ_CODE"),
                               {FVersionMAJ}));
        const auto champ = [&q](const char* nom) { return q->FieldByName(QString::fromLatin1(nom))->AsString(); };
        for (; !q->Eof(); q->Next()) {
            TypeMajPaie m;
            m.Domaine = champ("MAJ_DOMAINE");
            m.Commande = champ("MAJ_COMMANDE");
            m.Cle = champ("MAJ_CLE");
            m.Options = champ("MAJ_OPTIONS");
            m.Valeur = champ("MAJ_VALEUR");
            m.Lib = champ("MAJ_LIB");
            m.Version = q->FieldByName(QStringLiteral("MAJ_VERSION"))->AsInteger();
            if (EstLigneReprise(CodeDomaine(m.Domaine), m.Commande, m.Options, QString(), false))
                lignes << TexteLigneMJP(m);
            // Advances for rows left out too, since the maximum counts them.
            FAttente->SetPosition(FAttente->Position() + 1);
        }
        // The file is written only once all rows have been read, so an error in the query does not
        // leave a half-filled file.
        EcrireLignes(FFichierMJP, lignes);
    };
    FAttente->Executer();
    return true;
}

// Opens no transaction: the caller must hold one on Base, or a failure midway would leave the
// earlier lines stored. One statement serves all lines, and all seven parameters are set again
// before each execution so that no value carries over from the line before.
void TImportationSeqRub::ImporterLignesMJP(TKWEDataBase& Base, const QStringList& Lignes)
{
    // The texts are bound as they are read: a double quote is stored, never taken as SQL.
    TKWERequeteRepetee insertion(
        Base, QStringLiteral("INSERT INTO MAJ_PAIE (MAJ_DOMAINE, MAJ_COMMANDE, MAJ_CLE, MAJ_OPTIONS, MAJ_VALEUR, MAJ_LIB, "
                              "MAJ_VERSION) VALUES (:MAJ_DOMAINE, :MAJ_COMMANDE, :MAJ_CLE, :MAJ_OPTIONS, :MAJ_VALEUR, "
                              ":MAJ_LIB, :MAJ_VERSION)"));
    for (const QString& ligne : Lignes) {
        TypeMajPaie m;
        LireLigneMJP(ligne, FVersionMAJ, m);
        const QChar code = CodeDomaine(m.Domaine);
        // Done ahead of the filter, so that lines which are not kept are passed to the count as
        // well.
        CompterElement(code);
        if (EstLigneReprise(code, m.Commande, m.Options, ligne, false)) {
            insertion.ParamByName(QStringLiteral("MAJ_DOMAINE")).SetAsString(m.Domaine);
            insertion.ParamByName(QStringLiteral("MAJ_COMMANDE")).SetAsString(m.Commande);
            insertion.ParamByName(QStringLiteral("MAJ_CLE")).SetAsString(m.Cle);
            insertion.ParamByName(QStringLiteral("MAJ_OPTIONS")).SetAsString(m.Options);
            insertion.ParamByName(QStringLiteral("MAJ_VALEUR")).SetAsString(m.Valeur);
            insertion.ParamByName(QStringLiteral("MAJ_LIB")).SetAsString(m.Lib);
            insertion.ParamByName(QStringLiteral("MAJ_VERSION")).SetAsInteger(m.Version);
            insertion.Executer();
        }
        FAttente->SetPosition(FAttente->Position() + 1);
    }
}

// Returns without a message when the file is missing or unreadable. The reports are built only
// after the waiting window has run the import, because they read the counters and the table it
// fills.
void TImportationSeqRub::ImporterFichierMJP()
{
    if (FFichierMJP.isEmpty())
        FFichierMJP = FichierMJPParDefaut();
    QStringList lignes;
    if (!Existe(FFichierMJP) || !LireLignes(FFichierMJP, lignes))
        return;
    bool effacer = false;
    // Lines already stored for this version need a choice: yes erases them first, no adds the
    // file's lines beside them, and any other answer leaves before anything is written.
    if (Compter(Format(QStringLiteral("SELECT COUNT(MAJ_CODE) as NBENREG FROM MAJ_PAIE WHERE (MAJ_VERSION = %d)"), {FVersionMAJ})) > 0) {
        const int reponse = KweMessageDlg::Afficher(
            QStringLiteral("Des données ont été trouvées pour cette version.\rVoulez vous les écraser ? \rOUI: Effacer les "
                           "données.\rNON: Continuer sans effacer les données.\rANNULER: Abandonner l'importation."),
            mtConfirmation, mbYesNoCancel);
        if (reponse == mrYes)
            effacer = true;
        else if (reponse != mrNo)
            return;
    }
    FAttente->SetPosition(0);
    FAttente->SetValeurMax(int(lignes.size()));
    FAttente->SetTexte(QStringLiteral("Importation en cours..."));
    // lignes is captured by reference, so the handler must finish before this method returns;
    // effacer is copied.
    FAttente->SurTraitement = [this, &lignes, effacer](QObject*) {
        // The counters belong to the object: without this, a second import would add its figures
        // to those of the first.
        ReinitialiserCompteurs();
        // Checked before the transaction opens, so the rollback below is never asked for a block
        // that was not begun.
        TKWEDataBase* base = DataModuleBDDPaie()->DatabaseC_PAIEZX();
        if (!base)
            throw EGestion(QStringLiteral("Base de données \"DB_C_PAIEZX\" introuvable !"));
        // The file is imported whole or not at all: the erasing of the version and every line in
        // one transaction.
        base->DebutBlocTransactionnel(false);
        try {
            if (effacer)
                KWEBdd::ExecuterSQL(KReference, Format(QStringLiteral("DELETE * FROM MAJ_PAIE WHERE MAJ_VERSION = %d"), {FVersionMAJ}));
            ImporterLignesMJP(*base, lignes);
            base->FinBlocTransactionnel();
        } catch (...) {
            // The counters go back with the rows, so they do not report lines that the rollback
            // has removed.
            base->AnnulerBlocTransactionnel();
            ReinitialiserCompteurs();
            throw;
        }
    };
    FAttente->Executer();

    const auto ligne = [](const char* texte, int a, int b) { return QString::fromUtf8(texte).arg(a).arg(b); };
    RapportMJP = {QStringLiteral("Détail des éléments qui ont été importés à partir du fichier %1 :").arg(NomSeul(FFichierMJP)),
                  ligne("  - Rubriques: %1 éléments dont %2 ont été repris.", NbEnregRUB, NbEnregRUBOK),
                  ligne("  - Plans de paie : %1 éléments dont %2 ont été repris.", NbEnregPLP, NbEnregPLPOk),
                  ligne("  - Paramètrage OD-DUCS : %1 éléments dont %2 ont été repris.", NbEnregPOD, NbEnregPODOK),
                  ligne("  - Libellés: %1 éléments dont %2 ont été repris.", NbEnregLIB, NbEnregLIBOK),
                  ligne("  - Libellés DUCS: %1 éléments dont %2 ont été repris.", NbEnregLOD, NbEnregLODOK),
                  ligne("  - Variables: %1 éléments dont %2 ont été repris.", NbEnregVAR, NbEnregVAROK),
                  ligne("  - Fichiers: %1 fichiers dont %2 seront repris.", NbEnregFic, NbEnregFicOK),
                  QStringLiteral("  - TOTAL des enregistrements : %1")
                      .arg(NbEnregRUB + NbEnregPLP + NbEnregPOD + NbEnregLIB + NbEnregLOD + NbEnregVAR + NbEnregFic),
                  QStringLiteral("  - TOTAL des enregistrements qui seront repris : %1")
                      .arg(NbEnregRUBOK + NbEnregPLPOk + NbEnregPODOK + NbEnregLIBOK + NbEnregLODOK + NbEnregVAROK + NbEnregFicOK),
                  QString()};

    // Read back from the table, so these totals may exceed the import's: with 30 rubric lines
    // already stored, the answer no and 12 more inserted, the count is 42. The report below takes
    // the totals by index, so the order of the domains here must match its lines.
    std::vector<int> totaux;
    for (const char* domaine : {"RUB", "PLP", "POD", "LIB", "LOD", "VAR"})
        totaux.push_back(Compter(Format(QStringLiteral("SELECT Count(MAJ_CODE) as NBENREG FROM MAJ_PAIE WHERE ((MAJ_VERSION = %d) "
                                                       "AND (MAJ_DOMAINE = \"%s\"))"),
                                        {FVersionMAJ, QString::fromLatin1(domaine)})));
    // Sums these six domains only; a line of another domain is not in it.
    int total = 0;
    for (int t : totaux)
        total += t;
    RapportVersion = {QStringLiteral("Total des éléments de la version %1 contenus dans la table MAJ_PAIE :").arg(FVersionMAJ),
                      QStringLiteral("  - Rubriques : %1 éléments.").arg(totaux[0]),
                      QStringLiteral("  - Plans de paie : %1 éléments.").arg(totaux[1]),
                      QStringLiteral("  - Paramètrage OD-DUCS : %1 éléments.").arg(totaux[2]),
                      QStringLiteral("  - Libellés: %1 éléments.").arg(totaux[3]),
                      QStringLiteral("  - Libellé DUCS: %1 éléments.").arg(totaux[4]),
                      QStringLiteral("  - Variables: %1 éléments.").arg(totaux[5]),
                      QStringLiteral("  - TOTAL : %1 éléments.").arg(total),
                      QString()};
    // Adds to the list without emptying it, so the reports of successive imports by one object
    // follow one another.
    MontrerRapport(QStringLiteral("Rapport d'importation du fichier %1.").arg(NomSeul(FFichierMJP)), RapportMJP + RapportVersion,
                   false);
}

// Needs an existing, readable file and a version above 0; otherwise one warning covers all these
// cases and nothing is written.
void TImportationSeqRub::ConvertirMRLtoMJP()
{
    QStringList lignes;
    if (!Existe(FFichierMRL) || FVersionMAJ <= 0 || !LireLignes(FFichierMRL, lignes)) {
        KweMessageDlg::Afficher(QStringLiteral("Convertion impossible !\rLe fichier à convertir n'existe pas: %1\rOu le numéro "
                                               "de version n'est pas valide (doit être > 0).")
                                    .arg(FFichierMRL),
                                mtWarning, TMsgDlgButtons{mbOK});
        return;
    }
    // RapportPreexamen receives only the file name, so the findings reach it through the object:
    // the examination must come first.
    PreexaminerMRL(lignes);
    RapportMRL = RapportPreexamen(NomSeul(FFichierMRL));
    // The window is modal, so the conversion starts only once the user has closed it.
    MontrerRapport(QStringLiteral("Contenue du fichier %1.").arg(NomSeul(FFichierMRL)), RapportMRL, true);

    FAttente->SetPosition(0);
    FAttente->SetValeurMax(int(lignes.size()));
    FAttente->SetTexte(QStringLiteral("Conversion en cours..."));
    FAttente->SurTraitement = [this, &lignes](QObject*) {
        if (FFichierMJP.isEmpty())
            FFichierMJP = FichierMJPParDefaut();
        // The callback moves the bar from inside the conversion, which keeps the window out of
        // ConvertirLignesMRL.
        const QStringList sortie = ConvertirLignesMRL(lignes, [this] { FAttente->SetPosition(FAttente->Position() + 1); });
        EcrireLignes(FFichierMJP, sortie);
    };
    FAttente->Executer();
}
