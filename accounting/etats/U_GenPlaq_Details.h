// The tax-form detail files (".det"): commands that copy a form's template into the dossier's
// folder under the statement's year and append one ";"-separated row per entry line or account
// (forms 2053 and 2035) or per record of the review's central annex table (closing annexes), and
// commands that read the 2079 files back and total them. The statement being produced (its year
// and closing date) is given by its host through the statement context. Files go through the
// shared detail-file reader and writer (encoding of the template kept, rewritten beside and
// renamed); account ranges reach the statements bound.
#pragma once
#include "core/U_Executer.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The statement being produced, as its host sets it: the forms' year and the closing date (the
// null date when the statement has none).
struct TContexteEtat {
    int Millesime = 0;
    TDateTime DateCloture = 0;
};
const TContexteEtat& ContexteEtat();
void DefinirContexteEtat(const TContexteEtat& Contexte);

// A label taken from the books with each ";" turned into a blank (the row keeps its fields).
QString LibelleDetail(const QString& Texte);

// Step shared by the writers: the template found in the radical folder, else in the reports
// folder's year sub-folder, copied to "<dossier folder>/<template>_<year>.det" (an earlier file
// there removed first); the written file's path. EGestion "Etat "T": Fichier non trouvé !" (forms)
// or "Etat "T": Fichier "<second path>" non trouvé !" (annexes) when neither template exists,
// "Impossible de supprimer le fichier "..." !" / "Impossible de créer le fichier "..." !".
QString PreparerFichierDetail(const QString& FicSeul, int Millesime, bool Annexe);

// One query of a form writer: the account range (lower bound included, upper excluded), the
// prefix lengths and the roots that select an account, and the way an amount is read.
enum class TSensMontant {
    Debit,          // the debit when not zero, else minus the credit
    Credit,         // the credit when not zero, else minus the debit
    CreditNegatif   // minus the credit when not zero, else the debit
};
struct TRequeteFormulaire {
    QString De, A;
    std::vector<int> Longueurs;
    QStringList Racines;
    TSensMontant Sens;
};

// Common part of the form writers: the template name, the written file, the year, the file's
// lines and the sorted account roots, during Executer.
class TRecupFormulaire : public TExecuter {
public:
    void Executer() override;

    QString FicSeul;
    QString FicDest;
    int Millesime = 0;
    QStringList LstFicDest;
    QStringList LstRacineCompte;

protected:
    explicit TRecupFormulaire(const QString& Fichier) : FicSeul(Fichier) {}
    // The queries, in the order their rows are appended.
    virtual std::vector<TRequeteFormulaire> Requetes() const = 0;
    // Appends the rows of one query over the entries between the two dates.
    virtual void AjouterLignes(const TRequeteFormulaire& R, bool Charges, TDateTime Debut, TDateTime Fin) = 0;
    // The rows of every entry line of the range, labelled by the line (with the account code
    // before it when AvecCompte), each row ending as Format gives.
    void AjouterLignesEcritures(const TRequeteFormulaire& R, TDateTime Debut, TDateTime Fin,
                                const std::function<QString(const QString& Libelle, Currency Montant)>& Ligne,
                                bool AvecCompte);
    // Whether the account or its assimilated account begins with a root of the query.
    bool RacineRetenue(const TRequeteFormulaire& R, const QString& Compte, const QString& Assimile) const;
};

// Form 2053: exceptional charges ("671" to "6877") then income ("771" to "797").
class TRecup2053 : public TRecupFormulaire {
protected:
    TRecup2053() : TRecupFormulaire(QStringLiteral("2053_DET1-1")) {}
    std::vector<TRequeteFormulaire> Requetes() const override;
};
class TRecup2053Detail : public TRecup2053 {
protected:
    void AjouterLignes(const TRequeteFormulaire& R, bool Charges, TDateTime Debut, TDateTime Fin) override;
};
class TRecup2053Soldes : public TRecup2053 {
protected:
    void AjouterLignes(const TRequeteFormulaire& R, bool Charges, TDateTime Debut, TDateTime Fin) override;
};

// Form 2035 and its annex B: one query each, rows "account - label;amount;".
class TRecup2035A : public TRecupFormulaire {
protected:
    explicit TRecup2035A(const QString& Fichier) : TRecupFormulaire(Fichier) {}
    void AjouterLignes(const TRequeteFormulaire& R, bool Charges, TDateTime Debut, TDateTime Fin) override;
};
class TRecup2035ADet1 : public TRecup2035A {
public:
    TRecup2035ADet1() : TRecup2035A(QStringLiteral("2035A_DET1-1")) {}

protected:
    std::vector<TRequeteFormulaire> Requetes() const override;
};
class TRecup2035ADet2 : public TRecup2035A {
public:
    TRecup2035ADet2() : TRecup2035A(QStringLiteral("2035A_DET2-1")) {}

protected:
    std::vector<TRequeteFormulaire> Requetes() const override;
};
class TRecup2035BDet1 : public TRecup2035A {
public:
    TRecup2035BDet1() : TRecup2035A(QStringLiteral("2035B_DET1-1")) {}

protected:
    std::vector<TRequeteFormulaire> Requetes() const override;
};
class TRecup2035BDet2 : public TRecup2035A {
public:
    TRecup2035BDet2() : TRecup2035A(QStringLiteral("2035B_DET2-1")) {}

protected:
    std::vector<TRequeteFormulaire> Requetes() const override;
};

// The closing annexes, read from CENTRAL_ANNEXE_ORI of the review base.
enum TAnnexeORI { taoChargeConstateAvance, taoProduitConstateAvance, taoChargeAPayer, taoProduitARecevoir };

// Common part: checks the review base and Param ("<year>;<date>"), prepares the file and counts
// the annex's records of the year read.
class TRecupAnnexeORI : public TExecuter {
public:
    void Executer() override;

    TAnnexeORI FTypeAnnexe;
    int FMillesime = 0;
    int FPeriode = 0;
    TDateTime DateFinPeriode = 0;

protected:
    TRecupAnnexeORI(TAnnexeORI Type, const QString& Fichier) : FTypeAnnexe(Type), FFicSeul(Fichier) {}
    // Appends the rows of the annex's records (Filtre: the year condition).
    virtual void AjouterLignes(QStringList& Lignes, const QString& Filtre) = 0;

private:
    QString FFicSeul;
};

// Accrued charges and income: rows "label;amount".
class TRecupAnnexeCAP_PAR : public TRecupAnnexeORI {
protected:
    using TRecupAnnexeORI::TRecupAnnexeORI;
    void AjouterLignes(QStringList& Lignes, const QString& Filtre) override;
};
class TRecupAnnexeCAP : public TRecupAnnexeCAP_PAR {
public:
    TRecupAnnexeCAP() : TRecupAnnexeCAP_PAR(taoChargeAPayer, QStringLiteral("CA18CHAPAY_DET1-1")) {}
};
class TRecupAnnexePAR : public TRecupAnnexeCAP_PAR {
public:
    TRecupAnnexePAR() : TRecupAnnexeCAP_PAR(taoProduitARecevoir, QStringLiteral("CA17PROREC_DET1-1")) {}
};

// Prepaid charges and deferred income: rows "label;start;end;amount 1;amount 2;amount 3", the
// column chosen by the record's account (0 when the account selects none: record skipped).
int ColonneAnnexeConstateeAvance(TAnnexeORI Type, const QString& Compte);
void AjouterLignesConstateesAvance(TAnnexeORI Type, QStringList& Lignes, const QString& Filtre);
class TRecupAnnexeCCA : public TRecupAnnexeORI {
public:
    TRecupAnnexeCCA() : TRecupAnnexeORI(taoChargeConstateAvance, QStringLiteral("CA20CHAAVA_DET1-1")) {}

protected:
    void AjouterLignes(QStringList& Lignes, const QString& Filtre) override
    {
        AjouterLignesConstateesAvance(FTypeAnnexe, Lignes, Filtre);
    }
};
class TRecupAnnexePCA : public TRecupAnnexeORI {
public:
    TRecupAnnexePCA() : TRecupAnnexeORI(taoProduitConstateAvance, QStringLiteral("CA21PROAVA_DET1-1")) {}

protected:
    void AjouterLignes(QStringList& Lignes, const QString& Filtre) override
    {
        AjouterLignesConstateesAvance(FTypeAnnexe, Lignes, Filtre);
    }
};

// The total of the records of a 2079 detail file: line 1 (the header) skipped, then on each line
// the seventh, eighth and ninth ";"-separated values A, B and T (a percentage) read as amounts,
// adding (A - B) x T / 100 (nothing when T is 0). A value that does not read as an amount raises
// EConvertError naming the file and the line (counted from 1).
Currency TotaliserDetail2079(const QStringList& Lignes, const QString& NomFichier);

// Reads "<dossier folder>/<template>_<year>.det" when it exists and totals it into TotMt.
class TCalculDetailPointDet : public TExecuter {
public:
    void Executer() override;
    Currency TotMt;

protected:
    explicit TCalculDetailPointDet(const QString& FicSeul) : FFicSeul(FicSeul) {}

private:
    QString FFicSeul;
};

class TValid2079CICE1 : public TCalculDetailPointDet {
public:
    TValid2079CICE1() : TCalculDetailPointDet(QStringLiteral("2079CICE1_DET1-1")) {}
};
class TValid2079CICE2 : public TCalculDetailPointDet {
public:
    TValid2079CICE2() : TCalculDetailPointDet(QStringLiteral("2079CICE2_DET1-1")) {}
};
class TValid2079CICE3 : public TCalculDetailPointDet {
public:
    TValid2079CICE3() : TCalculDetailPointDet(QStringLiteral("2079CICEM1_DET1-1")) {}
};
class TValid2079CICE4 : public TCalculDetailPointDet {
public:
    TValid2079CICE4() : TCalculDetailPointDet(QStringLiteral("2079CICEM2_DET1-1")) {}
};

// Registers the detail commands by class name (called once when the program starts).
void DeclarerCommandesDetail();
