// The dossier of the task notes: the local TACHE table and the bank lines of the statements, the
// firm's statements 7 (Lyon account, domiciliation known) and 8 (no unassigned line), the
// per-user TMP_KWE lines of the statement being reviewed, and the online copy's tasks and
// statement tables on the private MariaDB. The dossier's e-mail address is d1@client.fr unless
// the bench is built without it.
#pragma once
#include "tests/accounting/BancFenetresComptes.h"

#include "common/D_BDDCommun.h"

#include <functional>

namespace kwecompta {

using kwebases::details::J;

// Adds the statement headers to the firm's description. Their lines are not here but in the
// dossier, in KWE_BANQUE_LIGNE, joined by KWE_CODE.
inline TDescriptionBase DescriptionCabinetReleves()
{
    TDescriptionBase d = DescriptionComptaCabinetCycles();
    d.Tables.push_back({QStringLiteral("KWE_BANQUE"), QStringLiteral("the bank statements"), QStringLiteral("KWE_CODE"),
                        QStringLiteral("KWE_CODE:L KWE_BQBAN:T5 KWE_BQGUI:T5 KWE_BQCPT:T11 KWE_BQRIB:T2 KWE_IBAN:T34 "
                                       "KWE_SWIFT:T11 KWE_JNL:T4 KWE_PERD:D KWE_PERF:D")});
    // The two statements share bank, branch, key, IBAN and SWIFT; only code, account number,
    // journal and period differ, so KWE_BQCPT is what tells their accounts apart.
    auto releve = [](int Code, const char* Cpt, const char* Jnl, QDate Deb, QDate Fin) {
        return Ligne(QStringLiteral("KWE_BANQUE"), {{QStringLiteral("KWE_CODE"), Code}, {QStringLiteral("KWE_BQBAN"), QStringLiteral("10907")},
                                                    {QStringLiteral("KWE_BQGUI"), QStringLiteral("00001")},
                                                    {QStringLiteral("KWE_BQCPT"), QString::fromLatin1(Cpt)},
                                                    {QStringLiteral("KWE_BQRIB"), QStringLiteral("42")},
                                                    {QStringLiteral("KWE_IBAN"), QStringLiteral("FR7610907000010123456789042")},
                                                    {QStringLiteral("KWE_SWIFT"), QStringLiteral("CCBPFRPPLYO")},
                                                    {QStringLiteral("KWE_JNL"), QString::fromLatin1(Jnl)},
                                                    {QStringLiteral("KWE_PERD"), Deb}, {QStringLiteral("KWE_PERF"), Fin}});
    };
    // Bank 10907, branch 00001 and this account number are the same three values as the BANQUE
    // line of DescriptionCommunNotes(), which is how a domiciliation can be found for it.
    d.Lignes.push_back(releve(7, "01234567890", "BQ", J(1, 3, 2024), J(31, 3, 2024)));
    // No BANQUE line added by this bench has this account number, so statement 8 covers the case
    // without a domiciliation.
    d.Lignes.push_back(releve(8, "99999999999", "BQ2", J(1, 4, 2024), J(30, 4, 2024)));
    return d;
}

// Gives the columns of TACHE with the type of its key left to the caller, so the local and online
// tables cannot drift apart in the other columns.
inline QString ColonnesTache(const char* Cle)
{
    // With "A" the text begins "TA_CODE:A TA_DATE_CREATION:D". A task points to an entry through
    // ECR_CODE or to a statement through KWE_CODE, and both columns are always present.
    return QStringLiteral("TA_CODE:%1 TA_DATE_CREATION:D TA_SUJET:T64 TA_NOTE:M TA_TERMINE:B TA_AVANCEMENT:L TA_CATEGORIE:T20 "
                          "ECR_CODE:L KWE_CODE:L")
        .arg(QLatin1String(Cle));
}

inline TDescriptionBase DescriptionDossierNotes()
{
    TDescriptionBase d = DescriptionComptaDossierCycles();
    // The column is declared first, then the loop gives it the value true on each PARAMETRE line.
    // The loop appends without looking for an existing value, so the base description must not
    // already carry one.
    AjouterColonnes(d, QStringLiteral("PARAMETRE"), QStringLiteral("PAR_MAIL_KWE_BANQUE:B"));
    for (TLigneBase& l : d.Lignes)
        if (l.Table == QStringLiteral("PARAMETRE"))
            l.Valeurs.push_back({QStringLiteral("PAR_MAIL_KWE_BANQUE"), true});
    // Created empty: the tasks found here after a test were written by the code under test.
    d.Tables.push_back({QStringLiteral("TACHE"), QStringLiteral("the client tasks"), QStringLiteral("TA_CODE"), ColonnesTache("A")});
    d.Tables.push_back({QStringLiteral("KWE_BANQUE_LIGNE"), QStringLiteral("the statement lines"), QStringLiteral("KWE_LI_CODE"),
                        QStringLiteral("KWE_LI_CODE:L KWE_CODE:L KWE_LI_LIB:T50 KWE_LI_DAT:D KWE_LI_LIBCPLT:T50 KWE_LI_CRE:C "
                                       "KWE_LI_DEB:C KWE_LI_PIE:T20 KWE_LI_NOTE:T100 KWE_LI_OPE:T20 KWE_LI_GED:T32 KWE_LI_CPT:T13 "
                                       "KWE_LI_NATM:T1")});
    auto ligne = [](int Code, int Releve, const char* Lib, double Cre, double Deb, const char* Cpt, const char* Natm) {
        return Ligne(QStringLiteral("KWE_BANQUE_LIGNE"),
                     {{QStringLiteral("KWE_LI_CODE"), Code}, {QStringLiteral("KWE_CODE"), Releve},
                      {QStringLiteral("KWE_LI_LIB"), QString::fromUtf8(Lib)}, {QStringLiteral("KWE_LI_DAT"), J(Code, 3, 2024)},
                      {QStringLiteral("KWE_LI_LIBCPLT"), QStringLiteral("cplt %1").arg(Code)}, {QStringLiteral("KWE_LI_CRE"), Cre},
                      {QStringLiteral("KWE_LI_DEB"), Deb}, {QStringLiteral("KWE_LI_PIE"), QStringLiteral("P%1").arg(Code)},
                      {QStringLiteral("KWE_LI_NOTE"), QString()}, {QStringLiteral("KWE_LI_OPE"), QStringLiteral("VIR")},
                      {QStringLiteral("KWE_LI_GED"), QString()}, {QStringLiteral("KWE_LI_CPT"), QString::fromLatin1(Cpt)},
                      {QStringLiteral("KWE_LI_NATM"), QString::fromLatin1(Natm)}});
    };
    // Statement 7: two lines without account (one of them with quotes in its label), one assigned,
    // one without account but not a movement; statement 8: only assigned lines.
    d.Lignes.push_back(ligne(1, 7, "Virement \"ACME\" l'été", 120.5, 0, "", "O"));
    d.Lignes.push_back(ligne(2, 7, "Prélèvement EDF", 0, 64.12, "", "O"));
    // Left out of that search because it has an account.
    d.Lignes.push_back(ligne(3, 7, "Remise chèques", 300, 0, "512000", "O"));
    // Has no account either, but its flag is "N"; a search that tested only the account would
    // wrongly return three lines instead of two.
    d.Lignes.push_back(ligne(4, 7, "Solde", 0, 0, "", "N"));
    // The single line of statement 8 has an account, so the same search finds nothing there.
    d.Lignes.push_back(ligne(5, 8, "Loyer", 0, 900, "613200", "O"));
    return d;
}

// The online copy: tasks (counter of the portal), the statement lines and details sent to the client.
inline TDescriptionBase DescriptionCopieNotes()
{
    TDescriptionBase d;
    d.Tables.push_back({QStringLiteral("TACHE"), QStringLiteral("the client tasks"), QStringLiteral("TA_CODE"), ColonnesTache("A")});
    // No key is declared, and the table starts empty. DescriptionCopieEcritures() later adds a
    // column to it and fills it.
    d.Tables.push_back({QStringLiteral("KWE_BANQUE_INFO"), QStringLiteral("the unassigned lines shown to the client"), QString(),
                        QStringLiteral("KWE_LIB:T50 KWE_LIBCPLT:T50 KWE_DATE:D KWE_PIECE:T20 KWE_LI_CODE:L KWE_CODE:L KWE_CRE:C "
                                       "KWE_DEB:C KWE_NOTE:T100 KWE_LI_OPE:T20 KWE_LI_GED:T32")});
    d.Tables.push_back({QStringLiteral("KWE_BANQUE_RELEVE"), QStringLiteral("the statements' bank details"), QString(),
                        QStringLiteral("KWE_CODE:L BQR_ETAB:T5 BQR_GUICHET:T5 BQR_IBAN:T34 BQR_SWIFT:T11 BQR_CPT:T11 BQR_RIB:T2")});
    return d;
}

// Extends the common base with the banks, and blanks the dossier's e-mail address when AvecEmail
// is false.
inline TDescriptionBase DescriptionCommunNotes(bool AvecEmail)
{
    TDescriptionBase d = kwebases::DescriptionCommun();
    d.Tables.push_back({QStringLiteral("BANQUE"), QStringLiteral("the dossiers' banks"), QStringLiteral("CAB_CODE;DOS_CODE;BQE_CODE"),
                        QStringLiteral("CAB_CODE:T10 DOS_CODE:T10 BQE_CODE:L BQE_ETAB:T5 BQE_GUICHET:T5 BQE_CPT:T11 BQE_DOM:T50 "
                                       "BQE_LIB:T50")});
    // The domiciliation is stored with a blank at each end, so a text showing "BP Lyon Part-Dieu"
    // without them has trimmed the value.
    d.Lignes.push_back(Ligne(QStringLiteral("BANQUE"), {{QStringLiteral("CAB_CODE"), QStringLiteral("01")},
                                                        {QStringLiteral("DOS_CODE"), QStringLiteral("D1")},
                                                        {QStringLiteral("BQE_CODE"), 1}, {QStringLiteral("BQE_ETAB"), QStringLiteral("10907")},
                                                        {QStringLiteral("BQE_GUICHET"), QStringLiteral("00001")},
                                                        {QStringLiteral("BQE_CPT"), QStringLiteral("01234567890")},
                                                        {QStringLiteral("BQE_DOM"), QStringLiteral(" BP Lyon Part-Dieu ")},
                                                        {QStringLiteral("BQE_LIB"), QStringLiteral("Banque populaire")}}));
    // The address becomes two blanks rather than an empty text, so code that tests for emptiness
    // without trimming would still believe there is an address. A DOSSIER line without the column
    // is left alone.
    if (!AvecEmail)
        for (TLigneBase& l : d.Lignes)
            if (l.Table == QStringLiteral("DOSSIER"))
                for (auto& [col, val] : l.Valeurs)
                    if (col == QStringLiteral("DOS_ADR_EMAIL"))
                        val = QStringLiteral("  ");
    return d;
}

// The per-user lines of the statement under review (account, movement flag).
inline TDescriptionBase DescriptionTempNotes()
{
    // The four lines follow the pattern of statement 7: 1 and 2 lack an account, 3 has one, 4 is
    // not a movement. The first two differ in how the account is missing, empty text against NULL,
    // and a condition comparing only with an empty text would miss the second.
    TDescriptionBase d = kwebases::DescriptionTemp();
    d.Tables.push_back({QStringLiteral("TMP_KWE"), QStringLiteral("the statement under review"), QStringLiteral("TMP_CODE"),
                        QStringLiteral("TMP_CODE:L TMP_CPT:T13 TMP_NATM:T1")});
    d.Lignes.push_back(Ligne(QStringLiteral("TMP_KWE"), {{QStringLiteral("TMP_CODE"), 1}, {QStringLiteral("TMP_CPT"), QString()},
                                                         {QStringLiteral("TMP_NATM"), QStringLiteral("O")}}));
    // An account never given: NULL.
    d.Lignes.push_back(Ligne(QStringLiteral("TMP_KWE"), {{QStringLiteral("TMP_CODE"), 2}, {QStringLiteral("TMP_NATM"), QStringLiteral("O")}}));
    d.Lignes.push_back(Ligne(QStringLiteral("TMP_KWE"), {{QStringLiteral("TMP_CODE"), 3}, {QStringLiteral("TMP_CPT"), QStringLiteral("512000")},
                                                         {QStringLiteral("TMP_NATM"), QStringLiteral("O")}}));
    d.Lignes.push_back(Ligne(QStringLiteral("TMP_KWE"), {{QStringLiteral("TMP_CODE"), 4}, {QStringLiteral("TMP_CPT"), QString()},
                                                         {QStringLiteral("TMP_NATM"), QStringLiteral("N")}}));
    return d;
}

// The dossier opened with its firm base, DB_TEMP and (when a server is given) the online copy.
// Dossier and Cabinet, when given, change the two descriptions before the bases are built.
class TBancNotes {
public:
    // The two lambdas run at once, inside the initialiser list, so the caller's changes are in the
    // descriptions before FBanc builds its files. The dossier always uses the Jet engine here;
    // Serveur serves the online copy alone.
    TBancNotes(std::optional<kwetest::TServeurMariaDB> Serveur, bool AvecEmail = true,
               const std::function<void(TDescriptionBase&)>& Dossier = {}, const std::function<void(TDescriptionBase&)>& Cabinet = {})
        : FBanc(
                [&] {
                    TDescriptionBase d = DescriptionCabinetReleves();
                    if (Cabinet)
                        Cabinet(d);
                    return d;
                }(),
                [&] {
                    TDescriptionBase d = DescriptionDossierNotes();
                    if (Dossier)
                        Dossier(d);
                    return d;
                }(),
                kwebases::TMoteurBase::Jet, std::nullopt, DescriptionCommunNotes(AvecEmail))
    {
        // Opening comes first, then the firm base and DB_TEMP are linked to the databases of the
        // shared data modules, and the copy is built last.
        FBanc.OuvrirDossierCompta();
        FBanc.BaseCabinet().Lier(*DataModuleBDDCompta()->DatabaseC_COMPTA());
        // Built in the bench's own root directory, next to its other bases, so it depends on FBanc
        // for its place on disk.
        FTemp = std::make_unique<kwebases::TBaseConstruite>(DescriptionTempNotes(), kwebases::TMoteurBase::Jet, FBanc.Racine());
        FTemp->Lier(*DataModuleBDDCommun()->DatabaseTEMP());
        if (Serveur)
            FCopie = std::make_unique<TCopieEnLigne>(FBanc, *Serveur, DescriptionCopieNotes());
    }
    TBancCompta& Banc() { return FBanc; }
    // Only valid when the bench was built with a server: otherwise FCopie is null and must not be
    // dereferenced.
    TCopieEnLigne& Copie() { return *FCopie; }

private:
    // Declared before the other two members so that it is destroyed after them; both are built
    // from it.
    TBancCompta FBanc;
    std::unique_ptr<kwebases::TBaseConstruite> FTemp;
    std::unique_ptr<TCopieEnLigne> FCopie;
};

}   // namespace kwecompta
