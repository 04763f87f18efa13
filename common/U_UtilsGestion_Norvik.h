// The address of the suite's web portal (Norvik) and the HTTP client set for its JSON API. The
// portal lives on the host of the remote data service of the common base (whose path holds
// "/comptabilite/"), under "/Norvik/"; "/URLNORVIK=" gives its address directly. Also whether a
// firm works with the central client service.
#pragma once
#include <QString>

class TWebPostService;

// The host of a data-service URL given without scheme: the text before the first "/" when the URL
// (lower-cased, "/" appended) holds "/comptabilite/"; else EGestion "L'url indiqué n'appartient
// pas au pool d'application de la Comptabilite.", except under a development environment, where
// Url comes back unchanged.
QString ExtraireHoteUrl(const QString& Url);
// The portal's address without scheme ("host/Norvik/"), lower-cased, ending with "/".
void UrlNorvik(QString& Url);
// The same with its scheme in front ("https://host/Norvik/").
void UrlNorvikAvecProtocole(QString& Url);
// Sets the JSON headers, HTTPS mode, port and server of a client for the portal; a port written in
// the address stays in the server ("host:8443"), which is what the client sends.
void ParametrerServiceNorvik(TWebPostService& Service);
// Whether firm CodeCabinet (the open firm when empty) works with the central client service:
// never in client-access mode; CAB_OXA_CLIENT "O" and a client-service SQL server set.
bool EstCabinetOxaClient(const QString& CodeCabinet);
