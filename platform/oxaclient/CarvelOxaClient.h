// The document deposit service of the stand-in client service (namespace "Carvel"): deposit
// types with their purchase and sale families, the deposited documents of each dossier with
// their files, reservation, status fields and recognised text, and the transfer into the
// document store.
#pragma once
#include "platform/oxaclient/ServiceOxaClient.h"

// The module's tables, classes and seeding ("carvel": {"types": [...], "documents": [...]}).
QStringList SchemaCarvelOxaClient();
void EnregistrerCarvelOxaClient(TServiceOxaClient& s);
void SemerCarvelOxaClient(TServiceOxaClient& s, const QJsonObject& d);
