// Labels of variables, payslip amounts between francs and euros, the program test and the grid
// import (payroll/routines/U_Paie.h).
#include "payroll/routines/U_Paie.h"

#include "common/U_Programme.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_KWEChemin.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "data/noyau/U_TransactionBase.h"
#include "forms/U_KweMessageDlg.h"
#include "payroll/donnees/D_BDDPaie.h"
#include "payroll/donnees/U_ChampsPaie.h"
#include "payroll/routines/U_ModuleInfosVariables.h"
#include "platform/db/Field.h"
#include "platform/rtl/FichierSur.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Form.h"
#include "schema/U_MAJBase_Lecture.h"

#include <initializer_list>
#include <utility>
#include <vector>

// Tries the sources from the most specific to the most general and stops at the first that
// answers. The single flag trouve is overwritten by each query, so it speaks only of the last one
// run.
void LibelleVariable(int CodeVar, QChar TypeLib, const QString& EtaCode, QString& Libelle, bool SansDossier)
{
    // Emptied first, so that an item other than a variable comes back empty when the dossier is
    // skipped.
    Libelle.clear();
    TDataModuleBDDPaie* paie = DataModuleBDDPaie();
    const bool variable = TypeLib == QLatin1Char('B');
    bool trouve = false;
    if (!SansDossier && DossierPaieConnecte()) {
        const QString requete = QStringLiteral(
            "SELECT LIB_LIB FROM LIBELLE WHERE (ETA_CODE = :ETA_CODE) AND (LIB_TYPE = :LIB_TYPE) AND (LIB_CODE = :LIB_CODE)");
        // The establishment's own row is tried before the row with an empty code, which applies to
        // every establishment, so the specific label wins.
        for (const QString& eta : {EtaCode, QString()}) {
            Libelle = kwechampspaie::LireChamp(paie->DatabaseD_PAIE(), requete,
                                {{"ETA_CODE", eta}, {"LIB_TYPE", QString(TypeLib)}, {"LIB_CODE", CodeVar}},
                                QStringLiteral("LIB_LIB"), &trouve);
            if (trouve)
                break;
        }
        if (!trouve) {
            // Only variables have a fund and a rubrique to fall back on; the search for other
            // label types ends with the dossier.
            if (!variable)
                return;
            QString caisse;
            // The same order serves for the fund: a line of the establishment hides the one common
            // to all.
            for (const QString& eta : {EtaCode, QString()}) {
                caisse = kwechampspaie::LireChamp(paie->DatabaseD_PAIE(),
                                   QStringLiteral("SELECT TB_CODE FROM LIGNE_CAISSE WHERE (ETA_CODE = :ETA_CODE) AND (RUB_CODE = :RUB_CODE)"),
                                   {{"ETA_CODE", eta}, {"RUB_CODE", CodeVar}}, QStringLiteral("TB_CODE"), &trouve);
                if (trouve)
                    break;
            }
            Libelle = kwechampspaie::LireChamp(paie->DatabaseC_PAIE(),
                                QStringLiteral("SELECT PODC_LIB FROM LIGNE_CAISSE WHERE (TB_CODE = :TB_CODE) AND (RUB_CODE = :RUB_CODE)"),
                                {{"TB_CODE", caisse}, {"RUB_CODE", CodeVar}}, QStringLiteral("PODC_LIB"), &trouve);
        }
    }
    // The test is on the text and not on trouve: a dossier or fund row that exists with an empty
    // label also goes on to the firm's common label.
    if (variable && Libelle.isEmpty()) {
        Libelle = kwechampspaie::LireChamp(paie->DatabaseC_PAIE(),
                            QStringLiteral("SELECT LIB_LIB FROM LIBELLE WHERE (LIB_TYPE = :LIB_TYPE) AND (LIB_CODE = :LIB_CODE)"),
                            {{"LIB_TYPE", QStringLiteral("B")}, {"LIB_CODE", CodeVar}}, QStringLiteral("LIB_LIB"), &trouve);
        // Here trouve decides and not the text: a common label stored empty is kept, and the
        // rubrique's label is used only when there is no row.
        if (!trouve)
            Libelle = ModuleInfosVariables().LibelleRubrique(CodeVar);
    }
}

// Reads ten one-digit flags from the CFE line, one for each amount in the array, and converts in
// place the amounts whose flag is 1.
void ConvertirMontantsRubrique(int RubCode, std::array<Currency, 10>& Montants, QChar Monnaie)
{
    const int code = RubCode == 9951 ? 9950 : RubCode;
    // The lines are read from the base that the cache names for this rubrique, since a firm's
    // personal rubriques and the maker's are told apart there. The replaced code 9950 is used for
    // both the base and the line.
    TKWEDataBase* base = KWEBdd::ObtenirDataBase(ModuleInfosVariables().TrouverBDDRubrique(code));
    auto q = KWEBdd::CreerRequete(
        base, QStringLiteral("SELECT LR_R1, LR_R2, LR_R3 FROM LIGNE_RUBRIQUE WHERE (RUB_CODE = :RUB_CODE) AND (LR_OPE = \"CFE\")"), false);
    q->ParamByName(QStringLiteral("RUB_CODE")).SetAsInteger(code);
    q->Open();
    if (q->Eof())
        return;
    // The flags are stored as integers, which lose their leading zeros, so each is padded back to
    // its width. LR_R1 = 10, LR_R2 = 1 and LR_R3 = 100 give "010", "001" and "0100", joined as
    // "0100010100": the amounts at indexes 1, 5 and 7 are converted. The cut to 3, 3 and 4
    // characters keeps a longer number from moving the flags after it.
    const QString indicateurs = Format(QStringLiteral("%.3d"), {q->FieldByName(QStringLiteral("LR_R1"))->AsInteger()}).left(3) +
                                Format(QStringLiteral("%.3d"), {q->FieldByName(QStringLiteral("LR_R2"))->AsInteger()}).left(3) +
                                Format(QStringLiteral("%.4d"), {q->FieldByName(QStringLiteral("LR_R3"))->AsInteger()}).left(4);
    // Taken once before the loop, so that all the amounts of a line use the rate of the same day
    // even around midnight.
    const TDateTime aujourdhui = Date();
    for (int i = 0; i < 10 && i < indicateurs.size(); ++i)
        if (indicateurs.at(i) == QLatin1Char('1'))
            Montants[size_t(i)] = ConvertirMonnaieALaDate(Monnaie, aujourdhui, Montants[size_t(i)]);
}

// Both conditions must hold. The program name is compared exactly, case included.
bool EstParamPaieSansHisto()
{
    return KWEProgramme::NomExecutable() == QLatin1String("pymparampaie.exe") && !KWEParametre::Existe(QStringLiteral("/HISTO"));
}

// ---- Grid import ----

std::function<void(const char*)>& SurEtapeImporterGrilles()
{
    // Returned by reference, so a caller installs its hook by assigning to the result. It starts
    // empty and then stays for the whole process.
    static std::function<void(const char*)> f;
    return f;
}

namespace {

void EtapeImporterGrilles(const char* Nom)
{
    // An empty hook tests false and the step does nothing. An exception thrown by the hook is not
    // caught here and reaches the import like a failed statement.
    if (const auto& f = SurEtapeImporterGrilles())
        f(Nom);
}

}   // namespace

// Works in three passes over the lines: parse them all, ask about existing grids, then write.
// False is returned only when the file cannot be read; a value that does not parse or a statement
// that fails leaves by an exception.
bool ImporterGrilles(const QString& Fichier, QStringList& Messages, bool Confirmer)
{
    const bool reference = EstParamPaieSansHisto();
    // The firm's base may be on the commons' server (any engine); a missing base or engine raises
    // the data layer's message.
    const QString nom = reference ? QStringLiteral("DB_C_PAIEZX") : QStringLiteral("DB_C_PAIE");
    TKWEDataBase* base = TKWEDataBase::ObtenirDataBaseParNom(nom);
    if (!base || !base->Moteur())
        base = KWEBdd::ObtenirDataBase(nom);
    QByteArray octets;
    int erreur = 0;
    // The update names the file in the bases' folder with a "\" (Windows form).
    if (!TFichierSur::Lire(KWEChemin::ConvertirEnCheminLocal(Fichier), octets, erreur)) {
        Messages << Format(QStringLiteral("Le fichier %s est introuvable !"), {Fichier});
        return false;
    }
    // The whole file is read before anything is written: a value that does not read stops the
    // import with the file, the line and the value, and nothing is written.
    struct TLigneLue {
        // Counted from 1 over every line of the file, ignored ones included, so that messages give
        // the position seen in a text editor.
        int Numero = 0;
        // Probleme is what the parser reports without throwing. On a header it becomes a message
        // and skips that grid, while the rest of the file is still imported.
        QString Texte, Probleme;
        TGenreLigneGrille Genre = TGenreLigneGrille::Autre;
        TEnteteGrilleImport Entete;
        TLigneGrilleImport Ligne;
        bool Refusee = false;   // an existing grid the user keeps
    };
    std::vector<TLigneLue> lues;
    int numero = 0;
    for (const QString& texte : DecouperLignesAnsi(octets)) {
        TLigneLue l;
        l.Numero = ++numero;
        l.Texte = texte;
        try {
            l.Genre = AnalyserLigneGrille(texte, reference, l.Entete, l.Ligne, l.Probleme);
        } catch (Exception& e) {
            // The exception in flight is changed and rethrown with a bare throw, so it keeps its
            // own type for the caller.
            e.SetMessage(Format(QStringLiteral("Fichier de grilles %s, ligne %d : %s"), {Fichier, l.Numero, e.Message()}));
            throw;
        }
        lues.push_back(std::move(l));
    }
    // The questions come before the transaction, so that no lock waits on the user's answer.
    if (Confirmer)
        for (TLigneLue& l : lues)
            if (l.Genre == TGenreLigneGrille::Entete && l.Probleme.isEmpty() &&
                KWEBdd::ExisteValeur(base, QStringLiteral("GRILLE"), QStringLiteral("GRI_CODE"), l.Entete.Code))
                l.Refusee = KweMessageDlg::AfficherFMT(QStringLiteral("La grille \"%s\" existe déjà ! Etes-vous sûr de vouloir la supprimer ?"),
                                                       {l.Entete.Code}, mtConfirmation, mbYesNo) != mrYes;
    // The three statements are built once and run again for each line with new values, so every
    // parameter must be set before each Executer or it would keep the value of the line before.
    TKWERequeteRepetee entete(
        *base, QStringLiteral("INSERT INTO GRILLE (GRI_CODE, GRI_LIB, GRI_REF_VAL_E1, GRI_REF_VAL_E2, GRI_LIB_VAL_E1, "
                              "GRI_LIB_VAL_E2, GRI_SORTIE_BASE_SAL, GRI_SORTIE_TAUX_SAL, GRI_SORTIE_MTT_SAL, GRI_SORTIE_BASE_PAT, "
                              "GRI_SORTIE_TAUX_PAT, GRI_SORTIE_MTT_PAT, GRI_TYP_VAL_E1, GRI_TYP_VAL_E2) VALUES (:GRI_CODE, :GRI_LIB, "
                              ":GRI_REF_VAL_E1, :GRI_REF_VAL_E2, :GRI_LIB_VAL_E1, :GRI_LIB_VAL_E2, :S0, :S1, :S2, :S3, :S4, :S5, "
                              ":GRI_TYP_VAL_E1, :GRI_TYP_VAL_E2)"));
    TKWERequeteRepetee ligne(*base, QStringLiteral("INSERT INTO LIGNE_GRILLE (GRI_CODE, LGR_DATE, LGR_VAL_E1, LGR_VAL_E2, "
                                                   "LGR_VAL_SORTIE) VALUES (:GRI_CODE, :LGR_DATE, :LGR_VAL_E1, :LGR_VAL_E2, "
                                                   ":LGR_VAL_SORTIE)"));
    TKWERequeteRepetee suppression(*base, QStringLiteral("DELETE * FROM GRILLE WHERE (GRI_CODE = :GRI_CODE)"));
    // One transaction for the file: the engine's block on the file engines, START TRANSACTION on
    // the server's connection on MySQL (each statement runs at once there, so that the header
    // test sees the grids the file already wrote; the engine's block would hold them back until
    // its end). Inside a block or transaction already open (the update of the common payroll
    // base) the caller's transaction holds the file's writes. The data service has no transaction
    // of its own here: its block carries the file's statements to its server. What is not
    // committed is rolled back when the transaction goes.
    TTransactionBase transaction(*base);
    // True only when the transaction is not owned here, no block is active and the engine is "WS".
    // This function then opens the block and must end or cancel it. With a caller's block already
    // active it stays false, so the caller's work is neither committed nor cancelled here.
    const bool bloc = !transaction.Proprietaire() && base->Moteur() && !base->Moteur()->BlocTransactionnelActif() &&
                      base->Moteur()->NomMoteur() == QLatin1String("WS");
    if (bloc)
        base->DebutBlocTransactionnel(false);
    EtapeImporterGrilles("transaction");
    // Kept apart until the commit, so that a failed import does not announce grids that were
    // rolled back.
    QStringList messages;
    // The line being written, which the handler below adds to the message; null means the failure
    // belongs to no line.
    const TLigneLue* enCours = nullptr;
    try {
        // Carries the fate of the last header to the lines that follow it: they are written only
        // while it is true.
        bool accepte = false;
        for (const TLigneLue& l : lues) {
            enCours = &l;
            const TEnteteGrilleImport& g = l.Entete;
            const TLigneGrilleImport& lg = l.Ligne;
            switch (l.Genre) {
            case TGenreLigneGrille::Autre:
                // Blank lines pass silently and other unknown lines are logged, cut to 40
                // characters. Neither changes accepte, so the lines after them still belong to the
                // current grid.
                if (!l.Texte.trimmed().isEmpty())
                    KWELog::Ecrire(QStringLiteral("ImporterGrilles"), QStringLiteral("Ligne %1 ignorée : %2").arg(l.Numero).arg(l.Texte.left(40)));
                break;
            case TGenreLigneGrille::Entete:
                // Reset before any test, so that a header with a problem or a refusal also drops
                // its lines instead of letting them follow the previous grid.
                accepte = false;
                if (!l.Probleme.isEmpty()) {
                    messages << l.Probleme;
                    break;
                }
                if (l.Refusee)
                    break;
                // Tested again here because nothing was asked when Confirmer is false, and because
                // a file can hold the same code twice: the second header then finds the row
                // written by the first and replaces it, without a question if the grid was new
                // before the import.
                if (KWEBdd::ExisteValeur(base, QStringLiteral("GRILLE"), QStringLiteral("GRI_CODE"), g.Code)) {
                    suppression.ParamByName(QStringLiteral("GRI_CODE")).SetAsString(g.Code);
                    suppression.Executer();
                }
                entete.ParamByName(QStringLiteral("GRI_CODE")).SetAsString(g.Code);
                entete.ParamByName(QStringLiteral("GRI_LIB")).SetAsString(g.Libelle);
                entete.ParamByName(QStringLiteral("GRI_REF_VAL_E1")).SetAsString(g.RefValE1);
                entete.ParamByName(QStringLiteral("GRI_REF_VAL_E2")).SetAsString(g.RefValE2);
                entete.ParamByName(QStringLiteral("GRI_LIB_VAL_E1")).SetAsString(g.LibValE1);
                entete.ParamByName(QStringLiteral("GRI_LIB_VAL_E2")).SetAsString(g.LibValE2);
                // The flags follow the column order of the INSERT: S0 to S2 are the employee base,
                // rate and amount, S3 to S5 the employer ones. Changing the order of Sorties or of
                // the columns alone would store them in the wrong fields.
                for (int i = 0; i < 6; ++i)
                    entete.ParamByName(QStringLiteral("S%1").arg(i)).SetAsBoolean(g.Sorties[size_t(i)]);
                entete.ParamByName(QStringLiteral("GRI_TYP_VAL_E1")).SetAsString(g.TypValE1);
                entete.ParamByName(QStringLiteral("GRI_TYP_VAL_E2")).SetAsString(g.TypValE2);
                entete.Executer();
                EtapeImporterGrilles("grille");
                messages << QStringLiteral("Importation de la grille - ") + g.Code + QLatin1Char(' ') + g.Libelle;
                // Set after the insertion, so no line is written for a grid whose header row does
                // not exist.
                accepte = true;
                break;
            case TGenreLigneGrille::Ligne:
                if (!accepte)
                    break;
                ligne.ParamByName(QStringLiteral("GRI_CODE")).SetAsString(lg.Code);
                // A line without a date stores a null. The parameter is reused from line to line,
                // so it must be cleared or the date of the previous line would be written again.
                if (lg.DateVide) {
                    ligne.ParamByName(QStringLiteral("LGR_DATE")).SetAsDateTime(0);
                    ligne.ParamByName(QStringLiteral("LGR_DATE")).Clear();
                } else
                    ligne.ParamByName(QStringLiteral("LGR_DATE")).SetAsDateTime(lg.Date);
                ligne.ParamByName(QStringLiteral("LGR_VAL_E1")).SetAsString(lg.ValE1);
                ligne.ParamByName(QStringLiteral("LGR_VAL_E2")).SetAsString(lg.ValE2);
                ligne.ParamByName(QStringLiteral("LGR_VAL_SORTIE")).SetAsCurrency(lg.Sortie);
                ligne.Executer();
                EtapeImporterGrilles("ligne");
                break;
            }
        }
        // From here a failure concerns the commit, so it must not be blamed on the last line of
        // the file.
        enCours = nullptr;
        EtapeImporterGrilles("avant_validation");
        // The block opened here is ended before the transaction is validated, and both come after
        // the last write.
        if (bloc)
            base->FinBlocTransactionnel();
        transaction.Valider();
    } catch (Exception& e) {
        // When bloc is true the transaction object is not the owner, so its destruction does not
        // undo this block; it has to be cancelled before the exception leaves.
        if (bloc)
            base->AnnulerBlocTransactionnel();
        if (enCours)
            e.SetMessage(Format(QStringLiteral("Fichier de grilles %s, ligne %d (%s) : %s"),
                                {Fichier, enCours->Numero, enCours->Texte.left(80), e.Message()}));
        throw;
    } catch (...) {
        // Exceptions of other types need the same cancellation, but have no message to complete.
        if (bloc)
            base->AnnulerBlocTransactionnel();
        throw;
    }
    Messages << messages;
    return true;
}
