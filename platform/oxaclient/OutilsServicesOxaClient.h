// Small helpers the document-store, progress, payroll and filing-portal modules of the stand-in
// client service declare their members with, and the shared parts of the first services they
// reuse (the common service operations, the collaborator's login).
#pragma once
#include "platform/oxaclient/ServiceOxaClient.h"

#include <QStringList>
#include <functional>
#include <stdexcept>

// The common operations and properties of a service class (Connect, ConnectService, Deconnect,
// setLog, errmsg, ...), as the first services declare them.
void DeclarerServiceCommunOxaClient(TServiceOxaClient& Service, const QString& Classe);
// Connects a service object with a collaborator's login (false with the error texts when refused).
bool ConnecterCollaborateurOxaClient(TServiceOxaClient& Service, TObjetOxaClient& Objet, const QString& Utilisateur,
                                     const QString& MotDePasse, const QString& Serveur, const QString& Base);

// The modules of these services (ModulesOxaClient lists them).
TModuleOxaClient ModuleGedOxaClient();
TModuleOxaClient ModuleAvancementOxaClient();
TModuleOxaClient ModulePaieOxaClient();
TModuleOxaClient ModuleTelvixOxaClient();

namespace oxasvc {

using TActionSvc = std::function<TValeurNET(TServiceOxaClient&, TObjetOxaClient&, const TArgumentsNET&)>;

// Tags as letters: S String, B Boolean, I Integer, L Int64, D Double, M Decimal, P product code,
// A StringArray, N Int64Array,
// O object; a result "@Class" is an object of that class, "-" none.
std::vector<TTypeValeurNET> TagsSvc(const char* Lettres);
void MethodeSvc(TServiceOxaClient& s, const QString& Classe, const QString& Nom, const char* Parametres,
                const QString& Resultat, TActionSvc Action = {});
// Properties of one type, stored on the object (Action null) or computed.
void ProprietesSvc(TServiceOxaClient& s, const QString& Classe, const QString& Type, const char* Noms, bool Ecriture,
                   TActionSvc Action = {});
void ConstructeurSvc(TServiceOxaClient& s, const QString& Classe, const char* Parametres, TActionSvc Action = {});

inline TValeurNET RienSvc() { return TValeurNET(); }
inline TValeurNET BoolSvc(bool b) { return TValeurNET::Booleen_(b); }
inline TValeurNET EntierSvc(qint64 i) { return TValeurNET::Entier32(qint32(i)); }
inline TValeurNET TexteSvc(const QString& t) { return TValeurNET::Chaine(t.isNull() ? QLatin1String("") : t); }
inline QString ArgSvc(const TArgumentsNET& a, size_t i) { return i < a.size() ? a[i].Texte : QString(); }
inline QString CelluleSvc(const TServiceOxaClient::TLigneOxa& l, size_t i) { return i < l.size() ? l[i].toString() : QString(); }
// A stored text property of an object ("" when never written).
QString ValeurSvc(const TObjetOxaClient& o, const char* Nom);
TValeurNET TableauTextesSvc(TServiceOxaClient& s, const QStringList& Valeurs);
TValeurNET TableauEntiersSvc(TServiceOxaClient& s, const std::vector<qint64>& Valeurs);
// The object an argument designates, of that class; a remote error otherwise.
TObjetOxaClient& ObjetArgSvc(TServiceOxaClient& s, const TArgumentsNET& a, size_t i, const char* Classe);
void EchecSvc(TObjetOxaClient& o, const QString& Message, const QString& Complet);
bool ConnecteSvc(const TObjetOxaClient& o);
void ExigerConnexionSvc(const TObjetOxaClient& o);
bool DossierExisteSvc(TServiceOxaClient& s, const QString& Code);
// SetCodeDossier of a service: connected, a dossier the store knows (false with texts otherwise).
TValeurNET ChoisirDossierSvc(TServiceOxaClient& s, TObjetOxaClient& o, const QString& Code);
// A file name without folder parts or characters outside letters, digits, "-", "_" and ".".
QString NomFichierSurSvc(const QString& Nom);

}   // namespace oxasvc
