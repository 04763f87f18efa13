// The payroll dialogues of the client service. TOxaClientBaseAncienHalvo wraps KWEPaie (dossier
// selection and the web-user test of the older web payroll product); TOxaClientBaseKWEPaie wraps
// OxaKWEPaie, the payroll product's own service (payroll bases, documents by criteria, payroll
// parameters, document models, establishment documents). Both connect on first need, remember the
// selected dossier and log every answer of the service. The concrete classes take the credentials
// and the dossier of the current run and are process-wide singletons.
#pragma once
#include "clientservice/U_DialogueOxaClientCrossTalk.h"

namespace oxa {

class TOxaClientBaseAncienHalvo : public TDialogueService<::TDialogueOxaClient, KWEPaie> {
public:
    TOxaClientBaseAncienHalvo() = default;
    ~TOxaClientBaseAncienHalvo() override;

    bool EstConnecte() const { return FEstConnecte; }
    const QString& CodeAdresse() const { return FCodeAdresse; }

    bool Connecter(const QString& Utilisateur, const QString& MotDePasse, const QString& Adresse, const QString& NomBase);
    bool Connecter();
    void Deconnecter();
    // With Optimise, the code already selected answers true without calling the service; a
    // refused selection empties CodeAdresse.
    bool SelectionnerDossier(const QString& PCodeAdresse, bool Optimise);
    bool SelectionnerDossier(const QString& PCodeAdresse) { return SelectionnerDossier(PCodeAdresse, true); }
    bool SelectionnerDossier() { return SelectionnerDossier(ObtenirCodeAdresse(), true); }
    bool EstUtilisateurWeb(const QString& CodeSal, const QString& PCodeAdresse);
    bool EstUtilisateurWeb(const QString& CodeSal) { return EstUtilisateurWeb(CodeSal, ObtenirCodeAdresse()); }

    // The run's credentials and dossier.
    virtual QString ObtenirUtilisateur() = 0;
    virtual QString ObtenirMotDePasse() = 0;
    virtual QString ObtenirAdresse() = 0;
    virtual QString ObtenirNomBase() = 0;
    virtual QString ObtenirCodeAdresse() = 0;

private:
    bool FEstConnecte = false;
    QString FCodeAdresse;
};

class TOxaClientBaseKWEPaie : public ::TDialogueOxaClient {
public:
    TOxaClientBaseKWEPaie();
    ~TOxaClientBaseKWEPaie() override;

    QString GetMessageErreur() const override;
    QString GetMessageErreurComplet() const override;
    OxaKWEPaie* Proxy() const { return FIOxaKWEPaie.get(); }
    bool EstConnecte() const { return FEstConnecte; }
    const QString& CodeAdresse() const { return FCodeAdresse; }

    bool Connecter(const QString& Utilisateur, const QString& MotDePasse, const QString& Adresse, const QString& NomBase);
    bool Connecter();
    void Deconnecter();
    bool SelectionnerDossier(const QString& PCodeAdresse, bool Optimise);
    bool SelectionnerDossier(const QString& PCodeAdresse) { return SelectionnerDossier(PCodeAdresse, true); }
    bool SelectionnerDossier() { return SelectionnerDossier(ObtenirCodeAdresse(), true); }

    bool CreerOuMajBasePaie(const QString& PCodeAdresse, const QString& PeriodeSurCreation);
    bool CreerOuMajBasePaie(const QString& PCodeAdresse) { return CreerOuMajBasePaie(PCodeAdresse, QString()); }
    bool CreerOuMajBasePaie() { return CreerOuMajBasePaie(ObtenirCodeAdresse(), QString()); }
    bool CreerOuMajBasePaieSurPeriode(const QString& Periode) { return CreerOuMajBasePaie(ObtenirCodeAdresse(), Periode); }
    QStringList GetDocumentsCritereActPaie(const KWEFiltreCritere* FiltreCritere);
    QStringList GetDocumentDaaIdAvecCritereActPaie(const KWEFiltreCritere* FiltreCritere, int IdContrat);
    // The firm's payroll addresses; none when the service has none or the connection fails.
    std::unique_ptr<KWEPaieParametres> RecupererParametres(const QString& codeCabinet);
    bool RecupererArbogedidCRMs(QString& Arbogedid);
    TKWEDocument RecupererModeleDossier(const QString& IdentifiantModele);
    TKWEDocument RecupererModeleCabinet(int AdrIdDossierLieCabinet, const QString& IdentifiantModele);
    TKWEDocument RecupererModeleContrat(const QString& IdentifiantModele, int idContrat);
    void SauverModeleDossier(const QString& IdentifiantModele, const QString& Fichier);
    void SauverModeleCabinet(int AdrIdDossierLieCabinet, const QString& IdentifiantModele, const QString& Fichier);
    void SauverModeleContrat(const QString& IdentifiantModele, const QString& Fichier, int IdContrat);
    QString TelechargerDocumentsEtabKelto(int idEtab, int planClass);
    bool ValiderTokenAsync(const QString& token);

    virtual QString ObtenirUtilisateur() = 0;
    virtual QString ObtenirMotDePasse() = 0;
    virtual QString ObtenirAdresse() = 0;
    virtual QString ObtenirNomBase() = 0;
    virtual QString ObtenirCodeAdresse() = 0;

private:
    bool ConnecteOuConnecter() { return FEstConnecte || Connecter(); }
    static QStringList Textes(std::unique_ptr<StringArray> Tableau);

    std::unique_ptr<OxaKWEPaie> FIOxaKWEPaie;
    bool FEstConnecte = false;
    QString FCodeAdresse;
};

class TOxaClientAncienHalvo : public TOxaClientBaseAncienHalvo {
public:
    static QString NomClasse() { return QStringLiteral("TOxaClientAncienHalvo"); }
    QString ObtenirUtilisateur() override;
    QString ObtenirMotDePasse() override;
    QString ObtenirAdresse() override;
    QString ObtenirNomBase() override;
    QString ObtenirCodeAdresse() override;

    // The process's instance, made on first call.
    static TOxaClientAncienHalvo* GetInstance();
    static void LibererInstance();
};

class TOxaClientKWEPaie : public TOxaClientBaseKWEPaie {
public:
    static QString NomClasse() { return QStringLiteral("TOxaClientKWEPaie"); }
    QString ObtenirUtilisateur() override;
    QString ObtenirMotDePasse() override;
    QString ObtenirAdresse() override;
    QString ObtenirNomBase() override;
    QString ObtenirCodeAdresse() override;

    static TOxaClientKWEPaie* GetInstance();
    static void LibererInstance();
};

}   // namespace oxa
