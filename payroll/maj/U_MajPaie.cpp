/*
 * Reads and writes the ";"-separated update lines and turns fixed-width legacy records into them
 * through layout tables, where a field's position is the sum of the widths before it. For a legacy
 * line, TeteMRL cuts out type, command and options, EstLigneReprise decides whether it is carried
 * and moves the counters, and ConvertirLigneMRL builds the new text. The pre-scan applies the same
 * rule without producing lines, and RapportPreexamen then prints the counters it left. The rule
 * remembers a rubric number from one line to the next in RubCodeComplette, so legacy lines must be
 * passed in file order.
 */
#include "payroll/maj/U_MajPaie.h"

#include "core/U_KWEType.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

#include <array>

namespace mjplignes {


// These five characters open every record layout below, so type and command can be read before the
// layout of the line is known.
constexpr std::array<TChamp, 2> KCommune{{{"SEQ-TYPE", "MAJ_DOMAINE", 1}, {"SEQ-QUOI", "MAJ_COMMANDE", 4}}};

// Counting from 0, the key is at 5-6, the value block at 7-106 and the options at 107-110.
// Changing one width moves every field after it. The 100 of SPLA-RUB must stay the sum of
// KValeurLignePlan: 4 + 30 + 1 + 10 + 7 + 4 x 12.
constexpr std::array<TChamp, 5> KLignePlan{{{"SEQ-TYPE", "MAJ_DOMAINE", 1},
                                             {"SEQ-QUOI", "MAJ_COMMANDE", 4},
                                             {"SPLA-NUM", "MAJ_CLE", 2},
                                             {"SPLA-RUB", "MAJ_VALEUR", 100},
                                             {"SPLA-EXIST", "MAJ_OPTIONS", 4}}};
// Positions here count from the start of the value block, not of the record. SPLA-RUB is the
// four-character first field here but the whole 100-character block in KLignePlan, so a lookup by
// name depends on the layout passed. An empty Dest does not drop a field: the conversion still
// writes it.
constexpr std::array<TChamp, 9> KValeurLignePlan{{{"SPLA-RUB", "RUB_CODE", 4},
                                                   {"SPLA-DES", "", 30},
                                                   {"SPLA-NAT", "", 1},
                                                   {"SPLA-BDX", "TB_CODE", 10},
                                                   {"SPLA-DUC", "LD_CODE", 7},
                                                   {"SPLA-SDE", "LPP_CPT_SAL_DEB", 12},
                                                   {"SPLA-SCR", "LPP_CPT_SAL_CRE", 12},
                                                   {"SPLA-CDE", "LPP_CPT_PAT_DEB", 12},
                                                   {"SPLA-CCR", "LPP_CPT_PAT_CRE", 12}}};

// The filler is never written out but must stay in the table: without its 10 characters the key
// would be read at 5 instead of 15.
constexpr std::array<TChamp, 5> KParametreOD{{{"SEQ-TYPE", "MAJ_DOMAINE", 1},
                                               {"SEQ-QUOI", "MAJ_COMMANDE", 4},
                                               {"FILLER", "", 10},
                                               {"SPOD-CLE", "MAJ_CLE", 4},
                                               {"SPOD-TRC", "MAJ_VALEUR", 70}}};
// The widths add up to the 70 of SPOD-TRC: 4 x 12 + 1 + 4 + 10 + 7.
constexpr std::array<TChamp, 8> KValeurParametreOD{{{"SPOD-SDE", "", 12},
                                                     {"SPOD-SCR", "", 12},
                                                     {"SPOD-CDE", "", 12},
                                                     {"SPOD-CCR", "", 12},
                                                     {"SPOD-GP", "", 1},
                                                     {"SPOD-CHA", "", 4},
                                                     {"SPOD-BDX", "", 10},
                                                     {"SPOD-DUC", "", 7}}};

constexpr std::array<TChamp, 4> KLibelle{{{"SEQ-TYPE", "MAJ_DOMAINE", 1},
                                           {"SEQ-QUOI", "MAJ_COMMANDE", 4},
                                           {"SLIC-CLE", "MAJ_CLE", 4},
                                           {"SLIC-INT", "MAJ_VALEUR", 32}}};
constexpr std::array<TChamp, 1> KValeurLibelle{{{"SPLA-INT", "", 32}}};

constexpr std::array<TChamp, 4> KLibelleDucs{{{"SEQ-TYPE", "MAJ_DOMAINE", 1},
                                               {"SEQ-QUOI", "MAJ_COMMANDE", 4},
                                               {"FILLER", "", 6},
                                               {"SBDX-LIB", "MAJ_VALEUR", 57}}};
// 10 + 7 + 40 fills the 57 characters of the block. SBDX-LIB names the whole block in KLibelleDucs
// and only its last 40 characters here.
constexpr std::array<TChamp, 3> KValeurLibelleDucs{{{"SBDX-LBDX", "", 10}, {"SBDX-LDUC", "", 7}, {"SBDX-LIB", "", 40}}};

constexpr std::array<TChamp, 4> KVariable{{{"SEQ-TYPE", "MAJ_DOMAINE", 1},
                                            {"SEQ-QUOI", "MAJ_COMMANDE", 4},
                                            {"SVAE-CLE", "MAJ_CLE", 4},
                                            {"SVAE-VARIABLE", "MAJ_VALEUR", 75}}};
// Six pairs of one and nine characters follow the first five; with the two flags and the eight
// date characters this gives 5 + 60 + 2 + 8 = 75, the width of SVAE-VARIABLE.
constexpr std::array<TChamp, 19> KValeurVariable{{{"SVAE-NAT", "VAR_NAT", 1},
                                                   {"SVAE-LIB", "", 4},
                                                   {"SVAE-V1", "", 1},
                                                   {"SVAE-M1", "VAR_BASE_SAL", 9},
                                                   {"SVAE-V2", "", 1},
                                                   {"SVAE-M2", "VAR_TX_SAL", 9},
                                                   {"SVAE-V3", "", 1},
                                                   {"SVAE-M3", "VAR_MT_SAL", 9},
                                                   {"SVAE-V4", "", 1},
                                                   {"SVAE-M4", "VAR_BASE_PAT", 9},
                                                   {"SVAE-V5", "", 1},
                                                   {"SVAE-M5", "VAR_TX_PAT", 9},
                                                   {"SVAE-V6", "", 1},
                                                   {"SVAE-M6", "VAR_MT_PAT", 9},
                                                   {"SVAE-CRDS", "VAR_CRDS", 1},
                                                   {"SVAE-TCPP", "VAR_TCPP", 1},
                                                   {"SVAE-DAT-JOUR", "", 2},
                                                   {"SVAE-DAT-MOIS", "VAR_MOIS", 2},
                                                   {"SVAE-DAT-ANNEE", "VAR_ANNEE", 4}}};

// EstLigneReprise looks up SRUB-NUM and SRUB-ORD by name. Renaming either one here alone would
// give it an empty text, and LireEntierMaj would raise on every legacy rubric line.
constexpr std::array<TChamp, 5> KLigneRubrique{{{"SEQ-TYPE", "MAJ_DOMAINE", 1},
                                                 {"SEQ-QUOI", "MAJ_COMMANDE", 4},
                                                 {"SRUB-NUM", "MAJ_CLE", 4},
                                                 {"SRUB-ORD", "MAJ_OPTIONS", 4},
                                                 {"SRUB-VALEUR", "MAJ_VALEUR", 57}}};
// The filler takes its 4 characters but yields no value, so SRUB-MNE starts at 34 and the 12
// fields give 11 values.
constexpr std::array<TChamp, 12> KValeurLigneRubrique{{{"SRUB-NOM", "LR_NOTE", 30},
                                                        {"FILLER", "", 4},
                                                        {"SRUB-MNE", "LR_OPE", 2},
                                                        {"SRUB-F1", "LR_F1", 1},
                                                        {"SRUB-R1", "LR_R1", 4},
                                                        {"SRUB-E1", "LR_E1", 2},
                                                        {"SRUB-F2", "LR_F2", 1},
                                                        {"SRUB-R2", "LR_R2", 4},
                                                        {"SRUB-E2", "LR_E2", 2},
                                                        {"SRUB-F3", "LR_F3", 1},
                                                        {"SRUB-R3", "LR_R3", 4},
                                                        {"SRUB-E3", "LR_E3", 2}}};

// The name test of the conversion: neither the line type nor a filler (an empty name passes).
bool ChampConverti(const TChamp& Champ)
{
    // Either name is enough to exclude a field. SEQ-TYPE is not the excluded TYPE_LIGNE, so it
    // passes and the domain reaches the conversion.
    const QString src = QString::fromLatin1(Champ.Src).trimmed();
    const QString dest = QString::fromLatin1(Champ.Dest).trimmed();
    for (const QString& n : {src, dest})
        if (n == QLatin1String("TYPE_LIGNE") || n == QLatin1String("FILLER"))
            return false;
    return true;
}

// Cuts trailing spaces and control characters only. Leading blanks must stay, because a value
// block is cut again by position: a rubric with a blank name still needs its 30 spaces for
// SRUB-MNE to be found at 34.
QString TrimDroite(const QString& S)
{
    qsizetype n = S.size();
    while (n > 0 && S.at(n - 1).unicode() <= 0x20)
        --n;
    return S.left(n);
}

} // namespace mjplignes
using namespace mjplignes;

namespace DispositionsMRL {
// These accessors return views on the constant tables above, without a copy; the tables live as
// long as the program, so a view may be kept.
TDispositionChamps Commune() { return KCommune; }
TDispositionChamps LignePlan() { return KLignePlan; }
TDispositionChamps ValeurLignePlan() { return KValeurLignePlan; }
TDispositionChamps ParametreOD() { return KParametreOD; }
TDispositionChamps ValeurParametreOD() { return KValeurParametreOD; }
TDispositionChamps Libelle() { return KLibelle; }
TDispositionChamps ValeurLibelle() { return KValeurLibelle; }
TDispositionChamps LibelleDucs() { return KLibelleDucs; }
TDispositionChamps ValeurLibelleDucs() { return KValeurLibelleDucs; }
TDispositionChamps Variable() { return KVariable; }
TDispositionChamps ValeurVariable() { return KValeurVariable; }
TDispositionChamps LigneRubrique() { return KLigneRubrique; }
TDispositionChamps ValeurLigneRubrique() { return KValeurLigneRubrique; }
} // namespace DispositionsMRL

QString ExtraireChamp(const QString& Enreg, int Indice, TDispositionChamps Disposition, bool Oem)
{
    // An index outside the layout gives an empty text, not an error.
    if (Indice < 0 || size_t(Indice) >= Disposition.size())
        return {};
    qsizetype debut = 0;
    for (int i = 0; i < Indice; ++i)
        debut += Disposition[size_t(i)].Taille;
    // Past the end of a short record mid() gives an empty text, so missing trailing fields read as
    // blank.
    QString texte = TrimDroite(Enreg.mid(debut, Disposition[size_t(Indice)].Taille));
    // Converted after the cut. Callers whose record is already in ANSI pass false, otherwise the
    // accents would be converted twice.
    if (Oem)
        KWEOEM::ConvertirEnChar(texte, texte);
    return texte;
}

QString ExtraireChampParNom(const QString& Enreg, const QString& Nom, TDispositionChamps Disposition, bool Oem)
{
    // Fillers share one name, so looking up "FILLER" would reach only the first; the conversion
    // skips them before it comes here.
    for (size_t i = 0; i < Disposition.size(); ++i)
        if (QString::fromLatin1(Disposition[i].Src) == Nom)
            return ExtraireChamp(Enreg, int(i), Disposition, Oem);
    return {};
}

bool TryLireEntierMaj(const QString& Texte, int& Valeur)
{
    // The runtime's reader also takes a bare "x" as the hexadecimal prefix: not the files' one.
    qsizetype i = 0;
    // Steps over blanks and one sign just to see the first significant character: " -x1F" is
    // refused here, while "0x1F" starts with "0" and goes on to TryStrToInt.
    while (i < Texte.size() && (Texte.at(i) == QLatin1Char(' ') || Texte.at(i) == QLatin1Char('\t')))
        ++i;
    if (i < Texte.size() && (Texte.at(i) == QLatin1Char('+') || Texte.at(i) == QLatin1Char('-')))
        ++i;
    if (i < Texte.size() && (Texte.at(i) == QLatin1Char('x') || Texte.at(i) == QLatin1Char('X')))
        return false;
    return TryStrToInt(Texte, Valeur);
}

int LireEntierMaj(const QString& Texte)
{
    // Raising variant for fields that must be numeric; the message quotes the text as it was
    // received.
    int v = 0;
    if (!TryLireEntierMaj(Texte, v))
        throw EConvertError(Format(QStringLiteral("'%s' n'est pas une valeur entière correcte"), {Texte}));
    return v;
}

void LireLigneMJP(const QString& Ligne, int VersionForcee, TypeMajPaie& MajPaie)
{
    // The fields are taken off the front of a working copy, so the order of these calls is the
    // field order of the file and must match TexteLigneMJP.
    QString reste = Ligne;
    const QChar sep(u';');
    MajPaie.Domaine = KWEChaine::ExtraireEltSyntaxical(reste, sep);
    MajPaie.Commande = KWEChaine::ExtraireEltSyntaxical(reste, sep);
    MajPaie.Cle = KWEChaine::ExtraireEltSyntaxical(reste, sep);
    MajPaie.Options = KWEChaine::ExtraireEltSyntaxical(reste, sep);
    MajPaie.Valeur = KWEChaine::ExtraireEltSyntaxical(reste, sep);
    MajPaie.Lib = KWEChaine::ExtraireEltSyntaxical(reste, sep);
    // What remains after six fields is the version. A forced version leaves that remainder unread,
    // so a bad one raises nothing. When it does raise, the first six fields of MajPaie have
    // already been replaced.
    MajPaie.Version = VersionForcee != 0 ? VersionForcee : LireEntierMaj(reste);
}

QString TexteLigneMJP(const TypeMajPaie& MajPaie)
{
    // Joined, never through arg(): a "%1" in a text must stay as it is.
    return QStringList{MajPaie.Domaine, MajPaie.Commande, MajPaie.Cle, MajPaie.Options, MajPaie.Valeur, MajPaie.Lib,
                       QString::number(MajPaie.Version)}
        .join(u';');
}

QChar CodeDomaine(const QString& Domaine)
{
    // The match is exact, including case: "rub" gives the null character, which EstLigneReprise
    // refuses.
    static const std::array<std::pair<const char*, char16_t>, 9> codes{{{"RUB", u'R'},
                                                                       {"PLP", u'P'},
                                                                       {"POD", u'O'},
                                                                       {"LIB", u'L'},
                                                                       {"LOD", u'B'},
                                                                       {"VAR", u'V'},
                                                                       {"FIC", u'F'},
                                                                       {"SRU", u'S'},
                                                                       {"CAI", u'C'}}};
    for (const auto& [nom, code] : codes)
        if (Domaine == QLatin1String(nom))
            return QChar(code);
    return {};
}

// Reverse of CodeDomaine except for 'F', which gives an empty domain; the legacy conversion has no
// layout for that type. Characters after the first are ignored.
QString DomaineDepuisCode(const QString& Code)
{
    if (Code.isEmpty())
        return {};
    switch (Code.at(0).unicode()) {
    case u'B': return QStringLiteral("LOD");
    case u'C': return QStringLiteral("CAI");
    case u'L': return QStringLiteral("LIB");
    case u'O': return QStringLiteral("POD");
    case u'P': return QStringLiteral("PLP");
    case u'R': return QStringLiteral("RUB");
    case u'S': return QStringLiteral("SRU");
    case u'V': return QStringLiteral("VAR");
    default: return {};
    }
}

// Decides and counts in one go: a call that accepts a line usually raises a counter, and a legacy
// rubric line may also change RubCodeComplette. Calling it twice for one line therefore counts it
// twice.
bool TImportationSeqRubLignes::EstLigneReprise(QChar Code, const QString& Commande, const QString& Options,
                                               const QString& Ligne, bool Ancien)
{
    const bool ajou = Commande == QLatin1String("AJOU");
    const bool amod = Commande == QLatin1String("AMOD");
    const bool asup = Commande == QLatin1String("ASUP");
    bool reprise = false;
    switch (Code.unicode()) {
    case u'R':
        if (!Ancien)
            reprise = ajou || asup;
        else {
            // Number and order are read before the command is looked at, so a legacy rubric line
            // with an unreadable number raises whatever its command is.
            const int rubrique = LireEntierMaj(ExtraireChampParNom(Ligne, QStringLiteral("SRUB-NUM"),
                                                              DispositionsMRL::LigneRubrique(), false));
            const int ordre = LireEntierMaj(ExtraireChampParNom(Ligne, QStringLiteral("SRUB-ORD"),
                                                           DispositionsMRL::LigneRubrique(), false));
            // The first rubric met becomes the remembered one, even when its line is a deletion.
            if (RubCodeComplette == 0)
                RubCodeComplette = rubrique;
            // Deletions are always carried. An addition of order 0 is not carried but makes its
            // rubric the remembered one, and further additions of that rubric are left out.
            // Example: additions 0100/0, 0100/1, 0200/1 leave 0100 remembered, refuse the first
            // two and carry the third.
            if (asup)
                reprise = true;
            else if (ajou && ordre == 0)
                RubCodeComplette = rubrique;
            else if (ajou)
                reprise = rubrique != RubCodeComplette;
        }
        if (reprise)
            ++NbEnregRUBOK;
        return reprise;
    case u'P': {
        int valeur = 0;
        // The options must hold an integer: "0012" is carried, blanks or "AB" are not. The value
        // itself is not used, and an unreadable one refuses the line instead of raising as it does
        // for rubrics.
        reprise = ajou && !Options.trimmed().isEmpty() && TryLireEntierMaj(Options, valeur);
        if (reprise)
            ++NbEnregPLPOk;
        return reprise;
    }
    case u'O':
        reprise = ajou || amod || asup;
        if (reprise)
            ++NbEnregPODOK;
        return reprise;
    case u'L':
        reprise = ajou || amod || asup;
        if (reprise)
            ++NbEnregLIBOK;
        return reprise;
    case u'B':
        reprise = ajou || asup;
        if (reprise)
            ++NbEnregLODOK;
        return reprise;
    case u'V':
        reprise = ajou || amod || asup;
        if (reprise)
            ++NbEnregVAROK;
        return reprise;
    case u'S':
        reprise = asup;
        if (reprise)
            ++NbEnregVAROK;
        return reprise;
    // File lines are carried whatever their command.
    case u'F':
        ++NbEnregFicOK;
        return true;
    // This domain has no counter, so its lines do not show in the report totals.
    case u'C':
        return ajou || amod || asup;
    default:
        return false;
    }
}

// Seen and carried counts go to 0 together because the report prints them side by side.
// RubCodeComplette is not a counter and keeps its value.
void TImportationSeqRubLignes::ReinitialiserCompteurs()
{
    NbLigneFichierMRL = 0;
    NbEnregRUB = NbEnregPLP = NbEnregPOD = NbEnregLIB = NbEnregLOD = 0;
    NbEnregRUBOK = NbEnregPLPOk = NbEnregPODOK = NbEnregLIBOK = NbEnregLODOK = 0;
    NbEnregVAR = NbEnregVAROK = NbEnregFic = NbEnregFicOK = 0;
}

// Counts lines seen, carried or not; the counters ending in OK belong to EstLigneReprise.
void TImportationSeqRubLignes::CompterElement(QChar Code)
{
    switch (Code.unicode()) {
    case u'R': ++NbEnregRUB; break;
    case u'P': ++NbEnregPLP; break;
    case u'O': ++NbEnregPOD; break;
    case u'L': ++NbEnregLIB; break;
    case u'B': ++NbEnregLOD; break;
    case u'V': ++NbEnregVAR; break;
    case u'F': ++NbEnregFic; break;
    default: break;
    }
}

// Type only selects the pair of layouts, while the domain is read from the line itself, so Type
// must be the type of that same line. Example: "RAJOU01000010" followed by its value block gives
// "RUB;AJOU;0100;0010;", the values, then the label and version set on the object.
QString TImportationSeqRubLignes::ConvertirLigneMRL(const QString& Ligne, QChar Type) const
{
    TDispositionChamps enreg, valeur;
    switch (Type.unicode()) {
    case u'B': enreg = KLibelleDucs; valeur = KValeurLibelleDucs; break;
    case u'L': enreg = KLibelle; valeur = KValeurLibelle; break;
    case u'O': enreg = KParametreOD; valeur = KValeurParametreOD; break;
    case u'P': enreg = KLignePlan; valeur = KValeurLignePlan; break;
    case u'R': enreg = KLigneRubrique; valeur = KValeurLigneRubrique; break;
    case u'V': enreg = KVariable; valeur = KValeurVariable; break;
    default: return {};
    }
    TypeMajPaie maj;
    maj.Lib = FLibelleMaj;
    maj.Version = FVersionMAJ;
    for (const TChamp& champ : enreg) {
        if (!ChampConverti(champ))
            continue;
        const QString texte = ExtraireChampParNom(Ligne, QString::fromLatin1(champ.Src), enreg, false);
        const QString dest = QString::fromLatin1(champ.Dest);
        // The target name in the layout selects the member to fill. A layout without MAJ_OPTIONS,
        // such as KLibelle, leaves the options empty, yet TexteLigneMJP still writes their
        // separator.
        if (dest == QLatin1String("MAJ_DOMAINE"))
            maj.Domaine = DomaineDepuisCode(texte);
        else if (dest == QLatin1String("MAJ_COMMANDE"))
            maj.Commande = texte;
        else if (dest == QLatin1String("MAJ_CLE"))
            maj.Cle = texte;
        else if (dest == QLatin1String("MAJ_OPTIONS"))
            maj.Options = texte;
        else if (dest == QLatin1String("MAJ_VALEUR")) {
            maj.Valeur.clear();
            // Each value is followed by "!", the last one included, and blank values keep theirs,
            // so a value is found by its rank. A label "Prime" becomes "Prime!"; a rubric always
            // has 11 marks.
            for (const TChamp& sous : valeur)
                if (ChampConverti(sous))
                    maj.Valeur += ExtraireChampParNom(texte, QString::fromLatin1(sous.Src), valeur, false) + u'!';
        }
    }
    return TexteLigneMJP(maj);
}

namespace mjplignes {
// Type, command and options of a legacy line as the pre-scan and the conversion read them.
void TeteMRL(const QString& Ligne, QChar& Type, QString& Commande, QString& Options)
{
    const QString type = ExtraireChampParNom(Ligne, QStringLiteral("SEQ-TYPE"), KCommune, false);
    // An empty or blank line gives the null type, which is neither counted nor carried.
    Type = type.isEmpty() ? QChar() : type.at(0);
    Commande = ExtraireChampParNom(Ligne, QStringLiteral("SEQ-QUOI"), KCommune, false);
    // Options are cut out for plan lines only, as the rule reads them for no other type; the order
    // of a rubric is taken from the line itself.
    Options = Type == u'P' ? ExtraireChampParNom(Ligne, QStringLiteral("SPLA-EXIST"), KLignePlan, false) : QString();
}

bool TypeMRL(QChar Type)
{
    // Must list the same types as the switch of ConvertirLigneMRL, which returns an empty text for
    // any other.
    return Type == u'B' || Type == u'L' || Type == u'O' || Type == u'P' || Type == u'R' || Type == u'V';
}

void CompterTypeMRL(TImportationSeqRubLignes& I, QChar Type)
{
    // Same counters as CompterElement, but limited to the six types that have a legacy layout.
    switch (Type.unicode()) {
    case u'B': ++I.NbEnregLOD; break;
    case u'L': ++I.NbEnregLIB; break;
    case u'O': ++I.NbEnregPOD; break;
    case u'P': ++I.NbEnregPLP; break;
    case u'R': ++I.NbEnregRUB; break;
    case u'V': ++I.NbEnregVAR; break;
    default: break;
    }
}
} // namespace mjplignes
using namespace mjplignes;

void TImportationSeqRubLignes::PreexaminerMRL(const QStringList& Lignes)
{
    // Counts start from 0, so the report describes this file alone.
    ReinitialiserCompteurs();
    for (const QString& ligne : Lignes) {
        QChar type;
        QString commande, options;
        TeteMRL(ligne, type, commande, options);
        CompterTypeMRL(*this, type);
        // The answer is dropped on purpose: the call is made for the carried counters it raises.
        // The text is still in the OEM code page here, which does not matter as only codes and
        // numbers are read.
        EstLigneReprise(type, commande, options, ligne, true);
    }
}

// Only formats the counters, so PreexaminerMRL has to run first.
QStringList TImportationSeqRubLignes::RapportPreexamen(const QString& NomFichier) const
{
    // The two arg() calls fill %1 then %2; chaining them is sound because the first inserts a
    // number, which cannot contain a "%2".
    const auto ligne = [](const char* texte, int a, int b) { return QString::fromUtf8(texte).arg(a).arg(b); };
    const int total = NbEnregRUB + NbEnregPLP + NbEnregPOD + NbEnregLIB + NbEnregLOD + NbEnregVAR + NbEnregFic;
    const int repris = NbEnregRUBOK + NbEnregPLPOk + NbEnregPODOK + NbEnregLIBOK + NbEnregLODOK + NbEnregVAROK + NbEnregFicOK;
    return {QStringLiteral("Détail des enregistrements contenus dans le fichier %1 :").arg(NomFichier),
            ligne("  - Rubriques: %1 éléments dont %2 seront repris.", NbEnregRUB, NbEnregRUBOK),
            ligne("  - Plans de paie : %1 éléments dont %2 seront repris.", NbEnregPLP, NbEnregPLPOk),
            ligne("  - Paramètrage OD-DUCS : %1 éléments dont %2 seront repris.", NbEnregPOD, NbEnregPODOK),
            ligne("  - Libellés: %1 éléments dont %2 seront repris.", NbEnregLIB, NbEnregLIBOK),
            ligne("  - Libellés DUCS: %1 éléments dont %2 seront repris.", NbEnregLOD, NbEnregLODOK),
            ligne("  - Variables: %1 éléments dont %2 seront repris.", NbEnregVAR, NbEnregVAROK),
            ligne("  - Fichiers: %1 fichiers dont %2 seront repris.", NbEnregFic, NbEnregFicOK),
            QStringLiteral("  - TOTAL des enregistrements : %1").arg(total),
            QStringLiteral("  - TOTAL des enregistrements qui seront repris : %1").arg(repris),
            QString()};
}

// Lignes is a copy, so converting its lines in place does not touch the caller's list. Counters
// are added to, not cleared. An unreadable rubric number or order raises out of the loop, and no
// partial list is returned.
QStringList TImportationSeqRubLignes::ConvertirLignesMRL(QStringList Lignes, const std::function<void()>& SurLigne)
{
    // A pre-scan leaves its last remembered rubric behind; starting from it could change which
    // additions of the first rubrics are carried.
    RubCodeComplette = 0;
    QStringList sortie;
    for (QString& ligne : Lignes) {
        // The whole line is converted once before it is cut, which is why the extractions that
        // follow pass false for Oem. CP850 has one byte per character, so the field positions
        // hold.
        KWEOEM::ConvertirEnChar(ligne, ligne);
        QChar type;
        QString commande, options;
        TeteMRL(ligne, type, commande, options);
        CompterTypeMRL(*this, type);
        // The rule also accepts types without a legacy layout, such as 'F'; the second test keeps
        // them from adding an empty line to the output. The rule comes first so that its counters
        // move for every line.
        if (EstLigneReprise(type, commande, options, ligne, true) && TypeMRL(type))
            sortie << ConvertirLigneMRL(ligne, type);
        // Called for refused lines too, so progress follows the lines read, not those written. The
        // test is needed because calling an empty std::function throws.
        if (SurLigne)
            SurLigne();
    }
    return sortie;
}
