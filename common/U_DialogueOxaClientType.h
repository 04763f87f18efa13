// The records exchanged with the client service that the management layer reads: the working
// environment, the client file, the system account and the decrypted connection string.
#pragma once
#include <QString>
#include <vector>

// One working environment (an empty Numero: the environment does not exist).
struct TKWEEnvironnement {
    QString Numero;
    QString Libelle;
    QString CodeCabCompta, CodeCabPaie;
    QString SrvSQLCommuns, SrvSQLDossiers;
    QString JsonConfig;
    QString WinProgramme, WinCommun, WinCompta, WinPaie, WinGestCab, WinEtats, WinImages,
        WinTransfert, WinTemporaire, WinRoveRuda;
    bool WinConfigMaj = false;
    bool WinRecupParamPerso = false;
    QString DOSProgramme, DOSCommun, DOSCompta, DOSPaie, DOSGestCab, DOSTemporaire, DOSMorIx;
    int ProgrammeGED = 0;
    QString VendrixDossier, VendrixUtilMdp, VendrixRechercheDossier, VendrixPelmora, VendrixSQL;
    QString GedorimServeur, GedorimBase;
    bool GedorimForcerCodeCabinet = false;
    QString ImageDeFond;
    bool VerifierMiseAJour = false;
};

// A client file of the client service, the fields the management layer reads (zeroed: unknown).
struct TypeIDossier {
    QString Code;
    QString AdrId;
    QString CodePaie;
    QString CodeCompta;
};

// A company the client service lets the connected collaborator see.
struct TKWESociete {
    QString Code, CodeTitre, Nom, Adresse1, Adresse2, Adresse3, CodePostal, Ville, Responsable, Telephone1, Telephone2,
        Fax, Email, Web, Memo, CodeNAF, CodeJuridique, Siret, NUMRC, NumeroTVA, CodeProductionCompta;
};
using TArrayOfKWESociete = std::vector<TKWESociete>;

// The system account given by the client service.
struct TKWEConnexionSysteme {
    QString Login;
    QString Password;
};

// A decrypted connection string; empty when nothing was decrypted.
struct TKWEChaineCnxAES128 {
    QString Login;
    QString MotDePasse;
    QString Serveur;
    QString BDD;
    QString CodeDossier;
};
