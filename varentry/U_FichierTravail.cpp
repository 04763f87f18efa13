#include "varentry/U_FichierTravail.h"

#include "core/U_KWEFichier.h"
#include "core/U_KWEType.h"
#include "core/U_UtilsDivers.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace {

const QString CRLF = QStringLiteral("\r\n");
const QString SautCode = QStringLiteral("£¤");   // a line break inside a field of the file
constexpr int TailleTexteMin = 20;

// A load that stops with the format message.
struct EFormatFichier {};

// The fields of a line as the file cuts them: every ";" separates; the text after the last ";"
// is a field only when it is not empty (a line ends with ";").
QList<QStringView> DecouperLigne(QStringView ligne)
{
    QList<QStringView> champs = ligne.split(u';');
    if (ligne.endsWith(u';'))
        champs.removeLast();
    return champs;
}

QString SansGuillemets(QStringView v)
{
    if (v.startsWith(u'"'))
        v = v.mid(1);
    if (v.endsWith(u'"'))
        v.chop(1);
    return v.toString();
}

bool EstBlanc(QStringView v)
{
    return std::all_of(v.begin(), v.end(), [](QChar c) { return c == u' '; });
}

QString SansDiese(QStringView v)
{
    QString s = v.toString();
    s.remove(u'#');
    return s;
}

QString RepertoireDe(const QString& Fichier)
{
    return QFileInfo(Fichier).absolutePath();
}

// Any line break of a multi-line text as the file's "£¤".
QString EncoderSauts(QString s)
{
    s.replace(CRLF, SautCode);
    s.replace(u'\n', SautCode);
    s.replace(u'\r', SautCode);
    return s;
}

}   // namespace

bool ConvertirMontantFichier(const QString& Texte, Currency& Montant)
{
    QString t = Texte;
    t.remove(u' ');
    // Only the locale's decimal separator: a "." is not one here.
    const QChar sep = FormatSettings().DecimalSeparator;
    if (sep != u'.' && t.contains(u'.'))
        return false;
    return TryStrToCurr(t, Montant);
}

TFichierTravail::TFichierTravail(TKWEMemTable& Table) : FTable(Table) {}

QString TFichierTravail::MessageRepertoireAbsent() { return QStringLiteral("Le répertoire spécifié n'existe pas !"); }
QString TFichierTravail::MessageFichierAbsent() { return QStringLiteral("Le fichier spécifié n'existe pas !"); }
QString TFichierTravail::MessageCheminAbsent() { return QStringLiteral("Le chemin de création n'a pas été choisi !"); }
QString TFichierTravail::MessageOuvertureImpossible()
{
    return QStringLiteral("Le fichier n'a pas pu être ouvert !") + CRLF
        + QStringLiteral("Vérifiez qu'il ne soit pas ouvert dans un autre programme.");
}
QString TFichierTravail::MessageMauvaisFormat() { return QStringLiteral("Le fichier n'est pas au bon format !"); }
QString TFichierTravail::MessageEnregistrementImpossible()
{
    return QStringLiteral("Le fichier n'a pas pu être enregistré !") + CRLF
        + QStringLiteral("Vérifiez qu'il ne soit pas ouvert dans un autre programme.");
}

// ---- Column headers ----

void TFichierTravail::RetirerGuillemets(QString& Champ)
{
    if (Champ.startsWith(u'"'))
        Champ.remove(0, 1);
    if (Champ.endsWith(u'"'))
        Champ.chop(1);
}

void TFichierTravail::DecoupageTitre(const QString& Texte, QString& Rub, QString& Elt, QString& Lib,
                                     QString& FT)
{
    FT.clear();
    QString reste;
    const int souligne = Texte.indexOf(u'_');
    if (souligne < 0) {
        Rub = Texte;
    } else {
        Rub = Texte.left(souligne);
        reste = Texte.mid(souligne + 1);
    }
    const int parenthese = reste.indexOf(u'(');
    if (parenthese >= 0) {
        Elt = reste.left(parenthese);
        Lib = reste.mid(parenthese + 1);
        Lib.remove(u')');
    } else {
        Elt = reste;
        Lib.clear();
    }
    if (Elt.size() > 1) {
        if (EstNumerique(Elt.left(2), false)) {
            FT = Elt.mid(2, 1);
            Elt = Elt.left(2);
        } else {
            FT = Elt.mid(1, 1);
            Elt = Elt.left(1);
        }
    }
}

TTypeColonneVariable TFichierTravail::TypeColonne(const QString& Rub, const QString& Elt)
{
    if (Elt == u"0" || Elt == u"13") {
        if (Rub == u"0")
            return TTypeColonneVariable::LibellePiedBulletin;
        if (Elt == u"13")
            return TTypeColonneVariable::LibelleComplementaire;
        return TTypeColonneVariable::LibelleVariable;
    }
    if (Elt.startsWith(u'2') || Elt.startsWith(u'5'))
        return TTypeColonneVariable::Taux;
    return TTypeColonneVariable::Montant;
}

TColonneVariable TFichierTravail::DecrireColonne(const QString& Texte)
{
    TColonneVariable c;
    DecoupageTitre(Texte, c.Rub, c.Elt, c.Lib, c.FT);
    c.NomChamp = c.Rub + u'_' + c.Elt + c.FT;
    c.Titre = c.Lib.isEmpty() ? c.Rub + u'(' + c.Elt + u')' + c.FT : c.Lib;
    c.Type = TypeColonne(c.Rub, c.Elt);
    return c;
}

QString TFichierTravail::LibelleElement(const QString& Elt)
{
    switch (KWEChaine::ConvertirEnEntier(Elt, false)) {
    case 0: return Elt.isEmpty() ? QString() : QStringLiteral(" - Libelle variable");
    case 1: return QStringLiteral(" - Base salariale");
    case 2: return QStringLiteral(" - Taux salarial");
    case 3: return QStringLiteral(" - Montant salarial");
    case 4: return QStringLiteral(" - Base patronale");
    case 5: return QStringLiteral(" - Taux patronal");
    case 6: return QStringLiteral(" - Montant patronal");
    case 13: return QStringLiteral(" - Libellé complémentaire");
    default: return QString();
    }
}

// ---- Table ----

void TFichierTravail::CreationBaseTable(TKWEMemTable& kbmMemTableC)
{
    kbmMemTableC.Close();
    kbmMemTableC.Fields().Clear();
    kbmMemTableC.FieldDefs().Clear();
    kbmMemTableC.IndexDefs().Clear();
    kbmMemTableC.SetIndexName(QString());
    if (&kbmMemTableC == &FTable)
        FColonnes.clear();
    if (ModeEtab)
        kbmMemTableC.AddField(QStringLiteral("ETA_CODE"), ftString, 6)->SetRequired(true);
    kbmMemTableC.AddField(QStringLiteral("SAL_CODE"), ftString, 6)->SetRequired(true);
    kbmMemTableC.AddField(QStringLiteral("SAL_NOM"), ftString, 30);
    kbmMemTableC.AddField(QStringLiteral("SAL_PRE"), ftString, 30);
    kbmMemTableC.AddField(QStringLiteral("ACT_DATE_ENT"), ftDate);
    kbmMemTableC.AddField(QStringLiteral("PP_CODE"), ftString, 4);
    kbmMemTableC.AddField(QStringLiteral("ACT_CODE"), ftInteger)->SetRequired(true);
    kbmMemTableC.AddField(QStringLiteral("IMPORT"), ftBoolean);
    kbmMemTableC.IndexDefs().Add(QStringLiteral("PrimaryKey"), QStringLiteral("ACT_CODE;SAL_CODE"),
                                 ixPrimary | ixUnique);
    kbmMemTableC.IndexDefs().Add(QStringLiteral("SAL_NOM_PRE"), QStringLiteral("SAL_NOM;SAL_PRE"),
                                 ixCaseInsensitive);
    kbmMemTableC.IndexDefs().Add(QStringLiteral("SAL_CODE_NOM"), QStringLiteral("SAL_CODE"),
                                 ixCaseInsensitive);
    if (ModeEtab)
        kbmMemTableC.IndexDefs().Add(QStringLiteral("ETA_SAL_CODE"), QStringLiteral("ETA_CODE;SAL_CODE"),
                                     ixCaseInsensitive);
}

void TFichierTravail::AjouterChampTable(const QString& Rub, const QString& Elt, const QString& Lib,
                                        const QString& FT, int TailleTexte)
{
    TColonneVariable c;
    c.Rub = Rub;
    c.Elt = Elt;
    c.Lib = Lib;
    c.FT = FT;
    c.NomChamp = Rub + u'_' + Elt + FT;
    c.Titre = Lib.isEmpty() ? Rub + u'(' + Elt + u')' + FT : Lib;
    c.Type = TypeColonne(Rub, Elt);
    const int taille = std::max(TailleTexte, TailleTexteMin);
    if (c.EstMultiLigne()) {
        FTable.AddField(c.NomChamp, ftMemo);
        FTable.AddField(u'G' + c.NomChamp, ftMemo);
        FTable.AddField(u'L' + c.NomChamp, ftMemo);
    } else {
        FTable.AddField(c.NomChamp, c.EstMontant() ? ftCurrency : ftString,
                        c.EstMontant() ? 0 : taille);
        FTable.AddField(u'G' + c.NomChamp, ftString, taille);
        FTable.AddField(u'L' + c.NomChamp, ftString, taille);
    }
    FTable.FieldByName(c.NomChamp)->SetDisplayLabel(c.Titre);
    FColonnes.push_back(c);
    ++NbColonne;
}

std::vector<TFichierTravail::TChampsColonne> TFichierTravail::ChampsColonnes() const
{
    std::vector<TChampsColonne> champs;
    champs.reserve(FColonnes.size());
    for (const TColonneVariable& c : FColonnes)
        champs.push_back({FTable.FieldByName(c.NomChamp), FTable.FieldByName(u'G' + c.NomChamp),
                          FTable.FieldByName(u'L' + c.NomChamp)});
    return champs;
}

// ---- Load ----

bool TFichierTravail::ChargerFichierTravail(const QString& Fichier)
{
    if (!QDir(RepertoireDe(Fichier)).exists()) {
        AfficherMessageDlg(MessageRepertoireAbsent(), mtWarning, {mbOK});
        return false;
    }
    if (!KWEFichier::Existe(Fichier)) {
        AfficherMessageDlg(MessageFichierAbsent(), mtWarning, {mbOK});
        return false;
    }
    QByteArray octets;
    {
        QFile f(Fichier);
        bool lu = f.open(QIODevice::ReadOnly);
        if (lu) {
            octets = f.readAll();
            lu = f.error() == QFileDevice::NoError;
        }
        if (!lu) {
            AfficherMessageDlg(MessageOuvertureImpossible(), mtWarning, {mbOK});
            return false;
        }
    }
    try {
        Charger(AnsiToString(octets));
    } catch (const EFormatFichier&) {
        FTable.EnableControls();
        AfficherMessageDlg(MessageMauvaisFormat(), mtWarning, {mbOK});
        return false;
    } catch (const std::exception&) {
        // A row or a field that the table refuses (required code, duplicate column...).
        FTable.EnableControls();
        AfficherMessageDlg(MessageMauvaisFormat(), mtWarning, {mbOK});
        return false;
    }
    return true;
}

void TFichierTravail::Charger(const QString& Texte)
{
    // Lines end at CR LF or at a lone LF.
    QList<QStringView> lignes = QStringView(Texte).split(u'\n');
    if (!lignes.isEmpty() && lignes.last().isEmpty())
        lignes.removeLast();
    for (QStringView& l : lignes)
        if (l.endsWith(u'\r'))
            l.chop(1);

    const QStringView entete = lignes.isEmpty() ? QStringView() : lignes.first();
    if (entete.size() < 6)
        throw EFormatFichier();
    ModeEtab = entete.at(5) == QChar(0x00E9);
    const int nbFixes = ModeEtab ? 6 : 5;

    // Header: what follows the fixed fields; the reading stops at an empty rest or a rest ";".
    QList<QStringView> titres = DecouperLigne(entete);
    if (entete.endsWith(u";;") && !titres.isEmpty())
        titres.removeLast();
    titres = titres.size() > nbFixes ? titres.mid(nbFixes) : QList<QStringView>();

    // Every data line cut once; the longest text of each column sizes its string fields, so
    // that no text read is ever cut.
    std::vector<QList<QStringView>> lignesDonnees;
    lignesDonnees.reserve(size_t(std::max<qsizetype>(lignes.size() - 1, 0)));
    std::vector<int> tailles(size_t(titres.size()), TailleTexteMin);
    for (qsizetype i = 1; i < lignes.size(); ++i) {
        lignesDonnees.push_back(DecouperLigne(lignes.at(i)));
        const QList<QStringView>& champs = lignesDonnees.back();
        for (qsizetype k = nbFixes; k < champs.size() && k - nbFixes < qsizetype(tailles.size()); ++k) {
            int& t = tailles[size_t(k - nbFixes)];
            t = std::max(t, int(champs.at(k).size()));
        }
    }

    ListeColPR.clear();
    if (SurEffacementColonnes)
        SurEffacementColonnes();
    CreationBaseTable(FTable);
    std::vector<TColonneVariable> colonnesEntete;
    for (qsizetype k = 0; k < titres.size(); ++k) {
        QString titre = SansGuillemets(titres.at(k));
        ListeColPR.append(titre);
        QString Rub, Elt, Lib, FT;
        DecoupageTitre(titre, Rub, Elt, Lib, FT);
        AjouterChampTable(Rub, Elt, Lib, FT, tailles[size_t(k)]);
        colonnesEntete.push_back(FColonnes.back());
        if (SurAjoutColonne)
            SurAjoutColonne(FColonnes.back());
    }

    FTable.Open();
    FTable.SetIndexName(QStringLiteral("PrimaryKey"));
    const std::vector<TChampsColonne> champs = ChampsColonnes();
    TField* fEta = ModeEtab ? FTable.FieldByName(QStringLiteral("ETA_CODE")) : nullptr;
    TField* fSal = FTable.FieldByName(QStringLiteral("SAL_CODE"));
    TField* fNom = FTable.FieldByName(QStringLiteral("SAL_NOM"));
    TField* fPre = FTable.FieldByName(QStringLiteral("SAL_PRE"));
    TField* fDate = FTable.FieldByName(QStringLiteral("ACT_DATE_ENT"));
    TField* fPP = FTable.FieldByName(QStringLiteral("PP_CODE"));
    TField* fAct = FTable.FieldByName(QStringLiteral("ACT_CODE"));
    TField* fImport = FTable.FieldByName(QStringLiteral("IMPORT"));

    FTable.DisableControls();
    int compteur = 0;
    for (const QList<QStringView>& ligne : lignesDonnees) {
        ++compteur;
        // A line with nothing in it (a blank line, or only separators) is no activity.
        if (std::all_of(ligne.begin(), ligne.end(), [](QStringView v) { return EstBlanc(v); }))
            continue;
        auto fixe = [&](int i) { return i < ligne.size() ? ligne.at(i) : QStringView(); };
        int p = 0;
        FTable.Append();
        // The codes are required: a row without one is refused, as the table's key asks.
        if (ModeEtab) {
            const QString eta = SansDiese(fixe(p++));
            if (eta.isEmpty())
                throw EFormatFichier();
            fEta->SetAsString(eta);
        }
        const QString sal = SansDiese(SansGuillemets(fixe(p++)));
        if (sal.isEmpty())
            throw EFormatFichier();
        fSal->SetAsString(sal);
        fNom->SetAsString(SansGuillemets(fixe(p++)));
        fPre->SetAsString(SansGuillemets(fixe(p++)));
        const QString date = SansGuillemets(fixe(p++));
        TDateTime d = 0;
        if (!date.isEmpty() && date != u"0" && !TryStrToDate(date, d))
            throw EFormatFichier();
        fDate->SetAsDateTime(d);
        fPP->SetAsString(SansDiese(SansGuillemets(fixe(p++))));
        fAct->SetAsInteger(compteur);
        fImport->SetAsBoolean(true);
        for (qsizetype k = nbFixes; k < ligne.size(); ++k) {
            const QString valeur = SansGuillemets(ligne.at(k));
            if (EstBlanc(valeur))
                continue;
            const qsizetype col = k - nbFixes;
            if (col >= qsizetype(champs.size()))
                throw EFormatFichier();
            const TColonneVariable& c = colonnesEntete[size_t(col)];
            const TChampsColonne& f = champs[size_t(col)];
            if (c.EstMontant()) {
                if (valeur.startsWith(u"$L$")) {
                    f.L->SetAsString(QString(valeur).remove(QStringLiteral("$L$")));
                } else if (valeur.startsWith(u"$G$")) {
                    f.G->SetAsString(QString(valeur).remove(QStringLiteral("$G$")));
                } else {
                    Currency montant;
                    if (!ConvertirMontantFichier(valeur, montant))
                        throw EFormatFichier();
                    f.Valeur->SetAsCurrency(montant);
                }
            } else if (c.EstMultiLigne()) {
                f.Valeur->SetAsString(QString(valeur).replace(SautCode, CRLF));
            } else {
                f.Valeur->SetAsString(valeur);
            }
        }
        FTable.Post();
    }
    FTable.EnableControls();
    FTable.First();
}

// ---- Write ----

bool TFichierTravail::EnregistrerFichierTravail(const QString& Fichier)
{
    if (!QDir(RepertoireDe(Fichier)).exists()) {
        AfficherMessageDlg(MessageRepertoireAbsent(), mtWarning, {mbOK});
        return false;
    }
    if (QFileInfo(Fichier).fileName().isEmpty()) {
        AfficherMessageDlg(MessageCheminAbsent(), mtWarning, {mbOK});
        return false;
    }

    QString texte;
    texte.reserve(4096);
    if (ModeEtab)
        texte += QStringLiteral("Code établissement;");
    texte += QStringLiteral("Code salarié;Nom;Prénom;Date ent.;Plan de paie;");
    for (const TColonneVariable& c : FColonnes) {
        texte += c.NomChamp;
        QString titre = c.Titre;
        titre.replace(u'(', u'_');
        titre.remove(u')');
        if (titre != c.NomChamp)
            texte += u'(' + c.Titre + u')';
        texte += u';';
    }
    texte += CRLF;

    const std::vector<TChampsColonne> champs = ChampsColonnes();
    TField* fEta = ModeEtab ? FTable.FieldByName(QStringLiteral("ETA_CODE")) : nullptr;
    TField* fSal = FTable.FieldByName(QStringLiteral("SAL_CODE"));
    TField* fNom = FTable.FieldByName(QStringLiteral("SAL_NOM"));
    TField* fPre = FTable.FieldByName(QStringLiteral("SAL_PRE"));
    TField* fDate = FTable.FieldByName(QStringLiteral("ACT_DATE_ENT"));
    TField* fPP = FTable.FieldByName(QStringLiteral("PP_CODE"));
    const bool avecValeurs = !FColonnes.empty() && !FColonnes.front().Titre.isEmpty();

    FTable.CheckBrowseMode();
    FTable.DisableControls();
    const TBookmark position = FTable.GetBookmark();
    for (FTable.First(); !FTable.Eof(); FTable.Next()) {
        if (ModeEtab)
            texte += u'#' + fEta->AsString() + u';';
        texte += u'#' + fSal->AsString() + u';';
        texte += fNom->AsString() + u';';
        texte += fPre->AsString() + u';';
        texte += DateToStr(fDate->IsNull() ? TDateTime(0) : fDate->AsDateTime()) + u';';
        texte += u'#' + fPP->AsString() + u';';
        if (avecValeurs) {
            for (size_t k = 0; k < FColonnes.size(); ++k) {
                const TChampsColonne& f = champs[k];
                QString valeur;
                const QString g = f.G->AsString();
                const QString l = g.isEmpty() ? f.L->AsString() : QString();
                if (!g.isEmpty())
                    valeur = QStringLiteral("$G$") + g;
                else if (!l.isEmpty())
                    valeur = QStringLiteral("$L$") + l;
                else if (!f.Valeur->IsNull())
                    valeur = FColonnes[k].EstMontant() ? CurrToStr(f.Valeur->AsCurrency())
                                                       : f.Valeur->AsString();
                // Line breaks of a multi-line label travel as "£¤", in every such column.
                if (FColonnes[k].EstMultiLigne())
                    valeur = EncoderSauts(valeur);
                valeur = KWEMemo::Formater(valeur);
                texte += valeur + u';';
            }
        }
        texte += CRLF;
    }
    if (FTable.BookmarkValid(position))
        FTable.GotoBookmark(position);
    FTable.EnableControls();

    // Written beside the target and renamed over it only once complete.
    QSaveFile f(Fichier);
    const QByteArray octets = StringToAnsi(texte);
    if (!f.open(QIODevice::WriteOnly) || f.write(octets) != octets.size() || !f.commit()) {
        AfficherMessageDlg(MessageEnregistrementImpossible(), mtWarning, {mbOK});
        return false;
    }
    return true;
}
